// The text metric, justified positions, extents, explode, transforms, box crossings,
// polylines, outlines and the dump.
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "db_support.h"
#include "zhost.h"

namespace {

// Tolerance for values from exact arithmetic; points use the looser 1e-7 in EXPECT_POINT.
constexpr double kEps = 1e-9;

// Evaluates the point expression once into p_ and compares each coordinate within 1e-7; the
// do-while(0) makes the macro one statement, so it behaves inside an unbraced if/else.
#define EXPECT_POINT(actual, ex, ey, ez)                                                           \
    do {                                                                                           \
        AcGePoint3d p_ = (actual);                                                                 \
        EXPECT_NEAR(p_.x, (ex), 1e-7);                                                             \
        EXPECT_NEAR(p_.y, (ey), 1e-7);                                                             \
        EXPECT_NEAR(p_.z, (ez), 1e-7);                                                             \
    } while (0)

// Compares only x and y of the two corners; z is never checked.
void expectExtents(const AcDbExtents& e, double x0, double y0, double x1, double y1)
{
    EXPECT_NEAR(e.minPoint().x, x0, 1e-7);
    EXPECT_NEAR(e.minPoint().y, y0, 1e-7);
    EXPECT_NEAR(e.maxPoint().x, x1, 1e-7);
    EXPECT_NEAR(e.maxPoint().y, y1, 1e-7);
}

// ---- text metric and justified positions ---------------------------------------------------

struct PositionCase
{
    // Also the instance name, so it must be a valid identifier.
    const char* what;
    const ACHAR* text;
    double height;
    AcDb::TextHorzMode horz;
    AcDb::TextVertMode vert;
    double rotation;
    double x, y; // expected position for alignment point (10, 20) / stored position (1, 2)
};

// Names the case in test listings.
inline void PrintTo(const PositionCase& c, std::ostream* os)
{
    *os << c.what;
}

// Each PositionCase becomes one instance of the test below.
class DbTextPositionTest : public HostDatabaseTest,
                           public ::testing::WithParamInterface<PositionCase>
{
};

// Text, attribute definition and attribute are checked with the same case. The position is set
// before the alignment point, so every case other than left on the baseline must derive the
// position from the alignment point and a width of characters × 0.6 × height.
TEST_P(DbTextPositionTest, PositionFollowsTheAlignmentPoint)
{
    const PositionCase& c = GetParam();
    for (int kind = 0; kind < 3; ++kind) {
        AcDbText* t = kind == 0   ? new AcDbText
                      : kind == 1 ? static_cast<AcDbText*>(new AcDbAttributeDefinition)
                                  : static_cast<AcDbText*>(new AcDbAttribute);
        t->setTextString(c.text);
        t->setHeight(c.height);
        t->setHorizontalMode(c.horz);
        t->setVerticalMode(c.vert);
        t->setRotation(c.rotation);
        // For left on the baseline the position stays (1, 2) as set; every other case replaces it,
        // while the alignment point stays as given.
        t->setPosition(AcGePoint3d(1, 2, 0));
        t->setAlignmentPoint(AcGePoint3d(10, 20, 0));
        EXPECT_POINT(t->position(), c.x, c.y, 0.0);
        EXPECT_POINT(t->alignmentPoint(), 10.0, 20.0, 0.0);
        delete t;
    }
}

// Worked from the 4.8 width and alignment point (10, 20): centre 10 - 2.4 = 7.6, right 10 - 4.8 =
// 5.2; middle drops y by half the height to 19, top by the full height to 18; turned a quarter,
// the right offset runs along y to 20 - 4.8 = 15.2. At height 1 two characters are 1.2 wide,
// giving 8.8 right-aligned and 9.4 centred; the emoji literal is split so 'A', a hex digit, is not
// swallowed by the \x escape.
INSTANTIATE_TEST_SUITE_P(
    Justifications, DbTextPositionTest,
    ::testing::Values(
        // "ABCD" at height 2 is 4 x 0.6 x 2 = 4.8 wide.
        PositionCase{"LeftKeepsPosition", L"ABCD", 2.0, AcDb::kTextLeft, AcDb::kTextBase, 0.0, 1.0,
                     2.0},
        PositionCase{"Center", L"ABCD", 2.0, AcDb::kTextCenter, AcDb::kTextBase, 0.0, 7.6, 20.0},
        PositionCase{"Right", L"ABCD", 2.0, AcDb::kTextRight, AcDb::kTextBase, 0.0, 5.2, 20.0},
        PositionCase{"Middle", L"ABCD", 2.0, AcDb::kTextMid, AcDb::kTextBase, 0.0, 7.6, 19.0},
        PositionCase{"TopLeft", L"ABCD", 2.0, AcDb::kTextLeft, AcDb::kTextTop, 0.0, 10.0, 18.0},
        PositionCase{"MiddleCenter", L"ABCD", 2.0, AcDb::kTextCenter, AcDb::kTextVertMid, 0.0, 7.6,
                     19.0},
        PositionCase{"BottomRight", L"ABCD", 2.0, AcDb::kTextRight, AcDb::kTextBottom, 0.0, 5.2,
                     20.0},
        PositionCase{"RightTurned", L"ABCD", 2.0, AcDb::kTextRight, AcDb::kTextBase, M_PI / 2, 10.0,
                     15.2},
        PositionCase{"EmptyCenter", L"", 2.0, AcDb::kTextCenter, AcDb::kTextBase, 0.0, 10.0, 20.0},
        // One code point is one character, an emoji too; "%%c" shows one character.
        PositionCase{"EmojiRight",
                     L"\x1F600"
                     L"A",
                     1.0, AcDb::kTextRight, AcDb::kTextBase, 0.0, 8.8, 20.0},
        PositionCase{"SpecialCodeRight", L"%%c5", 1.0, AcDb::kTextRight, AcDb::kTextBase, 0.0, 8.8,
                     20.0},
        PositionCase{"WidthFactorIgnoredAtOne", L"AB", 1.0, AcDb::kTextCenter, AcDb::kTextBase, 0.0,
                     9.4, 20.0}),
    [](const ::testing::TestParamInfo<PositionCase>& paramInfo) {
        // Names each instance after its what field, which gtest needs to be letters, digits and
        // underscores only.
        return std::string(paramInfo.param.what);
    });

// Right-justified "ABCD" at height 2 is 4.8 wide, so the box runs 5.2..10 and from the baseline 20
// up one height to 22; an empty string has no extents. textWidth's third argument scales the
// width: 3.6 × 0.5 = 1.8.
TEST_F(HostDatabaseTest, TextExtentsFollowJustification)
{
    AcDbText t;
    t.setTextString(L"ABCD");
    t.setHeight(2.0);
    t.setHorizontalMode(AcDb::kTextRight);
    t.setAlignmentPoint(AcGePoint3d(10, 20, 0));
    AcDbExtents e;
    ASSERT_EQ(t.getGeomExtents(e), Acad::eOk);
    expectExtents(e, 5.2, 20.0, 10.0, 22.0);
    t.setTextString(L"");
    EXPECT_EQ(t.getGeomExtents(e), Acad::eInvalidExtents);
    EXPECT_NEAR(zhost::textWidth(L"ABC", 2.0), 3.6, kEps);
    EXPECT_NEAR(zhost::textWidth(L"ABC", 2.0, 0.5), 1.8, kEps);
}

struct MTextCase
{
    const char* what;
    const ACHAR* contents;
    double width;   // setWidth
    size_t longest; // characters of the widest line
    size_t lines;
};

// Names the case in test listings.
inline void PrintTo(const MTextCase& c, std::ostream* os)
{
    *os << c.what;
}

class DbMTextTest : public HostDatabaseTest, public ::testing::WithParamInterface<MTextCase>
{
};

// Width is the widest line's characters × 0.6 × 2.5; height is the lines plus a 0.667-line gap
// between each pair, times 2.5, so two lines give (2 + 0.667) × 2.5 = 6.6675 and no lines give 0.
TEST_P(DbMTextTest, SizeFollowsTheMetric)
{
    const MTextCase& c = GetParam();
    AcDbMText mt; // in no database: the metric works all the same
    mt.setContents(c.contents);
    mt.setTextHeight(2.5);
    mt.setWidth(c.width);
    EXPECT_NEAR(mt.actualWidth(), c.longest * 0.6 * 2.5, kEps);
    double n = static_cast<double>(c.lines);
    EXPECT_NEAR(mt.actualHeight(), c.lines ? (n + 0.667 * (n - 1)) * 2.5 : 0.0, kEps);
    EXPECT_EQ(mt.contents(), c.contents); // raw, codes included
}

// Formatting codes take no width: "W-001\\PA|1|2|3" splits at \P into 5 and 7 characters, the
// escaped a\\b\{c\} shows six characters, \~ is one, and "\\P\\P" makes three empty lines; in
// "Wraps" 4 / (0.6 × 2.5) holds 2 characters, yet "EFG" stays one 3-character line because only
// blanks break.
INSTANTIATE_TEST_SUITE_P(
    Contents, DbMTextTest,
    ::testing::Values(MTextCase{"OneLine", L"W-001", 0.0, 5, 1},
                      MTextCase{"TwoLines", L"W-001\\PA|1|2|3", 0.0, 7, 2},
                      MTextCase{"WidthCodeTakesNoWidth", L"\\W0.9;ABC", 0.0, 3, 1},
                      MTextCase{"GroupsAndCodes", L"{\\H1.2;\\C1;AB}\\P{\\fArial|b1;CDE}", 0.0, 3,
                                2},
                      MTextCase{"EscapedBackslashAndBraces", L"a\\\\b\\{c\\}", 0.0, 6, 1},
                      MTextCase{"NonBreakingSpace", L"a\\~b", 0.0, 3, 1},
                      MTextCase{"StackedFraction", L"1\\S1/16;", 0.0, 3, 1},
                      MTextCase{"EmptyLines", L"\\P\\P", 0.0, 0, 3},
                      MTextCase{"Empty", L"", 0.0, 0, 0},
                      // Width 4 at height 2.5 holds 2 characters: wraps at blanks only.
                      MTextCase{"Wraps", L"AB CD EFG", 4.0, 3, 3},
                      MTextCase{"WideEnough", L"AB CD", 100.0, 5, 1}),
    [](const ::testing::TestParamInfo<MTextCase>& paramInfo) {
        return std::string(paramInfo.param.what);
    });

// "ABCD" over "EF" at height 1 is w = 2.4 wide and h = 2.667 tall; the attachment says which point
// of that box sits at (10, 10): top-left puts the box below and right of it, middle-right left of
// it and half below, bottom-center above it and half to the left.
TEST_F(HostDatabaseTest, MTextExtentsFollowAttachment)
{
    AcDbMText mt;
    mt.setContents(L"ABCD\\PEF");
    mt.setTextHeight(1.0);
    mt.setLocation(AcGePoint3d(10, 10, 0));
    double w = 4 * 0.6, h = 2 + 0.667;
    struct
    {
        AcDbMText::AttachmentPoint at;
        double x0, y0;
    } cases[] = {{AcDbMText::kTopLeft, 10, 10 - h},
                 {AcDbMText::kTopCenter, 10 - w / 2, 10 - h},
                 {AcDbMText::kMiddleRight, 10 - w, 10 - h / 2},
                 {AcDbMText::kBottomCenter, 10 - w / 2, 10},
                 {AcDbMText::kBottomLeft, 10, 10}};
    for (const auto& c : cases) {
        mt.setAttachment(c.at);
        AcDbExtents e;
        ASSERT_EQ(mt.getGeomExtents(e), Acad::eOk);
        expectExtents(e, c.x0, c.y0, c.x0 + w, c.y0 + h);
    }
    // text() drops codes and turns the \P break into a newline, while contents() keeps the raw
    // form.
    EXPECT_EQ(mt.text(), L"ABCD\nEF");
}

// ---- block references ------------------------------------------------------------------------

class DbBlockTest : public HostDatabaseTest
{
protected:
    // The "Dev" definition built in SetUp; refId is its one reference, at (100, 200).
    AcDbObjectId block;
    AcDbObjectId refId;

