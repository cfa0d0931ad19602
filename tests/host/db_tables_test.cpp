// The database's content, symbol names, layers, registered applications and iterators.
#include "db_support.h"

namespace {

using DbTablesTest = HostDatabaseTest;

// Opens the record only long enough to copy its name and closes it before returning. This keeps
// the fixture's open-object check at zero when the test ends.
std::wstring nameOf(AcDbObjectId id)
{
    AcDbSymbolTableRecord* rec = nullptr;
    EXPECT_EQ(acdbOpenObject(rec, id, AcDb::kForRead), Acad::eOk);
    AcString name;
    rec->getName(name);
    rec->close();
    return name.wstring();
}

// Collects each record's name in the iterator's order. The caller owns the iterator, so it is
// deleted here after the walk.
std::vector<std::wstring> recordNames(AcDbSymbolTable* table)
{
    std::vector<std::wstring> names;
    AcDbSymbolTableIterator* it = nullptr;
    table->newIterator(it);
    for (; !it->done(); it->step()) {
        AcDbObjectId id;
        it->getRecordId(id);
        names.push_back(nameOf(id));
    }
    delete it;
    return names;
}

// A fresh database holds exactly the two layout blocks, layer 0, the Standard style and no
// registered applications. Model space is the current space and starts with no entities.
TEST_F(DbTablesTest, NewDatabaseHoldsTheDefaultsAndNothingElse)
{
    AcDbBlockTable* blocks = nullptr;
    ASSERT_EQ(db->getBlockTable(blocks, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(recordNames(blocks), (std::vector<std::wstring>{L"*Model_Space", L"*Paper_Space"}));
    AcDbObjectId model;
    ASSERT_EQ(blocks->getAt(ACDB_MODEL_SPACE, model), Acad::eOk);
    EXPECT_EQ(db->currentSpaceId(), model);
    blocks->close();

    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db->getLayerTable(layers, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(recordNames(layers), (std::vector<std::wstring>{L"0"}));
    layers->close();
    EXPECT_EQ(nameOf(db->clayer()), L"0");
    AcDbLayerTableRecord* zero = nullptr;
    ASSERT_EQ(acdbOpenObject(zero, db->clayer(), AcDb::kForRead), Acad::eOk);
    // Layer 0 starts with color index 7 and is on, thawed and unlocked.
    EXPECT_EQ(zero->color().colorIndex(), 7);
    EXPECT_FALSE(zero->isOff());
    EXPECT_FALSE(zero->isFrozen());
    EXPECT_FALSE(zero->isLocked());
    zero->close();

    AcDbTextStyleTable* styles = nullptr;
    ASSERT_EQ(db->getTextStyleTable(styles, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(recordNames(styles), (std::vector<std::wstring>{L"Standard"}));
    styles->close();
    EXPECT_EQ(nameOf(db->textstyle()), L"Standard");

    AcDbRegAppTable* apps = nullptr;
    ASSERT_EQ(db->getRegAppTable(apps, AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(recordNames(apps).empty());
    apps->close();

    AcDbBlockTableRecord* ms = modelSpace(AcDb::kForRead);
    EXPECT_EQ(ms->zEntityCount(), 0);
    ms->close();
}

// Lookups fold case for every name, including the star-prefixed default blocks. getAt still
// returns the name as it was spelled when added.
TEST_F(DbTablesTest, NamesCompareIgnoringCase)
{
    addBlock(L"Rack_1", {});
    addLayer(L"Device_Border");
    AcDbBlockTable* blocks = nullptr;
    ASSERT_EQ(db->getBlockTable(blocks, AcDb::kForRead), Acad::eOk);
    for (const ACHAR* name : {L"Rack_1", L"RACK_1", L"rack_1", L"*model_space", L"*MODEL_SPACE"})
        EXPECT_TRUE(blocks->has(name)) << AcString(name).utf8();
    EXPECT_FALSE(blocks->has(L"Rack_2"));
    AcDbBlockTableRecord* rec = nullptr;
    ASSERT_EQ(blocks->getAt(L"rACK_1", rec, AcDb::kForRead), Acad::eOk);
    AcString name;
    rec->getName(name);
    EXPECT_EQ(name, L"Rack_1"); // the name as it was given
    rec->close();
    // A failed getAt sets the out pointer to null, so the pointer from the previous lookup is not
    // left behind.
    EXPECT_EQ(blocks->getAt(L"missing", rec, AcDb::kForRead), Acad::eKeyNotFound);
    EXPECT_EQ(rec, nullptr);
    blocks->close();

    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db->getLayerTable(layers, AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(layers->has(L"device_border"));
    layers->close();
}

// One name rule case: the label used in listings, the candidate name, and the status expected from
// both the block table and the layer table.
struct NameCase
{
    const char* what;
    const ACHAR* name;
    Acad::ErrorStatus expected;
};

// Names the case in test listings.
inline void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.what;
}

// Joins the database fixture with a parameter, so each name case runs on a fresh database under
// the tear-down ledger checks.
class DbNameRuleTest : public HostDatabaseTest, public ::testing::WithParamInterface<NameCase>
{
};

// The same rule for the names of blocks, layers and registered applications.
TEST_P(DbNameRuleTest, BlockAndLayerNamesFollowTheHostsRule)
{
    const NameCase& c = GetParam();
    // The same name exists as both a block and a layer, so the duplicate cases fail in both
    // tables.
    addBlock(L"Existing", {});
    addLayer(L"Existing");

    AcDbBlockTable* blocks = nullptr;
    ASSERT_EQ(db->getBlockTable(blocks, AcDb::kForWrite), Acad::eOk);
    auto* rec = new AcDbBlockTableRecord;
    Acad::ErrorStatus setStatus = rec->setName(c.name);
    Acad::ErrorStatus addStatus = blocks->add(rec);
    // The first failure counts. A name refused by setName is reported as is; otherwise the status
    // comes from add.
    Acad::ErrorStatus result = setStatus != Acad::eOk ? setStatus : addStatus;
    EXPECT_EQ(result, c.expected);
    // Only a record the table accepted is closed. A refused record was never added, so the test
    // deletes it.
    if (addStatus == Acad::eOk)
        rec->close();
    else
        delete rec;
    blocks->close();

    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db->getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
    auto* layer = new AcDbLayerTableRecord;
    setStatus = layer->setName(c.name);
    addStatus = layers->add(layer);
    EXPECT_EQ(setStatus != Acad::eOk ? setStatus : addStatus, c.expected);
    if (addStatus == Acad::eOk)
        layer->close();
    else
        delete layer;
    layers->close();

    // Registered application names follow the same character rule but report RTERROR or RTNORM. A
    // duplicate yields RTNORM because registering an existing name is accepted.
    EXPECT_EQ(acdbRegApp(c.name), c.expected == Acad::eInvalidInput ? RTERROR : RTNORM);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DbNameRuleTest,
    ::testing::Values(NameCase{"Plain", L"Device_1", Acad::eOk},
                      NameCase{"BlanksAndDots", L"Rack A.2 (left)", Acad::eOk},
                      NameCase{"Unicode", L"Schrank \x00C4\x00D6 \x1F600", Acad::eOk},
                      NameCase{"Duplicate", L"Existing", Acad::eDuplicateRecordName},
                      NameCase{"DuplicateOtherCase", L"EXISTING", Acad::eDuplicateRecordName},
                      NameCase{"Empty", L"", Acad::eInvalidInput},
                      NameCase{"Less", L"a<b", Acad::eInvalidInput},
                      NameCase{"Greater", L"a>b", Acad::eInvalidInput},
                      NameCase{"Slash", L"a/b", Acad::eInvalidInput},
                      NameCase{"Backslash", L"a\\b", Acad::eInvalidInput},
                      NameCase{"Quote", L"a\"b", Acad::eInvalidInput},
                      NameCase{"Colon", L"a:b", Acad::eInvalidInput},
                      NameCase{"Semicolon", L"a;b", Acad::eInvalidInput},
                      NameCase{"Question", L"a?b", Acad::eInvalidInput},
                      NameCase{"Star", L"a*b", Acad::eInvalidInput},
                      NameCase{"Bar", L"a|b", Acad::eInvalidInput},
                      NameCase{"Comma", L"a,b", Acad::eInvalidInput},
                      NameCase{"Equals", L"a=b", Acad::eInvalidInput},
                      NameCase{"Backquote", L"a`b", Acad::eInvalidInput},
                      NameCase{"LineBreak", L"line1\nline2", Acad::eInvalidInput},
                      NameCase{"Tab", L"a\tb", Acad::eInvalidInput},
                      NameCase{"Delete",
                               L"a\x7F"
                               L"b",
                               Acad::eInvalidInput}),
    [](const ::testing::TestParamInfo<NameCase>& paramInfo) {
        // Each instance is named after its what label. The labels must therefore stay unique and
        // use only characters allowed in test names.
        return std::string(paramInfo.param.what);
    });

// A refused rename must leave the old name in place. A successful one must update the table's
// lookup, so the old name is no longer found and the new one is found in any case.
TEST_F(DbTablesTest, RenamingKeepsTheIndexInStep)
{
    AcDbObjectId id = addBlock(L"Old", {});
    addBlock(L"Taken", {});
    AcDbBlockTableRecord* rec = nullptr;
    ASSERT_EQ(acdbOpenObject(rec, id, AcDb::kForWrite), Acad::eOk);
    // The clash is found because names compare ignoring case.
    EXPECT_EQ(rec->setName(L"taken"), Acad::eDuplicateRecordName);
    EXPECT_EQ(rec->setName(L"New"), Acad::eOk);
    rec->close();
    AcDbBlockTable* blocks = nullptr;
    ASSERT_EQ(db->getBlockTable(blocks, AcDb::kForRead), Acad::eOk);
    EXPECT_FALSE(blocks->has(L"Old"));
    EXPECT_TRUE(blocks->has(L"NEW"));
    blocks->close();
}

TEST_F(DbTablesTest, AddNeedsTheTableOpenForWrite)
{
    AcDbBlockTable* blocks = nullptr;
    ASSERT_EQ(db->getBlockTable(blocks, AcDb::kForRead), Acad::eOk);
    auto* rec = new AcDbBlockTableRecord;
    rec->setName(L"X");
    // The record never entered the database, so the test deletes it itself.
    EXPECT_EQ(blocks->add(rec), Acad::eNotOpenForWrite);
    delete rec;
    blocks->close();
    zhost::resetLedger(); // the refused write is a counted fault
}

// Erasing hides a record from has and from plain getAt. With true as the last getAt argument it
// still opens, so the erased record stays in the table.
TEST_F(DbTablesTest, ErasedRecordsAreNotFound)
{
    AcDbObjectId id = addBlock(L"Gone", {});
    AcDbBlockTableRecord* rec = nullptr;
    ASSERT_EQ(acdbOpenObject(rec, id, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(rec->erase(), Acad::eOk);
    rec->close();
    AcDbBlockTable* blocks = nullptr;
    ASSERT_EQ(db->getBlockTable(blocks, AcDb::kForRead), Acad::eOk);
    EXPECT_FALSE(blocks->has(L"Gone"));
    EXPECT_EQ(blocks->getAt(L"Gone", rec, AcDb::kForRead), Acad::eKeyNotFound);
    ASSERT_EQ(blocks->getAt(L"Gone", rec, AcDb::kForRead, true), Acad::eOk);
    EXPECT_TRUE(rec->isErased());
    rec->close();
    blocks->close();

    // The defaults cannot be erased.
    AcDbLayerTableRecord* zero = nullptr;
    ASSERT_EQ(acdbOpenObject(zero, db->clayer(), AcDb::kForWrite), Acad::eOk);
    // The refusal leaves the record open, so it must still be closed.
    EXPECT_EQ(zero->erase(), Acad::eCannotBeErasedByCaller);
    zero->close();
}

// A new layer gets color 7, the Continuous linetype and the default line weight, with all flags
// off.
TEST_F(DbTablesTest, NewLayersTakeDefaultsAndExistingLayersKeepTheirs)
{
    AcDbObjectId id = addLayer(L"Custom");
    AcDbLayerTableRecord* layer = nullptr;
    ASSERT_EQ(acdbOpenObject(layer, id, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(layer->color().colorIndex(), 7);
    EXPECT_EQ(layer->linetypeName(), L"Continuous");
    EXPECT_EQ(layer->lineWeight(), AcDb::kLnWtByLwDefault);
    EXPECT_FALSE(layer->isOff() || layer->isFrozen() || layer->isLocked() || layer->isHidden());
    AcCmColor red;
    red.setColorIndex(1);
    layer->setColor(red);
    layer->setLineWeight(AcDb::kLnWt050);
    layer->setIsOff(true);
    layer->close();

    // Adding the same name again is refused and changes nothing.
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db->getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
    auto* again = new AcDbLayerTableRecord;
    again->setName(L"CUSTOM");
    // Refusing the duplicate leaves the existing record's red color, its weight and its off flag
    // as set above. The new record was never added and is deleted.
    EXPECT_EQ(layers->add(again), Acad::eDuplicateRecordName);
    delete again;
    layers->close();
    ASSERT_EQ(acdbOpenObject(layer, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(layer->color().colorIndex(), 1);
    EXPECT_EQ(layer->lineWeight(), AcDb::kLnWt050);
    EXPECT_TRUE(layer->isOff());
    layer->close();
}

// A line outside any database resolves layer names in the working database. A failed setLayer
// keeps the layer the line already had.
TEST_F(DbTablesTest, SetLayerOfAMissingLayerKeepsLayerZero)
{
    // In no database: the working database decides.
    auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    EXPECT_EQ(line->layer(), L"0");
    EXPECT_EQ(line->setLayer(L"PatchBorder"), Acad::eKeyNotFound);
    EXPECT_EQ(line->layer(), L"0");
    addLayer(L"PatchBorder");
    // The lookup folds case, but the line then reports the layer's stored spelling.
    EXPECT_EQ(line->setLayer(L"patchborder"), Acad::eOk);
    EXPECT_EQ(line->layer(), L"PatchBorder");
    EXPECT_EQ(line->layerId(), AcDbObjectId(line->layerId()));
    EXPECT_FALSE(line->layerId().isNull());
    AcDbObjectId id = addToModelSpace(line);

    // In a database: that database decides.
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, id, AcDb::kForWrite), Acad::eOk);
    // Once the entity is in a database, only that database's layers count. The refused name leaves
    // the layer unchanged.
    EXPECT_EQ(ent->setLayer(L"TermBorder"), Acad::eKeyNotFound);
    EXPECT_EQ(ent->layer(), L"PatchBorder");
    // The layer can also be set by id; here the current layer id resets it to layer 0.
    EXPECT_EQ(ent->setLayer(db->clayer()), Acad::eOk);
    EXPECT_EQ(ent->layer(), L"0");
    ent->close();

    // No working database and no database: eNoDatabase.
    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    AcDbCircle loose;
    // With no working database and no owning database, no layer can be resolved.
    EXPECT_EQ(loose.setLayer(L"0"), Acad::eNoDatabase);
    acdbHostApplicationServices()->setWorkingDatabase(db);
}

// An entity built outside any database takes the working database's current layer at construction.
// A block reference also starts with unit scale and zero rotation, even with a null block id.
TEST_F(DbTablesTest, NewEntitiesLieOnTheCurrentLayer)
{
    AcDbObjectId layer = addLayer(L"Current");
    ASSERT_EQ(db->setClayer(layer), Acad::eOk);
    AcDbCircle circle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 2.0);
    EXPECT_EQ(circle.layer(), L"Current");
    AcDbBlockReference ref(AcGePoint3d(0, 0, 0), AcDbObjectId::kNull);
    EXPECT_EQ(ref.layer(), L"Current");
    EXPECT_EQ(ref.scaleFactors(), AcGeScale3d(1.0));
    EXPECT_EQ(ref.rotation(), 0.0);
}

// The second call, in other case, finds the existing record and still returns RTNORM. The table
// keeps one record, spelled as first registered.
TEST_F(DbTablesTest, RegisteredApplications)
{
    EXPECT_EQ(acdbRegApp(L"ZENTAEquipmentAssignment"), RTNORM);
    EXPECT_EQ(acdbRegApp(L"zentaequipmentassignment"), RTNORM); // already there
    AcDbRegAppTable* apps = nullptr;
    ASSERT_EQ(db->getRegAppTable(apps, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(recordNames(apps), (std::vector<std::wstring>{L"ZENTAEquipmentAssignment"}));
    apps->close();

    acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    // Without a working database, registration fails with RTERROR.
    EXPECT_EQ(acdbRegApp(L"QORMAdvancedCabling"), RTERROR);
    acdbHostApplicationServices()->setWorkingDatabase(db);
}

// Fills model space with five entities in append order: lines at indexes 0, 1, 3 and 4, and a
// block reference with one attribute at index 2. ids keeps their ids in that order.
class DbIteratorTest : public HostDatabaseTest
{
protected:
    std::vector<AcDbObjectId> ids;
    void SetUp() override
    {
        HostDatabaseTest::SetUp();
        AcDbObjectId block =
            addBlock(L"Dev", {makeDefinition(L"SYSNAME", L"", AcGePoint3d(0, 0, 0))});
        for (int i = 0; i < 5; ++i) {
            if (i == 2) {
                auto* ref = new AcDbBlockReference(AcGePoint3d(i, 0, 0), block);
                AcDbBlockTableRecord* ms = modelSpace(AcDb::kForWrite);
                AcDbObjectId id;
                // The reference is appended and left open so the attribute can be attached. The
                // attribute is closed first, then the reference, then model space.
                ASSERT_EQ(ms->appendAcDbEntity(id, ref), Acad::eOk);
                auto* att = new AcDbAttribute(AcGePoint3d(i, 0, 0), L"D1", L"SYSNAME");
                ASSERT_EQ(ref->appendAttribute(att), Acad::eOk);
                att->close();
                ref->close();
                ms->close();
                ids.push_back(id);
            } else {
                // addToModelSpace closes the line and returns its id.
                ids.push_back(
                    addToModelSpace(new AcDbLine(AcGePoint3d(i, 0, 0), AcGePoint3d(i, 1, 0))));
            }
        }
    }

    // Collects ids from the iterator's current position until done, using the default step. walk
    // never restarts the iterator, so reusing it needs a start call first.
    std::vector<AcDbObjectId> walk(AcDbBlockTableRecordIterator* it)
    {
        std::vector<AcDbObjectId> seen;
        for (; !it->done(); it->step()) {
            AcDbObjectId id;
            EXPECT_EQ(it->getEntityId(id), Acad::eOk);
            seen.push_back(id);
        }
        return seen;
    }
};

TEST_F(DbIteratorTest, AppendOrderWithoutAttributes)
{
    AcDbBlockTableRecord* ms = modelSpace(AcDb::kForRead);
    AcDbBlockTableRecordIterator* it = nullptr;
    ASSERT_EQ(ms->newIterator(it), Acad::eOk);
    // The attribute belongs to the reference, not to model space, so the walk returns exactly the
    // five appended ids.
    EXPECT_EQ(walk(it), ids);
    delete it;
    ms->close();
}

TEST_F(DbIteratorTest, ErasedEntitiesAreSkippedWithoutBeingOpened)
{
    for (size_t i : {0u, 3u}) {
        AcDbEntity* ent = nullptr;
        ASSERT_EQ(acdbOpenObject(ent, ids[i], AcDb::kForWrite), Acad::eOk);
        ent->erase();
        ent->close();
    }
    // Another entity held open for write does not disturb the walk.
    AcDbEntity* held = nullptr;
    ASSERT_EQ(acdbOpenObject(held, ids[1], AcDb::kForWrite), Acad::eOk);
    AcDbBlockTableRecord* ms = modelSpace(AcDb::kForRead);
    AcDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    // Erased entries are skipped, but entity 1 is still visited while it is held open for write.
    // Visiting it this way is possible only because the iterator reads ids without opening
    // entities.
    EXPECT_EQ(walk(it), (std::vector<AcDbObjectId>{ids[1], ids[2], ids[4]}));
    it->start(true, false);
    EXPECT_EQ(walk(it).size(), 4u); // the erased first one, then step() skips again
    it->start(true, false);
    int all = 0;
    // With false as the second argument of both start and step, erased entities are no longer
    // skipped, so all five are counted.
    for (; !it->done(); it->step(true, false))
        ++all;
    EXPECT_EQ(all, 5);
    delete it;
    ms->close();
    held->close();
}

// Closing model space right after creating the iterator must not stop it. getEntity opens each
// entity through the iterator, and each one is closed before stepping.
TEST_F(DbIteratorTest, UsableAfterTheRecordIsClosed)
{
    AcDbBlockTableRecord* ms = modelSpace(AcDb::kForRead);
    AcDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    ms->close();
    std::vector<AcDbObjectId> seen;
    for (; !it->done(); it->step()) {
        AcDbEntity* ent = nullptr;
        ASSERT_EQ(it->getEntity(ent, AcDb::kForRead), Acad::eOk);
        seen.push_back(ent->objectId());
        ent->close();
    }
    delete it;
    EXPECT_EQ(seen, ids);
}

TEST_F(DbIteratorTest, BackwardsAndSeek)
{
    AcDbBlockTableRecord* ms = modelSpace(AcDb::kForRead);
    AcDbBlockTableRecordIterator* it = nullptr;
    // With false, the iterator starts at the last entity, and step(false) moves backward, so the
    // walk yields ids in reverse.
    ms->newIterator(it, false);
    std::vector<AcDbObjectId> seen;
    for (; !it->done(); it->step(false))
        seen.push_back([&] {
            AcDbObjectId id;
            it->getEntityId(id);
            return id;
        }());
    EXPECT_EQ(seen, std::vector<AcDbObjectId>(ids.rbegin(), ids.rend()));
    // seek moves the iterator to the given entity, after which getEntityId reports that id.
    EXPECT_EQ(it->seek(ids[3]), Acad::eOk);
    AcDbObjectId id;
    it->getEntityId(id);
    EXPECT_EQ(id, ids[3]);
    delete it;
    ms->close();
}

TEST_F(DbIteratorTest, SymbolTableIteratorSkipsErasedRecords)
{
    AcDbObjectId a = addLayer(L"A");
    addLayer(L"B");
    AcDbLayerTableRecord* rec = nullptr;
    ASSERT_EQ(acdbOpenObject(rec, a, AcDb::kForWrite), Acad::eOk);
    rec->erase();
    rec->close();
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db->getLayerTable(layers, AcDb::kForRead), Acad::eOk);
    AcDbLayerTableIterator* it = nullptr;
    // The table is closed before the walk; the iterator still yields the records.
    layers->newIterator(it);
    layers->close();
    std::vector<std::wstring> names;
    for (; !it->done(); it->step()) {
        ASSERT_EQ(it->getRecord(rec, AcDb::kForRead), Acad::eOk);
        names.push_back(nameOf(rec->objectId()));
        rec->close();
    }
    delete it;
    // The erased layer A is skipped, so only layer 0 and B remain, in the order they were added.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"0", L"B"}));
}

TEST_F(DbTablesTest, AppendRules)
{
    AcDbBlockTableRecord* ms = modelSpace(AcDb::kForWrite);
    // A null entity pointer and an attribute are both refused. An attribute only goes into a block
    // reference through appendAttribute.
    EXPECT_EQ(ms->appendAcDbEntity(nullptr), Acad::eNullObjectPointer);
    auto* att = new AcDbAttribute;
    EXPECT_EQ(ms->appendAcDbEntity(att), Acad::eIllegalEntityType);
    delete att;
    auto* line = new AcDbLine;
    AcDbObjectId id;
    ASSERT_EQ(ms->appendAcDbEntity(id, line), Acad::eOk);
    // Appending leaves the entity open for write, and appending it a second time is refused with
    // eAlreadyInDb.
    EXPECT_TRUE(line->isWriteEnabled()); // open for write until the caller closes it
    EXPECT_EQ(ms->appendAcDbEntity(line), Acad::eAlreadyInDb);
    line->close();
    ms->close();

    // A definition cannot hold a reference to itself, directly or through another.
    AcDbObjectId inner = addBlock(L"Inner", {});
    // Outer holds a reference to Inner. Appending a reference to Outer inside Inner would close a
    // loop through Outer, so it is refused and the test deletes it.
    AcDbObjectId outer = addBlock(L"Outer", {new AcDbBlockReference(AcGePoint3d(), inner)});
    AcDbBlockTableRecord* innerRec = nullptr;
    ASSERT_EQ(acdbOpenObject(innerRec, inner, AcDb::kForWrite), Acad::eOk);
    auto* loop = new AcDbBlockReference(AcGePoint3d(), outer);
    EXPECT_EQ(innerRec->appendAcDbEntity(loop), Acad::eSelfReference);
    delete loop;
    innerRec->close();
}

} // namespace
