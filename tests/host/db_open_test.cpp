// The open protocol, its ledger, object ids and objects in no database.
#include "db_support.h"

namespace {

// Fixture: each test starts from HostDatabaseTest's database with one line from (0,0,0) to
// (10,0,0) in model space. Tests must close every open they make, because many of them check
// openObjectCount.
class DbOpenTest : public HostDatabaseTest
{
protected:
    // Id of the fixture's line. Only the id is kept; the test never holds or deletes the line
    // pointer.
    AcDbObjectId lineId;
    void SetUp() override
    {
        HostDatabaseTest::SetUp();
        lineId = addToModelSpace(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
    }
};

// What a second open gives while the first is held, in every combination.
struct SecondOpenCase
{
    // Printed by PrintTo and returned as the test-name suffix, so each label must be a distinct,
    // valid test name.
    const char* what;
    // Mode of the open held during the whole case; the second field is the mode tried while it is
    // held.
    AcDb::OpenMode first;
    AcDb::OpenMode second;
    // Status the second open must return; eOk only when both modes are kForRead.
    Acad::ErrorStatus expected;
};

// Names the case in test listings.
inline void PrintTo(const SecondOpenCase& c, std::ostream* os)
{
    *os << c.what;
}

class DbSecondOpenTest : public DbOpenTest, public ::testing::WithParamInterface<SecondOpenCase>
{
};

// The rule under test: any number of readers may share an object, or one writer may hold it alone.
TEST_P(DbSecondOpenTest, FollowsReadersOrOneWriter)
{
    const SecondOpenCase& c = GetParam();
    AcDbEntity* first = nullptr;
    // ASSERT, since every later step needs first to be a live open.
    ASSERT_EQ(acdbOpenObject(first, lineId, c.first), Acad::eOk);
    AcDbEntity* second = nullptr;
    EXPECT_EQ(acdbOpenObject(second, lineId, c.second), c.expected);
    if (c.expected == Acad::eOk) {
        EXPECT_EQ(second, first); // the same object, opened twice
        EXPECT_EQ(second->close(), Acad::eOk);
    } else {
        // A refused open writes nullptr to the out pointer instead of leaving it unchanged.
        EXPECT_EQ(second, nullptr);
    }
    // By here second is either closed or was never opened, so only first's open remains. In
    // ReadThenRead the two opens share one object, and each open needs its own close.
    EXPECT_EQ(zhost::openObjectCount(), 1);
    EXPECT_EQ(first->close(), Acad::eOk);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DbSecondOpenTest,
    ::testing::Values(
        SecondOpenCase{"ReadThenRead", AcDb::kForRead, AcDb::kForRead, Acad::eOk},
        SecondOpenCase{"ReadThenWrite", AcDb::kForRead, AcDb::kForWrite, Acad::eWasOpenForRead},
        SecondOpenCase{"WriteThenRead", AcDb::kForWrite, AcDb::kForRead, Acad::eWasOpenForWrite},
        SecondOpenCase{"WriteThenWrite", AcDb::kForWrite, AcDb::kForWrite, Acad::eWasOpenForWrite}),
    [](const ::testing::TestParamInfo<SecondOpenCase>& paramInfo) {
        // The label becomes the test name, e.g. Modes/DbSecondOpenTest.ReadThenWrite.
        return std::string(paramInfo.param.what);
    });

TEST_F(DbOpenTest, StatusCodesAreDistinctAndNoDatabaseIs124)
{
    // Pins the numeric value of eNoDatabase. The loop below checks only that the listed codes
    // differ.
    EXPECT_EQ(static_cast<int>(Acad::eNoDatabase), 124);
    std::vector<Acad::ErrorStatus> codes = {
        Acad::eNullObjectPointer, Acad::eNullObjectId,     Acad::eWasErased,
        Acad::eWasOpenForWrite,   Acad::eWasOpenForRead,   Acad::eNotThatKindOfClass,
        Acad::eKeyNotFound,       Acad::eInvalidInput,     Acad::eDuplicateRecordName,
        Acad::eOnLockedLayer,     Acad::eRegappIdNotFound, Acad::eNotOpenForWrite};
    // j starts at i+1, so each pair is compared once: 12 codes give 66 pairs.
    for (size_t i = 0; i < codes.size(); ++i) {
        EXPECT_NE(codes[i], Acad::eOk);
        EXPECT_NE(codes[i], Acad::eNoDatabase);
        for (size_t j = i + 1; j < codes.size(); ++j)
            EXPECT_NE(codes[i], codes[j]);
    }
}

TEST_F(DbOpenTest, FailuresLeaveNothingOpen)
{
    AcDbEntity* ent = reinterpret_cast<AcDbEntity*>(0x1);
    EXPECT_EQ(acdbOpenObject(ent, AcDbObjectId::kNull, AcDb::kForRead), Acad::eNullObjectId);
    EXPECT_EQ(ent, nullptr);

    // A layer record is no entity.
    AcDbEntity* notEntity = nullptr;
    // clayer() is the id of a layer table record, which is not an entity, so the entity open
    // refuses it.
    EXPECT_EQ(acdbOpenAcDbEntity(notEntity, db->clayer(), AcDb::kForRead),
              Acad::eNotThatKindOfClass);
    AcDbCircle* circle = nullptr;
    // The typed open checks the object's class: a line opened as AcDbCircle fails.
    EXPECT_EQ(acdbOpenObject(circle, lineId, AcDb::kForRead), Acad::eNotThatKindOfClass);
    // A base class opens.
    AcDbObject* obj = nullptr;
    // Opening through a base class such as AcDbObject succeeds, and cast recovers the real class.
    ASSERT_EQ(acdbOpenObject(obj, lineId, AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(AcDbLine::cast(obj) != nullptr);
    EXPECT_EQ(AcDbCircle::cast(obj), nullptr);
    obj->close();
    // The refused opens added nothing to the ledger, so closing obj leaves zero.
    EXPECT_EQ(zhost::openObjectCount(), 0);
}

TEST_F(DbOpenTest, ErasedObjectsOpenOnlyWhenAsked)
{
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, lineId, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(ent->erase(), Acad::eOk);
    EXPECT_TRUE(ent->isErased());
    ent->close();
    // The erased flag is visible through the id after the object is closed.
    EXPECT_TRUE(lineId.isErased());

    EXPECT_EQ(acdbOpenObject(ent, lineId, AcDb::kForRead), Acad::eWasErased);
    // The fourth argument, true, lets an erased object be opened. Here that is used to unerase it.
    ASSERT_EQ(acdbOpenObject(ent, lineId, AcDb::kForWrite, true), Acad::eOk);
    EXPECT_EQ(ent->erase(false), Acad::eOk); // unerase
    ent->close();
    // Once unerased, a plain read open works again.
    ASSERT_EQ(acdbOpenObject(ent, lineId, AcDb::kForRead), Acad::eOk);
    ent->close();
}

TEST_F(DbOpenTest, UpgradeOpen)
{
    AcDbEntity* ent = nullptr;
    // The only reader becomes the writer.
    ASSERT_EQ(acdbOpenObject(ent, lineId, AcDb::kForRead), Acad::eOk);
    EXPECT_FALSE(ent->isWriteEnabled());
    EXPECT_EQ(ent->upgradeOpen(), Acad::eOk);
    EXPECT_TRUE(ent->isWriteEnabled());
    // Already the writer: still eOk, still one open.
    EXPECT_EQ(ent->upgradeOpen(), Acad::eOk);
    EXPECT_EQ(ent->close(), Acad::eOk);
    EXPECT_EQ(zhost::openObjectCount(), 0);

    // Two readers cannot upgrade.
    AcDbEntity* again = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, lineId, AcDb::kForRead), Acad::eOk);
    ASSERT_EQ(acdbOpenObject(again, lineId, AcDb::kForRead), Acad::eOk);
    // With two readers the upgrade is refused and ent stays a reader.
    EXPECT_EQ(ent->upgradeOpen(), Acad::eHadMultipleReaders);
    again->close();
    // Once again has closed, ent is the only reader, so the upgrade succeeds.
    EXPECT_EQ(ent->upgradeOpen(), Acad::eOk);
    // Back to read mode; the single close below ends the one open.
    ent->downgradeOpen();
    EXPECT_FALSE(ent->isWriteEnabled());
    ent->close();
}

TEST_F(DbOpenTest, ClosingTwiceIsAFaultTheLedgerReports)
{
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, lineId, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(ent->close(), Acad::eOk);
    EXPECT_EQ(zhost::faultCount(), 0);
    // Closing an object that is not open fails and adds exactly one fault to the ledger.
    EXPECT_NE(ent->close(), Acad::eOk);
    ASSERT_EQ(zhost::faultCount(), 1);
    // The fault text names both the state and the class. The message is streamed so a failure
    // shows it.
    EXPECT_NE(zhost::faults()[0].find("not open"), std::string::npos) << zhost::faults()[0];
    EXPECT_NE(zhost::faults()[0].find("AcDbLine"), std::string::npos) << zhost::faults()[0];
    // The fault was expected, so the ledger is cleared once it has been checked.
    zhost::resetLedger();
}

TEST_F(DbOpenTest, LedgerListsWhatIsOpen)
{
    AcDbBlockTableRecord* ms = modelSpace(AcDb::kForWrite);
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, lineId, AcDb::kForRead), Acad::eOk);
    // Model space open for write plus the line open for read gives two entries.
    EXPECT_EQ(zhost::openObjectCount(), 2);
    std::string text = zhost::openObjectsDescription();
    // Each entry gives the class, the quoted record name when there is one, and the open mode.
    EXPECT_NE(text.find("AcDbBlockTableRecord \"*Model_Space\" open for write"), std::string::npos)
        << text;
    EXPECT_NE(text.find("AcDbLine"), std::string::npos) << text;
    EXPECT_NE(text.find("open for read"), std::string::npos) << text;
    ent->close();
    ms->close();
    // With nothing open the description is the empty string.
    EXPECT_EQ(zhost::openObjectsDescription(), "");