    // Definition: two lines, a constant definition, a non-constant one, a constant invisible
    // one, an invisible line. Reference at (100, 200) with a visible SYSNAME and an invisible
    // NAME attribute.
    void SetUp() override
    {
        // The base SetUp runs first so the database exists before blocks are added.
        HostDatabaseTest::SetUp();
        auto* hidden = new AcDbLine(AcGePoint3d(-50, -50, 0), AcGePoint3d(-40, -40, 0));
        hidden->setVisibility(AcDb::kInvisible);
        block = addBlock(L"Dev", {new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)),
                                  new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 5, 0)),
                                  makeDefinition(L"MANUFACTURER", L"ACME", AcGePoint3d(0, 6, 0),
                                                 1.0, AcDb::kTextLeft, true),
                                  makeDefinition(L"SYSNAME", L"", AcGePoint3d(20, 20, 0), 1.0),
                                  makeDefinition(L"HIDDEN", L"XYZ", AcGePoint3d(-30, -30, 0), 1.0,
                                                 AcDb::kTextLeft, true, true),
                                  hidden,
                                  makeDefinition(L"NAME", L"", AcGePoint3d(-10, -10, 0), 1.0,
                                                 AcDb::kTextLeft, false, true)});
        // Only SYSNAME and NAME get attributes; the constant definitions get none.
        refId =
            placeReference(AcGePoint3d(100, 200, 0), {{L"SYSNAME", L"D1"}, {L"NAME", L"Secret"}});
    }

    // Places a reference of `block` with attributes copied from the definitions of those tags.
    AcDbObjectId placeReference(const AcGePoint3d& at,
                                const std::vector<std::pair<std::wstring, std::wstring>>& values)
    {
        // The reference goes into model space first; then each attribute definition whose tag
        // appears in values yields one attribute, placed by the reference's block transform and
        // given the value. Tags with no matching definition are ignored, and a repeated tag
        // appends twice.
        auto* ref = new AcDbBlockReference(at, block);
        AcDbBlockTableRecord* ms = modelSpace(AcDb::kForWrite);
        AcDbObjectId id;
        EXPECT_EQ(ms->appendAcDbEntity(id, ref), Acad::eOk);
        ms->close();
        AcDbBlockTableRecord* def = nullptr;
        EXPECT_EQ(acdbOpenObject(def, block, AcDb::kForRead), Acad::eOk);
        AcDbBlockTableRecordIterator* it = nullptr;
        def->newIterator(it);
        for (; !it->done(); it->step()) {
            AcDbEntity* ent = nullptr;
            it->getEntity(ent, AcDb::kForRead);
            auto* attDef = AcDbAttributeDefinition::cast(ent);
            for (const auto& v : values) {
                if (attDef && v.first == attDef->tagConst()) {
                    auto* att = new AcDbAttribute;
                    // blockTransform moves the definition's point with the reference: SYSNAME's
                    // 20,20 lands at 120,220.
                    EXPECT_EQ(att->setAttributeFromBlock(attDef, ref->blockTransform()), Acad::eOk);
                    att->setTextString(v.second.c_str());
                    EXPECT_EQ(ref->appendAttribute(att), Acad::eOk);
                    att->close();
                }
            }
            // Each definition entity is closed whether or not it matched, and the reference is
            // closed only after all its attributes are appended.
            ent->close();
        }
        delete it;
        def->close();
        ref->close();
        return id;
    }

    // Tags and positions of a reference's attributes in iterator order; the reference is closed
    // before the walk, which opens each attribute by its id.
    std::vector<std::pair<std::wstring, AcGePoint3d>> attributes(AcDbObjectId id)
    {
        std::vector<std::pair<std::wstring, AcGePoint3d>> out;
        AcDbBlockReference* ref = nullptr;
        EXPECT_EQ(acdbOpenObject(ref, id, AcDb::kForRead), Acad::eOk);
        AcDbObjectIterator* it = ref->attributeIterator();
        ref->close();
        for (it->start(); !it->done(); it->step()) {
            AcDbAttribute* att = nullptr;
            EXPECT_EQ(acdbOpenObject(att, it->objectId(), AcDb::kForRead), Acad::eOk);
            out.emplace_back(att->tagConst(), att->position());
            att->close();
        }
        delete it;
        return out;
    }
};

