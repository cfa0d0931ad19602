// The equipment list as the command reads it (one walk of model space, catalogue look-ups kept
// between builds) gives exactly the rows of the straightforward reader on a generated drawing of
// every kind of block, also after a catalogue file changes.
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "Classes/AutoCAD/StaticGeometry.h"
#include "Classes/EquipmentList/AssignmentMerge.h"
#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "Classes/EquipmentList/ListRows.h"
#include "GUI/SqliteMethods.h"
#include "SampleCatalogue.h"
#include "equipment_support.h"
#include "equipmentlistreference.h"
#include "memorybound.h"
#include "workingfolder.h"
#include "write_back_reference.h"
#include "zentatest.h"

using namespace eqdraw;

namespace {

class FastEquipmentList : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        QString error;
        ASSERT_TRUE(zenta::sample::buildCatalogue(QDir::homePath(), &error)) << error.toStdString();
        // A second catalogue repeating a model in other letter case (the first row answers) and
        // library rows, one of them twice.
        const std::string acme = SqliteMethods::GetDatabasePath("Acme");
        SqliteMethods::RunQuery(
            acme, "CREATE TABLE Full_Table (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                  "Manufacturer TEXT, Model TEXT, Comment TEXT, Width NUMERIC, "
                  "Height NUMERIC, Depth NUMERIC);"
                  "CREATE TABLE Options (Manufacturer TEXT, Model TEXT, Comment "
                  "TEXT, OptName TEXT);"
                  "CREATE TABLE Options_Hard (Manufacturer TEXT, Model TEXT, "
                  "Comment TEXT, OptName TEXT);"
                  "INSERT INTO Full_Table (Manufacturer, Model, Comment, Width, "
                  "Height, Depth) VALUES ('Acme','cam 1','First',10.5,20,'30,5'),"
                  "('Acme','CAM 1','Second',1,2,3),('Acme','Cam 2','Two',NULL,'x',7),"
                  "('Acme','M 100','Hundred',483,44,300);"
                  "INSERT INTO Options VALUES ('Acme','cam 1','Soft one','SO-1'),"
                  "('Acme','CAM 1','Soft again','SO-1');"
                  "INSERT INTO Options_Hard VALUES ('Acme','cam 1','Hard one','HO-1');");
        const std::string library = SqliteMethods::GetLibraryDatabasePath();
        SqliteMethods::CheckIfTableExistsDeviceAssignments(library);
        for (const char* row :
             {"INSERT INTO Assignments VALUES ('Mounting','Acme','cam 1','Clamp')",
              "INSERT INTO Assignments VALUES ('Other','Acme','cam 1','Clamp')",
              "INSERT INTO Assignments VALUES ('Power','Acme','M 100','PSU')"})
            SqliteMethods::RunQuery(library, row);
    }

    // Both readers on the same drawing; the rows of the plain one.
    std::vector<std::string> expectSameRows()
    {
        const std::vector<std::string> plain =
            fullTexts(reference::GetEquipmentListFromDrawingPlain());
        const std::vector<std::string> fast =
            fullTexts(EquipmentListMethods::GetEquipmentListFromDrawing());
        EXPECT_EQ(fast, plain);
        // A second build answers from what the first one kept.
        EXPECT_EQ(fullTexts(EquipmentListMethods::GetEquipmentListFromDrawing()), plain);
        return plain;
    }

    // The fast reader first, answering from what the last fast build kept of a drawing changed
    // since, then the plain one (which forgets what was kept).
    void expectSameRowsFromWhatWasKept()
    {
        const std::vector<std::string> fast =
            fullTexts(EquipmentListMethods::GetEquipmentListFromDrawing());
        EXPECT_EQ(fast, fullTexts(reference::GetEquipmentListFromDrawingPlain()));
    }
};