    // resetLedger forgets a forgotten open.
    ASSERT_EQ(acdbOpenObject(ent, lineId, AcDb::kForRead), Acad::eOk);
    zhost::resetLedger();
    EXPECT_EQ(zhost::openObjectCount(), 0);
    // The write open succeeds, so resetLedger also dropped the forgotten read's hold; otherwise
    // this would return eWasOpenForRead.
    ASSERT_EQ(acdbOpenObject(ent, lineId, AcDb::kForWrite), Acad::eOk);
    ent->close();
}

TEST_F(DbOpenTest, WritingAnObjectOpenForReadIsRefusedAndCounted)
{
    AcDbLine* line = nullptr;
    ASSERT_EQ(acdbOpenObject(line, lineId, AcDb::kForRead), Acad::eOk);
    // A setter on a read-open object returns eNotOpenForWrite, keeps the old end point and records
    // one fault.
    EXPECT_EQ(line->setEndPoint(AcGePoint3d(5, 5, 0)), Acad::eNotOpenForWrite);
    EXPECT_EQ(line->endPoint(), AcGePoint3d(10, 0, 0));
    EXPECT_EQ(zhost::faultCount(), 1);
    line->close();
    zhost::resetLedger();
}

TEST_F(DbOpenTest, LockedLayerRefusesWrites)
{
    AcDbObjectId layerId = addLayer(L"Locked");
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, lineId, AcDb::kForWrite), Acad::eOk);
    // Layer lookup ignores case: "locked" finds the layer stored as "Locked", and layer() returns
    // the stored spelling.
    ASSERT_EQ(ent->setLayer(L"locked"), Acad::eOk);
    EXPECT_EQ(ent->layer(), L"Locked");
    ent->close();

    AcDbLayerTableRecord* layer = nullptr;
    ASSERT_EQ(acdbOpenObject(layer, layerId, AcDb::kForWrite), Acad::eOk);
    layer->setIsLocked(true);
    layer->close();

    // The lock is checked against the entity's layer when opening for write; read opens stay
    // allowed.
    EXPECT_EQ(acdbOpenObject(ent, lineId, AcDb::kForWrite), Acad::eOnLockedLayer);
    ASSERT_EQ(acdbOpenObject(ent, lineId, AcDb::kForRead), Acad::eOk);
    // Upgrading is refused for the same reason, and the entity remains open for read only.
    EXPECT_EQ(ent->upgradeOpen(), Acad::eOnLockedLayer);
    EXPECT_FALSE(ent->isWriteEnabled());
    ent->close();
}