// NAME's definition at -10,-10 would land at 90,190; only the reference counts among model space's
// entities.
TEST_F(DbBlockTest, AttributesComeBackInAppendOrderAndAreNotEntitiesOfTheSpace)
{
    auto atts = attributes(refId);
    ASSERT_EQ(atts.size(), 2u);
    EXPECT_EQ(atts[0].first, L"SYSNAME");
    EXPECT_EQ(atts[1].first, L"NAME");
    EXPECT_POINT(atts[0].second, 120.0, 220.0, 0.0);

    AcDbBlockTableRecord* ms = modelSpace(AcDb::kForRead);
    EXPECT_EQ(ms->zEntityCount(), 1);
    ms->close();
}

// The invisible line, the invisible HIDDEN definition and the invisible NAME attribute add
// nothing; "ACME" is 4 × 0.6 = 2.4 wide and "D1" 1.2.
TEST_F(DbBlockTest, ExtentsCoverGeometryConstantDefinitionsAndVisibleAttributes)
{
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, refId, AcDb::kForRead), Acad::eOk);
    AcDbExtents e;
    ASSERT_EQ(ref->getGeomExtents(e), Acad::eOk);
    ref->close();
    // Lines 100..110 x 200..205, "ACME" 100..102.4 x 206..207, "D1" 120..121.2 x 220..221.
    expectExtents(e, 100.0, 200.0, 121.2, 221.0);
}

// Explode copies every entity of the definition, the invisible line and all attribute definitions
// included, in definition order and moved by the reference; the reference's attributes are not
// among the pieces. The pieces are in no database, count as live non-resident objects and must be
// deleted by the caller.
TEST_F(DbBlockTest, ExplodeGivesDefinitionCopiesInOrder)
{
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, refId, AcDb::kForRead), Acad::eOk);
    int before = zhost::liveNonResidentCount();
    AcDbVoidPtrArray pieces;
    ASSERT_EQ(ref->explode(pieces), Acad::eOk);
    ref->close();
    ASSERT_EQ(pieces.length(), 7);
    EXPECT_EQ(zhost::liveNonResidentCount(), before + 7);
    const char* kinds[] = {"AcDbLine",
                           "AcDbLine",
                           "AcDbAttributeDefinition",
                           "AcDbAttributeDefinition",
                           "AcDbAttributeDefinition",
                           "AcDbLine",
                           "AcDbAttributeDefinition"};
    for (int i = 0; i < pieces.length(); ++i) {
        auto* ent = static_cast<AcDbEntity*>(pieces[i]);
        EXPECT_EQ(AcString(ent->isA()->name()).utf8(), kinds[i]) << i;
        EXPECT_TRUE(ent->objectId().isNull());
        EXPECT_EQ(AcDbAttribute::cast(ent), nullptr);
    }
    auto* first = AcDbLine::cast(static_cast<AcDbEntity*>(pieces[0]));
    EXPECT_POINT(first->startPoint(), 100.0, 200.0, 0.0);
    EXPECT_POINT(first->endPoint(), 110.0, 200.0, 0.0);
    // Index 3 is SYSNAME, the fourth definition entity, moved to 120,220 like its attribute.
    auto* sysname = AcDbAttributeDefinition::cast(static_cast<AcDbEntity*>(pieces[3]));
    EXPECT_EQ(sysname->tag(), L"SYSNAME");
    EXPECT_POINT(sysname->position(), 120.0, 220.0, 0.0);
    for (void* p : pieces)
        delete static_cast<AcDbEntity*>(p);
    // Deleting every piece brings the live count back.
    EXPECT_EQ(zhost::liveNonResidentCount(), before);
}

