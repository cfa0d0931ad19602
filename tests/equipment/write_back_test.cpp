// List edits written back into the drawing: renames (with the cable-end marker texts),
// locations of the items in a renamed rack, removals; read back from the drawing.
#include <functional>
#include <map>
#include <stdexcept>

#include <gtest/gtest.h>

#include "Classes/CableList/CableListMethods.h"
#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "equipment_support.h"
#include "zentatest.h"

using namespace eqdraw;

namespace {

// The drawing every write-back case starts from, objects by name.
std::map<std::string, AcDbObjectId> buildDrawing()
{
    // Every case builds this same drawing afresh, and the keys are the names the expectations
    // refer to.
    std::map<std::string, AcDbObjectId> o;
    // cam1 and cam1Rack share the name CAM1, the second with a RACK attribute and a rack-style
    // location, so an edit of the item has to reach both blocks.
    o["cam1"] = device(L"CAM1", L"Altrivox AX-CAM20",
                       {{L"LOCATION", L"Stage"}, {L"IP", L"10.0.0.9"}}, 0, 0);
    o["cam1Rack"] = device(
        L"CAM1", L"Altrivox AX-CAM20",
        {{L"LOCATION", L"R1, Unit 5, FRONT"}, {L"IP", L"10.0.0.9"}, {L"RACK", L"R1"}}, 0, 40);
    // CAM10 begins with the letters of CAM1 and must never be taken for it by renames, removals or
    // the marker-text pass; its IP attribute is present but empty.
    o["cam10"] =
        device(L"CAM10", L"Altrivox AX-CAM20",
               {{L"LOCATION", L"R10, Unit 5, FRONT"}, {L"IP", L""}, {L"RACK", L"R10"}}, 0, 80);
    // D1 to D5 hold locations that mention R1 in different shapes. After renaming rack R1 to R2,
    // only "R1, Unit 5, R1" and the bare "R1" are expected to change, and in both only the leading
    // name.
    o["shelf"] = device(L"D1", L"Acme Shelf", {{L"LOCATION", L"Shelf R1"}}, 50, 0);
    o["dash"] = device(L"D2", L"Acme Shelf", {{L"LOCATION", L"R1-U5"}}, 50, 40);
    o["twice"] = device(L"D3", L"Acme Shelf", {{L"LOCATION", L"R1, Unit 5, R1"}}, 50, 80);
    o["slash"] = device(L"D4", L"Acme Shelf", {{L"LOCATION", L"R1/R1"}}, 50, 120);
    o["bare"] = device(L"D5", L"Acme Shelf", {{L"LOCATION", L"R1"}}, 50, 160);
    // Panels are plain inserted blocks whose name sits in PATCHNAME or TERMNAME. Neither has an IP
    // attribute, which the panel rename case relies on.
    o["pp"] = insertBlock(L"Patch", 100, 0,
                          {{L"PATCHNAME", L"PP1"}, {L"LOCATION", L"Room 2"}, {L"TYPE", L"RJ45"}});
    o["tp"] = insertBlock(L"Term", 100, 40,
                          {{L"TERMNAME", L"TP1"}, {L"LOCATION", L"Room 2"}, {L"TYPE", L"BNC"}});
    // Three views of rack R1 and a side view of R3. A rename of R1 is expected to reach all three
    // R1 views and not R3, while a removal of R1 takes only the front and rear views.
    o["front"] = rackView(L"R1", L"FRONT", L"42", L"800", 48.26, {}, 2, 200, 0);
    o["rear"] = rackView(L"R1", L"REAR", L"42", L"800", 48.26, {}, 2, 300, 0);
    o["side"] = rackView(L"R1", L"SIDE", L"42", L"800", 80, {}, 2, 400, 0);
    o["r3side"] = rackView(L"R3", L"SIDE", L"42", L"800", 80, {}, 2, 500, 0);
    // A block that is not a listed item but carries CAM1 in TITLE and a location inside R1. No
    // case may change or erase it.
    o["other"] = insertBlock(L"Title", 600, 0, {{L"LOCATION", L"R1, Unit 1"}, {L"TITLE", L"CAM1"}});
    // Marker texts. After renaming CAM1 to CAM2 the expected contents are "CAM2 IN3"; "CAM10 IN3"
    // and the exact "CAM1" unchanged; "CAM2 to CAM1" with only the leading name replaced; the text
    // built with false unchanged; and "CAM2\\PIN3" across the paragraph break.
    o["text"] = markerText(L"CAM1 IN3");
    o["text10"] = markerText(L"CAM10 IN3");
    o["textExact"] = markerText(L"CAM1");
    o["textTo"] = markerText(L"CAM1 to CAM1");
    o["textPlain"] = markerText(L"CAM1 IN3", false);
    o["textTwoLines"] = markerText(L"CAM1\\PIN3");
    return o;
}

// One check of a named object after the case's operation has run.
struct Expect
{
    std::string object;
    std::wstring what; // an attribute tag, "CONTENTS" for a text, "ERASED" for erasure
    std::wstring value;
};

// name becomes the test's suffix. operation gets the object map so it can reach blocks by name, as
// the locked-layer cases do.
struct WriteBackCase
{
    const char* name;
    std::function<void(std::map<std::string, AcDbObjectId>&)> operation;
    std::vector<Expect> expects;
};

// Lets googletest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const WriteBackCase& c, std::ostream* os)
{
    *os << c.name;
}

class WriteBackTest : public ZentaTest, public ::testing::WithParamInterface<WriteBackCase>
{
};

// The drawing is built inside the test so every case starts from the same objects. The case's
// operation then runs, and each expectation is read back from the drawing.
TEST_P(WriteBackTest, DrawingReadsBackAsExpected)
{
    std::map<std::string, AcDbObjectId> objects = buildDrawing();
    GetParam().operation(objects);
    for (const Expect& e : GetParam().expects) {
        // at throws for a key not in the drawing, so a misspelt object name fails the case instead
        // of inserting a null id.
        const AcDbObjectId id = objects.at(e.object);
        std::wstring actual;
        // Erasure is turned into "yes" or "no" so all three kinds of check share one string
        // comparison.
        if (e.what == L"ERASED")
            actual = isErased(id) ? L"yes" : L"no";
        else if (e.what == L"CONTENTS")
            actual = contents(id);
        else
            actual = attribute(id, e.what);
        EXPECT_EQ(actual, e.value)
            << e.object << " " << QString::fromStdWString(e.what).toStdString();
    }
    // After every case no document lock may still be held, whatever the operation did.
    EXPECT_EQ(zhost::lockDepth(document()), 0);
}

// The six marker texts exactly as built, for the cases that must leave all texts alone.
const std::vector<Expect> textsUnchanged{
    {"text", L"CONTENTS", L"CAM1 IN3"},      {"text10", L"CONTENTS", L"CAM10 IN3"},
    {"textExact", L"CONTENTS", L"CAM1"},     {"textTo", L"CONTENTS", L"CAM1 to CAM1"},
    {"textPlain", L"CONTENTS", L"CAM1 IN3"}, {"textTwoLines", L"CONTENTS", L"CAM1\\PIN3"},
};

// a is taken by value, so the shared list passed in is copied and never changed.
std::vector<Expect> with(std::vector<Expect> a, const std::vector<Expect>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteBackTest,
                         ::testing::Values(WriteBackCase{"RenameDeviceRenamesBlocksAndMarkerTexts",
                                                         [](auto&) {
                                                             // Both CAM1 blocks take the new name, location and
                                                             // IP, while CAM10 and the title block stay as built.
                                                             EquipmentListMethods::
                                                                 UpdateEquipmentItem(
                                                                     itemOf("Device", "CAM1",
                                                                            "Studio", "10.1.1.1"),
                                                                     "CAM2");
                                                         },
                                                         {{"cam1", L"SYSNAME", L"CAM2"},
                                                          {"cam1", L"LOCATION", L"Studio"},
                                                          {"cam1", L"IP", L"10.1.1.1"},
                                                          {"cam1Rack", L"SYSNAME", L"CAM2"},
                                                          {"cam1Rack", L"LOCATION", L"Studio"},
                                                          {"cam10", L"SYSNAME", L"CAM10"},
                                                          {"cam10", L"LOCATION",
                                                           L"R10, Unit 5, FRONT"},
                                                          {"other", L"TITLE", L"CAM1"},
                                                          {"text", L"CONTENTS", L"CAM2 IN3"},
                                                          {"text10", L"CONTENTS", L"CAM10 IN3"},
                                                          {"textExact", L"CONTENTS", L"CAM1"},
                                                          {"textTo", L"CONTENTS", L"CAM2 to CAM1"},
                                                          {"textPlain", L"CONTENTS", L"CAM1 IN3"},
                                                          {"textTwoLines", L"CONTENTS",
                                                           L"CAM2\\PIN3"}}},
                                           WriteBackCase{
                                               "KeptNameWritesOnlyLocationAndIp",
                                               [](auto&) {
                                                   // The literal "zenta_sysname_not_changed" is passed
                                                   // as the new name. The expectations keep SYSNAME and
                                                   // every text unchanged while location and IP are
                                                   // still written.
                                                   EquipmentListMethods::UpdateEquipmentItem(
                                                       itemOf("Device", "CAM1", "Studio",
                                                              "10.1.1.1"),
                                                       "zenta_sysname_not_changed");
                                               },
                                               with({{"cam1", L"SYSNAME", L"CAM1"},
                                                     {"cam1", L"LOCATION", L"Studio"},
                                                     {"cam1", L"IP", L"10.1.1.1"},
                                                     {"cam1Rack", L"SYSNAME", L"CAM1"},
                                                     {"cam1Rack", L"LOCATION", L"Studio"}},
                                                    textsUnchanged)},
                                           WriteBackCase{
                                               "RenameRackMovesItsViewsAndTheLocationsInIt",
                                               [](auto&) {
                                                   // A rack rename is two calls: the name first, then
                                                   // the locations in the rack. The "<absent>"
                                                   // expectation checks that the front view gets no
                                                   // LOCATION attribute from the second call.
                                                   EquipmentListMethods::UpdateEquipmentItem(
                                                       itemOf("Rack", "R1"), "R2");
                                                   EquipmentListMethods::UpdateLocationInItems(
                                                       itemOf("Rack", "R1"), "R2", "R1");
                                               },
                                               with({{"front", L"RACKNAME", L"R2"},
                                                     {"rear", L"RACKNAME", L"R2"},
                                                     {"side", L"RACKNAME", L"R2"},
                                                     {"r3side", L"RACKNAME", L"R3"},
                                                     {"front", L"LOCATION", L"<absent>"},
                                                     {"cam1", L"LOCATION", L"Stage"},
                                                     {"cam1Rack", L"LOCATION",
                                                      L"R2, Unit 5, FRONT"},
                                                     {"cam10", L"LOCATION", L"R10, Unit 5, FRONT"},
                                                     {"shelf", L"LOCATION", L"Shelf R1"},
                                                     {"dash", L"LOCATION", L"R1-U5"},
                                                     {"twice", L"LOCATION", L"R2, Unit 5, R1"},
                                                     {"slash", L"LOCATION", L"R1/R1"},
                                                     {"bare", L"LOCATION", L"R2"},
                                                     {"other", L"LOCATION", L"R1, Unit 1"}},
                                                    textsUnchanged)},
                                           WriteBackCase{
                                               "RenamePatchPanelAndTerminationPanel",
                                               [](auto&) {
                                                   // The patch panel's IP is expected to read
                                                   // "<absent>", so the update must not add an IP
                                                   // attribute to a block that has none.
                                                   EquipmentListMethods::UpdateEquipmentItem(
                                                       itemOf("Patch Panel", "PP1", "Room 9",
                                                              "1.1.1.1"),
                                                       "PP2");
                                                   EquipmentListMethods::UpdateEquipmentItem(
                                                       itemOf("Termination Panel", "TP1", "Room 8"),
                                                       "TP2");
                                               },
                                               {{"pp", L"PATCHNAME", L"PP2"},
                                                {"pp", L"LOCATION", L"Room 9"},
                                                {"pp", L"IP", L"<absent>"},
                                                {"tp", L"TERMNAME", L"TP2"},
                                                {"tp", L"LOCATION", L"Room 8"}}},
                                           WriteBackCase{
                                               // A rename is whole or nothing over the item's
                                               // blocks: one on a locked layer keeps
                                               // the others, and the marker texts, as they were.
                                               "BlockOnLockedLayerLeavesTheWholeItemAlone",
                                               [](auto& o) {
                                                   moveToLayer(o["cam1"], L"Locked");
                                                   setLayerLocked(L"Locked", true);
                                                   EquipmentListMethods::UpdateEquipmentItem(
                                                       itemOf("Device", "CAM1", "Studio"), "CAM2");
                                                   // Because the failed rename left every block as
                                                   // CAM1, removing CAM2 finds nothing, and cam1Rack is
                                                   // expected to stay.
                                                   EquipmentListMethods::RemoveEquipmentItem(
                                                       itemOf("Device", "CAM2"), false, nullptr);
                                                   setLayerLocked(L"Locked", false);
                                               },
                                               {{"cam1", L"SYSNAME", L"CAM1"},
                                                {"cam1", L"LOCATION", L"Stage"},
                                                {"cam1Rack", L"SYSNAME", L"CAM1"},
                                                {"cam1Rack", L"LOCATION", L"R1, Unit 5, FRONT"},
                                                {"cam1Rack", L"ERASED", L"no"},
                                                {"text", L"CONTENTS", L"CAM1 IN3"}}},
                                           WriteBackCase{
                                               // Without a rename the blocks that can be written
                                               // still take location and IP.
                                               "LocationOnlyUpdatePassesOverALockedBlock",
                                               [](auto& o) {
                                                   // The writable block takes the new location while
                                                   // the locked one keeps Stage.
                                                   moveToLayer(o["cam1"], L"Locked");
                                                   setLayerLocked(L"Locked", true);
                                                   EquipmentListMethods::UpdateEquipmentItem(
                                                       itemOf("Device", "CAM1", "Studio"),
                                                       "zenta_sysname_not_changed");
                                                   setLayerLocked(L"Locked", false);
                                               },
                                               {{"cam1", L"LOCATION", L"Stage"},
                                                {"cam1Rack", L"LOCATION", L"Studio"}}},
                                           WriteBackCase{
                                               "RemoveOnlyInRackErasesTheRackCopies",
                                               [](auto&) {
                                                   // With onlyInRack set, only cam1Rack is expected to
                                                   // go; cam1 and CAM10 stay.
                                                   EquipmentListMethods::RemoveEquipmentItem(
                                                       itemOf("Device", "CAM1"), true, nullptr);
                                               },
                                               {{"cam1", L"ERASED", L"no"},
                                                {"cam1Rack", L"ERASED", L"yes"},
                                                {"cam10", L"ERASED", L"no"}}},
                                           WriteBackCase{
                                               "RemoveErasesEveryBlockOfTheItem",
                                               [](auto&) {
                                                   // Every CAM1 block goes, while CAM10, the title
                                                   // block carrying CAM1, and the marker text stay.
                                                   EquipmentListMethods::RemoveEquipmentItem(
                                                       itemOf("Device", "CAM1"), false, nullptr);
                                               },
                                               {{"cam1", L"ERASED", L"yes"},
                                                {"cam1Rack", L"ERASED", L"yes"},
                                                {"cam10", L"ERASED", L"no"},
                                                {"other", L"ERASED", L"no"},
                                                {"text", L"ERASED", L"no"}}},
                                           WriteBackCase{"RemoveRackLeavesItsSideViews",
                                                         [](auto&) {
                                                             // Removing rack R1 erases the front and rear views
                                                             // but leaves the side view.
                                                             EquipmentListMethods::
                                                                 RemoveEquipmentItem(
                                                                     itemOf("Rack", "R1"), false,
                                                                     nullptr);
                                                         },
                                                         {{"front", L"ERASED", L"yes"},
                                                          {"rear", L"ERASED", L"yes"},
                                                          {"side", L"ERASED", L"no"}}},
                                           WriteBackCase{"WithoutDocumentNothingChanges",
                                                         [](auto&) {
                                                             // The current document is saved, cleared for all
                                                             // four calls, and restored before the read-back and
                                                             // the lock-depth check, both of which need it.
                                                             AcApDocument* current =
                                                                 zhost::currentDocument();
                                                             zhost::setCurrentDocument(nullptr);
                                                             EquipmentListMethods::
                                                                 UpdateEquipmentItem(
                                                                     itemOf("Device", "CAM1",
                                                                            "Studio"),
                                                                     "CAM2");
                                                             EquipmentListMethods::
                                                                 UpdateLocationInItems(
                                                                     itemOf("Rack", "R1"), "R2",
                                                                     "R1");
                                                             EquipmentListMethods::
                                                                 RemoveEquipmentItem(
                                                                     itemOf("Device", "CAM1"),
                                                                     false, nullptr);
                                                             CableListMethods::
                                                                 ReplaceMTextPrefixByVariable(
                                                                     L"CAM1", L"CAM2");
                                                             zhost::setCurrentDocument(current);
                                                         },
                                                         with({{"cam1", L"SYSNAME", L"CAM1"},
                                                               {"cam1", L"LOCATION", L"Stage"},
                                                               {"cam1Rack", L"LOCATION",
                                                                L"R1, Unit 5, FRONT"},
                                                               {"cam1Rack", L"ERASED", L"no"}},
                                                              textsUnchanged)}),
                         [](const ::testing::TestParamInfo<WriteBackCase>& paramInfo) {
                             // Case names become parameter names, so they must be made only of
                             // letters, digits and underscores.
                             return std::string(paramInfo.param.name);
                         });

class EquipmentWriteBackTest : public ZentaTest
{
};

// Locations of rack "1" and rack "R1": only the rack's own locations follow, unit numbers and
// view words never.
TEST_F(EquipmentWriteBackTest, RackRenameMovesOnlyTheLeadingRackName)
{
    // One rename of a rack from one name to another, with a location and the text it is expected
    // to become.
    struct Row
    {
        std::wstring from, to, location, expected;
    };
    // Rack "1" moves "1, Unit 10, FRONT" to "2, Unit 10, FRONT" but leaves "10, Unit 1, FRONT" and
    // "Shelf 1" alone. An empty old name leaves an empty location as it is.
    const std::vector<Row> rows{
        {L"R1", L"R2", L"R1, Unit 5, FRONT", L"R2, Unit 5, FRONT"},
        {L"R1", L"R2", L"R10, Unit 5, FRONT", L"R10, Unit 5, FRONT"},
        {L"R1", L"R2", L"R1", L"R2"},
        {L"R1", L"R2", L"R1, Unit 5, R1", L"R2, Unit 5, R1"},
        {L"R1", L"R2", L"R1-U5", L"R1-U5"},
        {L"1", L"2", L"1, Unit 10, FRONT", L"2, Unit 10, FRONT"},
        {L"1", L"2", L"10, Unit 1, FRONT", L"10, Unit 1, FRONT"},
        {L"1", L"2", L"Shelf 1", L"Shelf 1"},
        {L"", L"2", L"", L""},
    };
    // Each row inserts its own D, checks it and removes it again, so the next row's update sees
    // only one block named D.
    for (const Row& row : rows) {
        const AcDbObjectId id = device(L"D", L"Acme Shelf", {{L"LOCATION", row.location}});
        // The new name comes before the old one, and an empty EquipmentItem is passed.
        EquipmentListMethods::UpdateLocationInItems(
            EquipmentItem(), QString::fromStdWString(row.to), QString::fromStdWString(row.from));
        EXPECT_EQ(attribute(id, L"LOCATION"), row.expected)
            << QString::fromStdWString(row.from + L" -> " + row.to + L": " + row.location)
                   .toStdString();
        EquipmentListMethods::RemoveEquipmentItem(itemOf("Device", "D"), false, nullptr);
    }
}

// A new name that begins with the old one is applied to each marker text once, however many
// blocks carry the name.
TEST_F(EquipmentWriteBackTest, RenameRunsTheMarkerTextPassOnce)
{
    // Three blocks named CAM, so the rename finds three matches.
    device(L"CAM", L"Acme C1", {{L"LOCATION", L"Stage"}}, 0, 0);
    device(L"CAM", L"Acme C1", {{L"LOCATION", L"R1, Unit 5, FRONT"}, {L"RACK", L"R1"}}, 0, 40);
    device(L"CAM", L"Acme C1", {{L"LOCATION", L"R1, Unit 5, REAR"}, {L"RACK", L"R1"}}, 0, 80);
    const AcDbObjectId text = markerText(L"CAM IN3");
    const AcDbObjectId twoLines = markerText(L"CAM\\PIN3");
    // The new name "CAM 2" begins with the old "CAM". Each text is expected to read "CAM 2 IN3" or
    // "CAM 2\\PIN3", with the "2" added once.
    EquipmentListMethods::UpdateEquipmentItem(itemOf("Device", "CAM", "Stage"), "CAM 2");
    EXPECT_EQ(contents(text), L"CAM 2 IN3");
    EXPECT_EQ(contents(twoLines), L"CAM 2\\PIN3");
}

// Blocks that cannot be opened for write keep the old name, and so do the marker texts: they
// would name a device the drawing does not hold.
TEST_F(EquipmentWriteBackTest, RenameOfBlocksOnALockedLayerLeavesTheMarkerTexts)
{
    const AcDbObjectId free = device(L"CAM1", L"Acme C1", {{L"LOCATION", L"Stage"}}, 0, 0);
    const AcDbObjectId inRack =
        device(L"CAM1", L"Acme C1", {{L"LOCATION", L"R1, Unit 5, FRONT"}, {L"RACK", L"R1"}}, 0, 40);
    const AcDbObjectId text = markerText(L"CAM1 IN3");
    const AcDbObjectId twoLines = markerText(L"CAM1\\PIN3");
    // Both blocks of CAM1 are locked, so no block can take the new name.
    moveToLayer(free, L"Locked");
    moveToLayer(inRack, L"Locked");
    setLayerLocked(L"Locked", true);
    EquipmentListMethods::UpdateEquipmentItem(itemOf("Device", "CAM1", "Studio"), "CAM2");
    setLayerLocked(L"Locked", false);
    EXPECT_EQ(attribute(free, L"SYSNAME"), L"CAM1");
    EXPECT_EQ(attribute(inRack, L"SYSNAME"), L"CAM1");
    EXPECT_EQ(contents(text), L"CAM1 IN3");
    EXPECT_EQ(contents(twoLines), L"CAM1\\PIN3");
}

// The view is read as the list reads it, one leading byte order mark dropped: SIDE after one
// mark is a side view, which stays; after two it is a view of another name, listed and removed.
TEST_F(EquipmentWriteBackTest, RemoveRackReadsTheViewAsTheListDoes)
{
    // front is listed as Rack. Of the two SIDE views, only the one with two marks is listed as
    // well, which gives the two Rack rows below.
    const AcDbObjectId front = rackView(L"R1", L"FRONT", L"42", L"800", 48.26, {}, 2, 0, 0);
    const AcDbObjectId oneMark = rackView(L"R1", L"\uFEFFSIDE", L"42", L"800", 80, {}, 2, 100, 0);
    const AcDbObjectId twoMarks =
        rackView(L"R1", L"\uFEFF\uFEFFSIDE", L"42", L"800", 80, {}, 2, 200, 0);
    std::vector<std::string> listed;
    for (const EquipmentItem& row : EquipmentListMethods::GetEquipmentListFromDrawing())
        listed.push_back(row.Type.toStdString());
    EXPECT_EQ(listed, (std::vector<std::string>{"Rack", "Rack"}));
    EquipmentListMethods::RemoveEquipmentItem(itemOf("Rack", "R1"), false, nullptr);
    EXPECT_TRUE(isErased(front));
    EXPECT_FALSE(isErased(oneMark));
    EXPECT_TRUE(isErased(twoMarks));
}

// No block of that name: the texts stay as they are.
TEST_F(EquipmentWriteBackTest, RenameWithoutMatchingBlockLeavesTexts)
{
    // A marker text with no block of its name anywhere in the drawing.
    const AcDbObjectId text = markerText(L"CAM IN3");
    EquipmentListMethods::UpdateEquipmentItem(itemOf("Device", "CAM", "Stage"), "CAM2");
    EXPECT_EQ(contents(text), L"CAM IN3");
}

class UpdateFailureTest : public ZentaTest
{
protected:
    // Clears the probe before the base teardown, so a throwing probe from one test never reaches
    // the next.
    void TearDown() override
    {
        EquipmentListMethods::SetUpdateProbeForTesting({});
        ZentaTest::TearDown();
    }
};

TEST_F(UpdateFailureTest, StandardExceptionIsPrintedAndEndsTheUpdate)
{
    const AcDbObjectId first = device(L"CAM1", L"Acme C1", {{L"LOCATION", L"Stage"}}, 0, 0);
    const AcDbObjectId second =
        device(L"CAM1", L"Acme C1", {{L"LOCATION", L"Stage"}, {L"RACK", L"R1"}}, 0, 40);
    int calls = 0;
    // The probe is called once per item. The second call throws, so the first block has already
    // been written and the second has not.
    EquipmentListMethods::SetUpdateProbeForTesting([&calls](const EquipmentItem&) {
        if (++calls == 2)
            throw std::runtime_error("disk full \xC3\xBC");
    });
    EquipmentListMethods::UpdateEquipmentItem(itemOf("Device", "CAM1", "Studio"),
                                              "zenta_sysname_not_changed");
    // The message carries the exception text byte for byte, non-ASCII bytes included, after a
    // leading newline.
    EXPECT_EQ(printed(), "\nException in UpdateEquipmentItem: disk full \xC3\xBC");
    EXPECT_EQ(attribute(first, L"LOCATION"), L"Studio");
    EXPECT_EQ(attribute(second, L"LOCATION"), L"Stage");
    // Neither the document lock nor the block that was open when the probe threw may stay held.
    EXPECT_EQ(zhost::lockDepth(document()), 0);
    EXPECT_EQ(zhost::openObjectCount(), 0);
}

TEST_F(UpdateFailureTest, OtherExceptionIsPrintedAsUnknown)
{
    device(L"CAM1", L"Acme C1", {{L"LOCATION", L"Stage"}});
    // An int thrown by the probe is reported as unknown, and the lock and opened objects are still
    // released.
    EquipmentListMethods::SetUpdateProbeForTesting([](const EquipmentItem&) { throw 42; });
    EquipmentListMethods::UpdateEquipmentItem(itemOf("Device", "CAM1", "Studio"), "CAM2");
    EXPECT_EQ(printed(), "\nUnknown non-std exception in UpdateEquipmentItem.");
    EXPECT_EQ(zhost::lockDepth(document()), 0);
    EXPECT_EQ(zhost::openObjectCount(), 0);
}

} // namespace
