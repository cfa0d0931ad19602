// Renames and deletions from the tables' context menus, read back from the drawing: devices,
// a rack, cables (with overlapping renumbering) and assignments.
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>
#include <memory>

#include "Classes/Schemes/SchemesListEdits.h"
#include "GUI/SchemesManager.h"
#include "drawingprobe.h"
#include "modalanswer.h"
#include "pluginprobe.h"
#include "popupanswer.h"
#include "schemes_drawing_support.h"
#include "schemes_support.h"
#include "zentatest.h"

using smdraw::attribute;
using smdraw::contents;
using smdraw::isErased;
using smdraw::lockOnItsOwnLayer;
using smdraw::markerNumber;
using smdraw::plantCables;
using smdraw::report;
using smtest::select;
using smtest::texts;

namespace {

int regenRequests()
{
    int n = 0;
    for (const std::wstring& s : zhost::sentStrings())
        if (s == L"REGENALL\n")
            ++n;
    return n;
}

// Fills the cable rename dialog and presses its button.
std::shared_ptr<const zentatest::ModalAnswerState> answerRenumber(const QString& prefix, int start,
                                                                  const QString& suffix)
{
    return zentatest::answerNextModal([=](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("PrefixTextBox")->setText(prefix);
        dialog->findChild<QSpinBox*>("StartNumberTextBox")->setValue(start);
        dialog->findChild<QLineEdit*>("SuffixTextBox")->setText(suffix);
        dialog->findChild<QPushButton*>("SubmitBtn")->click();
    });
}

class SchemesEditTest : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        const QString folder = tempDir() + "/project";
        QDir().mkpath(folder);
        zhost::setDocumentFileName(document(), (folder + "/plan.dwg").toStdWString());
        o = smdraw::buildPlant();
        m_window = std::make_unique<SchemesManager>(folder + "/", nullptr);
        m_window->show();
        equipment = m_window->findChild<ZentaTableWidget*>("EquipmentListTable");
        cables = m_window->findChild<ZentaTableWidget*>("CableListTable");
        assignments = m_window->findChild<ZentaTableWidget*>("AssignmentsListTable");
        m_regenBefore = regenRequests();
    }
    void TearDown() override
    {
        m_window.reset();
        ZentaTest::TearDown();
    }
    // Opens the table's context menu and chooses the entry.
    std::shared_ptr<const zentatest::PopupAnswerState> choose(ZentaTableWidget* table,
                                                              const QString& entry)
    {
        auto answer = zentatest::chooseInNextPopup(entry);
        table->ShowContextMenu(QPoint(5, 5));
        EXPECT_TRUE(answer->answered);
        EXPECT_EQ(zentatest::pendingModalAnswers(), 0);
        return answer;
    }
    int regens() const { return regenRequests() - m_regenBefore; }

    std::map<std::string, AcDbObjectId> o;
    std::unique_ptr<SchemesManager> m_window;
    ZentaTableWidget* equipment = nullptr;
    ZentaTableWidget* cables = nullptr;
    ZentaTableWidget* assignments = nullptr;
    int m_regenBefore = 0;
};

} // namespace

TEST_F(SchemesEditTest, MenusOfferTheirEntries)
{
    auto answer = zentatest::closeNextPopup();
    equipment->ShowContextMenu(QPoint(5, 5));
    EXPECT_EQ(answer->entries, QStringList({"Rename", "Delete"}));
    answer = zentatest::closeNextPopup();
    cables->ShowContextMenu(QPoint(5, 5));
    EXPECT_EQ(answer->entries, QStringList({"Rename", "Delete"}));
    answer = zentatest::closeNextPopup();
    assignments->ShowContextMenu(QPoint(5, 5));
    EXPECT_EQ(answer->entries, QStringList({"Delete"}));
}

TEST_F(SchemesEditTest, EntriesWithoutASelectionChangeNothing)
{
    equipment->GetFilterEdits()[3]->setText("cam");
    choose(equipment, "Rename"); // no dialog opens: a dialog would be an unexpected modal
    choose(equipment, "Delete");
    choose(cables, "Delete");
    choose(assignments, "Delete");
    EXPECT_EQ(regens(), 0);
    EXPECT_EQ(attribute(o["CAM1"], L"SYSNAME"), L"CAM1");
    EXPECT_EQ(texts(cables, "CableNumber").size(), 4);
    // Nothing was rebuilt: the filter still stands.
    EXPECT_EQ(equipment->GetFilterEdits()[3]->text(), "cam");
}