// Explode goes down one level: the nested reference comes back as a reference, moved by the outer
// insertion point to 1050 and still naming "Dev"; extents, by contrast, reach into the nested
// definition.
TEST_F(DbBlockTest, NestedReferenceExplodesOneLevel)
{
    AcDbObjectId outer =
        addBlock(L"Outer", {new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)),
                            new AcDbBlockReference(AcGePoint3d(50, 0, 0), block)});
    AcDbObjectId id = addToModelSpace(new AcDbBlockReference(AcGePoint3d(1000, 0, 0), outer));
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, id, AcDb::kForRead), Acad::eOk);
    AcDbVoidPtrArray pieces;
    ASSERT_EQ(ref->explode(pieces), Acad::eOk);
    ASSERT_EQ(pieces.length(), 2);
    auto* nested = AcDbBlockReference::cast(static_cast<AcDbEntity*>(pieces[1]));
    ASSERT_NE(nested, nullptr);
    EXPECT_POINT(nested->position(), 1050.0, 0.0, 0.0);
    EXPECT_EQ(nested->blockTableRecord(), block);
    AcDbExtents e;
    ASSERT_EQ(ref->getGeomExtents(e), Acad::eOk);
    // The nested definition: lines 1050..1060 x 0..5 and "ACME" up to y 7; the outer line from
    // 1000.
    expectExtents(e, 1000.0, 0.0, 1060.0, 7.0);
    ref->close();
    for (void* p : pieces)
        delete static_cast<AcDbEntity*>(p);
}

// Explodes a reference of `definition` at (100, 200) with scale and rotation; the pieces come
// back in owned, the status as explode gave it.
struct StretchedExplode
{
    // explode's own status, even when it refuses.
    Acad::ErrorStatus status = Acad::eOk;
    // The pieces are owned here, so a test never deletes them itself.
    std::vector<std::unique_ptr<AcDbEntity>> pieces;

    // Gives null for an index past the end or a piece of another type, so a test can ASSERT_NE
    // before using it.
    template <class T>
    T* piece(size_t i) const
    {
        return i < pieces.size() ? T::cast(pieces[i].get()) : nullptr;
    }
};

class DbStretchedBlockTest : public HostDatabaseTest
{
protected:
    // Builds a block from the entities, places one reference at (100, 200) with the given scale
    // and rotation, and explodes it.
    StretchedExplode explodeUnder(const ACHAR* name, const std::vector<AcDbEntity*>& entities,
                                  const AcGeScale3d& scale, double rotation = 0.0)
    {
        const AcDbObjectId definition = addBlock(name, entities);
        auto* placed = new AcDbBlockReference(AcGePoint3d(100, 200, 0), definition);
        placed->setScaleFactors(scale);
        placed->setRotation(rotation);
        const AcDbObjectId id = addToModelSpace(placed);
        AcDbBlockReference* ref = nullptr;
        StretchedExplode result;
        EXPECT_EQ(acdbOpenObject(ref, id, AcDb::kForRead), Acad::eOk);
        // EXPECT_EQ does not stop the test, so a failed open returns the empty result instead of
        // using a null pointer.
        if (ref == nullptr)
            return result;
        const int before = zhost::liveNonResidentCount();
        AcDbVoidPtrArray pieces;
        result.status = ref->explode(pieces);
        ref->close();
        // Ownership passes to result before the status is looked at, so the pieces are freed in
        // every case.
        for (int i = 0; i < pieces.length(); ++i)
            result.pieces.emplace_back(static_cast<AcDbEntity*>(pieces[i]));
        // A refusal gives nothing and leaves nothing behind.
        if (result.status != Acad::eOk) {
            EXPECT_EQ(zhost::liveNonResidentCount(), before);
        }
        return result;
    }

    // The first segment is 1 wide, the second 0.5; the last vertex keeps default widths.
    static AcDbPolyline* straightPolyline()
    {
        auto* pl = new AcDbPolyline;
        pl->addVertexAt(0, AcGePoint2d(0, 0), 0.0, 1.0, 1.0);
        pl->addVertexAt(1, AcGePoint2d(10, 0), 0.0, 0.5, 0.5);
        pl->addVertexAt(2, AcGePoint2d(10, 5));
        return pl;
    }
};

// Scale 2 in x and 3 in y about 100,200: 10,0 goes to 120,200 and 10,5 to 120,215; the definition
// at 2,3 goes to 104,209 with height 3 and width factor 2/3, as the text stretches 2 along itself
// against 3 across; the mtext at 1,1 goes to 102,203, height 3, wrap width 4 × 2 = 8.
TEST_F(DbStretchedBlockTest, LinesPolylinesAndTextsFollowUnequalScales)
{
    auto* mtext = new AcDbMText;
    mtext->setLocation(AcGePoint3d(1, 1, 0));
    mtext->setContents(L"Rack");
    mtext->setTextHeight(1.0);
    mtext->setWidth(4.0);
    const StretchedExplode e =
        explodeUnder(L"Stretch",
                     {new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)), straightPolyline(),
                      makeDefinition(L"SIZE", L"12", AcGePoint3d(2, 3, 0), 1.0), mtext},
                     AcGeScale3d(2, 3, 1));
    ASSERT_EQ(e.status, Acad::eOk);
    ASSERT_EQ(e.pieces.size(), 4u);

    const AcDbLine* line = e.piece<AcDbLine>(0);
    ASSERT_NE(line, nullptr);
    EXPECT_POINT(line->startPoint(), 100.0, 200.0, 0.0);
    EXPECT_POINT(line->endPoint(), 120.0, 200.0, 0.0);

    const AcDbPolyline* pl = e.piece<AcDbPolyline>(1);
    ASSERT_NE(pl, nullptr);
    ASSERT_EQ(pl->numVerts(), 3u);
    const double corners[3][2] = {{100, 200}, {120, 200}, {120, 215}};
    for (unsigned i = 0; i < 3; ++i) {
        AcGePoint3d p;
        pl->getPointAt(i, p);
        EXPECT_POINT(p, corners[i][0], corners[i][1], 0.0);
    }
    // Widths lie across their segments: a run along x gets y's scale, a run along y x's.
    double start = 0, end = 0;
    pl->getWidthsAt(0, start, end);
    EXPECT_NEAR(start, 3.0, kEps);
    pl->getWidthsAt(1, start, end);
    EXPECT_NEAR(start, 1.0, kEps);

    const AcDbAttributeDefinition* size = e.piece<AcDbAttributeDefinition>(2);
    ASSERT_NE(size, nullptr);
    EXPECT_POINT(size->position(), 104.0, 209.0, 0.0);
    EXPECT_NEAR(size->height(), 3.0, kEps);
    EXPECT_NEAR(size->widthFactor(), 2.0 / 3.0, kEps);
    EXPECT_NEAR(size->rotation(), 0.0, kEps);

    const AcDbMText* caption = e.piece<AcDbMText>(3);
    ASSERT_NE(caption, nullptr);
    EXPECT_POINT(caption->location(), 102.0, 203.0, 0.0);
    EXPECT_NEAR(caption->textHeight(), 3.0, kEps);
    EXPECT_NEAR(caption->width(), 8.0, kEps);
}

