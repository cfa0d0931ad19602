// Assignments stored on drawing objects: attached in front of the existing ones to the picked
// objects, read from one object or all of model space, removed one at a time.
#include <gtest/gtest.h>

#include "Classes/Assignments/EquipmentAssignmentsMethods.h"
#include "Classes/AutoCAD/Assignments.h"
#include "GUI/autocad_create.h"
#include "GUI/autocad_get.h"
#include "drawingbuilder.h"
#include "equipment_support.h"
#include "zentatest.h"

using namespace eqdraw;

namespace {

// The application name under which the assignment data is registered on each object; rawData and
// setRawData read and replace only the chain kept under this name.
const ACHAR* const kApp = L"ZENTAEquipmentAssignment";

// Fixture helpers. stored reads through the production reader, while rawData and setRawData go
// straight to the extended data so a test can plant malformed chains. attach queues the selection
// answer before calling the create routine that prompts for it.
class AssignmentsTest : public ZentaTest
{
protected:
    // "Family/Description/Quantity" per stored assignment.
    static std::vector<std::string> stored(const AcDbObjectId& id)
    {
        std::vector<std::string> texts;
        for (const Assignment& a : EquipmentAssignmentsMethods::GetAssignmentsFromId(id)) {
            // Each assignment read back carries its owner's old id in decimal as its Id, so every
            // Id must name the object it was read from.
            EXPECT_EQ(a.Id, QString::number(id.asOldId(), 10));
            texts.push_back((a.Family + "/" + a.Description + "/" + a.Quantity).toStdString());
        }
        return texts;
    }

    // The object's raw "ZENTAEquipmentAssignment" chain as "code:value" items.
    static std::vector<std::string> rawData(const AcDbObjectId& id)
    {
        return zentatest::xdataItems(id, kApp);
    }

    static void setRawData(const AcDbObjectId& id, resbuf* chain)
    {
        zentatest::replaceXData(id, kApp, chain);
    }