TEST_F(SchemesEditTest, RenamedDevicesTakeNumbersInSelectionOrderAndTheirCableEndsFollow)
{
    select(equipment, "Sysname", {"DISP1", "CAM2"});
    auto dialog = zentatest::answerSysname("MON", "4", "1", "");
    choose(equipment, "Rename");
    ASSERT_TRUE(dialog->answered);
    EXPECT_EQ(attribute(o["DISP1"], L"SYSNAME"), L"MON4");
    EXPECT_EQ(attribute(o["CAM2"], L"SYSNAME"), L"MON5");
    // Cable ends take the new name and the device's location; the numbers stay.
    EXPECT_EQ(report(plantCables()["3"].inText),
              "3|SW1|HDMI|OUT1||R1, Unit 5, Front|NX-8|MON4|HDMI|IN1||Hall|V55");
    EXPECT_EQ(report(plantCables()["2"].outText),
              "2|MON5|BNC|OUT1||Stage|AX-CAM20|SW1|BNC|IN2||R1, Unit 5, Front|NX-8");
    EXPECT_EQ(contents(plantCables()["2"].inMarker), L"MON5 OUT1");
    EXPECT_EQ(contents(plantCables()["2"].outText), L"2");
    EXPECT_EQ(regens(), 1);
    // Both tables were rebuilt from the drawing.
    EXPECT_TRUE(texts(equipment, "Sysname").contains("MON5"));
    EXPECT_EQ(texts(cables, "SysnameOut").at(1), "MON5");
}

TEST_F(SchemesEditTest, RenameWhoseNewNamesOverlapTheOldOnesRenamesEachDeviceOnce)
{
    select(equipment, "Sysname", {"CAM1", "CAM2"});
    zentatest::answerSysname("CAM", "2", "1", "");
    choose(equipment, "Rename");
    EXPECT_EQ(attribute(o["CAM1"], L"SYSNAME"), L"CAM2");
    EXPECT_EQ(attribute(o["CAM2"], L"SYSNAME"), L"CAM3");
    EXPECT_EQ(report(plantCables()["1"].outText).substr(0, 7), "1|CAM2|");
    EXPECT_EQ(report(plantCables()["1"].inText).substr(0, 7), "1|CAM2|");
    EXPECT_EQ(report(plantCables()["2"].outText).substr(0, 7), "2|CAM3|");
    EXPECT_EQ(report(plantCables()["4"].outText).substr(0, 7), "4|CAM2|");
    EXPECT_EQ(contents(plantCables()["1"].inMarker), L"CAM2 OUT1");
    EXPECT_EQ(contents(plantCables()["2"].inMarker), L"CAM3 OUT1");
    EXPECT_EQ(texts(equipment, "Sysname").mid(0, 2), QStringList({"CAM2", "CAM3"}));
}

TEST_F(SchemesEditTest, RenameToAnEmptyNameOrCancelledChangesNothing)
{
    select(equipment, "Sysname", {"CAM1"});
    zentatest::answerSysname("", "", "1", "");
    choose(equipment, "Rename");
    select(equipment, "Sysname", {"CAM1"});
    zentatest::rejectNextModal();
    choose(equipment, "Rename");
    EXPECT_EQ(attribute(o["CAM1"], L"SYSNAME"), L"CAM1");
    EXPECT_EQ(report(plantCables()["1"].outText).substr(0, 7), "1|CAM1|");
    EXPECT_EQ(contents(plantCables()["1"].inMarker), L"CAM1 OUT1");
    // The regeneration is still asked for, and the lock was given back (checked on tear-down).
    EXPECT_EQ(regens(), 2);
}

TEST_F(SchemesEditTest, RackRenameMovesLocationsButNoCableEndName)
{
    select(equipment, "Sysname", {"R1"});
    zentatest::answerSysname("R9", "", "1", "");
    choose(equipment, "Rename");
    EXPECT_EQ(attribute(o["R1"], L"RACKNAME"), L"R9");
    EXPECT_EQ(attribute(o["R1side"], L"RACKNAME"), L"R9");
    EXPECT_EQ(attribute(o["SW1"], L"LOCATION"), L"R9, Unit 5, Front");
    EXPECT_EQ(attribute(o["PP1"], L"LOCATION"), L"R9, Unit 2, Front");
    EXPECT_EQ(attribute(o["CAM1"], L"LOCATION"), L"Stage");
    EXPECT_EQ(report(plantCables()["1"].inText),
              "1|CAM1|BNC|OUT1||Stage|AX-CAM20|SW1|BNC|IN1||R9, Unit 5, Front|NX-8");
    EXPECT_EQ(texts(cables, "LocationIn").first(), "R9, Unit 5, Front");
}

TEST_F(SchemesEditTest, RenameKeepsALocationChangedSinceTheLastScan)
{
    // The device moved in the drawing while the window was open (as a rack fill does).
    {
        AcDbBlockReference* ref = nullptr;
        ASSERT_EQ(acdbOpenObject(ref, o["CAM1"], AcDb::kForWrite), Acad::eOk);
        AcDbObjectIterator* it = ref->attributeIterator();
        for (; !it->done(); it->step()) {
            AcDbAttribute* a = nullptr;
            ASSERT_EQ(acdbOpenObject(a, it->objectId(), AcDb::kForWrite), Acad::eOk);
            if (std::wstring(a->tag()) == L"LOCATION")
                a->setTextString(L"R1, Unit 7, Front");
            a->close();
        }
        delete it;
        ref->close();
    }
    select(equipment, "Sysname", {"CAM1"});
    zentatest::answerSysname("CAMX", "", "1", "");
    choose(equipment, "Rename");
    EXPECT_EQ(attribute(o["CAM1"], L"SYSNAME"), L"CAMX");
    EXPECT_EQ(attribute(o["CAM1"], L"LOCATION"), L"R1, Unit 7, Front");
    EXPECT_EQ(report(plantCables()["1"].outText),
              "1|CAMX|BNC|OUT1||R1, Unit 7, Front|AX-CAM20|SW1|BNC|IN1||R1, Unit 5, Front|NX-8");
}