TEST_F(DbStretchedBlockTest, TurnedReferenceTurnsTheStretchWithIt)
{
    // A quarter turn after a stretch along x: the line runs up, twice as long; a text along
    // it keeps its height and is twice as wide.
    const StretchedExplode e =
        explodeUnder(L"Turned",
                     {new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)),
                      makeDefinition(L"TAG", L"A", AcGePoint3d(1, 0, 0), 1.0)},
                     AcGeScale3d(2, 1, 1), M_PI / 2);
    ASSERT_EQ(e.status, Acad::eOk);
    ASSERT_EQ(e.pieces.size(), 2u);
    // 10,0 stretched to 20,0, then turned a quarter to 0,20, lands at 100,220.
    EXPECT_POINT(e.piece<AcDbLine>(0)->endPoint(), 100.0, 220.0, 0.0);
    const AcDbAttributeDefinition* tag = e.piece<AcDbAttributeDefinition>(1);
    ASSERT_NE(tag, nullptr);
    // 1,0 stretched to 2,0, then turned to 0,2, lands at 100,202.
    EXPECT_POINT(tag->position(), 100.0, 202.0, 0.0);
    EXPECT_NEAR(tag->rotation(), M_PI / 2, kEps);
    EXPECT_NEAR(tag->height(), 1.0, kEps);
    EXPECT_NEAR(tag->widthFactor(), 2.0, kEps);
}

// The nested mirror in x and the outer stretch combine: the insertion point 5,5 lands at 110,215,
// and the line's end 1,1 becomes 4,6 under the mirror, 8,18 under the stretch, then 108,218.
TEST_F(DbStretchedBlockTest, NestedReferenceCombinesTheScales)
{
    const AcDbObjectId inner =
        addBlock(L"Inner", {new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0))});
    auto* nested = new AcDbBlockReference(AcGePoint3d(5, 5, 0), inner);
    nested->setScaleFactors(AcGeScale3d(-1, 1, 1));
    const StretchedExplode e = explodeUnder(L"Holder", {nested}, AcGeScale3d(2, 3, 1));
    ASSERT_EQ(e.status, Acad::eOk);
    const AcDbBlockReference* copy = e.piece<AcDbBlockReference>(0);
    ASSERT_NE(copy, nullptr);
    EXPECT_POINT(copy->position(), 110.0, 215.0, 0.0);
    // Whatever the combined rotation and scales, the nested line lands where both transforms
    // put it.
    EXPECT_POINT(copy->blockTransform() * AcGePoint3d(1, 1, 0), 108.0, 218.0, 0.0);
}

// make builds the refused block's second entity, given the inner block id for the case that needs
// it; rotation turns the outer reference.
struct RefusedCase
{
    const char* what;
    std::function<AcDbEntity*(AcDbObjectId inner)> make;
    double rotation;
};

inline void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.what;
}

class DbStretchRefusedTest : public DbStretchedBlockTest,
                             public ::testing::WithParamInterface<RefusedCase>
{
};

// Under an x-only stretch of 2 each case holds something that cannot keep its kind: a circle or an
// arc segment would turn elliptical, and a reference turned inside the stretch would no longer
// have perpendicular axes. The whole explode fails with eCannotScaleNonUniformly and gives no
// pieces, not even the plain line.
TEST_P(DbStretchRefusedTest, WhatWouldChangeItsKindRefusesTheWholeExplode)
{
    const RefusedCase& c = GetParam();
    const AcDbObjectId inner =
        addBlock(L"Inner", {new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0))});
    const StretchedExplode e = explodeUnder(
        L"Refused", {new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)), c.make(inner)},
        AcGeScale3d(2, 1, 1), c.rotation);
    EXPECT_EQ(e.status, Acad::eCannotScaleNonUniformly);
    EXPECT_TRUE(e.pieces.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Stretch, DbStretchRefusedTest,
    ::testing::Values(RefusedCase{"Circle",
                                  [](AcDbObjectId) {
                                      return new AcDbCircle(AcGePoint3d(5, 5, 0),
                                                            AcGeVector3d::kZAxis, 2.0);
                                  },
                                  0.0},
                      RefusedCase{"CircleUnderATurnedReference",
                                  [](AcDbObjectId) {
                                      return new AcDbCircle(AcGePoint3d(5, 5, 0),
                                                            AcGeVector3d::kZAxis, 2.0);
                                  },
                                  0.7},
                      RefusedCase{"ArcSegment",
                                  [](AcDbObjectId) {
                                      auto* pl = new AcDbPolyline;
                                      // A bulge of 1.0 makes the first segment a half circle.
                                      pl->addVertexAt(0, AcGePoint2d(0, 0), 1.0);
                                      pl->addVertexAt(1, AcGePoint2d(10, 0));
                                      return pl;
                                  },
                                  0.0},
                      RefusedCase{"TurnedNestedReference",
                                  [](AcDbObjectId inner) {
                                      auto* ref =
                                          new AcDbBlockReference(AcGePoint3d(0, 0, 0), inner);
                                      ref->setRotation(M_PI / 6);
                                      return ref;
                                  },
                                  0.0}),
    [](const ::testing::TestParamInfo<RefusedCase>& paramInfo) { return paramInfo.param.what; });

TEST_F(DbStretchedBlockTest, CircleUnderEqualPlaneScalesStaysACircle)
{
    // Only the depth scale differs: in the plane the circle is still a circle.
    const StretchedExplode e =
        explodeUnder(L"Flat", {new AcDbCircle(AcGePoint3d(5, 5, 0), AcGeVector3d::kZAxis, 2.0)},
                     AcGeScale3d(3, 3, 1));
    ASSERT_EQ(e.status, Acad::eOk);
    const AcDbCircle* circle = e.piece<AcDbCircle>(0);
    ASSERT_NE(circle, nullptr);
    // 5,5 scaled by 3 is 15,15, plus 100,200; the radius 2 × 3 = 6.
    EXPECT_POINT(circle->center(), 115.0, 215.0, 0.0);
    EXPECT_NEAR(circle->radius(), 6.0, kEps);
}

// Moving by 5,-3 takes the reference to 105,197 and each attribute with it: SYSNAME 120,220 to
// 125,217, NAME 90,190 to 95,187.
TEST_F(DbBlockTest, TransformByMovesTheAttributes)
{
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, refId, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(ref->transformBy(AcGeMatrix3d::translation(AcGeVector3d(5, -3, 0))), Acad::eOk);
    EXPECT_POINT(ref->position(), 105.0, 197.0, 0.0);
    ref->close();
    auto atts = attributes(refId);
    EXPECT_POINT(atts[0].second, 125.0, 217.0, 0.0);
    EXPECT_POINT(atts[1].second, 95.0, 187.0, 0.0);

    // A quarter turn about the origin turns the reference and its attributes.
    ASSERT_EQ(acdbOpenObject(ref, refId, AcDb::kForWrite), Acad::eOk);
    // A quarter turn about the origin maps x,y to -y,x: 105,197 goes to -197,105, the definition's
    // line now runs up to -197,115, and SYSNAME moves from 125,217 to -217,125.
    ASSERT_EQ(ref->transformBy(AcGeMatrix3d::rotation(M_PI / 2, AcGeVector3d::kZAxis)), Acad::eOk);
    EXPECT_POINT(ref->position(), -197.0, 105.0, 0.0);
    EXPECT_NEAR(ref->rotation(), M_PI / 2, kEps);
    AcDbVoidPtrArray pieces;
    ASSERT_EQ(ref->explode(pieces), Acad::eOk);
    auto* line = AcDbLine::cast(static_cast<AcDbEntity*>(pieces[0]));
    EXPECT_POINT(line->endPoint(), -197.0, 115.0, 0.0);
    // The pieces are in no database, so they are deleted here, before the reference is closed.
    for (void* p : pieces)
        delete static_cast<AcDbEntity*>(p);
    ref->close();
    atts = attributes(refId);
    EXPECT_POINT(atts[0].second, -217.0, 125.0, 0.0);
}

