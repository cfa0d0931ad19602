// Document manager of the host stand-in: current document, working database, nested locks,
// whether a drawing changed since it was saved.
#include "zentatest.h"

#include "app_support.h"
#include "arxhost.h"
#include "drawingbuilder.h"

#include <functional>
#include <ostream>

using AppDocuments = ZentaTest;

TEST_F(AppDocuments, FixtureGivesOneCurrentDocumentWithWorkingDatabase)
{
    ASSERT_NE(acDocManager->curDocument(), nullptr);
    EXPECT_EQ(acDocManager->curDocument(), document());
    EXPECT_EQ(acDocManager->documentCount(), 1);
    EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), document()->database());
    EXPECT_STREQ(document()->fileName(), L"Drawing1.dxf");
    // The fixture's document is Drawing1.dxf, with the same text as file name and title.
    EXPECT_STREQ(document()->docTitle(), L"Drawing1.dxf");
}

TEST_F(AppDocuments, LocksNestAndEachUnlockReleasesOneLevel)
{
    AcApDocument* doc = acDocManager->curDocument();
    EXPECT_EQ(doc->lockMode(), AcAp::kNone);
    // Three nested write locks give depth 3; the mode stays kWrite until the last unlock brings it
    // back to kNone.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(acDocManager->lockDocument(doc, AcAp::kWrite, nullptr, nullptr, true), Acad::eOk);
    EXPECT_EQ(zhost::lockDepth(doc), 3);
    EXPECT_EQ(doc->lockMode(), AcAp::kWrite);
    EXPECT_EQ(acDocManager->unlockDocument(doc), Acad::eOk);
    EXPECT_EQ(zhost::lockDepth(doc), 2);
    EXPECT_EQ(acDocManager->unlockDocument(doc), Acad::eOk);
    EXPECT_EQ(acDocManager->unlockDocument(doc), Acad::eOk);
    EXPECT_EQ(zhost::lockDepth(doc), 0);
    EXPECT_EQ(doc->lockMode(), AcAp::kNone);
    EXPECT_EQ(zhost::unlockFaultCount(), 0);
    EXPECT_TRUE(zentatest::hostProblems().empty());
}

TEST_F(AppDocuments, UnlockWithoutLockIsRefusedCountedAndReported)
{
    AcApDocument* doc = acDocManager->curDocument();
    acDocManager->lockDocument(doc);
    EXPECT_EQ(acDocManager->unlockDocument(doc), Acad::eOk);
    // An unlock at depth 0 is refused, leaves the depth at 0, counts one unlock fault and writes a
    // host-fault line to the transcript.
    EXPECT_NE(acDocManager->unlockDocument(doc), Acad::eOk);
    EXPECT_EQ(zhost::lockDepth(doc), 0);
    EXPECT_EQ(zhost::unlockFaultCount(), 1);
    ASSERT_EQ(zhost::documentFaults().size(), 1u);
    EXPECT_NE(zhost::documentFaults()[0].find("holds no lock"), std::string::npos);
    EXPECT_NE(
        transcript().find("*Host fault* unlockDocument of \"Drawing1.dxf\", which holds no lock."),
        std::string::npos);
    expectUnlockFaults(1);
}

TEST_F(AppDocuments, LockDepthIsKeptPerDocument)
{
    AcApDocument* first = acDocManager->curDocument();
    // With false the new document is not made current, so first stays current.
    AcApDocument* second = zhost::newDocument(L"/drawings/second.dwg", false);
    EXPECT_EQ(acDocManager->curDocument(), first);
    acDocManager->lockDocument(first);
    acDocManager->lockDocument(second);
    acDocManager->lockDocument(second);
    const std::vector<zhost::DocumentLock> locks = zhost::lockDepths();
    ASSERT_EQ(locks.size(), 2u);
    EXPECT_EQ(locks[0].document, first);
    EXPECT_EQ(locks[0].depth, 1);
    EXPECT_EQ(locks[1].fileName, L"/drawings/second.dwg");
    EXPECT_EQ(locks[1].depth, 2);
    EXPECT_EQ(zhost::totalLockDepth(), 3);
    // Host problems are reported while locks are still held; all three are released before the
    // test ends.
    EXPECT_FALSE(zentatest::hostProblems().empty());
    acDocManager->unlockDocument(second);
    acDocManager->unlockDocument(second);
    acDocManager->unlockDocument(first);
    EXPECT_EQ(zhost::totalLockDepth(), 0);
}