TEST_F(SchemesEditTest, DeletingADeviceErasesItAndEveryCableAtIt)
{
    select(equipment, "Sysname", {"SW1"});
    choose(equipment, "Delete");
    EXPECT_TRUE(isErased(o["SW1"]));
    for (const char* n : {"1", "2", "3"}) {
        const smdraw::Cable& c = plantCables()[n];
        for (AcDbObjectId id : {c.outMarker, c.outText, c.inMarker, c.inText})
            EXPECT_TRUE(isErased(id)) << n;
    }
    EXPECT_FALSE(isErased(plantCables()["4"].outText));
    EXPECT_FALSE(isErased(o["CAM1"]));
    EXPECT_EQ(texts(cables, "CableNumber"), QStringList({"4"}));
    EXPECT_FALSE(texts(equipment, "Sysname").contains("SW1"));
    EXPECT_EQ(regens(), 1);
}

TEST_F(SchemesEditTest, RowsWithoutASystemNameTouchNoUnnamedCableEnd)
{
    // The panel connector and assignment rows carry no system name; cable 4 has an unnamed end.
    equipment->GetFilterEdits()[smtest::columnOf(equipment, "Type")]->setText("Panel Connector");
    ASSERT_EQ(texts(equipment, "Type"), QStringList({"Panel Connector"}));
    select(equipment, "Type", {"Panel Connector"});
    choose(equipment, "Delete");
    equipment->GetFilterEdits()[smtest::columnOf(equipment, "Type")]->setText("Mounts");
    select(equipment, "Type", {"Mounts"});
    zentatest::answerSysname("X", "", "1", "");
    choose(equipment, "Rename");
    const smdraw::Cable& c = plantCables()["4"];
    for (AcDbObjectId id : {c.outMarker, c.outText, c.inMarker, c.inText})
        EXPECT_FALSE(isErased(id));
    EXPECT_EQ(report(c.inText), "4|CAM1|BNC|OUT1||Stage|AX-CAM20||BNC|IN9||Store|");
    EXPECT_EQ(texts(cables, "CableNumber"), QStringList({"1", "2", "3", "4"}));
}

TEST_F(SchemesEditTest, DeletingACableLeavesTheDevicesAndAsksNoRegeneration)
{
    select(cables, "CableNumber", {"2"});
    choose(cables, "Delete");
    const smdraw::Cable& c = plantCables()["2"];
    for (AcDbObjectId id : {c.outMarker, c.outText, c.inMarker, c.inText})
        EXPECT_TRUE(isErased(id));
    EXPECT_FALSE(isErased(o["CAM2"]));
    EXPECT_FALSE(isErased(plantCables()["1"].outText));
    EXPECT_EQ(texts(cables, "CableNumber"), QStringList({"1", "3", "4"}));
    EXPECT_EQ(regens(), 0);
}

TEST_F(SchemesEditTest, RenumberingFollowsTheSelectionOrder)
{
    select(cables, "CableNumber", {"3", "1"});
    auto dialog = answerRenumber("C", 7, "");
    choose(cables, "Rename");
    ASSERT_TRUE(dialog->answered);
    EXPECT_EQ(contents(plantCables()["3"].outText), L"C7");
    EXPECT_EQ(contents(plantCables()["1"].inText), L"C8");
    EXPECT_EQ(markerNumber(plantCables()["3"].inMarker), "C7");
    EXPECT_EQ(markerNumber(plantCables()["1"].outMarker), "C8");
    EXPECT_EQ(report(plantCables()["3"].inText),
              "C7|SW1|HDMI|OUT1||R1, Unit 5, Front|NX-8|DISP1|HDMI|IN1||Hall|V55");
    EXPECT_EQ(texts(cables, "CableNumber"), QStringList({"2", "4", "C7", "C8"}));
    EXPECT_EQ(regens(), 1);
}

TEST_F(SchemesEditTest, RenumberingOntoLaterOldNumbersKeepsTextsMarkersAndDataAgreeing)
{
    // Every new number but the last is the old number of a later cable.
    select(cables, "CableNumber", {"1", "2", "3", "4"});
    answerRenumber("", 2, "");
    choose(cables, "Rename");
    const struct
    {
        const char* cable;
        std::string number;
        std::string outEnd;
    } expected[] = {{"1", "2", "CAM1"}, {"2", "3", "CAM2"}, {"3", "4", "SW1"}, {"4", "5", "CAM1"}};
    for (const auto& e : expected) {
        const smdraw::Cable& c = plantCables()[e.cable];
        const std::wstring number = zentatest::wide(e.number);
        EXPECT_EQ(contents(c.outText), number) << e.cable;
        EXPECT_EQ(contents(c.inText), number) << e.cable;
        EXPECT_EQ(markerNumber(c.outMarker), e.number) << e.cable;
        EXPECT_EQ(markerNumber(c.inMarker), e.number) << e.cable;
        const std::string head = e.number + "|" + e.outEnd + "|";
        EXPECT_EQ(report(c.outText).substr(0, head.size()), head) << e.cable;
        EXPECT_EQ(report(c.inText).substr(0, head.size()), head) << e.cable;
    }
    EXPECT_EQ(texts(cables, "CableNumber"), QStringList({"2", "3", "4", "5"}));
    EXPECT_EQ(texts(cables, "SysnameOut"), QStringList({"CAM1", "CAM2", "SW1", "CAM1"}));
}