TEST_F(DbOpenTest, OldIdRoundTripsThroughDecimalText)
{
    AcDbObjectId other =
        addToModelSpace(new AcDbCircle(AcGePoint3d(1, 1, 0), AcGeVector3d::kZAxis, 2.0));
    // Covers two entities, a layer record and the current space's block record.
    for (AcDbObjectId id : {lineId, other, db->clayer(), db->currentSpaceId()}) {
        // Round trip: asOldId goes to decimal text and back through stoull and setFromOldId. The
        // restored id must compare equal and still open.
        std::string text = std::to_string(id.asOldId());
        AcDbObjectId back;
        back.setFromOldId(static_cast<Adesk::IntDbId>(std::stoull(text)));
        EXPECT_EQ(back, id);
        AcDbObject* obj = nullptr;
        ASSERT_EQ(acdbOpenObject(obj, back, AcDb::kForRead), Acad::eOk);
        EXPECT_EQ(obj->objectId(), id);
        obj->close();
    }
    EXPECT_NE(lineId.asOldId(), other.asOldId());

    // Handles are unique across databases of the process.
    AcDbDatabase second;
    // A second database gives its own records different old ids, and each id still reports its own
    // database.
    EXPECT_NE(second.clayer().asOldId(), db->clayer().asOldId());
    EXPECT_EQ(second.clayer().database(), &second);
}