TEST_F(AppDocuments, LockingADocumentThatIsNotOpenFails)
{
    EXPECT_EQ(acDocManager->lockDocument(nullptr), Acad::eInvalidInput);
    // Both a lock and a queued string for a null document give eInvalidInput, and nothing is
    // queued.
    EXPECT_EQ(acDocManager->sendStringToExecute(nullptr, L"REGENALL\n"), Acad::eInvalidInput);
    EXPECT_TRUE(zhost::queuedStrings().empty());
}

TEST_F(AppDocuments, NoCurrentDocumentMeansNoWorkingDatabase)
{
    zhost::setCurrentDocument(nullptr);
    EXPECT_EQ(acDocManager->curDocument(), nullptr);
    EXPECT_EQ(acDocManager->mdiActiveDocument(), nullptr);
    EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), nullptr);
    zhost::setCurrentDocument(document());
    EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), document()->database());
}

TEST_F(AppDocuments, WorkingDatabaseFollowsTheCurrentDocument)
{
    AcApDocument* first = document();
    AcApDocument* second = zhost::newDocument();
    // Without arguments the next default name, Drawing2.dxf, is used and the new document becomes
    // current.
    EXPECT_STREQ(second->fileName(), L"Drawing2.dxf");
    EXPECT_EQ(acDocManager->curDocument(), second);
    EXPECT_NE(second->database(), first->database());
    EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), second->database());
    EXPECT_EQ(acDocManager->setCurDocument(first), Acad::eOk);
    EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), first->database());
}

TEST_F(AppDocuments, ClosingTheCurrentDocumentMakesTheLastOtherOneCurrent)
{
    AcApDocument* first = document();
    AcApDocument* second = zhost::newDocument();
    AcApDocument* third = zhost::newDocument();
    zhost::setCurrentDocument(second);
    // Open documents are first, second, third; closing the current second makes third, the last
    // one left, current, and closing third then makes first current.
    zhost::closeDocument(second);
    EXPECT_EQ(acDocManager->documentCount(), 2);
    EXPECT_EQ(acDocManager->curDocument(), third);
    EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), third->database());
    zhost::closeDocument(third);
    EXPECT_EQ(acDocManager->curDocument(), first);
    // With every document closed, no document is current and there is no working database.
    zhost::closeAllDocuments();
    EXPECT_EQ(acDocManager->curDocument(), nullptr);
    EXPECT_EQ(acDocManager->documentCount(), 0);
    EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), nullptr);
}

TEST_F(AppDocuments, ClosingALockedDocumentIsAFault)
{
    AcApDocument* other = zhost::newDocument(L"other.dwg", false);
    acDocManager->lockDocument(other);
    // Closing a locked document is recorded as a document fault, not as an unlock fault.
    zhost::closeDocument(other);
    ASSERT_EQ(zhost::documentFaults().size(), 1u);
    EXPECT_NE(zhost::documentFaults()[0].find("closed while locked"), std::string::npos);
    EXPECT_EQ(zhost::unlockFaultCount(), 0);
    zhost::clearDocumentFaults();
}

TEST_F(AppDocuments, FileNamesMayBeEmptyOrWithoutFolder)
{
    // An empty file name stays an empty string, not null; the title is the last path component,
    // spaces in folder names included.
    AcApDocument* unnamed = zhost::newDocument(L"", true);
    ASSERT_NE(unnamed->fileName(), nullptr);
    EXPECT_STREQ(unnamed->fileName(), L"");
    zhost::setDocumentFileName(unnamed, L"/projects/site A/plan.dwg");
    EXPECT_STREQ(unnamed->fileName(), L"/projects/site A/plan.dwg");
    EXPECT_STREQ(unnamed->docTitle(), L"plan.dwg");
}

namespace {

// Edits of objects already in the drawing count as changes as much as new objects do, and only
// changes that stay in the drawing count: the interactive host asks before it closes or opens
// over a changed drawing, and only then.
struct EditCase
{
    // Name shown in the test name and in gtest's failure output.
    const char* name;
    // Changes the drawing that holds the line and the layer "Notes"; what it reports.
    std::function<Acad::ErrorStatus(AcDbDatabase* db, AcDbObjectId line, AcDbObjectId layer)> edit;
    // Whether the document should count as changed after the edit.
    bool changes;
};

// gtest calls PrintTo to print a parameter, so failure messages show the case name instead of the
// struct's raw bytes.
void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.name;
}

