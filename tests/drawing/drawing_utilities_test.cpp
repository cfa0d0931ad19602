// Attribute definitions, model space, unique block names and attribute copies.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "zentatest.h"
#include "zhost.h"

#include "Classes/Attributes/CommonMethods.h"
#include "Classes/AutoCAD/AutoCADLayers.h"
#include "drawing_support.h"
#include "watchdog.h"

namespace {

// Fixture for CommonMethods on the fresh database that ZentaTest provides. createUnique carries
// the open and close bookkeeping that CreateUniqueBlock expects from its caller.
class DrawingUtilities : public ZentaTest
{
protected:
    // Runs CreateUniqueBlock on a table opened for write and returns the record's name, or
    // "<null>"; closes what the function leaves open.
    std::wstring createUnique(const QString& base, bool* tableClosedByCallee = nullptr,
                              unsigned long long* next = nullptr)
    {
        AcDbBlockTable* table = nullptr;
        // The table is opened for write because CreateUniqueBlock adds its record to it.
        EXPECT_EQ(database()->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
        // The count is taken after the table is open. A callee that closes the caller's table on
        // failure therefore leaves exactly one open object fewer.
        const int openBefore = zhost::openObjectCount();
        AcDbBlockTableRecord* record =
            CommonMethods::CreateUniqueBlock(database(), base, table, next);
        // On refusal, closing the table is the callee's job; this only records whether it did so.
        if (!record) {
            if (tableClosedByCallee)
                *tableClosedByCallee = zhost::openObjectCount() == openBefore - 1;
            return L"<null>";
        }
        // A non-null id shows the record was already added to the table when it was returned,
        // still open.
        EXPECT_FALSE(record->objectId().isNull()) << "the record is already in the table";
        AcString name;
        record->getName(name);
        // After a successful call both the record and the table are still open, so each is closed
        // here once.
        record->close();
        table->close();
        return name.wstring();
    }
};

// CreateUniqueBlock names a new record "<base>_<n>" with the smallest n no record takes, letter
// case ignored; each call adds its record to the table.
struct UniqueNameCase
{
    const char* name;
    std::vector<std::wstring> present; // records made first
    std::vector<const char*> bases;    // UTF-8, one call each
    // made lists the expected names, one per base, in call order. Each one must also exist in the
    // table afterwards.
    std::vector<std::wstring> made;
};

void PrintTo(const UniqueNameCase& c, std::ostream* os)
{
    *os << c.name;
}

class UniqueBlockName : public DrawingUtilities,
                        public ::testing::WithParamInterface<UniqueNameCase>
{
};

TEST_P(UniqueBlockName, TakesTheFirstFreeNumber)
{
    const UniqueNameCase& c = GetParam();
    // The existing records get no attribute tags, since only their names matter to the search.
    for (const std::wstring& name : c.present)
        adraw::makeBlock(database(), name);
    std::vector<std::wstring> made;
    for (const char* base : c.bases)
        made.push_back(createUnique(QString::fromUtf8(base)));
    EXPECT_EQ(made, c.made);
    for (const std::wstring& name : c.made)
        EXPECT_TRUE(adraw::hasBlock(database(), name));
}

// In SkipsTakenNumbers, X_1, X_2 and X_4 are present. The first call takes 3, and the second skips
// the now-taken 3 and the old 4 to reach 5. In ComparesIgnoringCase, cam_1 blocks CAM_1. EmptyBase
// still gets the underscore and the number. NonAsciiBase checks that the UTF-8 base arrives as the
// same characters in the stored name.
INSTANTIATE_TEST_SUITE_P(
    Cases, UniqueBlockName,
    ::testing::Values(
        UniqueNameCase{"StartsAtOne", {}, {"B", "B"}, {L"B_1", L"B_2"}},
        UniqueNameCase{"SkipsTakenNumbers", {L"X_1", L"X_2", L"X_4"}, {"X", "X"}, {L"X_3", L"X_5"}},
        UniqueNameCase{"ComparesIgnoringCase", {L"cam_1"}, {"CAM"}, {L"CAM_2"}},
        UniqueNameCase{"EmptyBase", {}, {""}, {L"_1"}},
        UniqueNameCase{"NonAsciiBase",
                       {},
                       {"M\xC3\xBCller Ka\xF0\x9F\x98\x80"},
                       {std::wstring(L"M\u00FCller Ka") + wchar_t(0x1F600) + L"_1"}}),
    zentatest::CaseName());

// A search past a long run of taken numbers finds the first free one; with a counter (the units
// of one placement) each call starts where the one before stopped and moves it on, and a call
// that adds nothing leaves it as it was.
TEST_F(DrawingUtilities, SearchPastALongRunAndWithACounter)
{
    // 150 taken numbers in a row force the search to walk past all of them. C_2 is made so that
    // the counter run below meets a taken number.
    for (int n = 1; n <= 150; ++n)
        adraw::makeBlock(database(), L"L_" + std::to_wstring(n));
    adraw::makeBlock(database(), L"C_2");
    EXPECT_EQ(createUnique("L"), L"L_151");
    // With next at 1, C_1 is free and next becomes 2. The second call starts at 2, finds C_2
    // taken, takes C_3 and leaves next at 4.
    unsigned long long next = 1;
    EXPECT_EQ(createUnique("C", nullptr, &next), L"C_1");
    EXPECT_EQ(next, 2u);
    EXPECT_EQ(createUnique("C", nullptr, &next), L"C_3");
    EXPECT_EQ(next, 4u);
    // Reset to 1, the counter walks past L_1 to L_151, all taken by now, takes L_152 and ends at
    // 153.
    next = 1;
    EXPECT_EQ(createUnique("L", nullptr, &next), L"L_152");
    EXPECT_EQ(next, 153u);
    bool closed = false;
    // A refused base returns no record and must leave the counter where it was.
    EXPECT_EQ(createUnique("Rack/1", &closed, &next), L"<null>");
    EXPECT_TRUE(closed);
    EXPECT_EQ(next, 153u);
}

TEST_F(DrawingUtilities, RefusedNameDeletesRecordAndClosesCallersTable)
{
    // liveNonResidentCount is taken before and after. If it is unchanged, the record built for a
    // refused name was deleted. An unchanged approxNumObjects shows that nothing was added to the
    // database either.
    const int liveBefore = zhost::liveNonResidentCount();
    const Adesk::Int32 objectsBefore = database()->approxNumObjects();
    for (const QString& base : {QStringLiteral("Rack/1"), QStringLiteral("Two\nLines")}) {
        bool closed = false;
        EXPECT_EQ(createUnique(base, &closed), L"<null>") << base.toStdString();
        EXPECT_TRUE(closed) << "the caller's table is closed on failure";
    }
    EXPECT_EQ(zhost::liveNonResidentCount(), liveBefore) << "the refused record is deleted";
    EXPECT_EQ(database()->approxNumObjects(), objectsBefore);
}

// The table stores a name up to its first NUL: every number after "P\0Q" gives the stored name
// "P", so the search is refused at once instead of counting forever.
TEST_F(DrawingUtilities, BaseHoldingANulIsRefusedAndTheSearchEnds)
{
    // The watchdog fails the test after 60 seconds if the search never ends.
    const zentatest::Watchdog watchdog(std::chrono::seconds(60), "CreateUniqueBlock with a NUL");
    // P exists, so "P\0Q" would collide with it at every number it tries.
    adraw::makeBlock(database(), L"P");
    const QString nul(QChar(u'\0'));
    // A lone NUL, and an R with a NUL before 9, are refused as well, even though no name they
    // would reduce to is taken.
    for (const QString& base : {"P" + nul + "Q", nul, "R" + nul + "9"}) {
        bool closed = false;
        EXPECT_EQ(createUnique(base, &closed), L"<null>");
        EXPECT_TRUE(closed);
    }
    // Nothing was stored under the name the NUL would have cut the base down to.
    EXPECT_FALSE(adraw::hasBlock(database(), L"R"));
    // The same bases without it are numbered as usual.
    EXPECT_EQ(createUnique("PQ"), L"PQ_1");
    EXPECT_EQ(createUnique("R9"), L"R9_1");
}

TEST_F(DrawingUtilities, ModelSpaceInEitherMode)
{
    zenta::OpenedObject<AcDbBlockTableRecord> space;
    // GetModelSpace fills the OpenedObject guard and must close the block table it opens on the
    // way, so only model space stays open.
    ASSERT_EQ(CommonMethods::GetModelSpace(space, database(), AcDb::kForWrite), Acad::eOk);
    ASSERT_TRUE(space);
    AcString name;
    space->getName(name);
    EXPECT_EQ(name.wstring(), L"*Model_Space");
    EXPECT_TRUE(space->isWriteEnabled());
    EXPECT_EQ(zhost::openObjectCount(), 1) << "the block table is closed again";

    // Open for write already: a second open fails with the host's status.
    zenta::OpenedObject<AcDbBlockTableRecord> again;
    // The host's status comes through unchanged, and the failed guard stays empty.
    EXPECT_EQ(CommonMethods::GetModelSpace(again, database(), AcDb::kForRead),
              Acad::eWasOpenForWrite);
    EXPECT_FALSE(again);
    EXPECT_EQ(zhost::openObjectCount(), 1);

    // Opening again through the same guard closes what it held first.
    ASSERT_EQ(CommonMethods::GetModelSpace(space, database(), AcDb::kForRead), Acad::eOk);
    EXPECT_FALSE(space->isWriteEnabled());
    EXPECT_EQ(zhost::openObjectCount(), 1);

    // A null database gives eNoDatabase and still empties the guard, closing the model space it
    // held, so the open count drops to 0.
    EXPECT_EQ(CommonMethods::GetModelSpace(space, nullptr, AcDb::kForRead), Acad::eNoDatabase);
    EXPECT_FALSE(space);
    EXPECT_EQ(zhost::openObjectCount(), 0);

    {
        zenta::OpenedObject<AcDbBlockTableRecord> scoped;
        ASSERT_EQ(CommonMethods::GetModelSpace(scoped, database(), AcDb::kForWrite), Acad::eOk);
    }
    EXPECT_EQ(zhost::openObjectCount(), 0) << "the guard closes model space at scope end";
}

TEST_F(DrawingUtilities, AttributeDefinitionsCarryWhatTheyAreGiven)
{
    // The layers are created first, because a definition on a layer that does not exist falls back
    // to layer "0".
    AutoCADLayers::AddDefaultLayers();
    AutoCADLayers::AddCustomLayers({"\xD0\x90\xD1\x83\xD0\xB4\xD0\xB8\xD0\xBE"});
    const AcGePoint3d at(3, 4, 0);

    // With false as the last argument, the definition is visible and locked in its block, with its
    // text centred on the given point as alignment point.
    AcDbAttributeDefinition* centred =
        CommonMethods::AttributeAdd(at, "Device_Sysname", "SYSNAME", "CAM1", 2.0, false);
    EXPECT_EQ(centred->tag().wstring(), L"SYSNAME");
    EXPECT_EQ(centred->layer().wstring(), L"Device_Sysname");
    EXPECT_EQ(centred->textString().wstring(), L"CAM1");
    EXPECT_DOUBLE_EQ(centred->height(), 2.0);
    EXPECT_EQ(centred->visibility(), AcDb::kVisible);
    EXPECT_TRUE(centred->lockPositionInBlock());
    EXPECT_EQ(centred->horizontalMode(), AcDb::kTextCenter);
    EXPECT_TRUE(centred->alignmentPoint().isEqualTo(at));
    EXPECT_TRUE(centred->prompt().isEmpty());
    EXPECT_FALSE(centred->isConstant());
    EXPECT_FALSE(centred->isPreset());
    EXPECT_FALSE(centred->isVerifiable());
    // The definition belongs to no database, so the test owns it and deletes it.
    EXPECT_TRUE(centred->objectId().isNull()) << "in no database";
    delete centred;

    // The layer is the custom layer's name plus "_Note", which AddCustomLayers must have created,
    // or it would fall back to "0". With true as the last argument, the definition is invisible
    // and unlocked, and its text is right-aligned.
    AcDbAttributeDefinition* right = CommonMethods::AttributeAddRight(
        at, "\xD0\x90\xD1\x83\xD0\xB4\xD0\xB8\xD0\xBE_Note", "\xD0\x92\xD1\x85\xD0\xBE\xD0\xB4",
        "L\xF0\x9F\x98\x80", 1.5, true);
    EXPECT_EQ(right->tag().wstring(), L"\u0412\u0445\u043E\u0434");
    EXPECT_EQ(right->layer().wstring(), L"\u0410\u0443\u0434\u0438\u043E_Note");
    EXPECT_EQ(right->textString().wstring(), (std::wstring{L'L', wchar_t(0x1F600)}));
    EXPECT_EQ(right->visibility(), AcDb::kInvisible);
    EXPECT_FALSE(right->lockPositionInBlock());
    EXPECT_EQ(right->horizontalMode(), AcDb::kTextRight);
    delete right;

    // A missing layer leaves the definition on the default layer.
    AcDbAttributeDefinition* orphan =
        CommonMethods::AttributeAdd(at, "NoSuchLayer", "TAG", "", 1.0, false);
    EXPECT_EQ(orphan->layer().wstring(), L"0");
    delete orphan;
}

// tags is the list passed to UpdateAttributes, and expectedTags lists the attributes the reference
// must carry afterwards, in order.
struct UpdateCase
{
    const char* name;
    std::vector<std::wstring> tags;
    std::vector<std::wstring> expectedTags;
};

// Tests are listed by the case name, not by bytes.
void PrintTo(const UpdateCase& c, std::ostream* os)
{
    *os << c.name;
}

class UpdateAttributesTable : public ZentaTest, public ::testing::WithParamInterface<UpdateCase>
{
};

TEST_P(UpdateAttributesTable, CopiesListedDefinitionsInDefinitionOrder)
{
    const UpdateCase& c = GetParam();
    // The block's definitions run SYSNAME, LOCATION, IP, then a lowercase sysname. Attributes
    // follow that order, and each tag appears at most once.
    const AcDbObjectId block =
        adraw::makeBlock(database(), L"DEV_1", {L"SYSNAME", L"LOCATION", L"IP", L"sysname"});
    const AcDbObjectId refId = adraw::addReference(database(), block, AcGePoint3d(10, 20, 0));

    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, refId, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(CommonMethods::UpdateAttributes(c.tags, ref, nullptr, block), Acad::eOk);
    EXPECT_TRUE(ref->isWriteEnabled()) << "the reference stays open";

    std::vector<std::wstring> tags;
    AcDbObjectIterator* it = ref->attributeIterator();
    for (it->start(); !it->done(); it->step()) {
        AcDbAttribute* attribute = nullptr;
        ASSERT_EQ(acdbOpenObject(attribute, it->objectId(), AcDb::kForRead), Acad::eOk);
        tags.push_back(attribute->tag().wstring());
        EXPECT_EQ(attribute->textString().wstring(), attribute->tag().wstring() + L"-default");
        EXPECT_TRUE(attribute->lockPositionInBlock());
        // Placed through the block transform: 10 right and 20 up of the definition's point.
        EXPECT_DOUBLE_EQ(attribute->alignmentPoint().x, 10.0);
        // The first definition sits at y −3 and each later one 1.5 lower. Every attribute
        // therefore lands at 17 or below, under 17.1.
        EXPECT_LT(attribute->alignmentPoint().y, 20.0 - 2.9);
        attribute->close();
    }
    delete it;
    ref->close();
    EXPECT_EQ(tags, c.expectedTags) << c.name;
}

// "case-sensitive" lists SYSNAME only, and must not also pick up the lowercase sysname definition.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateAttributesTable,
    ::testing::Values(
        UpdateCase{"none", {}, {}},
        UpdateCase{"definition order, not list order", {L"IP", L"SYSNAME"}, {L"SYSNAME", L"IP"}},
        UpdateCase{"case-sensitive", {L"SYSNAME"}, {L"SYSNAME"}},
        UpdateCase{"listed twice gives one", {L"LOCATION", L"LOCATION"}, {L"LOCATION"}},
        UpdateCase{"unknown tag", {L"RACK"}, {}}),
    zentatest::CaseName());

// UpdateAttributes upgrades a reference opened for read to write and leaves it write-enabled.
TEST_F(DrawingUtilities, UpdateAttributesUpgradesAReferenceOpenForRead)
{
    const AcDbObjectId block = adraw::makeBlock(database(), L"DEV_1", {L"SYSNAME"});
    const AcDbObjectId refId = adraw::addReference(database(), block, AcGePoint3d(0, 0, 0));
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, refId, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(CommonMethods::UpdateAttributes({L"SYSNAME"}, ref, nullptr, block), Acad::eOk);
    EXPECT_TRUE(ref->isWriteEnabled());
    AcDbObjectIterator* it = ref->attributeIterator();
    int count = 0;
    for (it->start(); !it->done(); it->step())
        ++count;
    delete it;
    ref->close();
    EXPECT_EQ(count, 1);
}

TEST_F(DrawingUtilities, UpdateAttributesWithUnopenableDefinition)
{
    const AcDbObjectId block = adraw::makeBlock(database(), L"DEV_1", {L"SYSNAME"});
    const AcDbObjectId refId = adraw::addReference(database(), block, AcGePoint3d(0, 0, 0));
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, refId, AcDb::kForWrite), Acad::eOk);
    // A null definition id gives eNullObjectId. An id of a block reference gives
    // eNotThatKindOfClass, and the reference is closed here either way.
    EXPECT_EQ(CommonMethods::UpdateAttributes({L"SYSNAME"}, ref, nullptr, AcDbObjectId()),
              Acad::eNullObjectId);
    // An id that is not a block definition.
    const AcDbObjectId other = adraw::addReference(database(), block, AcGePoint3d(9, 9, 0));
    EXPECT_EQ(CommonMethods::UpdateAttributes({L"SYSNAME"}, ref, nullptr, other),
              Acad::eNotThatKindOfClass);
    ref->close();
}

} // namespace
