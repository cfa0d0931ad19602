// The equipment list as the command reads it (one walk of model space, catalogue look-ups kept
// between builds) gives exactly the rows of the straightforward reader on a generated drawing of
// every kind of block; the row numbers and the assignment merge it shares.
#include <QList>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Classes/EquipmentList/AssignmentMerge.h"
#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "Classes/EquipmentList/ListRows.h"
#include "equipment_support.h"
#include "equipmentlistreference.h"
#include "fast_list_fixture.h"
#include "memorybound.h"
#include "threadsrefused.h"

using namespace eqdraw;
using namespace fastlist;

namespace {

// Also with no thread to be had: the catalogue read, the device reads and the assignment merge
// then run on the building thread, and what was read is freed there.
TEST_F(FastEquipmentList, SameRowsAsThePlainReaderOnAGeneratedDrawing)
{
    generateDrawing(400);
    zentatest::withAndWithoutThreads([this](bool) { EXPECT_GT(expectSameRows().size(), 200u); });
}

// Rows enough to be written side by side, of hundreds of models made side by side: some in the
// catalogues with sizes and options, some in a listed catalogue without a row, some named for a
// catalogue that is no file; and assignment rows among them.
TEST_F(FastEquipmentList, ManyModelsAndRowsAsThePlainReaderGivesThem)
{
    generateDrawing(200);
    const std::wstring known[] = {L"Acme cam 1", L"Acme M 100", L"Altrivox AX-D55"};
    for (int i = 0; i < 1800; ++i) {
        const int k = i % 300;
        const std::wstring model =
            k < 3     ? known[k]
            : k < 150 ? L"Acme Z" + std::to_wstring(k)
                      : L"Nofile" + std::to_wstring(k % 7) + L" X" + std::to_wstring(k);
        Tags more{{L"LOCATION", L"Hall " + std::to_wstring(i % 5)}};
        if (i % 3 == 0)
            more.push_back({L"OPTION 1", L"SO-1"});
        if (i % 4 == 0)
            more.push_back({L"HARD OPTION 1", L"HO-1"});
        const AcDbObjectId id = device(L"M" + std::to_wstring(i), model, more, 40.0 * (i % 40),
                                       2000.0 + 40.0 * (i / 40));
        // Assignment rows named like option rows are numbered as option rows too.
        if (i % 90 == 0)
            setAssignments(id, {assignment(i % 180 ? "Soft Option" : "Hard Option",
                                           QString("Part %1").arg(i), "1"),
                                assignment("Mounting", QString("Clamp %1").arg(i / 2), "2")});
    }
    EXPECT_GT(expectSameRows().size(), 2500u);
}

// No block listed: the first rows are assignments named like option rows, numbered under row 0
// as the plain numbering numbers them.
TEST_F(FastEquipmentList, OptionLikeAssignmentsBeforeAnyRowAreNumberedUnderRowZero)
{
    setAssignments(line(0, 0), {assignment("Soft Option", "Part 1", "1"),
                                assignment("Hard Option", "Part 2", "2")});
    const std::vector<std::string> rows = expectSameRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].substr(0, 8), "00000.1|");
    EXPECT_EQ(rows[1].substr(0, 8), "00000.2|");
}