TEST_F(SchemesEditTest, RenumberingTheDrawingCannotStoreSaysSoAndChangesNothing)
{
    select(cables, "CableNumber", {"1", "2"});
    const std::string before1 = report(plantCables()["1"].outText);
    const std::string before2 = report(plantCables()["2"].inText);
    auto dialog = answerRenumber(QString(17000, QLatin1Char('C')), 1, "");
    auto box = zentatest::clickInNextModal("OK", "Rename", "too long");
    choose(cables, "Rename");
    ASSERT_TRUE(dialog->answered);
    EXPECT_TRUE(box->answered);
    for (const char* number : {"1", "2"}) {
        const smdraw::Cable& c = plantCables()[number];
        EXPECT_EQ(contents(c.outText), zentatest::wide(number));
        EXPECT_EQ(contents(c.inText), zentatest::wide(number));
        EXPECT_EQ(markerNumber(c.outMarker), number);
        EXPECT_EQ(markerNumber(c.inMarker), number);
    }
    EXPECT_EQ(report(plantCables()["1"].outText), before1);
    EXPECT_EQ(report(plantCables()["2"].inText), before2);
    EXPECT_EQ(texts(cables, "CableNumber"), QStringList({"1", "2", "3", "4"}));
}

TEST_F(SchemesEditTest, RenumberingKeepsEndDataChangedSinceTheLastScanAndUnnamedEnds)
{
    // Cable 4's texts learn a new location at their output end behind the window's back.
    const smdraw::Cable& c = plantCables()["4"];
    smdraw::cable(L"4", {L"CAM1", L"BNC", L"OUT1", L"R1, Unit 7, Front", L"AX-CAM20"},
                  {L"", L"BNC", L"IN9", L"Store", L""}, 90);
    for (AcDbObjectId id : {c.outText, c.inText}) {
        AcDbEntity* e = nullptr;
        ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForWrite), Acad::eOk);
        e->erase();
        e->close();
    }
    select(cables, "CableNumber", {"4"});
    answerRenumber("K", 1, "");
    choose(cables, "Rename");
    EXPECT_EQ(texts(cables, "CableNumber").last(), "K1");
    EXPECT_EQ(texts(cables, "LocationOut").last(), "R1, Unit 7, Front");
    EXPECT_EQ(texts(cables, "LocationIn").last(), "Store");
    EXPECT_EQ(texts(cables, "SysnameIn").last(), "");
}

TEST_F(SchemesEditTest, DeletingAnAssignmentRemovesOnlyTheFirstEqualOne)
{
    assignments->GetFilterEdits()[1]->setText("hdmi");
    ASSERT_EQ(texts(assignments, "Family").size(), 2);
    select(assignments, "Family", {"Cables"});
    choose(assignments, "Delete");
    EXPECT_EQ(smdraw::assignmentsOf(o["line"]),
              std::vector<std::string>({"Mounts/Wall mount/1", "Cables/HDMI 2 m/3"}));
    EXPECT_EQ(smdraw::assignmentsOf(o["line2"]), std::vector<std::string>({"Power/Strip/2"}));
    EXPECT_EQ(texts(assignments, "Family"), QStringList({"Cables", "Mounts", "Power"}));
    EXPECT_EQ(regens(), 1);
}

// A rack and a device inside it renamed together, in either order: the device and its cable
// ends end up in the renamed rack.
TEST_F(SchemesEditTest, RackAndTheDeviceInItRenamedTogetherInEitherOrder)
{
    const struct
    {
        QStringList selection;
        std::wstring rack, device;
    } orders[] = {{{"R1", "SW1"}, L"X1", L"X2"}, {{"SW1", "R1"}, L"X2", L"X1"}};
    for (const auto& order : orders) {
        SetUp(); // a fresh drawing and window for each order
        select(equipment, "Sysname", order.selection);
        zentatest::answerSysname("X", "1", "1", "");
        choose(equipment, "Rename");
        const std::wstring location = order.rack + L", Unit 5, Front";
        const std::string what = order.selection.join(",").toStdString();
        EXPECT_EQ(attribute(o["R1"], L"RACKNAME"), order.rack) << what;
        EXPECT_EQ(attribute(o["SW1"], L"SYSNAME"), order.device) << what;
        EXPECT_EQ(attribute(o["SW1"], L"LOCATION"), location) << what;
        EXPECT_EQ(report(plantCables()["1"].inText),
                  "1|CAM1|BNC|OUT1||Stage|AX-CAM20|" + zentatest::utf8(order.device) + "|BNC|IN1||"
                      + zentatest::utf8(location) + "|NX-8")
            << what;
        const std::string outEnd = "3|" + zentatest::utf8(order.device) + "|HDMI|OUT1||"
                                   + zentatest::utf8(location) + "|NX-8|";
        EXPECT_EQ(report(plantCables()["3"].outText).substr(0, outEnd.size()), outEnd) << what;
        TearDown();
    }
    SetUp(); // for the fixture's own tear-down
}