// A drawing of `count` blocks of every kind, chosen by a fixed pseudo-random sequence.
void generateDrawing(int count)
{
    uint32_t state = 12345;
    const auto next = [&state](uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    const std::wstring models[] = {
        L"Altrivox AX-D55",  L"Orbilon OB-AMP2",  L"Acme cam 1",   L"Acme CAM 1", L"Acme Cam 2",
        L"  Acme   M  100 ", L"Acme M 100",       L"Ghost Z9",     L"Altrivox",   L"   ",
        L"acme cam 1",       L"Altrivox AX-SW84", L"Ac\xD800me X1"};
    const std::wstring options[] = {L"OPT-SDI", L"OPT-WALLMOUNT", L"SO-1",
                                    L"HO-1",    L"not_found",     L"NOPE"};
    for (int i = 0; i < count; ++i) {
        const double x = 40.0 * (i % 30);
        const double y = 40.0 * (i / 30);
        const std::wstring n = std::to_wstring(next(count / 2 + 1));
        switch (next(8)) {
        case 0:
        case 1:
        case 2: {
            Tags more{{L"LOCATION", L"Room " + n}, {L"IP", L"10.0.0." + n}};
            if (next(3))
                more.push_back({L"POWER", std::to_wstring(next(400))});
            const uint32_t optionKind = next(5);
            if (optionKind == 1)
                more.push_back({L"OPTION 1", options[next(6)]});
            if (optionKind == 2) {
                more.push_back({L"HARD OPTION 1", options[next(6)]});
                more.push_back({L"OPTION 1", options[next(6)]});
                more.push_back({L"OPTION 2", options[next(6)]});
            }
            if (optionKind == 3)
                more.push_back({L"OPTION 12", options[next(6)]});
            if (next(4) == 0)
                more.push_back({L"RACK", L"R" + n});
            AcDbObjectId id;
            if (next(10) == 0) // no MODEL attribute at all
                id = insertBlock(L"Bare", x, y, [&] {
                    Tags tags{{L"SYSNAME", L"D" + n}};
                    tags.insert(tags.end(), more.begin(), more.end());
                    return tags;
                }());
            else
                id = device(L"D" + n, models[next(13)], more, x, y);
            if (next(2))
                setAssignments(id, {assignment("Mounting", "Acme cam 1 Clamp", "1"),
                                    assignment("Cabling", QString("Cable %1 m").arg(next(3)),
                                               next(4) ? "2" : "x")});
            break;
        }
        case 3:
            insertBlock(L"PatchPanel", x, y,
                        {{L"PATCHNAME", L"PP" + n},
                         {L"QUANTITY", L"24"},
                         {L"TYPE", L"RJ45"},
                         {L"PATCHDEPTH", L"100"},
                         {L"LOCATION", L"Room " + n}});
            if (next(2))
                insertBlock(L"PatchPanelInRack", x, y,
                            {{L"PATCHNAME", L"PP" + n}, {L"RACK", L"R1"}});
            break;
        case 4: {
            Tags tags{{L"TERMNAME", L"TP" + n},
                      {L"FULL DESCRIPTION", L"12 x BNC"},
                      {L"TERMDEPTH", L"80"}};
            if (next(3))
                tags.push_back({L"TYPE", next(2) ? L"BNC" : L"RJ45"});
            if (next(3) == 0)
                tags.push_back({L"RACK", L"R1"});
            insertBlock(L"TermPanel", x, y, tags);
            break;
        }
        case 5: {
            const wchar_t* views[] = {L"FRONT", L"REAR", L"SIDE"};
            rackView(L"R" + n, views[next(3)], L"42", L"800", next(2) ? 48.26 : 60.0, {}, 2, x, y);
            break;
        }
        case 6:
            insertBlock(L"TitleBlock", x, y, {{L"TITLE", L"Sheet " + n}});
            break;
        default:
            setAssignments(line(x, y), {assignment("Cabling", "Cable 1 m", "3"),
                                        assignment("Power", "Acme M 100 PSU", "5")});
            break;
        }
    }
}

// A writer in a process of its own, started on a catalogue and left there with its transaction
// open (it commits nothing); killing it leaves its journal behind, hot, for the next writer to
// roll back.
class UncommittedWriter
{
public:
    UncommittedWriter(const std::string& path, const char* sql)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            sqlite3* db = nullptr;
            const bool done = sqlite3_open(path.c_str(), &db) == SQLITE_OK
                              && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
            const char answer = done ? '1' : '0';
            if (::write(fds[1], &answer, 1) != 1)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        char answer = '0';
        m_ready = m_pid > 0 && ::read(fds[0], &answer, 1) == 1 && answer == '1';
        ::close(fds[0]);
    }
    ~UncommittedWriter() { kill(); }
    UncommittedWriter(const UncommittedWriter&) = delete;
    UncommittedWriter& operator=(const UncommittedWriter&) = delete;

    bool ready() const { return m_ready; }
    void kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

bool fileHolds(const std::string& path, const char* text)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
}

