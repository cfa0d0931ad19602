// The list's write-back operations (one walk each) and its current locations against the
// reference operations and the plain reader's list.
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "equipment_support.h"
#include "equipmentlistreference.h"
#include "fast_list_fixture.h"
#include "write_back_reference.h"

using namespace eqdraw;
using namespace fastlist;

namespace {

// The write-back operations (one walk each) leave a generated drawing exactly as the reference
// operations do, whatever the kinds and names they meet.
TEST_F(FastEquipmentList, WriteBackLeavesTheDrawingAsTheReferenceDoes)
{
    // Each case names an operation in its fast form and its reference form. Both sides call theirs
    // with the same n values, on drawings built alike.
    struct Case
    {
        const char* name;
        std::function<void(int n)> fast;
        std::function<void(int n)> plain;
    };
    // name("D", 4) gives "D4", the form of the names that generateDrawing makes from n.
    const auto name = [](const char* prefix, int n) {
        return QString(prefix) + QString::number(n);
    };
    const std::vector<Case> cases{
        {"RenameDevices",
         [&](int n) {
             // Each device D n is renamed to D n+1 followed by " B"; for example, n = 3 gives "D4
             // B".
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
             // The fast form takes an item first, here a default-constructed one, while the
             // reference form takes the two names only.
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
             // Devices are removed with the flag alternating by n, and racks and patch panels with
             // it false, so both flag values meet the same drawing.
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
    // n runs 0, 3, ..., 75: 26 calls, every third number of the range 0 to 75 that
    // generateDrawing(150) draws names from.
    constexpr int kBlocks = 150;
    for (const Case& c : cases) {
        std::string dumps[2];
        for (int side = 0; side < 2; ++side) {
            // Each side gets a new document, the fast one first. The fixed seed gives both the
            // same generated drawing, so their dumps can differ only by what the operations did.
            zhost::newDocument(side ? L"plain.dwg" : L"fast.dwg", true);
            generateDrawing(kBlocks);
            // Both sides also get two texts holding device names, so any operation that touches
            // such texts must touch them alike.
            markerText(L"D3 IN3");
            markerText(L"D4\\PIN1");
            const std::string before = zhost::dumpDocument();
            for (int n = 0; n <= kBlocks / 2; n += 3)
                (side ? c.plain : c.fast)(n);
            dumps[side] = zhost::dumpDocument();
            // Each case must change the drawing, so a pair of operations that both find nothing
            // cannot pass as equal.
            EXPECT_NE(dumps[side], before) << c.name;
        }
        EXPECT_EQ(dumps[0], dumps[1]) << c.name;
        // Every object opened during the case has been closed again.
        EXPECT_EQ(zhost::openObjectCount(), 0) << c.name;
    }
}

// The current locations are those of the first row the list gives for each name and type: the
// first block in drawing order that the list shows (a device in a rack is shown, a panel's rack
// copy and a rack's side view are not).
TEST_F(FastEquipmentList, CurrentLocationsAreThoseOfTheFirstListedRow)
{
    // This CAM1 stands in rack R1 and is the one listed first, so both CAM1 items, the first and
    // the eighth, take its location and IP.
    device(L"CAM1", L"Acme C1",
           {{L"LOCATION", L"R1, Unit 3, FRONT"}, {L"IP", L"10.0.0.1"}, {L"RACK", L"R1"}}, 0);
    device(L"CAM1", L"Acme C2", {{L"LOCATION", L"Hall"}, {L"IP", L"10.0.0.2"}}, 40);
    // The rack copy of PP1 comes first in the drawing but is not listed, so PP1 reads Room 2 from
    // the panel that follows it.
    insertBlock(L"PatchPanelInRack", 80, 0,
                {{L"PATCHNAME", L"PP1"}, {L"LOCATION", L"R1, Unit 10, FRONT"}, {L"RACK", L"R1"}});
    insertBlock(L"PatchPanel", 120, 0,
                {{L"PATCHNAME", L"PP1"}, {L"LOCATION", L"Room 2"}, {L"TYPE", L"RJ45"}});
    // A device and a termination panel share TP1. Name and type together pick the row, so each
    // item keeps its own location.
    device(L"TP1", L"Acme T1", {{L"LOCATION", L"Attic"}, {L"IP", L"10.0.0.9"}}, 160);
    insertBlock(L"TermPanel", 200, 0,
                {{L"TERMNAME", L"TP1"}, {L"LOCATION", L"Room 3"}, {L"TYPE", L"BNC"}});
    // The side view of R1 comes first but is not listed. The front view has no location, which
    // gives Rack R1 empty texts, and the Rack Side item keeps its table values.
    rackView(L"R1", L"SIDE", L"42", L"800", 80.0, {{L"LOCATION", L"Side"}}, 2, 240);
    rackView(L"R1", L"FRONT", L"42", L"800", 48.26, {}, 2, 280);
    // D0 has neither LOCATION nor IP, so its item reads not_found in both fields.
    device(L"D0", L"Acme C1", {}, 320);

    // Every item starts with "table" in both fields, so an item the list does not name, like
    // NOWHERE, shows them unchanged.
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
        // Rows without a name are not looked up.
        if (row.Sysname.isEmpty())
            continue;
        items.append(itemOf(row.Type, row.Sysname, "table", "table"));
        // The expected values of a name and type come from their first row in the plain list.
        // expected already holds one entry per earlier named row, each carrying its first row's
        // location and IP, so copying from the earlier entry found gives the first row's values.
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
    // More than 50 looked-up items make sure the generated drawing gave the comparison enough
    // names to cover.
    ASSERT_GT(items.size(), 50);
    EquipmentListMethods::ReadCurrentLocations(items);
    EXPECT_EQ(rowTexts(items), rowTexts(expected));
}

} // namespace