// A new name whose cable data the drawing cannot hold: nothing is renamed, a box says which
// cable, and a name that fits still renames.
TEST_F(SchemesEditTest, RenameWhoseCableDataIsRefusedChangesNothing)
{
    const QString huge(17000, QChar('N'));
    const struct
    {
        const char* row;
        const char* refusedCable;
    } cases[] = {{"CAM1", "1"}, {"R1", "1"}};
    for (const auto& c : cases) {
        SetUp();
        const std::string before = zhost::dumpDocument();
        select(equipment, "Sysname", {c.row});
        zentatest::answerSysname(huge, "", "1", "");
        auto box =
            zentatest::clickInNextModal("OK", "Error", QString("cable ") + c.refusedCable + ".");
        choose(equipment, "Rename");
        EXPECT_TRUE(box->answered) << c.row;
        EXPECT_EQ(zhost::dumpDocument(), before) << c.row;
        EXPECT_EQ(regens(), 1) << c.row;
        TearDown();
    }
    SetUp();
    select(equipment, "Sysname", {"CAM1"});
    zentatest::answerSysname(QString(200, QChar('L')), "", "1", "");
    choose(equipment, "Rename");
    EXPECT_EQ(report(plantCables()["1"].outText).substr(0, 9), "1|LLLLLLL");
}

namespace {

// An object of the plant by name, or an object of a cable as "<number>.<end object>".
AcDbObjectId partOf(std::map<std::string, AcDbObjectId>& objects, const std::string& part)
{
    const size_t dot = part.find('.');
    if (dot == std::string::npos)
        return objects[part];
    const smdraw::Cable& cable = plantCables()[part.substr(0, dot)];
    const std::string end = part.substr(dot + 1);
    return end == "outMarker"  ? cable.outMarker
           : end == "outText"  ? cable.outText
           : end == "inMarker" ? cable.inMarker
                               : cable.inText;
}

} // namespace

// A device or rack whose block (or name attribute) cannot take the new name is left whole: its
// cables, marker texts and rack contents keep the old name, and a box names it and says why.
TEST_F(SchemesEditTest, RenameOfWhatALockedLayerHoldsLeavesItWhole)
{
    const struct
    {
        const char* name;
        const char* locked;
        const wchar_t* lockedTag;
        const char* message;
    } cases[] = {
        {"device", "CAM1", nullptr, "CAM1 was not renamed: its block is on a locked layer."},
        {"rack, one of its views", "R1side", nullptr,
         "R1 was not renamed: its side view is on a locked layer."},
        {"name attribute of a device", "CAM1", L"SYSNAME",
         "CAM1 was not renamed: the name attribute of its block is on a locked layer."},
    };
    for (const auto& c : cases) {
        SetUp();
        lockOnItsOwnLayer(o[c.locked], c.lockedTag);
        const std::string before = zhost::dumpDocument();
        select(equipment, "Sysname", {std::string(c.locked) == "R1side" ? "R1" : c.locked});
        zentatest::answerSysname("X9", "", "1", "");
        auto box = zentatest::clickInNextModal("OK", "Rename", c.message);
        choose(equipment, "Rename");
        EXPECT_TRUE(box->answered) << c.name;
        EXPECT_EQ(zhost::dumpDocument(), before) << c.name;
        TearDown();
    }
    SetUp();
}

// The others of the same rename go ahead: the free device, its cable ends and marker texts,
// under the first number that no device keeps.
TEST_F(SchemesEditTest, RenameOfALockedDeviceBesideAFreeOneRenamesTheFreeOne)
{
    lockOnItsOwnLayer(o["CAM1"]);
    select(equipment, "Sysname", {"CAM1", "CAM2"});
    zentatest::answerSysname("CAM", "7", "1", "");
    auto box = zentatest::clickInNextModal("OK", "Rename",
                                           "CAM1 was not renamed: its block is on a locked layer.");
    choose(equipment, "Rename");
    EXPECT_TRUE(box->answered);
    EXPECT_EQ(attribute(o["CAM1"], L"SYSNAME"), L"CAM1");
    EXPECT_EQ(report(plantCables()["1"].outText).substr(0, 7), "1|CAM1|");
    EXPECT_EQ(contents(plantCables()["1"].inMarker), L"CAM1 OUT1");
    EXPECT_EQ(attribute(o["CAM2"], L"SYSNAME"), L"CAM7");
    EXPECT_EQ(report(plantCables()["2"].outText).substr(0, 7), "2|CAM7|");
    EXPECT_EQ(contents(plantCables()["2"].inMarker), L"CAM7 OUT1");
}