class DocumentChanges : public ZentaTest, public ::testing::WithParamInterface<EditCase>
{
};

// Opens id as T in the given mode and applies change. On an open failure, change is never called
// and the open status is returned; otherwise the object is closed even when change fails, and
// change's status is returned.
template <class T, class Change>
Acad::ErrorStatus changeObject(AcDbObjectId id, Change change,
                               AcDb::OpenMode mode = AcDb::kForWrite)
{
    T* object = nullptr;
    Acad::ErrorStatus es = acdbOpenObject(object, id, mode);
    if (es != Acad::eOk)
        return es;
    es = change(object);
    object->close();
    return es;
}

} // namespace

TEST_P(DocumentChanges, OnlyChangesThatStayMarkTheDocument)
{
    AcDbDatabase* db = database();
    const AcDbObjectId line =
        zentatest::appendEntity(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db->getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
    auto* notes = new AcDbLayerTableRecord;
    notes->setName(L"Notes");
    AcDbObjectId layer;
    ASSERT_EQ(layers->add(layer, notes), Acad::eOk);
    notes->close();
    layers->close();
    // The application name is registered before the save, so in the extended-data case only the
    // data itself can count as a change.
    ASSERT_EQ(acdbRegApp(L"ZENTA"), RTNORM);
    // Everything set up above belongs to the saved state; only the edit counts afterwards.
    zhost::markDocumentSaved(document());
    ASSERT_FALSE(zhost::isDocumentModified(document()));

    ASSERT_EQ(GetParam().edit(db, line, layer), Acad::eOk);
    EXPECT_EQ(zhost::isDocumentModified(document()), GetParam().changes);
    // Saving again clears the change mark in every case.
    zhost::markDocumentSaved(document());
    EXPECT_FALSE(zhost::isDocumentModified(document()));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, DocumentChanges,
    ::testing::Values(
        EditCase{"read only",
                 [](AcDbDatabase*, AcDbObjectId line, AcDbObjectId) {
                     // Opening for read and closing changes nothing.
                     return changeObject<AcDbLine>(
                         line, [](AcDbLine*) { return Acad::eOk; }, AcDb::kForRead);
                 },
                 false},
        EditCase{"nothing", [](AcDbDatabase*, AcDbObjectId, AcDbObjectId) { return Acad::eOk; },
                 false},
        EditCase{"model space opened for write and closed",
                 [](AcDbDatabase* db, AcDbObjectId, AcDbObjectId) {
                     return changeObject<AcDbBlockTableRecord>(
                         db->currentSpaceId(), [](AcDbBlockTableRecord*) { return Acad::eOk; });
                 },
                 false},
        // A marker a command draws for a moment and erases again.
        EditCase{"a marker added and erased again",
                 [](AcDbDatabase*, AcDbObjectId, AcDbObjectId) {
                     // The circle is added after the save and erased again, which is no lasting
                     // change.
                     return changeObject<AcDbCircle>(apptest::addCircle(5, 0, 2),
                                                     [](AcDbCircle* c) { return c->erase(); });
                 },
                 false},
        EditCase{"current layer set to itself",
                 [](AcDbDatabase* db, AcDbObjectId, AcDbObjectId) {
                     // Setting the current layer to the one already current is no change.
                     return db->setClayer(db->clayer());
                 },
                 false},
        EditCase{"an entity added",
                 [](AcDbDatabase*, AcDbObjectId, AcDbObjectId) {
                     // A null id from addCircle is turned into an error status so the ASSERT in
                     // the test catches it.
                     return apptest::addCircle(5, 0, 2).isNull() ? Acad::eNullObjectId : Acad::eOk;
                 },
                 true},
        EditCase{"line moved",
                 [](AcDbDatabase*, AcDbObjectId line, AcDbObjectId) {
                     return changeObject<AcDbLine>(
                         line, [](AcDbLine* l) { return l->setStartPoint(AcGePoint3d(1, 1, 0)); });
                 },
                 true},
        EditCase{"line put on another layer",
                 [](AcDbDatabase*, AcDbObjectId line, AcDbObjectId) {
                     return changeObject<AcDbLine>(
                         line, [](AcDbLine* l) { return l->setLayer(L"Notes"); });
                 },
                 true},
        EditCase{"line coloured",
                 [](AcDbDatabase*, AcDbObjectId line, AcDbObjectId) {
                     return changeObject<AcDbLine>(line,
                                                   [](AcDbLine* l) { return l->setColorIndex(3); });
                 },
                 true},
        EditCase{"line erased",
                 [](AcDbDatabase*, AcDbObjectId line, AcDbObjectId) {
                     return changeObject<AcDbLine>(line, [](AcDbLine* l) { return l->erase(); });
                 },
                 true},
        EditCase{"extended data set",
                 [](AcDbDatabase*, AcDbObjectId line, AcDbObjectId) {
                     return changeObject<AcDbLine>(line, [](AcDbLine* l) {
                         // Group code 1001 names the application ZENTA, 1000 holds a string; the
                         // list is released once setXData has returned.
                         resbuf* data = acutBuildList(1001, L"ZENTA", 1000, L"C01", RTNONE);
                         const Acad::ErrorStatus es = l->setXData(data);
                         acutRelRb(data);
                         return es;
                     });
                 },
                 true},
        EditCase{"layer renamed",
                 [](AcDbDatabase*, AcDbObjectId, AcDbObjectId layer) {
                     return changeObject<AcDbLayerTableRecord>(
                         layer, [](AcDbLayerTableRecord* l) { return l->setName(L"Remarks"); });
                 },
                 true},
        EditCase{"layer erased",
                 [](AcDbDatabase*, AcDbObjectId, AcDbObjectId layer) {
                     return changeObject<AcDbLayerTableRecord>(
                         layer, [](AcDbLayerTableRecord* l) { return l->erase(); });
                 },
                 true},
        EditCase{
            "current layer set",
            [](AcDbDatabase* db, AcDbObjectId, AcDbObjectId layer) { return db->setClayer(layer); },
            true}),
    zentatest::CaseName());

// What was added before a save belongs to the saved drawing: erasing it is a change, whether it
// was the last object added before the save or an earlier one, an entity or a table record;
// what is added after the save and erased again is none.
TEST_F(AppDocuments, ErasingWhatWasAddedBeforeTheSaveMarksTheDocument)
{
    struct Case
    {
        const char* name;
        // Index into circles: 0 and 1 are added before the save and 2 after it; -1 is used with
        // layerLast, when the layer is erased instead.
        int erased;     // of the circles added in turn, the first after the save being 2
        bool layerLast; // a layer added last before the save, and erased
        bool changes;
    };
    const Case cases[] = {
        {"the last entity added before the save", 1, false, true},
        {"the entity added before that", 0, false, true},
        {"the layer added last before the save", -1, true, true},
        {"an entity added after the save", 2, false, false},
    };
    // Each case ends with markDocumentSaved, so the next case starts from a saved state even
    // though circles from earlier cases stay in the drawing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcDbObjectId circles[3];
        circles[0] = apptest::addCircle(0, 0, 1);
        circles[1] = apptest::addCircle(5, 0, 1);
        AcDbObjectId layer;
        if (c.layerLast) {
            AcDbLayerTable* layers = nullptr;
            ASSERT_EQ(database()->getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
            auto* notes = new AcDbLayerTableRecord;
            notes->setName(L"Notes");
            ASSERT_EQ(layers->add(layer, notes), Acad::eOk);
            notes->close();
            layers->close();
        }
        zhost::markDocumentSaved(document());
        circles[2] = apptest::addCircle(10, 0, 1);
        ASSERT_TRUE(zhost::isDocumentModified(document()));
        AcDbObject* object = nullptr;
        ASSERT_EQ(acdbOpenObject(object, circles[2], AcDb::kForWrite), Acad::eOk);
        ASSERT_EQ(object->erase(), Acad::eOk); // what came after the save is gone again
        object->close();
        if (c.erased != 2) {
            // Once the circle added after the save is erased again, the drawing counts as
            // unchanged; only then is an object from before the save erased.
            ASSERT_FALSE(zhost::isDocumentModified(document()));
            // With layerLast the new layer is erased; otherwise circles[c.erased], circle 1 or
            // circle 0.
            ASSERT_EQ(
                acdbOpenObject(object, c.layerLast ? layer : circles[c.erased], AcDb::kForWrite),
                Acad::eOk);
            ASSERT_EQ(object->erase(), Acad::eOk);
            object->close();
        }
        EXPECT_EQ(zhost::isDocumentModified(document()), c.changes);
        zhost::markDocumentSaved(document());
    }
}