// What both readers share (the block readers, the row numbers, the catalogue look-ups) checked
// against the rows written out: a fault there would pass the comparison of the two readers.
// The second build renames a device and changes texts in place; its option rows then take the
// places where the first build numbered other rows.
TEST_F(FastEquipmentList, BothReadersGiveTheseRowsBuildAfterBuild)
{
    const AcDbObjectId dsp = device(L"AV1", L"Altrivox AX-D55",
                                    {{L"LOCATION", L"Rack A"},
                                     {L"IP", L"10.0.0.2"},
                                     {L"POWER", L"35"},
                                     {L"HARD OPTION 1", L"OPT-SDI"},
                                     {L"OPTION 1", L"OPT-WALLMOUNT"}},
                                    0, 0);
    const AcDbObjectId cam =
        device(L"CAM1", L"Acme M 100",
               {{L"LOCATION", L"Hall"}, {L"IP", L"10.0.0.1"}, {L"POWER", L"120 W"}}, 50, 0);
    const AcDbObjectId patch = insertBlock(L"PatchPanel", 100, 0,
                                           {{L"PATCHNAME", L"PP1"},
                                            {L"QUANTITY", L"24"},
                                            {L"LOCATION", L"Room 2"},
                                            {L"TYPE", L"RJ45"},
                                            {L"PATCHHEIGHT", L"1"},
                                            {L"PATCHWIDTH", L"19"},
                                            {L"PATCHDEPTH", L"100"}});
    insertBlock(L"TermPanel", 150, 0,
                {{L"TERMNAME", L"TP1"},
                 {L"LOCATION", L"Room 3"},
                 {L"FULL DESCRIPTION", L"12 x BNC"},
                 {L"TYPE", L"BNC"},
                 {L"TERMHEIGHT", L"2"},
                 {L"TERMWIDTH", L"19"},
                 {L"TERMDEPTH", L"80"}});
    rackView(L"R1", L"FRONT", L"42", L"800", 48.26, {}, 2, 200, 0);

    const std::vector<std::string> first{
        "00001.0|Device|AV1|Altrivox|AX-D55|55 inch display|1|35|Rack A|10.0.0.2|1232|710|60|",
        "00001.1|Hard Option||Altrivox|OPT-SDI|SDI input card||||||||",
        "00001.2|Soft Option||Altrivox|OPT-WALLMOUNT|Wall mount bracket||||||||",
        "00002.0|Device|CAM1|Acme|M 100|Hundred|1|120 W|Hall|10.0.0.1|483|44|300|",
        "00003.0|Patch Panel|PP1||Patch Panel, Size is 24, Depth is 100, Connectors: RJ45||1||Room "
        "2||19|1|100|",
        "00004.0|Rack|R1||Rack, width 482.6, 42 units, depth 800||1||||483|184.8|800|",
        "00005.0|Termination Panel|TP1||Term Panel with connectors:12 x BNC, depth is 80||1||Room "
        "3||19|2|80|",
        "00006.0|Panel Connector|||BNC||1|||||||",
    };
    EXPECT_EQ(rowTexts(reference::GetEquipmentListFromDrawingPlain()), first);
    EXPECT_EQ(rowTexts(EquipmentListMethods::GetEquipmentListFromDrawing()), first);

    setText(dsp, L"SYSNAME", L"ZV1");
    setText(cam, L"POWER", L"90 W");
    setText(patch, L"LOCATION", L"Room 4");
    const std::vector<std::string> second{
        "00001.0|Device|CAM1|Acme|M 100|Hundred|1|90 W|Hall|10.0.0.1|483|44|300|",
        "00002.0|Patch Panel|PP1||Patch Panel, Size is 24, Depth is 100, Connectors: RJ45||1||Room "
        "4||19|1|100|",
        "00003.0|Rack|R1||Rack, width 482.6, 42 units, depth 800||1||||483|184.8|800|",
        "00004.0|Termination Panel|TP1||Term Panel with connectors:12 x BNC, depth is 80||1||Room "
        "3||19|2|80|",
        "00005.0|Device|ZV1|Altrivox|AX-D55|55 inch display|1|35|Rack A|10.0.0.2|1232|710|60|",
        "00005.1|Hard Option||Altrivox|OPT-SDI|SDI input card||||||||",
        "00005.2|Soft Option||Altrivox|OPT-WALLMOUNT|Wall mount bracket||||||||",
        "00006.0|Panel Connector|||BNC||1|||||||",
    };
    // The fast list first, while it still holds what the first build read.
    EXPECT_EQ(rowTexts(EquipmentListMethods::GetEquipmentListFromDrawing()), second);
    EXPECT_EQ(rowTexts(reference::GetEquipmentListFromDrawingPlain()), second);
}

// What a build keeps only while it runs (the walk's assignment texts) or until the catalogues
// change (the device models) is given back for the next one: a session of many lists holds no
// more than its first.
TEST_F(FastEquipmentList, ManyBuildsHoldNoMoreThanTheFirst)
{
    // Some megabytes of assignment texts and of models a build.
    const QString longText(2000, QLatin1Char('w'));
    for (int i = 0; i < 600; ++i)
        setAssignments(line(40.0 * i, 0), {assignment("Cabling", longText, "1")});
    for (int i = 0; i < 2000; ++i)
        device(L"D" + std::to_wstring(i), L"Acme Model " + std::to_wstring(i), {}, 40.0 * i, 100);
    static constexpr long long kAllowance = 4 << 20;
    // What a build read is freed on a thread of its own, which a loaded machine may keep waiting
    // after the build returns: it is given some seconds. Without a thread, the building thread
    // frees it.
    const auto heldBeyond = [](long long before) {
        long long beyond = zentatest::heldHeapBytes() - before;
        for (int wait = 0; wait < 50 && beyond >= kAllowance; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            beyond = zentatest::heldHeapBytes() - before;
        }
        return beyond;
    };
    zentatest::withAndWithoutThreads([&heldBeyond](bool) {
        const size_t rows = EquipmentListMethods::GetEquipmentListFromDrawing().size();
        const long long held = zentatest::heldHeapBytes();
        for (int build = 0; build < 20; ++build) {
            // Each as after a catalogue changed: the models are made anew.
            EquipmentListMethods::ClearCaches();
            EXPECT_EQ(EquipmentListMethods::GetEquipmentListFromDrawing().size(), rows);
        }
        EXPECT_LT(heldBeyond(held), kAllowance);
    });
}