// The first attribute's id is taken before erasing; erasing the reference erases its attributes
// too, so the id reports erased and opening it gives eWasErased.
TEST_F(DbBlockTest, ErasingTheReferenceErasesItsAttributes)
{
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, refId, AcDb::kForRead), Acad::eOk);
    AcDbObjectIterator* it = ref->attributeIterator();
    AcDbObjectId attId = it->objectId();
    delete it;
    // The reference was opened for read; erasing needs it open for write.
    ASSERT_EQ(ref->upgradeOpen(), Acad::eOk);
    ASSERT_EQ(ref->erase(), Acad::eOk);
    ref->close();
    EXPECT_TRUE(attId.isErased());
    AcDbAttribute* att = nullptr;
    EXPECT_EQ(acdbOpenObject(att, attId, AcDb::kForRead), Acad::eWasErased);
}

// Everything the definition carries is copied: tag, default text, height, layer, justification,
// the database's text style, visibility and the position lock; the alignment point 5,1 moves by
// 10,20 to 15,21.
TEST_F(DbBlockTest, SetAttributeFromBlockCopiesTheDefinition)
{
    addLayer(L"Device_Name");
    auto* def =
        makeDefinition(L"SYSNAME", L"default", AcGePoint3d(5, 1, 0), 2.5, AcDb::kTextCenter);
    def->setLayer(L"Device_Name");
    def->setVisibility(AcDb::kInvisible);
    def->setLockPositionInBlock(true);
    AcDbAttribute att;
    AcGeMatrix3d m = AcGeMatrix3d::translation(AcGeVector3d(10, 20, 0));
    ASSERT_EQ(att.setAttributeFromBlock(def, m), Acad::eOk);
    EXPECT_EQ(att.tag(), L"SYSNAME");
    EXPECT_EQ(att.textString(), L"default");
    EXPECT_DOUBLE_EQ(att.height(), 2.5);
    EXPECT_EQ(att.layer(), L"Device_Name");
    EXPECT_EQ(att.horizontalMode(), AcDb::kTextCenter);
    EXPECT_EQ(att.textStyle(), db->textstyle());
    EXPECT_EQ(att.visibility(), AcDb::kInvisible);
    EXPECT_TRUE(att.lockPositionInBlock());
    EXPECT_POINT(att.alignmentPoint(), 15.0, 21.0, 0.0);
    // Centred: 7 characters x 0.6 x 2.5 = 10.5 wide.
    EXPECT_POINT(att.position(), 15.0 - 5.25, 21.0, 0.0);
    // A null definition is rejected with a status.
    EXPECT_EQ(att.setAttributeFromBlock(nullptr, m), Acad::eNullObjectPointer);
    // The definition never joined a database, so the test deletes it.
    delete def;
}

// A reference in no database owns its attributes: closing one leaves it with the reference, the
// iterator hands back the same pointer, and deleting the reference deletes the attribute too, as
// the live count shows.
TEST_F(DbBlockTest, AttributesOfAReferenceInNoDatabaseGoWithIt)
{
    int before = zhost::liveNonResidentCount();
    auto* ref = new AcDbBlockReference(AcGePoint3d(0, 0, 0), block);
    auto* att = new AcDbAttribute(AcGePoint3d(1, 1, 0), L"v", L"T");
    ASSERT_EQ(ref->appendAttribute(att), Acad::eOk);
    EXPECT_EQ(att->close(), Acad::eOk); // still the reference's
    AcDbObjectIterator* it = ref->attributeIterator();
    ASSERT_FALSE(it->done());
    EXPECT_EQ(it->entity(), att);
    delete it;
    AcDbEntity* copy = nullptr;
    ASSERT_EQ(ref->getTransformedCopy(AcGeMatrix3d::translation(AcGeVector3d(1, 0, 0)), copy),
              Acad::eOk);
    delete copy;
    delete ref;
    EXPECT_EQ(zhost::liveNonResidentCount(), before);

    // Appended later, the attributes join the database with the reference.
    ref = new AcDbBlockReference(AcGePoint3d(0, 0, 0), block);
    ref->appendAttribute(new AcDbAttribute(AcGePoint3d(1, 1, 0), L"v", L"T"));
    // Adding the reference to model space brings its attribute along, so it is found by id.
    AcDbObjectId id = addToModelSpace(ref);
    auto atts = attributes(id);
    ASSERT_EQ(atts.size(), 1u);
    EXPECT_EQ(atts[0].first, L"T");
}

// ---- box crossings ---------------------------------------------------------------------------

struct CrossingCase
{
    const char* what;
    // Vertices of the route.
    std::vector<AcGePoint2d> path;
    bool closed;
    // Crossing points in the order the route meets them.
    std::vector<AcGePoint2d> expected;
};

// Names the case in test listings.
inline void PrintTo(const CrossingCase& c, std::ostream* os)
{
    *os << c.what;
}

class DbCrossingTest : public HostDatabaseTest, public ::testing::WithParamInterface<CrossingCase>
{
};

// The route is tested against a 10 × 10 square placed at the origin; crossings come back in route
// order, a vertex lying on the edge counts once, and a closed route's closing segment counts too.
TEST_P(DbCrossingTest, CrossingsInOrderAlongThePolyline)
{
    const CrossingCase& c = GetParam();
    auto* square = new AcDbPolyline;
    for (const AcGePoint2d& p :
         {AcGePoint2d(0, 0), AcGePoint2d(10, 0), AcGePoint2d(10, 10), AcGePoint2d(0, 10)})
        square->addVertexAt(square->numVerts(), p);
    square->setClosed(true);
    AcDbObjectId sq = addBlock(L"Square", {square});
    // A reference in no database is enough for the crossing.
    AcDbBlockReference ref(AcGePoint3d(0, 0, 0), sq);

    AcDbPolyline route;
    for (const AcGePoint2d& p : c.path)
        route.addVertexAt(route.numVerts(), p);
    route.setClosed(c.closed);
    AcGePoint3dArray points;
    ASSERT_EQ(ref.boundingBoxIntersectWith(&route, AcDb::kOnBothOperands, points, 0, 0), Acad::eOk);
    ASSERT_EQ(points.length(), static_cast<int>(c.expected.size()));
    for (int i = 0; i < points.length(); ++i) {
        EXPECT_NEAR(points[i].x, c.expected[static_cast<size_t>(i)].x, 1e-9) << i;
        EXPECT_NEAR(points[i].y, c.expected[static_cast<size_t>(i)].y, 1e-9) << i;
    }
}