// Everything a rename writes is tried before the first change: a marker, a cable's texts, a
// copy of the device in a rack, what a rack holds. One that a locked layer holds keeps the whole
// device or rack as it was (the host's dump of the drawing is unchanged) and the box names it.
TEST_F(SchemesEditTest, RenameOfAnythingALockedLayerHoldsLeavesTheItemWhole)
{
    const struct
    {
        const char* name;
        const char* item;
        const char* part; // an object of the plant, or cable "<number>.<end object>"
        const wchar_t* tag;
        const char* message;
    } cases[] = {
        {"device: marker naming it", "SW1", "1.outMarker", nullptr,
         "SW1 was not renamed: the marker of its cable 1 is on a locked layer."},
        {"device: number text at its end", "SW1", "3.outText", nullptr,
         "SW1 was not renamed: the number text of its cable 3 is on a locked layer."},
        {"device: report data at the far end", "SW1", "3.inText", nullptr,
         "SW1 was not renamed: the number text of its cable 3 is on a locked layer."},
        {"device: its copy in a rack", "SW1", "SW1copy", nullptr,
         "SW1 was not renamed: its block in rack R1 is on a locked layer."},
        {"device: location of its copy", "SW1", "SW1copy", L"LOCATION",
         "SW1 was not renamed: the location attribute of its block in rack R1 is on a locked "
         "layer."},
        {"device: its IP address", "SW1", "SW1", L"IP",
         "SW1 was not renamed: the IP address attribute of its block in rack R1 is on a locked "
         "layer."},
        {"rack: device copy in it", "R1", "SW1", nullptr,
         "R1 was not renamed: SW1 in it is on a locked layer."},
        {"rack: location of a device in it", "R1", "SW1", L"LOCATION",
         "R1 was not renamed: the location attribute of SW1 in it is on a locked layer."},
        {"rack: panel in it", "R1", "PP1", nullptr,
         "R1 was not renamed: PP1 in it is on a locked layer."},
        {"rack: text of a cable entering it", "R1", "1.inText", nullptr,
         "R1 was not renamed: the number text of its cable 1 is on a locked layer."},
        {"rack: text of a cable leaving it", "R1", "3.inText", nullptr,
         "R1 was not renamed: the number text of its cable 3 is on a locked layer."},
    };
    for (const auto& c : cases) {
        SetUp();
        o["SW1copy"] = smdraw::device(L"SW1", L"Nordlink NX-8", L"R1, Unit 5, Rear", 0, 80,
                                      {{L"RACK", L"R1"}});
        lockOnItsOwnLayer(partOf(o, c.part), c.tag);
        const std::string before = zhost::dumpDocument();
        select(equipment, "Sysname", {c.item});
        zentatest::answerSysname("X9", "", "1", "");
        auto box = zentatest::clickInNextModal("OK", "Rename", c.message);
        choose(equipment, "Rename");
        EXPECT_TRUE(box->answered) << c.name;
        EXPECT_EQ(zhost::dumpDocument(), before) << c.name;
        TearDown();
    }
    SetUp();
}

// A refused item keeps its name wherever it stands in the selection, and the numbers given to
// the others skip every name the drawing keeps: no two devices end with one name, and each
// cable end and marker names its device's new name.
TEST_F(SchemesEditTest, MultiRenameWithARefusedItemInEachPlaceGivesNoNameTwice)
{
    const QStringList selection = {"CAM1", "CAM2", "DISP1"};
    const struct
    {
        const char* refused;
        const wchar_t* cam1;
        const wchar_t* cam2;
        const wchar_t* disp1;
    } cases[] = {
        {nullptr, L"CAM2", L"CAM3", L"CAM4"},
        {"CAM1", L"CAM1", L"CAM2", L"CAM3"},
        {"CAM2", L"CAM3", L"CAM2", L"CAM4"},
        {"DISP1", L"CAM2", L"CAM3", L"DISP1"},
    };
    for (const auto& c : cases) {
        SetUp();
        const std::string name = c.refused ? c.refused : "none";
        if (c.refused)
            lockOnItsOwnLayer(o[c.refused]);
        select(equipment, "Sysname", selection);
        zentatest::answerSysname("CAM", "2", "1", "");
        std::shared_ptr<const zentatest::ModalAnswerState> box;
        if (c.refused)
            box = zentatest::clickInNextModal(
                "OK", "Rename",
                QString(c.refused) + " was not renamed: its block is on a locked layer.");
        choose(equipment, "Rename");
        if (box) {
            EXPECT_TRUE(box->answered) << name;
        }
        EXPECT_EQ(attribute(o["CAM1"], L"SYSNAME"), c.cam1) << name;
        EXPECT_EQ(attribute(o["CAM2"], L"SYSNAME"), c.cam2) << name;
        EXPECT_EQ(attribute(o["DISP1"], L"SYSNAME"), c.disp1) << name;
        const std::string cam1 = zentatest::utf8(c.cam1);
        const std::string cam2 = zentatest::utf8(c.cam2);
        const std::string disp1 = zentatest::utf8(c.disp1);
        EXPECT_EQ(report(plantCables()["1"].inText).substr(0, 3 + cam1.size()), "1|" + cam1 + "|")
            << name;
        EXPECT_EQ(report(plantCables()["2"].inText).substr(0, 3 + cam2.size()), "2|" + cam2 + "|")
            << name;
        EXPECT_NE(report(plantCables()["3"].inText).find("|" + disp1 + "|HDMI|IN1|"),
                  std::string::npos)
            << name;
        EXPECT_EQ(contents(plantCables()["1"].inMarker), std::wstring(c.cam1) + L" OUT1") << name;
        EXPECT_EQ(contents(plantCables()["3"].outMarker), std::wstring(c.disp1) + L" IN1") << name;
        std::map<std::string, int> names;
        for (const zentatest::BlockReference& b :
             zentatest::blockReferences(zentatest::workingDatabase()))
            if (b.attribute("SYSNAME") != "not_found" && b.id != o["SW1"])
                ++names[b.attribute("SYSNAME")];
        for (const auto& [sysname, count] : names)
            EXPECT_EQ(count, 1) << name << ": " << sysname;
        TearDown();
    }
    SetUp();
}

