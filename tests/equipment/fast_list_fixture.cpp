/*
 * Sets up and checks the fast equipment list tests. SetUp writes the sample catalogue, a second
 * Acme catalogue and library assignment rows. expectSameRows and expectSameRowsFromWhatWasKept
 * turn the lists of the fast reader and of the plain reference reader into full-text rows and
 * compare them, and the call order decides whether the fast reader starts fresh or from what its
 * last build kept. generateDrawing fills the drawing from a fixed pseudo-random sequence, so one
 * count gives one sequence of blocks. setText rewrites one attribute of a block reference.
 */
#include "fast_list_fixture.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstdint>

#include "Classes/AutoCAD/StaticGeometry.h"
#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "GUI/SqliteMethods.h"
#include "SampleCatalogue.h"
#include "equipment_support.h"
#include "equipmentlistreference.h"

using namespace eqdraw;

namespace fastlist {

void FastEquipmentList::SetUp()
{
    ZentaTest::SetUp();
    QString error;
    // A failed assertion here ends SetUp, and with it the test, and prints the catalogue builder's
    // error text.
    ASSERT_TRUE(zenta::sample::buildCatalogue(QDir::homePath(), &error)) << error.toStdString();
    // A second catalogue repeating a model in other letter case (the first row answers) and
    // library rows, one of them twice.
    const std::string acme = SqliteMethods::GetDatabasePath("Acme");
    // The Acme rows mix value kinds: a decimal width, a depth written as text with a decimal
    // comma, a NULL width and a text height, so the readers meet sizes that are not plain numbers.
    // SO-1 is listed under both case forms of cam 1, HO-1 only under the lower-case one.
    SqliteMethods::RunQuery(acme,
                            "CREATE TABLE Full_Table (id INTEGER PRIMARY KEY AUTOINCREMENT, "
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
    // The drawing's assignment texts name these rows: generateDrawing gives devices "Acme cam 1
    // Clamp" and lines "Acme M 100 PSU".
    for (const char* row : {"INSERT INTO Assignments VALUES ('Mounting','Acme','cam 1','Clamp')",
                            "INSERT INTO Assignments VALUES ('Other','Acme','cam 1','Clamp')",
                            "INSERT INTO Assignments VALUES ('Power','Acme','M 100','PSU')"})
        SqliteMethods::RunQuery(library, row);
}

// The plain reader runs first because it drops what fast builds kept, so the first fast call here
// is a fresh build. The returned plain rows let a caller count them.
std::vector<std::string> FastEquipmentList::expectSameRows()
{
    const std::vector<std::string> plain = fullTexts(reference::GetEquipmentListFromDrawingPlain());
    const std::vector<std::string> fast =
        fullTexts(EquipmentListMethods::GetEquipmentListFromDrawing());
    EXPECT_EQ(fast, plain);
    // A second build answers from what the first one kept.
    EXPECT_EQ(fullTexts(EquipmentListMethods::GetEquipmentListFromDrawing()), plain);
    return plain;
}

// The fast reader must come first here, and the plain one only after, or the fast build would no
// longer start from what the previous fast build kept.
void FastEquipmentList::expectSameRowsFromWhatWasKept()
{
    const std::vector<std::string> fast =
        fullTexts(EquipmentListMethods::GetEquipmentListFromDrawing());
    EXPECT_EQ(fast, fullTexts(reference::GetEquipmentListFromDrawingPlain()));
}

void generateDrawing(int count)
{
    // A fixed seed makes the choices repeat for a given count, which lets the write-back test
    // build the same drawing on two documents.
    uint32_t state = 12345;
    const auto next = [&state](uint32_t range) {
        // One linear congruential step; unsigned arithmetic wraps it modulo 2^32.
        state = state * 1664525u + 1013904223u;
        // The low bits of such a sequence repeat in short cycles, so the eight lowest are dropped
        // before reducing into [0, range); next(8) gives 0 to 7.
        return (state >> 8) % range;
    };
    // next(13) picks among case variants of one catalogue model, a spaced-out form of M 100, an
    // unknown model, a manufacturer alone, a blank text and a text holding an unpaired UTF-16
    // surrogate.
    const std::wstring models[] = {
        L"Altrivox AX-D55",  L"Orbilon OB-AMP2",  L"Acme cam 1",   L"Acme CAM 1", L"Acme Cam 2",
        L"  Acme   M  100 ", L"Acme M 100",       L"Ghost Z9",     L"Altrivox",   L"   ",
        L"acme cam 1",       L"Altrivox AX-SW84", L"Ac\xD800me X1"};
    // SO-1 and HO-1 are the Acme option names from SetUp; not_found and NOPE match no option row.
    const std::wstring options[] = {L"OPT-SDI", L"OPT-WALLMOUNT", L"SO-1",
                                    L"HO-1",    L"not_found",     L"NOPE"};
    for (int i = 0; i < count; ++i) {
        const double x = 40.0 * (i % 30);
        const double y = 40.0 * (i / 30);
        // n lies in 0 to count / 2, so names repeat across blocks: count 300 draws from 151
        // numbers for 300 blocks.
        const std::wstring n = std::to_wstring(next(count / 2 + 1));
        // Of the eight outcomes, 0 to 2 make a device, 3 a patch panel, 4 a termination panel, 5 a
        // rack view, 6 a title block and 7 a line bearing assignments.
        switch (next(8)) {
        case 0:
        case 1:
        case 2: {
            Tags more{{L"LOCATION", L"Room " + n}, {L"IP", L"10.0.0." + n}};
            if (next(3))
                more.push_back({L"POWER", std::to_wstring(next(400))});
            // Kinds 0 and 4 add no option, kind 2 adds a hard option and two soft ones, and kind 3
            // adds an option numbered 12.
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
            // Half the blocks from this branch get assignments; in one of four of those, the
            // cabling quantity is "x", which is not a number.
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
            // Here the assignments are attached to an entity that is not a block reference.
            setAssignments(line(x, y), {assignment("Cabling", "Cable 1 m", "3"),
                                        assignment("Power", "Acme M 100 PSU", "5")});
            break;
        }
    }
}

void setText(const AcDbObjectId& id, const wchar_t* tag, const wchar_t* text)
{
    AcDbBlockReference* reference = nullptr;
    // A failed open ends this helper through the assertion before the pointer is used. The
    // attribute write below is only an expectation, so the reference is closed either way.
    ASSERT_EQ(acdbOpenObject(reference, id, AcDb::kForWrite), Acad::eOk);
    EXPECT_TRUE(StaticGeometry::SetAttributeValue(reference, tag, text));
    reference->close();
}

} // namespace fastlist
