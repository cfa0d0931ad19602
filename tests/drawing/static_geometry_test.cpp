// Block kinds, attribute reads and writes, the point-in-rectangle test, entity counting, the
// multiline text writer and the connector info of devices and panels.
#include <algorithm>
#include <cmath>
#include <cwchar>
#include <iomanip>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/AutoCAD/StaticGeometry.h"
#include "blockbuilder.h"
#include "drawingbuilder.h"
#include "zentatest.h"

using btest::OpenReference;

namespace {

// Each test gets the ZentaTest drawing. The fixture adds nothing of its own.
class StaticGeometryTest : public ZentaTest
{
};

// A block with nothing but attributes (one dot of geometry so that it can be selected).
AcDbObjectId tagBlock(const btest::Attributes& attributes)
{
    // The static counter gives every definition a distinct name (TAGS_1, TAGS_2, …), because some
    // tests build several blocks in one drawing.
    static int n = 0;
    btest::BlockBuilder block;
    block.line(0, 0, 1, 0);
    AcDbObjectId def = block.define(L"TAGS_" + std::to_wstring(++n));
    return btest::insert(def, 0, 0, attributes);
}

} // namespace

TEST_F(StaticGeometryTest, PointConversionsKeepCoordinates)
{
    // The z value is passed in separately, and Point3dTo2d drops it again.
    AcGePoint3d p = StaticGeometry::Point2dTo3d(AcGePoint2d(1.5, -2.25), 7.0);
    EXPECT_DOUBLE_EQ(p.x, 1.5);
    EXPECT_DOUBLE_EQ(p.y, -2.25);
    EXPECT_DOUBLE_EQ(p.z, 7.0);
    AcGePoint2d q = StaticGeometry::Point3dTo2d(AcGePoint3d(3, 4, 5));
    EXPECT_DOUBLE_EQ(q.x, 3);
    EXPECT_DOUBLE_EQ(q.y, 4);
}

TEST_F(StaticGeometryTest, BlockKindComesFromTheFirstKindTag)
{
    struct Case
    {
        const char* name;
        btest::Attributes attributes;
        const wchar_t* kind;
    };
    // The first attribute whose tag is a kind tag decides the kind, as the two mixed cases show.
    // Tags are compared case-sensitively, and no kind tag at all gives an empty string.
    const std::vector<Case> cases = {
        {"device", {{L"LOCATION", L"Hall"}, {L"SYSNAME", L"CAM1"}}, L"Device"},
        {"patch panel", {{L"PATCHNAME", L"PP1"}}, L"PP"},
        {"termination panel", {{L"TERMNAME", L"TP1"}}, L"TP"},
        {"rack", {{L"RACKNAME", L"R1"}, {L"SIZE", L"42"}}, L"Rack"},
        {"chassis", {{L"FRAMENAME", L"F1"}}, L"Chassis"},
        {"rack tag first", {{L"RACKNAME", L"R1"}, {L"SYSNAME", L"CAM1"}}, L"Rack"},
        {"device tag first", {{L"SYSNAME", L"CAM1"}, {L"RACKNAME", L"R1"}}, L"Device"},
        {"tags are case-sensitive", {{L"sysname", L"CAM1"}}, L""},
        {"no kind tag", {{L"MODEL", L"X"}}, L""},
        {"no attributes", {}, L""},
    };
    for (const Case& c : cases) {
        AcDbObjectId id = tagBlock(c.attributes);
        OpenReference ref(id);
        ASSERT_EQ(ref.status(), Acad::eOk);
        EXPECT_EQ(StaticGeometry::CheckBlockType(ref.get()), AcString(c.kind)) << c.name;
    }
    EXPECT_TRUE(StaticGeometry::CheckBlockType(nullptr).isEmpty());
}