TEST_F(DbOpenTest, IdsOfADeletedDatabaseNameNothing)
{
    AcDbObjectId gone;
    {
        AcDbDatabase other;
        // The id is copied out before `other` is destroyed at the end of the block.
        gone = other.clayer();
        EXPECT_TRUE(gone.isValid());
    }
    // The id outlives its database but no longer names anything. Opening it reports
    // ePermanentlyErased.
    EXPECT_FALSE(gone.isValid());
    AcDbObject* obj = nullptr;
    EXPECT_EQ(acdbOpenObject(obj, gone, AcDb::kForRead), Acad::ePermanentlyErased);
}

TEST_F(DbOpenTest, AdsNamesRoundTrip)
{
    ads_name name;
    ASSERT_EQ(acdbGetAdsName(name, lineId), Acad::eOk);
    AcDbObjectId back;
    ASSERT_EQ(acdbGetObjectId(back, name), Acad::eOk);
    EXPECT_EQ(back, lineId);
    EXPECT_EQ(acdbGetAdsName(name, AcDbObjectId::kNull), Acad::eNullObjectId);
    // This name was not produced by acdbGetAdsName. back still holds lineId here, so isNull below
    // shows the failed conversion resets it.
    ads_name bogus = {987654321, 0};
    EXPECT_EQ(acdbGetObjectId(back, bogus), Acad::eInvalidAdsName);
    EXPECT_TRUE(back.isNull());
}

TEST_F(DbOpenTest, ObjectsInNoDatabaseBelongToTheirMaker)
{
    // Baseline count, so the checks below measure only this test's objects.
    int before = zhost::liveNonResidentCount();
    auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0));
    EXPECT_EQ(zhost::liveNonResidentCount(), before + 1);
    EXPECT_TRUE(line->objectId().isNull());
    // An object outside any database is write-enabled from creation, so upgradeOpen is a no-op.
    EXPECT_TRUE(line->isWriteEnabled());
    EXPECT_EQ(line->upgradeOpen(), Acad::eOk);
    // Erasing needs a database, so it is refused.
    EXPECT_EQ(line->erase(), Acad::eNotInDatabase);
    EXPECT_EQ(line->close(), Acad::eOk); // deletes it
    EXPECT_EQ(zhost::liveNonResidentCount(), before);

    // An attribute whose append failed: erase and close neither crash nor leak.
    auto* att = new AcDbAttribute;
    AcDbBlockReference* ref = nullptr;
    AcDbObjectId block = addBlock(L"B", {});
    AcDbObjectId refId = addToModelSpace(new AcDbBlockReference(AcGePoint3d(0, 0, 0), block));
    ASSERT_EQ(acdbOpenObject(ref, refId, AcDb::kForRead), Acad::eOk);
    // ref is open only for read, so the append is refused and att stays outside any database,
    // owned by this test.
    EXPECT_EQ(ref->appendAttribute(att), Acad::eNotOpenForWrite);
    ref->close();
    zhost::resetLedger(); // that refusal is a counted fault; the point here is the attribute
    att->erase();
    att->close();
    // Back to the baseline: close deleted the attribute even after the refused append and the
    // erase.
    EXPECT_EQ(zhost::liveNonResidentCount(), before);
}

TEST_F(DbOpenTest, DeletingAnObjectOfADatabaseIsAFault)
{
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, lineId, AcDb::kForRead), Acad::eOk);
    // Deleting an object that belongs to a database records one fault. Its open is dropped from
    // the ledger, its id becomes invalid and model space no longer lists it.
    delete ent;
    EXPECT_EQ(zhost::faultCount(), 1);
    EXPECT_EQ(zhost::openObjectCount(), 0);
    EXPECT_FALSE(lineId.isValid());
    // Model space still walks safely.
    AcDbBlockTableRecord* ms = modelSpace(AcDb::kForRead);
    AcDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    // The line was the only entity in model space, so the iterator is done at once.
    EXPECT_TRUE(it->done());
    delete it;
    ms->close();
    zhost::resetLedger();
}

TEST_F(DbOpenTest, DeletingADatabaseWithObjectsOpenIsAFault)
{
    auto* other = new AcDbDatabase;
    AcDbBlockTable* table = nullptr;
    ASSERT_EQ(other->getBlockTable(table, AcDb::kForRead), Acad::eOk);
    // Deleting a database while its block table is open records one fault and clears that open
    // from the ledger.
    delete other;
    EXPECT_EQ(zhost::faultCount(), 1);
    EXPECT_EQ(zhost::openObjectCount(), 0);
    zhost::resetLedger();
}

TEST_F(DbOpenTest, WorkingDatabaseFollowsDeletion)
{
    auto* other = new AcDbDatabase;
    acdbHostApplicationServices()->setWorkingDatabase(other);
    delete other;
    // Deleting the working database resets the working database to nullptr. The next line restores
    // the fixture's database.
    EXPECT_EQ(acdbHostApplicationServices()->workingDatabase(), nullptr);
    acdbHostApplicationServices()->setWorkingDatabase(db);
}

} // namespace