// Numbers that meet a run of names the drawing keeps skip the whole run: with CAM1 and CAM2
// kept the next is CAM3; a refused item's name counts as kept too. The cable ends follow.
TEST_F(SchemesEditTest, NumberedRenameSkipsEveryRunOfKeptNames)
{
    const struct
    {
        const char* name;
        std::vector<std::wstring> added; // devices placed besides the plant's
        const wchar_t* locked;           // a device placed locked, selected first
        std::wstring sw1, disp1;
    } cases[] = {
        {"a run of two", {}, nullptr, L"CAM3", L"CAM4"},
        {"two runs", {L"CAM4", L"CAM5"}, nullptr, L"CAM3", L"CAM6"},
        {"a refused item in the run", {}, L"CAM3", L"CAM4", L"CAM5"},
    };
    for (const auto& c : cases) {
        SetUp();
        double y = 200;
        for (const std::wstring& name : c.added)
            smdraw::device(name, L"Altrivox AX-CAM20", L"Stage", 0, y += 20);
        QStringList selection = {"SW1", "DISP1"};
        if (c.locked) {
            lockOnItsOwnLayer(smdraw::device(c.locked, L"Altrivox AX-CAM20", L"Stage", 0, y + 20));
            selection.prepend(QString::fromWCharArray(c.locked));
        }
        // The equipment tab scanned again: the table shows the devices placed since.
        m_window->findChild<QPushButton*>("ScanAgainBtn")->click();
        equipment = m_window->findChild<ZentaTableWidget*>("EquipmentListTable");
        select(equipment, "Sysname", selection);
        zentatest::answerSysname("CAM", "1", "1", "");
        std::shared_ptr<const zentatest::ModalAnswerState> box;
        if (c.locked)
            box = zentatest::clickInNextModal(
                "OK", "Rename",
                QString::fromWCharArray(c.locked)
                    + " was not renamed: its block is on a locked layer.");
        choose(equipment, "Rename");
        if (box) {
            EXPECT_TRUE(box->answered) << c.name;
        }
        EXPECT_EQ(attribute(o["CAM1"], L"SYSNAME"), L"CAM1") << c.name;
        EXPECT_EQ(attribute(o["CAM2"], L"SYSNAME"), L"CAM2") << c.name;
        EXPECT_EQ(attribute(o["SW1"], L"SYSNAME"), c.sw1) << c.name;
        EXPECT_EQ(attribute(o["DISP1"], L"SYSNAME"), c.disp1) << c.name;
        const std::string sw1 = zentatest::utf8(c.sw1);
        EXPECT_EQ(report(plantCables()["3"].inText).substr(0, 3 + sw1.size()), "3|" + sw1 + "|")
            << c.name;
        EXPECT_NE(
            report(plantCables()["3"].inText).find("|" + zentatest::utf8(c.disp1) + "|HDMI|IN1|"),
            std::string::npos)
            << c.name;
        TearDown();
    }
    SetUp();
}

// A delete whose device or cable has an object on a locked layer leaves it whole and says so;
// the host's dump of the drawing is unchanged.
TEST_F(SchemesEditTest, DeleteOfWhatALockedLayerHoldsLeavesItWhole)
{
    const struct
    {
        const char* name;
        bool device; // a device row, else a cable row
        const char* row;
        const char* part;
        const char* message;
    } cases[] = {
        {"device block", true, "DISP1", "DISP1",
         "DISP1 was not deleted: its block is on a locked layer."},
        {"device copy in a rack", true, "SW1", "SW1",
         "SW1 was not deleted: its block in rack R1 is on a locked layer."},
        {"marker of a device's cable", true, "DISP1", "3.inMarker",
         "DISP1 was not deleted: the marker of its cable 3 is on a locked layer."},
        {"number text of a device's cable", true, "CAM2", "2.inText",
         "CAM2 was not deleted: the number text of its cable 2 is on a locked layer."},
        {"number text of a cable", false, "2", "2.inText",
         "Cable 2 was not deleted: its number text is on a locked layer."},
        {"marker of a cable", false, "2", "2.outMarker",
         "Cable 2 was not deleted: its marker is on a locked layer."},
    };
    for (const auto& c : cases) {
        SetUp();
        lockOnItsOwnLayer(partOf(o, c.part));
        const std::string before = zhost::dumpDocument();
        select(c.device ? equipment : cables, c.device ? "Sysname" : "CableNumber", {c.row});
        auto box = zentatest::clickInNextModal("OK", "Delete", c.message);
        choose(c.device ? equipment : cables, "Delete");
        EXPECT_TRUE(box->answered) << c.name;
        EXPECT_EQ(zhost::dumpDocument(), before) << c.name;
        TearDown();
    }
    SetUp();
}