TEST_F(FastEquipmentList, SameRowsAsThePlainReaderOnAGeneratedDrawing)
{
    generateDrawing(400);
    EXPECT_GT(expectSameRows().size(), 200u);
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

void setText(const AcDbObjectId& id, const wchar_t* tag, const wchar_t* text)
{
    AcDbBlockReference* reference = nullptr;
    ASSERT_EQ(acdbOpenObject(reference, id, AcDb::kForWrite), Acad::eOk);
    EXPECT_TRUE(StaticGeometry::SetAttributeValue(reference, tag, text));
    reference->close();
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
    const size_t rows = EquipmentListMethods::GetEquipmentListFromDrawing().size();
    const long long held = zentatest::heldHeapBytes();
    for (int build = 0; build < 20; ++build) {
        // Each as after a catalogue changed: the models are made anew.
        EquipmentListMethods::ClearCaches();
        EXPECT_EQ(EquipmentListMethods::GetEquipmentListFromDrawing().size(), rows);
    }
    EXPECT_LT(zentatest::heldHeapBytes() - held, 4 << 20);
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
// walk left midway (a build that failed) neither blocks the next build nor adds to it.
TEST_F(FastEquipmentList, AssignmentsMergedAsTheWalkGoesCountEveryEntityOnce)
{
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

// What one build keeps for the next (model, option and assignment texts, row numbers) follows
// the drawing and the library as they change.
TEST_F(FastEquipmentList, RebuiltAfterTheDrawingAndLibraryChange)
{
    generateDrawing(300);
    const size_t before = expectSameRows().size();

    std::vector<AcDbObjectId> blocks;
    ASSERT_EQ(EquipmentListMethods::GetAllBlockReferences(blocks, nullptr), Acad::eOk);
    for (size_t i = 0; i < blocks.size(); i += 3) {
        AcDbEntity* entity = nullptr;
        ASSERT_EQ(acdbOpenObject(entity, blocks[i], AcDb::kForWrite), Acad::eOk);
        entity->erase();
        entity->close();
    }
    setAssignments(device(L"NEW1", L"Acme cam 1", {{L"OPTION 1", L"SO-1"}}),
                   {assignment("Cabling", "Cable 1 m", "4")});
    // A library row that the drawing's "Cable 1 m" assignments now name.
    SqliteMethods::RunQuery(SqliteMethods::GetLibraryDatabasePath(),
                            "INSERT INTO Assignments VALUES ('Cabling','Cable','1','m')");
    const size_t after = expectSameRows().size();
    EXPECT_LT(after, before);
}

// Blocks that keep their place in model space but change their texts or assignments between
// two builds are read again.
TEST_F(FastEquipmentList, RebuiltAfterTextsChangeInPlace)
{
    generateDrawing(300);
    expectSameRows();

    std::vector<AcDbObjectId> blocks;
    ASSERT_EQ(EquipmentListMethods::GetAllBlockReferences(blocks, nullptr), Acad::eOk);
    const wchar_t* const tags[] = {L"SYSNAME", L"LOCATION", L"IP", L"POWER", L"MODEL", L"OPTION 1"};
    const wchar_t* const texts[] = {L"D1", L"Room 9", L"10.0.0.99", L"", L"Acme M 100", L"SO-1"};
    for (size_t i = 0; i < blocks.size(); i += 4) {
        AcDbBlockReference* reference = nullptr;
        ASSERT_EQ(acdbOpenObject(reference, blocks[i], AcDb::kForWrite), Acad::eOk);
        const size_t which = (i / 4) % 6;
        StaticGeometry::SetAttributeValue(reference, tags[which], texts[which]);
        reference->close();
        if (i % 8 == 0)
            setAssignments(blocks[i], {assignment("Power", "Acme M 100 PSU", "2"),
                                       assignment("Cabling", "Cable 2 m", "1")});
    }
    expectSameRowsFromWhatWasKept();
}

// A device whose MODEL alone changes in place between two builds, every other text as it was, is
// read again: to another model, to the model of its neighbour, and to none.
TEST_F(FastEquipmentList, AModelChangedInPlaceIsReadAgain)
{
    const AcDbObjectId first = device(L"C1", L"Acme cam 1", {{L"OPTION 1", L"SO-1"}}, 0, 0);
    const AcDbObjectId second = device(L"C2", L"Acme M 100", {{L"OPTION 1", L"SO-1"}}, 50, 0);
    expectSameRows();
    const std::pair<AcDbObjectId, const wchar_t*> changes[] = {
        {first, L"Altrivox AX-D55"}, {second, L"Acme cam 1"}, {first, L"not_found"}};
    for (const auto& [id, model] : changes) {
        SCOPED_TRACE(QString::fromWCharArray(model).toStdString());
        AcDbBlockReference* reference = nullptr;
        ASSERT_EQ(acdbOpenObject(reference, id, AcDb::kForWrite), Acad::eOk);
        StaticGeometry::SetAttributeValue(reference, L"MODEL", model);
        reference->close();
        expectSameRowsFromWhatWasKept();
        expectSameRows();
    }
}

// Option texts new to a model a build made before: its new option set is made on its own, in a
// build that meets no new model and in one that meets new models too. (The plain reader forgets
// what fast builds kept, so each fast build here follows another.)
TEST_F(FastEquipmentList, NewOptionsOfAKnownModelAreListed)
{
    device(L"C1", L"Acme cam 1", {{L"OPTION 1", L"SO-1"}}, 0, 0);
    const AcDbObjectId second = device(L"C2", L"Acme cam 1", {{L"OPTION 1", L"not_found"}}, 50, 0);
    const auto fast = [] { return fullTexts(EquipmentListMethods::GetEquipmentListFromDrawing()); };
    const auto holds = [](const std::vector<std::string>& rows, const char* text) {
        return std::any_of(rows.begin(), rows.end(), [text](const std::string& row) {
            return row.find(text) != std::string::npos;
        });
    };

    fast();
    setText(second, L"OPTION 1", L"HO-1");
    const std::vector<std::string> alone = fast();
    EXPECT_TRUE(holds(alone, "|HO-1|"));
    EXPECT_EQ(alone, fullTexts(reference::GetEquipmentListFromDrawingPlain()));

    fast();
    setText(second, L"OPTION 1", L"OPT-WALLMOUNT");
    device(L"C3", L"Acme M 100", {}, 100, 0);
    const std::vector<std::string> withNewModel = fast();
    EXPECT_TRUE(holds(withNewModel, "|OPT-WALLMOUNT|"));
    EXPECT_EQ(withNewModel, fullTexts(reference::GetEquipmentListFromDrawingPlain()));
}

// Texts that begin with two byte order marks, then with one after a change in place: the host's
// conversion drops one mark, and a rebuild shows what a first build shows.
TEST_F(FastEquipmentList, LeadingByteOrderMarksReadAsAFirstBuildReadsThem)
{
    const AcDbObjectId id =
        device(L"\uFEFF\uFEFFA", L"Acme cam 1", {{L"LOCATION", L"\uFEFF\uFEFFRoom"}});
    const auto marks = [](int count) { return QString(count, QChar(0xFEFF)); };
    setAssignments(id, {assignment("Mounting", marks(2) + "Clamp", "1")});
    expectSameRows();

    AcDbBlockReference* reference = nullptr;
    ASSERT_EQ(acdbOpenObject(reference, id, AcDb::kForWrite), Acad::eOk);
    StaticGeometry::SetAttributeValue(reference, L"SYSNAME", L"\uFEFFA");
    StaticGeometry::SetAttributeValue(reference, L"LOCATION", L"\uFEFFRoom");
    reference->close();
    setAssignments(id, {assignment("Mounting", marks(1) + "Clamp", "1")});
    // The rebuild first, on what the last build kept.
    const std::vector<std::string> rows =
        fullTexts(EquipmentListMethods::GetEquipmentListFromDrawing());
    EXPECT_EQ(rows, fullTexts(reference::GetEquipmentListFromDrawingPlain()));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[0].find("|Device|A|"), std::string::npos) << rows[0];
    EXPECT_NE(rows[0].find("|Room|"), std::string::npos) << rows[0];
    EXPECT_NE(rows[1].find("|Clamp|"), std::string::npos) << rows[1];
}

TEST_F(FastEquipmentList, ChangedCatalogueIsReadAgain)
{
    device(L"C1", L"Acme cam 1", {{L"OPTION 1", L"SO-1"}});
    device(L"C2", L"Acme Cam 2");
    expectSameRows();

    const std::string acme = SqliteMethods::GetDatabasePath("Acme");
    ASSERT_TRUE(SqliteMethods::RunQuery(
        acme, "UPDATE Full_Table SET Comment = 'Changed', Width = 99 WHERE Model = ?1", {"cam 1"}));
    ASSERT_TRUE(SqliteMethods::RunQuery(
        acme, "UPDATE Options SET Comment = 'Changed too' WHERE Comment = ?1", {"Soft one"}));
    const QList<EquipmentItem> rows = EquipmentListMethods::GetEquipmentListFromDrawing();
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows[0].Description, "Changed");
    EXPECT_EQ(rows[0].Width, "99");
    EXPECT_EQ(rows[1].Description, "Changed too");
    expectSameRows();

    // A catalogue that goes: its devices lose their description and sizes.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(acme)));
    const QList<EquipmentItem> after = EquipmentListMethods::GetEquipmentListFromDrawing();
    EXPECT_EQ(after[0].Description, "Description");
    EXPECT_EQ(after[0].Width, "0");
    expectSameRows();
}

EquipmentItem itemOf(const QString& type, const QString& sysname, const QString& location = {},
                     const QString& ip = {})
{
    EquipmentItem item;
    item.Type = type;
    item.Sysname = sysname;
    item.Location = location;
    item.IP = ip;
    return item;
}

// The write-back operations (one walk each) leave a generated drawing exactly as the reference
// operations do, whatever the kinds and names they meet.
TEST_F(FastEquipmentList, WriteBackLeavesTheDrawingAsTheReferenceDoes)
{
    struct Case
    {
        const char* name;
        std::function<void(int n)> fast;
        std::function<void(int n)> plain;
    };
    const auto name = [](const char* prefix, int n) {
        return QString(prefix) + QString::number(n);
    };
    const std::vector<Case> cases{
        {"RenameDevices",
         [&](int n) {
             EquipmentListMethods::UpdateEquipmentItem(
                 itemOf("Device", name("D", n), "Hall", "1.2"),
                 name("D", n + 1).toStdString() + " B");
         },
         [&](int n) {
             reference::UpdateEquipmentItem(itemOf("Device", name("D", n), "Hall", "1.2"),
                                            name("D", n + 1).toStdString() + " B");
         }},
        {"KeepNamesWriteLocations",
         [&](int n) {
             EquipmentListMethods::UpdateEquipmentItem(itemOf("Patch Panel", name("PP", n), "Room"),
                                                       "zenta_sysname_not_changed");
         },
         [&](int n) {
             reference::UpdateEquipmentItem(itemOf("Patch Panel", name("PP", n), "Room"),
                                            "zenta_sysname_not_changed");
         }},
        {"RenameRacksAndTerminationPanels",
         [&](int n) {
             EquipmentListMethods::UpdateEquipmentItem(itemOf("Rack", name("R", n)),
                                                       name("Q", n).toStdString());
             EquipmentListMethods::UpdateLocationInItems(EquipmentItem(), name("Q", n),
                                                         name("R", n));
             EquipmentListMethods::UpdateEquipmentItem(itemOf("Termination Panel", name("TP", n)),
                                                       name("T", n).toStdString());
         },
         [&](int n) {
             reference::UpdateEquipmentItem(itemOf("Rack", name("R", n)),
                                            name("Q", n).toStdString());
             reference::UpdateLocationInItems(name("Q", n), name("R", n));
             reference::UpdateEquipmentItem(itemOf("Termination Panel", name("TP", n)),
                                            name("T", n).toStdString());
         }},
        {"MoveRoomLocations",
         [&](int n) {
             EquipmentListMethods::UpdateLocationInItems(EquipmentItem(), "Hall", name("Room ", n));
         },
         [&](int n) { reference::UpdateLocationInItems("Hall", name("Room ", n)); }},
        {"RemoveEveryKind",
         [&](int n) {
             EquipmentListMethods::RemoveEquipmentItem(itemOf("Device", name("D", n)), n % 2 == 0,
                                                       nullptr);
             EquipmentListMethods::RemoveEquipmentItem(itemOf("Rack", name("R", n)), false,
                                                       nullptr);
             EquipmentListMethods::RemoveEquipmentItem(itemOf("Patch Panel", name("PP", n)), false,
                                                       nullptr);
         },
         [&](int n) {
             reference::RemoveEquipmentItem(itemOf("Device", name("D", n)), n % 2 == 0, nullptr);
             reference::RemoveEquipmentItem(itemOf("Rack", name("R", n)), false, nullptr);
             reference::RemoveEquipmentItem(itemOf("Patch Panel", name("PP", n)), false, nullptr);
         }},
    };
    constexpr int kBlocks = 150;
    for (const Case& c : cases) {
        std::string dumps[2];
        for (int side = 0; side < 2; ++side) {
            zhost::newDocument(side ? L"plain.dwg" : L"fast.dwg", true);
            generateDrawing(kBlocks);
            markerText(L"D3 IN3");
            markerText(L"D4\\PIN1");
            const std::string before = zhost::dumpDocument();
            for (int n = 0; n <= kBlocks / 2; n += 3)
                (side ? c.plain : c.fast)(n);
            dumps[side] = zhost::dumpDocument();
            EXPECT_NE(dumps[side], before) << c.name;
        }
        EXPECT_EQ(dumps[0], dumps[1]) << c.name;
        EXPECT_EQ(zhost::openObjectCount(), 0) << c.name;
    }
}

// The current locations are those of the first row the list gives for each name and type: the
// first block in drawing order that the list shows (a device in a rack is shown, a panel's rack
// copy and a rack's side view are not).
TEST_F(FastEquipmentList, CurrentLocationsAreThoseOfTheFirstListedRow)
{
    device(L"CAM1", L"Acme C1",
           {{L"LOCATION", L"R1, Unit 3, FRONT"}, {L"IP", L"10.0.0.1"}, {L"RACK", L"R1"}}, 0);
    device(L"CAM1", L"Acme C2", {{L"LOCATION", L"Hall"}, {L"IP", L"10.0.0.2"}}, 40);
    insertBlock(L"PatchPanelInRack", 80, 0,
                {{L"PATCHNAME", L"PP1"}, {L"LOCATION", L"R1, Unit 10, FRONT"}, {L"RACK", L"R1"}});
    insertBlock(L"PatchPanel", 120, 0,
                {{L"PATCHNAME", L"PP1"}, {L"LOCATION", L"Room 2"}, {L"TYPE", L"RJ45"}});
    device(L"TP1", L"Acme T1", {{L"LOCATION", L"Attic"}, {L"IP", L"10.0.0.9"}}, 160);
    insertBlock(L"TermPanel", 200, 0,
                {{L"TERMNAME", L"TP1"}, {L"LOCATION", L"Room 3"}, {L"TYPE", L"BNC"}});
    rackView(L"R1", L"SIDE", L"42", L"800", 80.0, {{L"LOCATION", L"Side"}}, 2, 240);
    rackView(L"R1", L"FRONT", L"42", L"800", 48.26, {}, 2, 280);
    device(L"D0", L"Acme C1", {}, 320);

    QList<EquipmentItem> items;
    for (const auto& [type, name] :
         std::vector<std::pair<const char*, const char*>>{{"Device", "CAM1"},
                                                          {"Patch Panel", "PP1"},
                                                          {"Device", "TP1"},
                                                          {"Termination Panel", "TP1"},
                                                          {"Rack", "R1"},
                                                          {"Rack Side", "R1"},
                                                          {"Device", "D0"},
                                                          {"Device", "CAM1"},
                                                          {"Device", "NOWHERE"}})
        items.append(itemOf(type, name, "table", "table"));
    EquipmentListMethods::ReadCurrentLocations(items);
    EXPECT_EQ(rowTexts(items), (std::vector<std::string>{
                                   "|Device|CAM1||||||R1, Unit 3, FRONT|10.0.0.1||||",
                                   "|Patch Panel|PP1||||||Room 2|||||",
                                   "|Device|TP1||||||Attic|10.0.0.9||||",
                                   "|Termination Panel|TP1||||||Room 3|||||",
                                   "|Rack|R1|||||||||||",
                                   "|Rack Side|R1||||||table|table||||",
                                   "|Device|D0||||||not_found|not_found||||",
                                   "|Device|CAM1||||||R1, Unit 3, FRONT|10.0.0.1||||",
                                   "|Device|NOWHERE||||||table|table||||",
                               }));
}

// The same rule on a generated drawing: the first row of each name and type in the plain
// reader's list.
TEST_F(FastEquipmentList, CurrentLocationsFollowThePlainListOnAGeneratedDrawing)
{
    generateDrawing(300);
    const QList<EquipmentItem> rows = reference::GetEquipmentListFromDrawingPlain();
    QList<EquipmentItem> items;
    QList<EquipmentItem> expected;
    for (const EquipmentItem& row : rows) {
        if (row.Sysname.isEmpty())
            continue;
        items.append(itemOf(row.Type, row.Sysname, "table", "table"));
        bool first = true;
        for (const EquipmentItem& earlier : expected)
            first = first && !(earlier.Sysname == row.Sysname && earlier.Type == row.Type);
        const EquipmentItem* firstRow = &row;
        if (!first)
            for (const EquipmentItem& earlier : expected)
                if (earlier.Sysname == row.Sysname && earlier.Type == row.Type) {
                    firstRow = &earlier;
                    break;
                }
        expected.append(itemOf(row.Type, row.Sysname, firstRow->Location, firstRow->IP));
    }
    // Not listed: a rack's side view, and a name the drawing does not hold.
    items.append(itemOf("Rack Side", "R1", "table", "table"));
    expected.append(items.last());
    items.append(itemOf("Device", "NOWHERE", "table", "table"));
    expected.append(items.last());
    ASSERT_GT(items.size(), 50);
    EquipmentListMethods::ReadCurrentLocations(items);
    EXPECT_EQ(rowTexts(items), rowTexts(expected));
}

// Catalogues with changes still in the write-ahead log, and columns named in another letter case:
// the same rows as the plain reader.
TEST_F(FastEquipmentList, CataloguesWithALogOrOtherColumnNamesReadAsThePlainReaderDoes)
{
    const std::string lower = SqliteMethods::GetDatabasePath("Lower");
    SqliteMethods::RunQuery(lower, "CREATE TABLE Full_Table (Manufacturer TEXT, model TEXT, "
                                   "Comment TEXT, WIDTH NUMERIC, height NUMERIC, Depth NUMERIC);"
                                   "INSERT INTO Full_Table VALUES ('Lower','L 1','Low',1,2,3);");
    sqlite3* logged = nullptr;
    ASSERT_EQ(sqlite3_open(SqliteMethods::GetDatabasePath("Logged").c_str(), &logged), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(logged,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                           "CREATE TABLE Full_Table (Manufacturer TEXT, Model TEXT, Comment TEXT, "
                           "Width NUMERIC, Height NUMERIC, Depth NUMERIC);"
                           "CREATE TABLE Options (Manufacturer TEXT, Model TEXT, Comment TEXT, "
                           "OptName TEXT);"
                           "INSERT INTO Full_Table VALUES ('Logged','W 1','In the log',4,5,6);"
                           "INSERT INTO Options VALUES ('Logged','W 1','Logged option','LO-1');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    device(L"L1", L"Lower L 1");
    device(L"W1", L"Logged W 1", {{L"OPTION 1", L"LO-1"}});
    const std::vector<std::string> rows = expectSameRows();
    sqlite3_close(logged);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_NE(rows[0].find("|Description|1|"), std::string::npos) << rows[0];
    EXPECT_NE(rows[0].find("|1|2|3|"), std::string::npos) << rows[0];
    EXPECT_NE(rows[1].find("|In the log|"), std::string::npos) << rows[1];
    EXPECT_NE(rows[2].find("|Logged option|"), std::string::npos) << rows[2];
}

// Catalogue files read side by side answer as one file after another: a device or option that
// several files hold takes the first file's comment, in the order the plain reader reads them.
TEST_F(FastEquipmentList, ModelInManyCataloguesTakesTheFirstFilesComment)
{
    for (int k = 0; k < 12; ++k) {
        const std::string file = "Copy" + std::to_string(k);
        SqliteMethods::RunQuery(
            SqliteMethods::GetDatabasePath(file),
            "CREATE TABLE Full_Table (Manufacturer TEXT, Model TEXT, Comment TEXT, Width NUMERIC, "
            "Height NUMERIC, Depth NUMERIC);"
            "CREATE TABLE Options (Manufacturer TEXT, Model TEXT, Comment TEXT, OptName TEXT);"
            "CREATE TABLE Options_Hard (Manufacturer TEXT, Model TEXT, Comment TEXT, "
            "OptName TEXT);");
        for (const char* sql : {"INSERT INTO Full_Table VALUES ('Acme','Cam 2',?1,1,2,3)",
                                "INSERT INTO Full_Table VALUES ('Copy','C 1',?1,1,2,3)",
                                "INSERT INTO Options VALUES ('Acme','Cam 2',?1,'SO-1')",
                                "INSERT INTO Options_Hard VALUES ('Copy','C 1',?1,'HC-1')"})
            ASSERT_TRUE(SqliteMethods::RunQuery(SqliteMethods::GetDatabasePath(file), sql,
                                                {"From " + file}));
    }
    device(L"A1", L"Acme Cam 2", {{L"OPTION 1", L"SO-1"}});
    device(L"B1", L"Copy C 1", {{L"HARD OPTION 1", L"HC-1"}});
    const std::vector<std::string> rows = expectSameRows();
    // Which copy comes first is the folder's order; that one copy answers is the point.
    ASSERT_GE(rows.size(), 4u);
    EXPECT_NE(rows[2].find("|From Copy"), std::string::npos) << rows[2];
    EXPECT_NE(rows[3].find("|From Copy"), std::string::npos) << rows[3];
}

// The description and width of a new list's first row.
QString firstRowDescribed()
{
    const QList<EquipmentItem> rows = EquipmentListMethods::GetEquipmentListFromDrawing();
    return rows.isEmpty() ? QString() : rows[0].Description + "|" + rows[0].Width;
}

// A catalogue that another program is writing: the list shows what is committed or, while the
// writer holds the file or its journal awaits a roll-back, nothing of that file; the build after
// it reads the file again, changed or not.
TEST_F(FastEquipmentList, UncommittedWritesAreNeverListed)
{
    device(L"C1", L"Acme cam 1");
    const std::string acme = SqliteMethods::GetDatabasePath("Acme");
    ASSERT_EQ(firstRowDescribed(), "First|10.5");
    struct Case
    {
        const char* name;
        const char* sql;
        bool spills;
    };
    const Case cases[] = {
        {"write lock, nothing written", "BEGIN EXCLUSIVE;", false},
        // Two pages of cache: changed pages go into the file before any commit.
        {"changed pages spilled into the file",
         "PRAGMA cache_size=2; BEGIN; UPDATE Full_Table SET Comment = 'DIRTY' WHERE Model = "
         "'cam 1'; WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3000) "
         "INSERT INTO Full_Table (Manufacturer, Model, Comment) SELECT 'Acme', 'F ' || x, "
         "hex(randomblob(100)) FROM n;",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UncommittedWriter writer(acme, c.sql);
        ASSERT_TRUE(writer.ready());
        EXPECT_EQ(fileHolds(acme, "DIRTY"), c.spills);
        // A first build: nothing kept from the build before the writer came.
        EquipmentListMethods::ClearCaches();
        EXPECT_EQ(firstRowDescribed(), "Description|0");
        writer.kill();
        // A journal that only a writer may roll back is not read past.
        EXPECT_EQ(QFile::exists(QString::fromStdString(acme + "-journal")), c.spills);
        if (c.spills) {
            EXPECT_EQ(firstRowDescribed(), "Description|0");
            SqliteMethods::RunQuery(acme, "SELECT count(*) FROM Full_Table");
            EXPECT_FALSE(fileHolds(acme, "DIRTY"));
        }
        EXPECT_EQ(firstRowDescribed(), "First|10.5");
    }
    expectSameRows();
}

// The files a first build read, noted by the read itself, answer the next build while they stay
// as they were, even with a writer holding one of them; once one changes it is read again.
TEST_F(FastEquipmentList, FilesAFirstBuildReadAnswerTheNextBuild)
{
    device(L"C1", L"Acme cam 1");
    const std::string acme = SqliteMethods::GetDatabasePath("Acme");
    EquipmentListMethods::ClearCaches();
    ASSERT_EQ(firstRowDescribed(), "First|10.5");
    {
        UncommittedWriter writer(acme, "BEGIN EXCLUSIVE;");
        ASSERT_TRUE(writer.ready());
        EXPECT_EQ(firstRowDescribed(), "First|10.5");
    }
    ASSERT_TRUE(SqliteMethods::RunQuery(
        acme, "UPDATE Full_Table SET Comment = 'Changed' WHERE Model = ?1", {"cam 1"}));
    EXPECT_EQ(firstRowDescribed(), "Changed|10.5");
}

// A catalogue with indexes that hold every column the list reads: the first row of a model or an
// option is still the first in the table, as the plain reader's SELECT * gives them.
TEST_F(FastEquipmentList, IndexesOverTheColumnsReadKeepTheTableOrder)
{
    SqliteMethods::RunQuery(
        SqliteMethods::GetDatabasePath("Indexed"),
        "CREATE TABLE Full_Table (Manufacturer TEXT, Model TEXT, INs TEXT, Comment TEXT, "
        "Width NUMERIC, Height NUMERIC, Depth NUMERIC);"
        "CREATE TABLE Options (Manufacturer TEXT, Model TEXT, Comment TEXT, OptName TEXT, "
        "Note TEXT);"
        "CREATE TABLE Options_Hard (Manufacturer TEXT, Model TEXT, Comment TEXT, OptName TEXT);"
        "INSERT INTO Full_Table VALUES ('Indexed','I 1','VideoD:2_HDMI(In)','Zeta first',1,2,3),"
        "('Indexed','I 1','VideoD:2_HDMI(In)','Alpha second',4,5,6);"
        "INSERT INTO Options VALUES ('Indexed','I 1','Zeta option','IO-1','x'),"
        "('Indexed','I 1','Alpha option','IO-1','x');"
        "INSERT INTO Options_Hard VALUES ('Indexed','I 1','Zeta hard','IH-1'),"
        "('Indexed','I 1','Alpha hard','IH-1');"
        "CREATE INDEX Devices ON Full_Table (Manufacturer, Model, Comment, Width, Height, Depth);"
        "CREATE INDEX Soft ON Options (Manufacturer, OptName, Comment);"
        "CREATE INDEX Hard ON Options_Hard (Comment, Manufacturer, OptName);");
    device(L"I1", L"Indexed I 1", {{L"HARD OPTION 1", L"IH-1"}, {L"OPTION 1", L"IO-1"}});
    const std::vector<std::string> rows = expectSameRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[0].find("|Zeta first|1|not_found|not_found|not_found|1|2|3|"), std::string::npos)
        << rows[0];
    EXPECT_NE(rows[1].find("|Zeta hard|"), std::string::npos) << rows[1];
    EXPECT_NE(rows[2].find("|Zeta option|"), std::string::npos) << rows[2];
}

// Sizes kept as SQLite holds them until asked: each turns into the number the text SQLite gives
// of it reads as, whatever its storage class.
TEST_F(FastEquipmentList, SizesOfEveryStorageClassReadAsTheirText)
{
    SqliteMethods::RunQuery(
        SqliteMethods::GetDatabasePath("Sizes"),
        "CREATE TABLE Full_Table (Manufacturer TEXT, Model TEXT, Comment TEXT, Width REAL, "
        "Height NUMERIC, Depth);"
        "INSERT INTO Full_Table VALUES ('Sizes','S 1','reals',0.1 + 0.2,1e300,-0.0),"
        "('Sizes','S 2','integers',123456789012345678,9007199254740993,-7),"
        "('Sizes','S 3','texts','7,25 mm','  4e2',' x'),"
        "('Sizes','S 4','blob and null',x'3132',NULL,44.0),"
        "('Sizes','S 5','whole reals',44.0,2.5e-7,123456.7890123456789);");
    for (int i = 1; i <= 5; ++i)
        device(L"S" + std::to_wstring(i), L"Sizes S " + std::to_wstring(i));
    const std::vector<std::string> rows = expectSameRows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_NE(rows[0].find("|0.3|1e+300|0|"), std::string::npos) << rows[0];
    EXPECT_NE(rows[2].find("|7.25|400|0|"), std::string::npos) << rows[2];
}

// A MODEL whose manufacturer Qt takes for a resource name: no catalogue of the working folder,
// where the system would find that name, gives the device its sizes.
TEST_F(FastEquipmentList, ResourceNamesReadNoCatalogue)
{
    const QString work = QDir::homePath() + "/work";
    const zentatest::WorkingFolder folder(work);
    ASSERT_TRUE(QFile::copy(QString::fromStdString(SqliteMethods::GetDatabasePath("Acme")),
                            work + "/:Acme.xml"));
    device(L"R1", L":Acme cam 1");
    const std::vector<std::string> rows = expectSameRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].find("|:Acme|cam 1|Description|1|not_found|not_found|not_found|0|0|0|"),
              std::string::npos)
        << rows[0];
}

} // namespace