TEST_F(StaticGeometryTest, AttributeValuesByExactTagOrPrefix)
{
    // OPTION 12 is placed before OPTION 1 on purpose, so a prefix search that returns the first
    // match in attribute order finds the longer tag.
    AcDbObjectId id = tagBlock({{L"SYSNAME", L"CAM1"},
                                {L"USER", L""},
                                {L"OPTION 12", L"Twelve"},
                                {L"OPTION 1", L"One"},
                                {L"HARD OPTION 1", L"Card"}});
    OpenReference ref(id);
    ASSERT_EQ(ref.status(), Acad::eOk);
    struct Case
    {
        const wchar_t* tag;
        bool exact;
        const wchar_t* value;
    };
    // "not_found" marks a missing tag, while an attribute that is present but empty gives "". An
    // empty tag matches only as a prefix.
    const std::vector<Case> cases = {
        {L"SYSNAME", true, L"CAM1"},
        {L"USER", true, L""},              // present and empty
        {L"LOCATION", true, L"not_found"}, // absent
        {L"sysname", true, L"not_found"},
        {L"OPTION 1", true, L"One"},
        {L"OPTION 1", false, L"Twelve"}, // the prefix also matches OPTION 12, which comes first
        {L"HARD OPTION ", false, L"Card"},
        {L"", false, L"CAM1"}, // an empty prefix matches the first attribute
        {L"", true, L"not_found"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StaticGeometry::GetAttributeValue(ref.get(), c.tag, c.exact), c.value)
            << "tag '" << std::string(c.tag, c.tag + std::wcslen(c.tag)) << "' exact " << c.exact;
    // A null tag and a null reference both give the missing-tag answer instead of failing.
    EXPECT_EQ(StaticGeometry::GetAttributeValue(ref.get(), nullptr, true), L"not_found");
    EXPECT_EQ(StaticGeometry::GetAttributeValue(nullptr, L"SYSNAME", true), L"not_found");
}

TEST_F(StaticGeometryTest, SetAttributeValueChangesOnlyTheFirstExactMatch)
{
    // Two LOCATION attributes check that only the first one is written.
    AcDbObjectId id = tagBlock({{L"LOCATION", L"A"}, {L"LOCATION", L"B"}, {L"IP", L"1"}});
    {
        OpenReference ref(id);
        ASSERT_EQ(ref.status(), Acad::eOk);
        EXPECT_TRUE(StaticGeometry::SetAttributeValue(ref.get(), L"LOCATION", L"Hall 2"));
        // Setting needs an exact tag: "LOC" is only a prefix, so the call returns false and
        // changes nothing. A null tag, value or reference also returns false.
        EXPECT_FALSE(StaticGeometry::SetAttributeValue(ref.get(), L"LOC", L"x"));
        EXPECT_FALSE(StaticGeometry::SetAttributeValue(ref.get(), L"SYSNAME", L"x"));
        EXPECT_FALSE(StaticGeometry::SetAttributeValue(ref.get(), nullptr, L"x"));
        EXPECT_FALSE(StaticGeometry::SetAttributeValue(ref.get(), L"IP", nullptr));
        EXPECT_FALSE(StaticGeometry::SetAttributeValue(nullptr, L"IP", L"x"));
    }
    // The braces above end the OpenReference's lifetime before the reference is opened again here
    // for reading.
    AcDbBlockReference* ref = nullptr;
    ASSERT_EQ(acdbOpenObject(ref, id, AcDb::kForRead), Acad::eOk);
    std::vector<std::wstring> values;
    AcDbObjectIterator* it = ref->attributeIterator();
    for (it->start(); !it->done(); it->step()) {
        AcDbAttribute* attribute = nullptr;
        ASSERT_EQ(acdbOpenObject(attribute, it->objectId(), AcDb::kForRead), Acad::eOk);
        values.emplace_back(attribute->textStringConst());
        attribute->close();
    }
    // The attribute iterator belongs to the caller and is deleted here, before the reference is
    // closed.
    delete it;
    ref->close();
    EXPECT_EQ(values, (std::vector<std::wstring>{L"Hall 2", L"B", L"1"}));
}

TEST_F(StaticGeometryTest, TriangleAreaByHeron)
{
    // A 4-3 right triangle has area 6. A base of 2 with height 2 gives area 2.
    EXPECT_NEAR(StaticGeometry::TriangleArea({0, 0}, {4, 0}, {0, 3}), 6.0, 1e-12);
    EXPECT_NEAR(StaticGeometry::TriangleArea({-1, -1}, {1, -1}, {0, 1}), 2.0, 1e-12);
    // Flat triangles, whose product may come out just below zero, give 0 and never NaN.
    for (double t : {0.1, 1.0 / 3.0, 0.7, 0.999999}) {
        // x lies on the same line y = 1234.5 between the two ends, so the exact area is 0. Heron's
        // product s(s-a)(s-b)(s-c) can still round to a tiny negative value, and a square root of
        // that would be NaN.
        double x = -9876.54321 + t * 19753.0;
        double area =
            StaticGeometry::TriangleArea({-9876.54321, 1234.5}, {x, 1234.5}, {9876.45679, 1234.5});
        EXPECT_FALSE(std::isnan(area));
        EXPECT_NEAR(area, 0.0, 1e-3);
    }
}

TEST_F(StaticGeometryTest, FlatTrianglesHaveNoAreaWhateverTheFloatingPoint)
{
    // A point on a line between two others gives exactly 0, so the inside test does not
    // depend on how wide long double is on the target.
    std::mt19937_64 bits(7);
    auto uniform = [&bits](double lo, double hi) {
        // The top 53 bits of each 64-bit draw, scaled by 2^-53, give a value in [0, 1) that uses a
        // double's full precision.
        return lo + (hi - lo) * static_cast<double>(bits() >> 11) * 0x1.0p-53;
    };
    for (int i = 0; i < 2000; ++i) {
        const double x0 = uniform(-1e4, 1e4), x1 = uniform(-1e4, 1e4);
        const double y = uniform(-1e4, 1e4), t = uniform(0, 1);
        // b is placed between a and c on one horizontal line. The second call swaps the
        // coordinates so the same three points lie on a vertical line.
        const AcGePoint2d a(x0, y), c(x1, y), b(x0 + t * (x1 - x0), y);
        EXPECT_EQ(StaticGeometry::TriangleArea(a, b, c), 0.0);
        EXPECT_EQ(StaticGeometry::TriangleArea(AcGePoint2d(y, x0), AcGePoint2d(y, b.x),
                                               AcGePoint2d(y, x1)),
                  0.0);
        // On a slanted line the point is only nearly on it; the area stays negligible.
        const AcGePoint2d p(x0, y), q(x1, -y), r(x0 + t * (x1 - x0), y + t * (-y - y));
        EXPECT_LT(StaticGeometry::TriangleArea(p, r, q), 1e-3);
    }
    // A thin triangle that is not flat keeps its area.
    EXPECT_NEAR(StaticGeometry::TriangleArea({0, 0}, {10000, 0}, {5000, 0.001}), 5.0, 1e-3);
}

TEST_F(StaticGeometryTest, PointsOnEdgesAndCornersOfLargeRectanglesAreInside)
{
    struct Rect
    {
        double x0, y0, x1, y1;
    };
    const std::vector<Rect> rects = {
        {0, 0, 10, 10},
        {0, 0, 10000, 10000},
        {-10000, -10000, 10000, 10000},
        {-9999.37, 1234.5, 9876.123, 9999.99},
        {0.1, 0.2, 0.3, 0.4},
        {-7777.7, -3333.3, -1.1, 9999.9},
        {123.456, -9999.999, 9999.999, -123.456},
    };
    // The fractions 1e-9 and 1 - 1e-9 put points right next to the corners, where the flat
    // triangles are most lopsided.
    const std::vector<double> fractions = {0.0,       1e-9,   0.1, 1.0 / 3.0,  0.5,
                                           2.0 / 3.0, 0.7777, 0.9, 1.0 - 1e-9, 1.0};
    for (const Rect& r : rects) {
        AcDbExtents2d box(AcGePoint2d(r.x0, r.y0), AcGePoint2d(r.x1, r.y1));
        for (double t : fractions) {
            // Moving one fraction along both axes gives one point on each of the four edges.
            const double x = r.x0 + t * (r.x1 - r.x0);
            const double y = r.y0 + t * (r.y1 - r.y0);
            const std::vector<AcGePoint2d> onEdges = {
                {r.x0, y}, {r.x1, y}, {x, r.y0}, {x, r.y1}, // the four edges
            };
            for (const AcGePoint2d& p : onEdges)
                EXPECT_TRUE(StaticGeometry::IsPointInsideExtents2d(p, box))
                    << "(" << p.x << ", " << p.y << ") in [" << r.x0 << ", " << r.y0 << "; " << r.x1
                    << ", " << r.y1 << "]";
        }
        for (const AcGePoint2d& corner : {AcGePoint2d(r.x0, r.y0), AcGePoint2d(r.x1, r.y0),
                                          AcGePoint2d(r.x1, r.y1), AcGePoint2d(r.x0, r.y1)})
            EXPECT_TRUE(StaticGeometry::IsPointInsideExtents2d(corner, box));
        EXPECT_TRUE(StaticGeometry::IsPointInsideExtents2d(
            AcGePoint2d((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2), box));
    }
}

TEST_F(StaticGeometryTest, ArbitraryPointsOnEdgesOfLargeRectanglesAreInside)
{
    // Fixed pseudo-random rectangles within +-1e4 and points on their edges: the side lengths
    // of the flat triangle such a point makes rarely add up exactly in doubles.
    std::mt19937_64 bits(20240611);
    auto uniform = [&bits](double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(bits() >> 11) * 0x1.0p-53;
    };
    int outside = 0;
    for (int i = 0; i < 4000; ++i) {
        double x0 = uniform(-1e4, 1e4), x1 = uniform(-1e4, 1e4);
        double y0 = uniform(-1e4, 1e4), y1 = uniform(-1e4, 1e4);
        // Swapping the coordinates makes (x0, y0) the lower-left corner, the order that
        // AcDbExtents2d is given below.
        if (x1 < x0)
            std::swap(x0, x1);
        if (y1 < y0)
            std::swap(y0, y1);
        // std::min stops rounding in x0 + u·(x1 - x0) from landing just past x1, which would put
        // the point truly outside.
        const double x = std::min(x1, x0 + uniform(0, 1) * (x1 - x0));
        const double y = std::min(y1, y0 + uniform(0, 1) * (y1 - y0));
        const AcGePoint2d points[] = {{x0, y}, {x1, y}, {x, y0}, {x, y1}};
        // Each pass tests one edge, cycling left, right, bottom and top with i % 4.
        const AcGePoint2d& p = points[i % 4];
        if (!StaticGeometry::IsPointInsideExtents2d(p, AcDbExtents2d({x0, y0}, {x1, y1}))) {
            ++outside;
            // 17 significant digits print each double precisely enough to rebuild a failing case.
            // The loop stops after six failures to keep the output short.
            ADD_FAILURE() << std::setprecision(17) << "(" << p.x << ", " << p.y << ") in [" << x0
                          << ", " << y0 << "; " << x1 << ", " << y1 << "]";
            if (outside > 5)
                break;
        }
    }
}

TEST_F(StaticGeometryTest, PointsOutsideAreInsideOnlyWithinHalfASquareUnit)
{
    AcDbExtents2d box(AcGePoint2d(0, 0), AcGePoint2d(10, 10));
    struct Case
    {
        double x, y;
        bool inside;
    };
    // In a 10 × 10 box, a point a distance d past one side (level with the box) makes the four
    // edge triangles add up to 100 + 10d. So 10.04 adds 0.4, under half a unit, and 10.09 adds
    // 0.9. At the corner (10.04,10) the extra is also 0.4. At (0,11) it is 10.
    const std::vector<Case> cases = {
        {5, 5, true},      {10.04, 5, true}, {5, -0.04, true}, {10.09, 5, false}, {5, 10.09, false},
        {-0.09, 5, false}, {20, 20, false},  {-5, 5, false},   {10.04, 10, true}, {0, 11, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StaticGeometry::IsPointInsideExtents2d(AcGePoint2d(c.x, c.y), box), c.inside)
            << "(" << c.x << ", " << c.y << ")";
}

TEST_F(StaticGeometryTest, QuantityOfEntitiesCountsTheExplodedPiecesAndLeavesNone)
{
    // The live count is taken after building the block, so it only measures what counting the
    // entities leaves behind.
    AcDbObjectId def = btest::deviceBlock(L"DEV");
    AcDbObjectId id = btest::insertDevice(def, 0, 0, L"CAM1", L"Hall", L"Sony X");
    const int liveBefore = zhost::liveNonResidentCount();
    {
        OpenReference ref(id);
        ASSERT_EQ(ref.status(), Acad::eOk);
        // 4 border lines, 3 connectors of 3 entities, SYSNAME, LOCATION and MODEL definitions.
        EXPECT_EQ(StaticGeometry::GetQuantityOfEntities(ref.get()), 16);
    }
    // An unchanged count means the exploded pieces are deleted once they are counted.
    EXPECT_EQ(zhost::liveNonResidentCount(), liveBefore);
}

TEST_F(StaticGeometryTest, QuantityOfEntitiesIsZeroWhenTheReferenceCannotExplode)
{
    AcDbObjectId def = btest::deviceBlock(L"DEV");
    AcDbObjectId id = btest::insertDevice(def, 0, 0, L"CAM1", L"Hall", L"Sony X");
    // A circle cannot be stretched unequally, so the stretched reference cannot explode.
    ASSERT_FALSE(
        zentatest::appendEntity(
            database(), new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1.0), L"DEV")
            .isNull());
    OpenReference ref(id, AcDb::kForWrite);
    ASSERT_EQ(ref.status(), Acad::eOk);
    ASSERT_EQ(ref.get()->setScaleFactors(AcGeScale3d(1.0, 2.0, 1.0)), Acad::eOk);
    EXPECT_EQ(StaticGeometry::GetQuantityOfEntities(ref.get()), 0);
    EXPECT_EQ(StaticGeometry::GetQuantityOfEntities(nullptr), 0);
}

TEST_F(StaticGeometryTest, AddMTextWritesATextIntoModelSpace)
{
    // The "\\P" in the source is a backslash followed by P, and it must be stored verbatim in the
    // contents.
    AcDbObjectId id = StaticGeometry::AddMText(AcGePoint2d(12.5, -3), AcString(L"CBL-001\\PX"));
    ASSERT_FALSE(id.isNull());
    AcDbMText* text = nullptr;
    ASSERT_EQ(acdbOpenObject(text, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(text->contents(), AcString(L"CBL-001\\PX"));
    EXPECT_DOUBLE_EQ(text->location().x, 12.5);
    EXPECT_DOUBLE_EQ(text->location().y, -3);
    EXPECT_DOUBLE_EQ(text->location().z, 0);
    // The new text has a fixed height of 1.8, is attached at its top-left corner, sits on layer
    // "0" at z 0, and is owned by model space.
    EXPECT_DOUBLE_EQ(text->textHeight(), 1.8);
    EXPECT_EQ(text->attachment(), AcDbMText::kTopLeft);
    EXPECT_EQ(text->layer(), AcString(L"0"));
    AcDbBlockTable* table = nullptr;
    ASSERT_EQ(database()->getBlockTable(table, AcDb::kForRead), Acad::eOk);
    AcDbObjectId modelSpace;
    table->getAt(ACDB_MODEL_SPACE, modelSpace);
    table->close();
    EXPECT_EQ(text->blockId(), modelSpace);
    text->close();
}

TEST_F(StaticGeometryTest, AddMTextFailsWhenModelSpaceIsHeldForWrite)
{
    AcDbBlockTable* table = nullptr;
    ASSERT_EQ(database()->getBlockTable(table, AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecord* modelSpace = nullptr;
    // Model space is held open for write, so AddMText cannot open it to append the text.
    ASSERT_EQ(table->getAt(ACDB_MODEL_SPACE, modelSpace, AcDb::kForWrite), Acad::eOk);
    table->close();
    const int liveBefore = zhost::liveNonResidentCount();
    EXPECT_TRUE(StaticGeometry::AddMText(AcGePoint2d(0, 0), AcString(L"x")).isNull());
    // The failed call returns a null id and leaves no unowned MText behind. Once model space is
    // closed, nothing stays open.
    EXPECT_EQ(zhost::liveNonResidentCount(), liveBefore);
    modelSpace->close();
    EXPECT_EQ(zhost::openObjectCount(), 0);
}

TEST_F(StaticGeometryTest, AddMTextWithoutWorkingDatabaseGivesNullId)
{
    // With no current document, AddMText has no database and returns a null id. The document is
    // restored so TearDown works on it.
    zhost::setCurrentDocument(nullptr);
    EXPECT_TRUE(StaticGeometry::AddMText(AcGePoint2d(0, 0), AcString(L"x")).isNull());
    zhost::setCurrentDocument(document());
}

// ---- Connector info -------------------------------------------------------------------------

namespace {

struct InfoRow
{
    // Wide strings let gtest print each field directly when a comparison fails.
    std::wstring sysname, location, connector, port, model, layer;
};

InfoRow rowOf(const ConnectorInfo& info)
{
    return {info.sysname.wstring(), info.location.wstring(), info.connector.wstring(),
            info.port.wstring(),    info.model.wstring(),    info.connectorLayer.wstring()};
}

// Fields are compared one at a time, so a failure names the field, with what labelling the case.
void expectRow(const ConnectorInfo& info, const InfoRow& want, const std::string& what)
{
    InfoRow got = rowOf(info);
    EXPECT_EQ(got.sysname, want.sysname) << what;
    EXPECT_EQ(got.location, want.location) << what;
    EXPECT_EQ(got.connector, want.connector) << what;
    EXPECT_EQ(got.port, want.port) << what;
    EXPECT_EQ(got.model, want.model) << what;
    EXPECT_EQ(got.layer, want.layer) << what;
}

} // namespace

TEST_F(StaticGeometryTest, DeviceConnectorIsTheNearestDefinitionAndPortTheNoteBelowIt)
{
    AcDbObjectId def = btest::deviceBlock(L"DEV");
    const double X = 100, Y = 50;
    // The device is inserted at (100,50), so each pick is the insertion point plus a stub-end
    // offset. This checks that lookups follow the reference's position.
    AcDbObjectId id = btest::insertDevice(def, X, Y, L"CAM1", L"Hall", L"Sony X");
    OpenReference ref(id);
    ASSERT_EQ(ref.status(), Acad::eOk);

    struct Case
    {
        const char* name;
        double x, y;
        InfoRow want;
    };
    const std::vector<Case> cases = {
        {"first input stub end",
         btest::kInputX,
         btest::kFirstSlotY,
         {L"CAM1", L"Hall", L"HDMI", L"In 01", L"Sony X", L"VideoD"}},
        {"second input stub end",
         btest::kInputX,
         btest::kSecondSlotY,
         {L"CAM1", L"Hall", L"SDI", L"In 02", L"Sony X", L"VideoD"}},
        {"output stub end",
         btest::kOutputX,
         btest::kFirstSlotY,
         {L"CAM1", L"Hall", L"LAN", L"Out", L"Sony X", L"LAN"}},
    };
    // Connector and layer come from the definition nearest the pick, port from the note below the
    // slot, and sysname, location and model from the attributes.
    for (const Case& c : cases)
        expectRow(StaticGeometry::GetConnectorInfo(ref.get(), AcGePoint2d(X + c.x, Y + c.y)),
                  c.want, c.name);
}

TEST_F(StaticGeometryTest, PortFollowsVerticalDistanceOnlyEvenAcrossTheBlock)
{
    // The output note sits 0.9 below its slot, so 1 unit below the input pick it is vertically
    // nearer (0.1) than the input's own note (0.4), though far away across the block.
    btest::DeviceLayout layout;
    layout.outNoteDrop = 0.9;
    AcDbObjectId def = btest::deviceBlock(L"DEV", layout);
    AcDbObjectId id = btest::insertDevice(def, 0, 0, L"CAM1", L"Hall", L"Sony X");
    OpenReference ref(id);
    ASSERT_EQ(ref.status(), Acad::eOk);
    ConnectorInfo info = StaticGeometry::GetConnectorInfo(
        ref.get(), AcGePoint2d(btest::kInputX, btest::kFirstSlotY));
    // The connector and its layer still come from the input slot, because they are chosen by
    // distance in the plane, unlike the port.
    EXPECT_EQ(info.connector, AcString(L"HDMI"));
    EXPECT_EQ(info.connectorLayer, AcString(L"VideoD"));
    EXPECT_EQ(info.port, AcString(L"Out"));
}

TEST_F(StaticGeometryTest, PortTiesKeepThePlanarOrder)
{
    // As built, both notes of the first slot lie 0.6 below it: the nearer one in plan wins.
    AcDbObjectId def = btest::deviceBlock(L"DEV");
    AcDbObjectId id = btest::insertDevice(def, 0, 0, L"CAM1", L"Hall", L"Sony X");
    OpenReference ref(id);
    ASSERT_EQ(ref.status(), Acad::eOk);
    // At y = -6 both ports' notes are equally far vertically, so the pick's x decides: the input
    // side gives In 01 and the output side gives Out.
    EXPECT_EQ(StaticGeometry::GetConnectorInfo(ref.get(), AcGePoint2d(btest::kInputX, -6)).port,
              AcString(L"In 01"));
    EXPECT_EQ(StaticGeometry::GetConnectorInfo(ref.get(), AcGePoint2d(btest::kOutputX, -6)).port,
              AcString(L"Out"));
}

TEST_F(StaticGeometryTest, DeviceWithoutLocationReadsNotFound)
{
    btest::DeviceLayout layout;
    layout.withLocation = false;
    AcDbObjectId def = btest::deviceBlock(L"DEV", layout);
    // The definition has no LOCATION attribute, and the final false leaves it off the reference
    // too, so its lookup gives not_found.
    AcDbObjectId id = btest::insertDevice(def, 0, 0, L"CAM1", L"", L"Sony X", false);
    OpenReference ref(id);
    ASSERT_EQ(ref.status(), Acad::eOk);
    ConnectorInfo info = StaticGeometry::GetConnectorInfo(
        ref.get(), AcGePoint2d(btest::kInputX, btest::kFirstSlotY));
    EXPECT_EQ(info.location, AcString(L"not_found"));
    EXPECT_EQ(info.sysname, AcString(L"CAM1"));
    EXPECT_EQ(info.connector, AcString(L"HDMI"));
}

TEST_F(StaticGeometryTest, PanelConnectorsReadTypeAndNearestTexts)
{
    AcDbObjectId def = btest::panelBlock(L"PANEL");
    AcDbObjectId patch = btest::insert(
        def, 0, 0, {{L"PATCHNAME", L"PP1"}, {L"LOCATION", L"Rack A"}, {L"TYPE", L"RJ45"}});
    AcDbObjectId term = btest::insert(
        def, 0, 100, {{L"TERMNAME", L"TP1"}, {L"LOCATION", L"Rack B"}, {L"TYPE", L"XLR"}});
    {
        OpenReference ref(patch);
        ASSERT_EQ(ref.status(), Acad::eOk);
        // Texts "1" at (1,-2), "A" at (1,-4), "2" at (1,-6): nearest to (0,-2.5) is "1", then "A".
        expectRow(StaticGeometry::GetConnectorInfo(ref.get(), AcGePoint2d(0, -2.5)),
                  {L"PP1", L"Rack A", L"RJ45", L"1A", L"Panel", L""}, "patch panel");
    }
    {
        OpenReference ref(term);
        ASSERT_EQ(ref.status(), Acad::eOk);
        // The pick is at y 93.5. The termination panel's texts sit at 98, 96 and 94, so "2" at 94
        // is nearest, and only that one text forms the port.
        expectRow(StaticGeometry::GetConnectorInfo(ref.get(), AcGePoint2d(0, 100 - 6.5)),
                  {L"TP1", L"Rack B", L"XLR", L"2", L"Panel", L""}, "termination panel");
    }
}

TEST_F(StaticGeometryTest, PatchPanelWithOneTextHasNoPort)
{
    btest::BlockBuilder block;
    block.border(0, -10, 20, 0).line(0, -3, -2, -3).mtext(1, -2, L"1");
    AcDbObjectId def = block.define(L"ONE_TEXT");
    AcDbObjectId id = btest::insert(def, 0, 0, {{L"PATCHNAME", L"PP1"}, {L"TYPE", L"BNC"}});
    OpenReference ref(id);
    ASSERT_EQ(ref.status(), Acad::eOk);
    // With only one text, the patch panel has no second text to join, so port is empty. The
    // missing LOCATION reads not_found.
    expectRow(StaticGeometry::GetConnectorInfo(ref.get(), AcGePoint2d(-2, -3)),
              {L"PP1", L"not_found", L"BNC", L"", L"Panel", L""}, "one text");
}

TEST_F(StaticGeometryTest, RacksAndUnknownBlocksGiveEmptyConnectorInfo)
{
    AcDbObjectId def = btest::deviceBlock(L"DEV");
    AcDbObjectId rack = btest::insert(def, 0, 0, {{L"RACKNAME", L"R1"}, {L"LOCATION", L"A"}});
    AcDbObjectId plain = btest::insert(def, 0, 50, {{L"MODEL", L"X"}});
    for (AcDbObjectId id : {rack, plain}) {
        OpenReference ref(id);
        ASSERT_EQ(ref.status(), Acad::eOk);
        // Racks and blocks without a kind tag give every field empty, not not_found. A null
        // reference gives the same.
        expectRow(StaticGeometry::GetConnectorInfo(ref.get(), AcGePoint2d(btest::kInputX, -6)),
                  {L"", L"", L"", L"", L"", L""}, "no connector kind");
    }
    expectRow(StaticGeometry::GetConnectorInfo(nullptr, AcGePoint2d(0, 0)),
              {L"", L"", L"", L"", L"", L""}, "null reference");
}

TEST_F(StaticGeometryTest, DeviceThatCannotExplodeStillReadsItsAttributes)
{
    AcDbObjectId def = btest::deviceBlock(L"DEV");
    AcDbObjectId id = btest::insertDevice(def, 0, 0, L"CAM1", L"Hall", L"Sony X");
    // A circle cannot be stretched unequally, so the stretched reference cannot explode.
    ASSERT_FALSE(
        zentatest::appendEntity(
            database(), new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1.0), L"DEV")
            .isNull());
    OpenReference ref(id, AcDb::kForWrite);
    ASSERT_EQ(ref.status(), Acad::eOk);
    ASSERT_EQ(ref.get()->setScaleFactors(AcGeScale3d(1.0, 2.0, 1.0)), Acad::eOk);
    // Even when explode fails, sysname, location and model still come from the attributes.
    // Connector, port and layer, which need the exploded geometry, stay empty.
    expectRow(StaticGeometry::GetConnectorInfo(ref.get(), AcGePoint2d(btest::kInputX, -6)),
              {L"CAM1", L"Hall", L"", L"", L"Sony X", L""}, "unexplodable device");
}