// In "ClosingSegmentCounts" the segment from 20,8 back to 5,5 reaches x = 10 two thirds along, at
// y = 8 - 3 × 2/3 = 6; running along an edge reports only its two corners.
INSTANTIATE_TEST_SUITE_P(
    Paths, DbCrossingTest,
    ::testing::Values(
        CrossingCase{"Through", {{-5, 5}, {15, 5}}, false, {{0, 5}, {10, 5}}},
        CrossingCase{"ThroughBackwards", {{15, 5}, {-5, 5}}, false, {{10, 5}, {0, 5}}},
        CrossingCase{"StartsInside", {{5, 5}, {15, 5}, {15, 20}}, false, {{10, 5}}},
        CrossingCase{"CornerToCorner", {{-5, -5}, {15, 15}}, false, {{0, 0}, {10, 10}}},
        CrossingCase{"VertexOnEdgeOnce", {{-5, 5}, {0, 5}, {5, 5}}, false, {{0, 5}}},
        CrossingCase{"AlongAnEdge", {{-5, 0}, {15, 0}}, false, {{0, 0}, {10, 0}}},
        CrossingCase{"SecondSegment", {{-5, -5}, {-5, 5}, {5, 5}}, false, {{0, 5}}},
        CrossingCase{"ClosingSegmentCounts", {{5, 5}, {20, 5}, {20, 8}}, true, {{10, 5}, {10, 6}}},
        CrossingCase{"Misses", {{20, 20}, {30, 30}}, false, {}}),
    [](const ::testing::TestParamInfo<CrossingCase>& paramInfo) {
        return std::string(paramInfo.param.what);
    });

// ---- polylines -------------------------------------------------------------------------------

TEST_F(HostDatabaseTest, PolylineVerticesParametersAndClosingSegment)
{
    // A vertex can only be added at an index up to the current count, so index 1 on an empty
    // polyline is refused; a parameter is the segment index plus the fraction along it, so 1.0 is
    // the second vertex, 0.5 the first segment's midpoint, and 2.5 lies past the end while open.
    AcDbPolyline pl;
    EXPECT_EQ(pl.addVertexAt(1, AcGePoint2d(0, 0)), Acad::eInvalidIndex);
    pl.addVertexAt(0, AcGePoint2d(0, 0));
    pl.addVertexAt(1, AcGePoint2d(10, 0), 0.0, 0.5, 1.0);
    pl.addVertexAt(2, AcGePoint2d(10, 10), 1.0); // a half circle back to the start when closed
    double s, e;
    pl.getWidthsAt(0, s, e);
    EXPECT_EQ(s, 0.0); // default widths
    pl.getWidthsAt(1, s, e);
    EXPECT_EQ(e, 1.0);

    AcGePoint3d p;
    ASSERT_EQ(pl.getPointAtParam(1.0, p), Acad::eOk);
    EXPECT_POINT(p, 10.0, 0.0, 0.0);
    ASSERT_EQ(pl.getPointAtParam(0.5, p), Acad::eOk);
    EXPECT_POINT(p, 5.0, 0.0, 0.0);
    EXPECT_EQ(pl.getPointAtParam(2.5, p), Acad::eInvalidInput);
    pl.getEndPoint(p);
    EXPECT_POINT(p, 10.0, 10.0, 0.0);

    // Closing adds a segment from the last vertex back to the first, ending at parameter 3.
    pl.setClosed(true);
    ASSERT_EQ(pl.getPointAtParam(3.0, p), Acad::eOk);
    EXPECT_POINT(p, 0.0, 0.0, 0.0);
    // The bulge at the last vertex shapes the closing segment: a half circle about (5, 5)
    // from (10, 10) counter-clockwise to (0, 0), through (0, 10) halfway.
    ASSERT_EQ(pl.getPointAtParam(2.5, p), Acad::eOk);
    EXPECT_POINT(p, 0.0, 10.0, 0.0);
    // The half circle's radius is half the diagonal from 10,10 to 0,0, √50, about centre 5,5; it
    // bulges left and up, so extents run 5 - √50..10 by 0..5 + √50.
    double r = std::sqrt(50.0);
    AcDbExtents ext;
    ASSERT_EQ(pl.getGeomExtents(ext), Acad::eOk);
    expectExtents(ext, 5 - r, 0.0, 10.0, 5 + r);
    AcDbVoidPtrArray lines;
    // While an arc segment remains explode refuses; with the bulge cleared it gives three lines,
    // the closing segment included.
    EXPECT_EQ(pl.explode(lines), Acad::eNotApplicable);
    pl.setBulgeAt(2, 0.0);
    ASSERT_EQ(pl.explode(lines), Acad::eOk);
    EXPECT_EQ(lines.length(), 3);
    for (void* l : lines)
        delete static_cast<AcDbEntity*>(l);
}

// ---- outlines and the dump -------------------------------------------------------------------

TEST_F(DbBlockTest, OutlinesOfEachKind)
{
    // A line outlines as one segment, a circle as 64, a text as its four-sided box.
    zhost::Segments segs;
    AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    zhost::entityOutline(&line, segs);
    EXPECT_EQ(segs.size(), 1u);
    segs.clear();
    AcDbCircle circle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 2.0);
    zhost::entityOutline(&circle, segs);
    EXPECT_EQ(segs.size(), 64u);
    segs.clear();
    AcDbText text(AcGePoint3d(0, 0, 0), L"AB");
    zhost::entityOutline(&text, segs);
    EXPECT_EQ(segs.size(), 4u);
    segs.clear();

    // The reference: 2 lines + the constant definition's box + the visible attribute's box.
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, refId, AcDb::kForRead), Acad::eOk);
    zhost::entityOutline(ref, segs);
    ref->close();
    // The reference gives 2 lines + 4 for MANUFACTURER's text box + 4 for the SYSNAME attribute's
    // box = 10, and their corners span the same extents as getGeomExtents.
    EXPECT_EQ(segs.size(), 10u);
    AcDbExtents all;
    for (const auto& s : segs) {
        all.addPoint(s.first);
        all.addPoint(s.second);
    }
    expectExtents(all, 100.0, 200.0, 121.2, 221.0);
}