// What a locked layer holds of other devices and cables, or of what an edit does not write,
// stops no edit of the rest: a rename of a rack beside a locked device of the same name and a
// locked device outside it, a rename of a device whose model attribute is locked, a delete of a
// device after a refused one and of a cable beside a locked one.
TEST_F(SchemesEditTest, EditsBesideWhatALockedLayerHoldsGoAhead)
{
    const AcDbObjectId namesake = smdraw::device(L"R1", L"Vistar V55", L"Hall", 0, 120);
    lockOnItsOwnLayer(namesake);
    lockOnItsOwnLayer(o["CAM1"]);
    lockOnItsOwnLayer(o["SW1"], L"MODEL");
    select(equipment, "Sysname", {"R1"});
    zentatest::answerSysname("RX", "", "1", "");
    choose(equipment, "Rename");
    EXPECT_EQ(attribute(o["R1"], L"RACKNAME"), L"RX");
    EXPECT_EQ(attribute(o["SW1"], L"LOCATION"), L"RX, Unit 5, Front");
    EXPECT_EQ(attribute(namesake, L"SYSNAME"), L"R1");
    select(equipment, "Sysname", {"SW1"});
    zentatest::answerSysname("SWX", "", "1", "");
    choose(equipment, "Rename");
    EXPECT_EQ(attribute(o["SW1"], L"SYSNAME"), L"SWX");
    EXPECT_EQ(zentatest::takeUnexpectedModalCount(), 0);

    // One number text of the cable of CAM2 locked: CAM2 is kept and named, with the text.
    lockOnItsOwnLayer(plantCables()["2"].inText);
    select(equipment, "Sysname", {"CAM2", "DISP1"});
    auto box = zentatest::clickInNextModal(
        "OK", "Delete",
        "CAM2 was not deleted: the number text of its cable 2 is on a locked layer.");
    choose(equipment, "Delete");
    EXPECT_TRUE(box->answered);
    EXPECT_FALSE(isErased(o["CAM2"]));
    EXPECT_FALSE(isErased(plantCables()["2"].outText));
    EXPECT_TRUE(isErased(o["DISP1"]));
    EXPECT_TRUE(isErased(plantCables()["3"].inText));
    EXPECT_TRUE(isErased(plantCables()["3"].outMarker));
    select(cables, "CableNumber", {"4"});
    choose(cables, "Delete");
    EXPECT_TRUE(isErased(plantCables()["4"].outText));
    EXPECT_FALSE(isErased(plantCables()["2"].inText));
    EXPECT_EQ(zentatest::takeUnexpectedModalCount(), 0);
}

// The rename with names given (no dialog) leaves a refused item whole and gives the others
// their names, cable ends and marker texts included.
TEST_F(SchemesEditTest, RenameToGivenNamesLeavesARefusedItemWhole)
{
    lockOnItsOwnLayer(plantCables()["1"].inMarker);
    EquipmentItem cam1;
    cam1.Type = "Device";
    cam1.Sysname = "CAM1";
    EquipmentItem cam2 = cam1;
    cam2.Sysname = "CAM2";
    auto box = zentatest::clickInNextModal(
        "OK", "Rename", "CAM1 was not renamed: the marker of its cable 1 is on a locked layer.");
    SchemesListEdits::RenameEquipmentItemsTo({cam1, cam2}, {"A1", "A2"});
    EXPECT_TRUE(box->answered);
    EXPECT_EQ(attribute(o["CAM1"], L"SYSNAME"), L"CAM1");
    EXPECT_EQ(report(plantCables()["1"].outText).substr(0, 7), "1|CAM1|");
    EXPECT_EQ(attribute(o["CAM2"], L"SYSNAME"), L"A2");
    EXPECT_EQ(report(plantCables()["2"].outText).substr(0, 5), "2|A2|");
    EXPECT_EQ(contents(plantCables()["2"].inMarker), L"A2 OUT1");
}

// A cable one of whose texts or markers lies on a locked layer is not split between two
// numbers: the renumbering changes nothing and the box names the cable.
TEST_F(SchemesEditTest, RenumberingACableOnALockedLayerChangesNothing)
{
    const struct
    {
        const char* name;
        const char* object;
    } cases[] = {{"number text", "inText"}, {"marker", "outMarker"}};
    for (const auto& c : cases) {
        SetUp();
        const smdraw::Cable& cable = plantCables()["2"];
        lockOnItsOwnLayer(std::string(c.object) == "inText" ? cable.inText : cable.outMarker);
        const std::string before = zhost::dumpDocument();
        select(cables, "CableNumber", {"1", "2"});
        auto dialog = answerRenumber("N", 1, "");
        auto box = zentatest::clickInNextModal("OK", "Rename",
                                               QString("No cable was renumbered: the ") + c.name
                                                   + " of cable 2 is on a locked layer.");
        choose(cables, "Rename");
        EXPECT_TRUE(dialog->answered) << c.name;
        EXPECT_TRUE(box->answered) << c.name;
        EXPECT_EQ(zhost::dumpDocument(), before) << c.name;
        TearDown();
    }
    SetUp();
}