// Row numbers of generated lists, empty to 70,000 rows, each numbered twice (the second time mostly
// from the texts the first kept) and against the numbers written out: a row's own "main.0", an
// option row "main.k" under it.
TEST(ListRowNumbers, EveryRowHasItsNumberWhateverListCameBefore)
{
    uint32_t state = 99;
    const auto next = [&state](uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    const char* const types[] = {"Device", "Hard Option", "Soft Option", "Rack", "Assignment"};
    for (const int size : {0, 1, 3, 4095, 4096, 12288, 12289, 30000, 20000, 70000}) {
        SCOPED_TRACE(size);
        QList<EquipmentItem> list(size);
        for (EquipmentItem& row : list)
            row.Type = QString::fromLatin1(types[next(5)]);
        for (int pass = 0; pass < 2; ++pass) {
            // The second pass changes some rows' kinds: their numbers and those after move.
            if (pass == 1)
                for (int i = 0; i < size / 100; ++i)
                    list[static_cast<qsizetype>(next(static_cast<uint32_t>(size)))].Type =
                        QString::fromLatin1(types[next(5)]);
            for (EquipmentItem& row : list)
                row.Number = QString();
            zenta::equipmentlist::numberRows(list);
            unsigned main = 0;
            unsigned sub = 0;
            int wrong = 0;
            for (const EquipmentItem& row : list) {
                if (row.Type.endsWith(QLatin1String(" Option"))) {
                    ++sub;
                } else {
                    ++main;
                    sub = 0;
                }
                wrong += row.Number != QString::asprintf("%05u.%u", main, sub);
            }
            EXPECT_EQ(wrong, 0) << "pass " << pass;
        }
    }
}

// The merge follows the walk a batch of entities at a time. Entity i carries i % 3 cables of
// i % 5 metres, one each: every sum counts each entity once, whatever batch it fell in, and a
// walk left midway (a build that failed) neither blocks the next build nor adds to it. Without a
// thread the merge runs when the walk ends.
TEST_F(FastEquipmentList, AssignmentsMergedAsTheWalkGoesCountEveryEntityOnce)
{
    zentatest::withAndWithoutThreads([](bool) {
        zenta::equipmentlist::AssignmentMerge merge;
        const auto walk = [&merge](int entities) {
            for (int i = 0; i < entities; ++i) {
                merge.nextEntity();
                const std::wstring cable = L"Cable " + std::to_wstring(i % 5) + L" m";
                for (int k = 0; k < i % 3; ++k)
                    merge.note(L"Cabling", cable.c_str(), L"1");
            }
        };
        for (const int entities : {0, 1, 255, 256, 257, 1000}) {
            SCOPED_TRACE(entities);
            merge.startBuild(10);
            walk(700); // left midway
            // By now the merge has taken what was handed over and waits for more.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            merge.startBuild(10);
            walk(entities);
            merge.endWalk();
            merge.wait();
            QList<EquipmentItem> rows(static_cast<qsizetype>(merge.size()));
            for (qsizetype i = 0; i < rows.size(); ++i)
                merge.takeRow(static_cast<size_t>(i), rows[i]);
            std::vector<std::string> found;
            for (const EquipmentItem& row : rows)
                found.push_back((row.Description + "=" + row.Quantity).toStdString());
            std::vector<long> sums(5);
            for (int i = 0; i < entities; ++i)
                sums[static_cast<size_t>(i % 5)] += i % 3;
            std::vector<std::string> expected;
            for (size_t metres = 0; metres < sums.size(); ++metres)
                if (sums[metres] > 0)
                    expected.push_back("Cable " + std::to_string(metres)
                                       + " m=" + std::to_string(sums[metres]));
            EXPECT_EQ(found, expected);
        }
    });
}

// More blocks of one system name than are compared pairwise: the first of each model stays.
TEST_F(FastEquipmentList, ManyBlocksOfOneName)
{
    const std::wstring models[] = {L"Acme cam 1", L"Acme M 100", L"Altrivox AX-D55"};
    for (int i = 0; i < 40; ++i)
        device(L"SAME", models[i % 3], {{L"LOCATION", L"Room " + std::to_wstring(i)}}, 40.0 * i);
    device(L"OTHER", L"Acme cam 1");
    const std::vector<std::string> rows = expectSameRows();
    const auto same = std::count_if(rows.begin(), rows.end(), [](const std::string& row) {
        return row.find("|Device|SAME|") != std::string::npos;
    });
    EXPECT_EQ(same, 3);
}

} // namespace