TEST_F(DbBlockTest, DumpIsStableAndComplete)
{
    // The application name is registered before xdata naming it is attached.
    acdbRegApp(L"QORMAdvancedCabling");
    auto* mt = new AcDbMText;
    mt->setContents(L"W-1\\PIN");
    mt->setLocation(AcGePoint3d(1, 2, 0));
    mt->setTextHeight(1.8);
    resbuf* xd = acutBuildList(1001, L"QORMAdvancedCabling", 1000, L"W-1", RTNONE);
    mt->setXData(xd);
    acutRelRb(xd);
    addToModelSpace(mt);
    std::string expected =
        "LAYERS\n"
        "  LAYER \"0\" color=7 linetype=\"Continuous\" lineweight=-3 on thawed unlocked current\n"
        "BLOCKS\n"
        "  BLOCK \"Dev\" origin=(0.0000,0.0000,0.0000)\n"
        "    LINE layer=\"0\" (0.0000,0.0000,0.0000)-(10.0000,0.0000,0.0000)\n"
        "    LINE layer=\"0\" (0.0000,0.0000,0.0000)-(0.0000,5.0000,0.0000)\n"
        "    ATTDEF tag=\"MANUFACTURER\" layer=\"0\" text=\"ACME\" at (0.0000,6.0000,0.0000) "
        "h=1.0000 "
        "style=\"Standard\" constant\n"
        "    ATTDEF tag=\"SYSNAME\" layer=\"0\" text=\"\" at (20.0000,20.0000,0.0000) h=1.0000 "
        "style=\"Standard\"\n"
        "    ATTDEF tag=\"HIDDEN\" layer=\"0\" invisible text=\"XYZ\" at "
        "(-30.0000,-30.0000,0.0000) h=1.0000 "
        "style=\"Standard\" constant\n"
        "    LINE layer=\"0\" invisible (-50.0000,-50.0000,0.0000)-(-40.0000,-40.0000,0.0000)\n"
        "    ATTDEF tag=\"NAME\" layer=\"0\" invisible text=\"\" at (-10.0000,-10.0000,0.0000) "
        "h=1.0000 "
        "style=\"Standard\"\n"
        "MODEL SPACE\n"
        "  INSERT block=\"Dev\" layer=\"0\" at (100.0000,200.0000,0.0000)\n"
        "    ATTRIB \"SYSNAME\"=\"D1\" layer=\"0\" at (120.0000,220.0000,0.0000) h=1.0000\n"
        "    ATTRIB \"NAME\"=\"Secret\" layer=\"0\" invisible at (90.0000,190.0000,0.0000) "
        "h=1.0000\n"
        "  MTEXT layer=\"0\" contents=\"W-1\\\\PIN\" at (1.0000,2.0000,0.0000) h=1.8000 "
        "width=0.0000 attach=1 "
        "style=\"Standard\"\n"
        "    xdata \"QORMAdvancedCabling\": 1000=\"W-1\"\n";
    // The dump lists layers, then each block with its entities in order, then model space with
    // each reference's attributes and any xdata; a backslash in MText contents is written doubled.
    EXPECT_EQ(zhost::dumpDatabase(db), expected);
    // Two dumps of the same database match exactly.
    EXPECT_EQ(zhost::dumpDatabase(db), zhost::dumpDatabase(db));
}

// ---- many references -------------------------------------------------------------------------

TEST_F(DbBlockTest, TenThousandReferencesWalkAndOpen)
{
    // Linear work throughout: ids resolve through a hash map and the walk is by index.
    AcDbBlockTableRecord* ms = modelSpace(AcDb::kForWrite);
    // With SetUp's reference, which already has two attributes, the walk must see 10001 references
    // and 20002 attributes.
    for (int i = 0; i < 10000; ++i) {
        auto* ref = new AcDbBlockReference(AcGePoint3d(i, 0, 0), block);
        ASSERT_EQ(ms->appendAcDbEntity(ref), Acad::eOk);
        for (const ACHAR* tag : {L"SYSNAME", L"LOCATION"}) {
            auto* att = new AcDbAttribute(AcGePoint3d(i, 1, 0), L"v", tag);
            ref->appendAttribute(att);
            att->close();
        }
        ref->close();
    }
    ms->close();
    ms = modelSpace(AcDb::kForRead);
    AcDbBlockTableRecordIterator* it = nullptr;
    ms->newIterator(it);
    // The record is closed right after the iterator is made; the walk then runs on the iterator
    // alone.
    ms->close();
    int refs = 0, atts = 0;
    for (; !it->done(); it->step()) {
        AcDbEntity* ent = nullptr;
        ASSERT_EQ(it->getEntity(ent, AcDb::kForRead), Acad::eOk);
        if (auto* ref = AcDbBlockReference::cast(ent)) {
            ++refs;
            AcDbObjectIterator* ai = ref->attributeIterator();
            for (; !ai->done(); ai->step()) {
                AcDbAttribute* att = nullptr;
                ASSERT_EQ(acdbOpenObject(att, ai->objectId(), AcDb::kForRead), Acad::eOk);
                ++atts;
                att->close();
            }
            delete ai;
        }
        ent->close();
    }
    delete it;
    EXPECT_EQ(refs, 10001);
    EXPECT_EQ(atts, 20002);
}

} // namespace

namespace {

TEST_F(DbBlockTest, DumpShowsPaperSpaceOnlyWhenUsed)
{
    // With paper space empty the dump has no PAPER SPACE section; one circle there makes it
    // appear.
    EXPECT_EQ(zhost::dumpDatabase(db).find("PAPER SPACE"), std::string::npos);
    AcDbBlockTable* blocks = nullptr;
    ASSERT_EQ(db->getBlockTable(blocks, AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecord* paper = nullptr;
    // Paper space is looked up by name in the block table and opened for write to take the circle.
    ASSERT_EQ(blocks->getAt(ACDB_PAPER_SPACE, paper, AcDb::kForWrite), Acad::eOk);
    blocks->close();
    auto* circle = new AcDbCircle(AcGePoint3d(1, 1, 0), AcGeVector3d::kZAxis, 2.0);
    ASSERT_EQ(paper->appendAcDbEntity(circle), Acad::eOk);
    circle->close();
    AcDbObjectId paperId = paper->objectId();
    paper->close();
    std::string dump = zhost::dumpDatabase(db);
    EXPECT_NE(
        dump.find("PAPER SPACE\n  CIRCLE layer=\"0\" center=(1.0000,1.0000,0.0000) r=2.0000\n"),
        std::string::npos)
        << dump;

    // A test can make paper space the current space.
    ASSERT_EQ(zhost::setCurrentSpace(db, paperId), Acad::eOk);
    EXPECT_EQ(db->currentSpaceId(), paperId);
    // setCurrentSpace accepts the paper space record's id but refuses the current layer's id with
    // eInvalidInput.
    EXPECT_EQ(zhost::setCurrentSpace(db, db->clayer()), Acad::eInvalidInput);
}

} // namespace