    static bool attach(const std::string& pick, std::vector<Assignment> assignments)
    {
        // The create routine prompts for a selection and takes this queued answer, so the answer
        // must be pushed before the call.
        zhost::pushInput(pick);
        return AutoCAD_Create::CreateAssignments(std::move(assignments));
    }
};

TEST_F(AssignmentsTest, NewAssignmentsGoInFrontOfTheExistingOnes)
{
    const AcDbObjectId id = line(0, 0);
    setAssignments(id, {assignment("F", "C", "3")});
    // The two new assignments keep their given order and both go ahead of the existing F/C/3; the
    // second attach prepends again, giving four.
    EXPECT_TRUE(attach("pick 5,0", {assignment("F", "A", "1"), assignment("G", "B", "2")}));
    EXPECT_EQ(stored(id), (std::vector<std::string>{"F/A/1", "G/B/2", "F/C/3"}));
    EXPECT_TRUE(attach("pick 5,0", {assignment("H", "D", "4")}));
    EXPECT_EQ(stored(id), (std::vector<std::string>{"H/D/4", "F/A/1", "G/B/2", "F/C/3"}));
}

TEST_F(AssignmentsTest, EqualTriplesStayApartAndOneRemovalTakesTheFirst)
{
    const AcDbObjectId id = line(0, 0);
    const Assignment a = assignment("F", "A", "1");
    EXPECT_TRUE(attach("pick 5,0", {a}));
    // Equal triples are not merged: attaching a twice leaves two separate F/A/1 entries around
    // G/B/2.
    EXPECT_TRUE(attach("pick 5,0", {a, assignment("G", "B", "2")}));
    EXPECT_EQ(stored(id), (std::vector<std::string>{"F/A/1", "G/B/2", "F/A/1"}));

    {
        // The removal runs inside its caller's lock.
        acDocManager->lockDocument(document(), AcAp::kWrite, nullptr, nullptr, true);
        Assignment other = a;
        other.Id = "999"; // the Id plays no part
        // Removal matches on Family, Description and Quantity only, so the copy with Id 999 still
        // matches. Only the first match, the F/A/1 at the front, is taken, which leaves G/B/2 and
        // then the later F/A/1.
        EquipmentAssignmentsMethods::RemoveAssignmentsFromId(id, other);
        acDocManager->unlockDocument(document());
    }
    EXPECT_EQ(stored(id), (std::vector<std::string>{"G/B/2", "F/A/1"}));
}

TEST_F(AssignmentsTest, RemovingTheLastAssignmentRemovesTheData)
{
    const AcDbObjectId id = line(0, 0);
    setAssignments(id, {assignment("F", "A", "1")});
    EquipmentAssignmentsMethods::RemoveAssignmentsFromId(id, assignment("F", "A", "1"));
    // Once the only triple is removed, no chain at all remains under the application name, not
    // even one holding just the name item.
    EXPECT_TRUE(rawData(id).empty());
}

TEST_F(AssignmentsTest, RemovingAnAbsentAssignmentChangesNothing)
{
    const AcDbObjectId id = line(0, 0);
    // One full triple plus a dangling fourth string, so the check below also covers an unread
    // trailing item.
    setRawData(
        id, acutBuildList(1001, kApp, 1000, L"F", 1000, L"A", 1000, L"1", 1000, L"left", RTNONE));
    const std::vector<std::string> before = rawData(id);
    // Three cases must leave the planted chain untouched: a quantity that differs, an object with
    // no assignment data, and a null object id.
    EquipmentAssignmentsMethods::RemoveAssignmentsFromId(id, assignment("F", "A", "2"));
    EquipmentAssignmentsMethods::RemoveAssignmentsFromId(line(0, 20), assignment("F", "A", "1"));
    EquipmentAssignmentsMethods::RemoveAssignmentsFromId(AcDbObjectId(), assignment("F", "A", "1"));
    EXPECT_EQ(rawData(id), before);
}

TEST_F(AssignmentsTest, ReadingStopsAtAnIncompleteTripleOrAnotherCode)
{
    const AcDbObjectId five = line(0, 0);
    // Five strings make one complete triple and two left over; only the complete triple is read.
    setRawData(five, acutBuildList(1001, kApp, 1000, L"F", 1000, L"A", 1000, L"1", 1000, L"x", 1000,
                                   L"y", RTNONE));
    EXPECT_EQ(stored(five), (std::vector<std::string>{"F/A/1"}));

    const AcDbObjectId mixed = line(0, 20);
    // A 1070 integer item between two triples ends the reading, so the triple after it is never
    // returned.
    setRawData(mixed, acutBuildList(1001, kApp, 1000, L"F", 1000, L"A", 1000, L"1", 1070, 5, 1000,
                                    L"G", 1000, L"B", 1000, L"2", RTNONE));
    EXPECT_EQ(stored(mixed), (std::vector<std::string>{"F/A/1"}));
}

TEST_F(AssignmentsTest, AttachingNothingRewritesCompleteTriplesOnly)
{
    const AcDbObjectId id = line(0, 0);
    setRawData(id,
               acutBuildList(1001, kApp, 1000, L"F", 1000, L"A", 1000, L"1", 1000, L"x", RTNONE));
    // Attaching an empty list still rewrites the picked object from what the reader returns. The
    // trailing incomplete "x" is therefore dropped, leaving the name item and the complete triple.
    EXPECT_TRUE(attach("pick 5,0", {}));
    EXPECT_EQ(rawData(id), (std::vector<std::string>{"1001:ZENTAEquipmentAssignment", "1000:F",
                                                     "1000:A", "1000:1"}));
}

TEST_F(AssignmentsTest, DeviceAssignmentsAreDescribedByManufacturerAndModel)
{
    const AcDbObjectId id = line(0, 0);
    DeviceAssignment plain{"Mounting", "Acme", "X1", "Bracket"};
    DeviceAssignment noModel{"Licence", "Acme", "", "Key"};
    zhost::pushInput("pick 5,0");
    AutoCAD_Create::CreateDeviceAssignments({plain, noModel});
    // The description is manufacturer, model and description joined by single spaces, and the
    // quantity is always 1; an empty model leaves two spaces in "Acme  Key".
    EXPECT_EQ(stored(id),
              (std::vector<std::string>{"Mounting/Acme X1 Bracket/1", "Licence/Acme  Key/1"}));
}

TEST_F(AssignmentsTest, EveryPickedObjectGetsTheListInFrontOfItsOwn)
{
    const AcDbObjectId first = line(0, 0);
    const AcDbObjectId second = line(0, 10);
    setAssignments(second, {assignment("F", "Own", "1")});
    // The window takes both lines. Each gets N/New/2 in front of its own list, so first, which had
    // none, holds only that.
    EXPECT_TRUE(attach("window -1,-1 11,11", {assignment("N", "New", "2")}));
    EXPECT_EQ(stored(first), (std::vector<std::string>{"N/New/2"}));
    EXPECT_EQ(stored(second), (std::vector<std::string>{"N/New/2", "F/Own/1"}));
}

TEST_F(AssignmentsTest, NothingPickedOrNoDocumentGivesFalse)
{
    const AcDbObjectId id = line(0, 0);
    // Escaping the selection prints the stop message, returns false and writes nothing.
    EXPECT_FALSE(attach("escape", {assignment("F", "A", "1")}));
    EXPECT_NE(printed().find("\nWrong selection. Operation stopped.\n"), std::string::npos);
    EXPECT_TRUE(stored(id).empty());

    zhost::clearTranscript();
    zhost::setCurrentDocument(nullptr);
    // With no current document, both create routines give up without printing, and after the
    // document is restored the line is still bare.
    EXPECT_FALSE(AutoCAD_Create::CreateAssignments({assignment("F", "A", "1")}));
    AutoCAD_Create::CreateDeviceAssignments({DeviceAssignment{"F", "M", "X", "D"}});
    EXPECT_EQ(printed(), "");
    zhost::setCurrentDocument(document());
    EXPECT_TRUE(stored(id).empty());
}

TEST_F(AssignmentsTest, SuccessOnlyWhenAnObjectWasWritten)
{
    const AcDbObjectId first = line(0, 0, L"Locked");
    const AcDbObjectId second = line(0, 10, L"Locked");
    setLayerLocked(L"Locked", true);
    // The window still selects both lines on the locked layer, but neither can be written, so the
    // attach returns false.
    EXPECT_FALSE(attach("window -1,-1 11,11", {assignment("F", "A", "1")}));
    EXPECT_TRUE(stored(first).empty());

    // The layer is unlocked only long enough to move second onto "Open". After relocking, one
    // written object out of two is enough for true.
    setLayerLocked(L"Locked", false);
    moveToLayer(second, L"Open");
    setLayerLocked(L"Locked", true);
    EXPECT_TRUE(attach("window -1,-1 11,11", {assignment("F", "A", "1")}));
    EXPECT_TRUE(stored(first).empty());
    EXPECT_EQ(stored(second), (std::vector<std::string>{"F/A/1"}));
}

TEST_F(AssignmentsTest, DrawingListWalksModelSpaceAndIdsFindTheOwner)
{
    // An empty drawing gives an empty list.
    EXPECT_TRUE(AutoCAD_Get::GetAssignmentList().isEmpty());

    const AcDbObjectId a = line(0, 0);
    line(0, 10);
    const AcDbObjectId b = device(L"CAM1", L"Acme C1");
    const AcDbObjectId erased = line(0, 20);
    setAssignments(a, {assignment("F", "A", "1"), assignment("F", "B", "2")});
    setAssignments(b, {assignment("G", "C", "3")});
    setAssignments(erased, {assignment("G", "Gone", "1")});
    AcDbEntity* entity = nullptr;
    // The erased line keeps the assignments set on it before erasure, so leaving it out of the
    // list shows that erased objects are skipped.
    ASSERT_EQ(acdbOpenObject(entity, erased, AcDb::kForWrite), Acad::eOk);
    entity->erase();
    entity->close();

    // An object of paper space keeps its assignments but is not listed.
    auto* onPaper = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    AcDbObjectId paperId;
    ASSERT_EQ(zentatest::appendOpen(database(), onPaper, paperId, ACDB_PAPER_SPACE), Acad::eOk);
    onPaper->close();
    setAssignments(paperId, {assignment("P", "Paper", "1")});
    EXPECT_EQ(stored(paperId), (std::vector<std::string>{"P/Paper/1"}));

    const QList<Assignment> all = AutoCAD_Get::GetAssignmentList();
    // Only the three assignments on a and b count; the bare line, the erased line and the
    // paper-space line add none.
    ASSERT_EQ(all.size(), 3);
    std::vector<std::string> texts;
    for (const Assignment& x : all) {
        texts.push_back((x.Family + "/" + x.Description + "/" + x.Quantity).toStdString());
        bool ok = false;
        // Each Id must parse as a decimal old id that maps back to a or b.
        const qulonglong oldId = x.Id.toULongLong(&ok, 10);
        ASSERT_TRUE(ok);
        AcDbObjectId owner;
        owner.setFromOldId(oldId);
        EXPECT_TRUE(owner == a || owner == b);
    }
    // a's two assignments come in their stored order, then b's, so the third entry must carry b's
    // id.
    EXPECT_EQ(texts, (std::vector<std::string>{"F/A/1", "F/B/2", "G/C/3"}));
    EXPECT_EQ(all[2].Id, QString::number(b.asOldId(), 10));
}

} // namespace
