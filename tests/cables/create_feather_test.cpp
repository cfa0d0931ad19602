// Connector picking with marker circles: scripted point and corner answers drive the crossing
// windows; markers toggle, take the current layer and the caller's colour; stubs that cannot
// be oriented are left out; RemoveCircle takes markers off again.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/AutoCAD/CreateFeather.h"
#include "Classes/AutoCAD/StaticGeometry.h"
#include "blockbuilder.h"
#include "zentatest.h"

namespace {

using Circles = std::vector<CreateFeather::ConnectorCircle>;

// The caller's prompt handed to MainNative; the first test counts how often this exact text
// reaches the transcript, so the string there must stay equal to it.
const std::wstring kPrompt = L"Select the connectors on the output side and press Enter";

// Points of a small crossing window around (x, y), as two answer lines.
std::vector<std::string> windowAround(double x, double y, double half = 1.0)
{
    // std::to_string prints six decimals, so windowAround(-16, -10, 0.5) queues
    // "-16.500000,-10.500000" then "-15.500000,-9.500000", one answer for the point prompt and one
    // for the corner prompt.
    auto text = [](double a, double b) { return std::to_string(a) + "," + std::to_string(b); };
    return {text(x - half, y - half), text(x + half, y + half)};
}

// Each test runs with the document locked for write, because the picking code is called only under
// that lock.
class CreateFeatherTest : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        // The callers hold the document lock for the whole picking.
        ASSERT_EQ(acDocManager->lockDocument(document(), AcAp::kWrite), Acad::eOk);
        // Set only after the lock succeeded, so TearDown never unlocks a document this fixture did
        // not lock.
        m_locked = true;
    }
    void TearDown() override
    {
        if (m_locked)
            acDocManager->unlockDocument(document());
        ZentaTest::TearDown();
    }

    // Each inner vector is one picking pass, queued in order. Unless enterAtEnd is false, a final
    // Enter answers the point prompt of the pass after the last one and ends the session.
    void answer(const std::vector<std::vector<std::string>>& passes, bool enterAtEnd = true)
    {
        for (const auto& pass : passes)
            zhost::pushInput(pass);
        if (enterAtEnd)
            zhost::pushInput("enter");
    }

    // Only red and green are handed over; the tests expect blue 255 both for the default 255/0
    // (magenta) and for 0/255 (cyan).
    bool pick(Circles& circles, unsigned char red = 255, unsigned char green = 0)
    {
        return CreateFeather::MainNative(red, green, circles, kPrompt);
    }

    static bool near(const AcGePoint3d& p, double x, double y)
    {
        // Compares x and y only, within 1e-9; z is ignored.
        return std::abs(p.x - x) < 1e-9 && std::abs(p.y - y) < 1e-9;
    }

    bool m_locked = false;
};

// A snapshot of one marker circle, read so that the assertions run after the object is closed
// again.
struct CircleLook
{
    AcGePoint3d centre;
    double radius = 0;
    AcCmColor colour;
    std::wstring layer;
    bool erased = false;
};

CircleLook look(AcDbObjectId id)
{
    CircleLook result;
    AcDbCircle* circle = nullptr;
    // The last argument opens erased objects too, so the RemoveCircle tests can read erased as
    // true instead of getting an open failure.
    Acad::ErrorStatus es = acdbOpenObject(circle, id, AcDb::kForRead, true);
    EXPECT_EQ(es, Acad::eOk);
    // On failure the default look comes back (radius 0, not erased); the EXPECT above has already
    // recorded the error.
    if (es != Acad::eOk)
        return result;
    result.centre = circle->center();
    result.radius = circle->radius();
    result.colour = circle->color();
    result.layer = circle->layer().wstring();
    result.erased = circle->isErased();
    circle->close();
    return result;
}

} // namespace

TEST_F(CreateFeatherTest, PickingSessionMarksUnmarksAndFeedsConnectorInfo)
{
    // The markers must land on the current layer, so a layer other than the default one is made
    // current first.
    btest::ensureLayers({L"Markers"});
    {
        AcDbLayerTable* layers = nullptr;
        ASSERT_EQ(database()->getLayerTable(layers, AcDb::kForRead), Acad::eOk);
        AcDbObjectId markers;
        ASSERT_EQ(layers->getAt(L"Markers", markers), Acad::eOk);
        layers->close();
        ASSERT_EQ(database()->setClayer(markers), Acad::eOk);
    }
    AcDbObjectId def = btest::deviceBlock(L"DEV");
    AcDbObjectId camera = btest::insertDevice(def, 0, 0, L"CAM1", L"Hall", L"Sony X");
    AcDbObjectId matrix = btest::insertDevice(def, 100, 0, L"MX1", L"Rack", L"Extron M");

    // The fourth window repeats the first, so the camera's HDMI marker is toggled on and then off
    // again.
    answer({windowAround(btest::kInputX, btest::kFirstSlotY),        // mark camera HDMI
            windowAround(100 + btest::kOutputX, btest::kFirstSlotY), // mark matrix LAN
            windowAround(100 + btest::kInputX, btest::kSecondSlotY), // mark matrix SDI
            windowAround(btest::kInputX, btest::kFirstSlotY)});      // unmark camera HDMI
    Circles circles;
    // A session ended by Enter is expected to return false.
    EXPECT_FALSE(pick(circles));

    // Two of four picks remain, in picking order. The centres are the matrix's outer stub ends
    // shifted by its insertion at x 100: 122, -6 on the output side (side 0) and 78, -10 on the
    // input side.
    ASSERT_EQ(circles.size(), 2u);
    EXPECT_TRUE(near(circles[0].centre, 122, -6));
    EXPECT_EQ(circles[0].blockRefId, matrix);
    EXPECT_EQ(circles[0].side, 0);
    EXPECT_TRUE(near(circles[1].centre, 78, -10));
    EXPECT_EQ(circles[1].blockRefId, matrix);

    // The drawing holds exactly the two markers: radius 2, magenta, on the current layer.
    std::vector<AcDbObjectId> inDrawing = btest::circleIds();
    // Exactly two circles means the unmarked HDMI circle was taken out of the drawing, not just
    // out of the vector.
    ASSERT_EQ(inDrawing.size(), 2u);
    for (const CreateFeather::ConnectorCircle& c : circles) {
        ASSERT_NE(std::find(inDrawing.begin(), inDrawing.end(), c.circleId), inDrawing.end());
        CircleLook marker = look(c.circleId);
        EXPECT_TRUE(near(marker.centre, c.centre.x, c.centre.y));
        EXPECT_DOUBLE_EQ(marker.radius, 2.0);
        EXPECT_TRUE(marker.colour.isByColor());
        EXPECT_EQ(marker.colour.red(), 255);
        EXPECT_EQ(marker.colour.green(), 0);
        EXPECT_EQ(marker.colour.blue(), 255);
        EXPECT_EQ(marker.layer, L"Markers");
    }

    // Every pass asked with the caller's prompt, for the point and for the corner.
    const std::string prompt = "Select the connectors on the output side and press Enter";
    // Each match restarts the search one character further on, so every occurrence is counted
    // once.
    size_t asked = 0;
    for (size_t at = transcript().find(prompt); at != std::string::npos;
         at = transcript().find(prompt, at + 1))
        ++asked;
    // Four passes ask twice each (point and corner), 8, plus the point prompt that the final Enter
    // answered, 9.
    EXPECT_EQ(asked, 9u); // four passes of two prompts and the final point prompt
    // Every queued answer was read, so no pass stopped early.
    EXPECT_TRUE(zhost::remainingInput().empty());

    // What the caller then reads at each marker.
    btest::OpenReference ref(matrix);
    ASSERT_EQ(ref.status(), Acad::eOk);
    ConnectorInfo lan =
        StaticGeometry::GetConnectorInfo(ref.get(), StaticGeometry::Point3dTo2d(circles[0].centre));
    EXPECT_EQ(lan.sysname, AcString(L"MX1"));
    EXPECT_EQ(lan.connector, AcString(L"LAN"));
    EXPECT_EQ(lan.port, AcString(L"Out"));
    EXPECT_EQ(lan.connectorLayer, AcString(L"LAN"));
    ConnectorInfo sdi =
        StaticGeometry::GetConnectorInfo(ref.get(), StaticGeometry::Point3dTo2d(circles[1].centre));
    EXPECT_EQ(sdi.connector, AcString(L"SDI"));
    EXPECT_EQ(sdi.port, AcString(L"In 02"));
    EXPECT_EQ(sdi.location, AcString(L"Rack"));
    EXPECT_EQ(sdi.model, AcString(L"Extron M"));
    (void)camera;
}

TEST_F(CreateFeatherTest, AWindowOverTheInnerEndAlonePicksTheStub)
{
    AcDbObjectId def = btest::deviceBlock(L"DEV");
    btest::insertDevice(def, 0, 0, L"CAM1", L"Hall", L"Sony X");
    // The half-unit window crosses only the stub's inner end on the outline at x -16, yet the
    // marker goes to the outer end.
    answer({windowAround(-16, btest::kSecondSlotY, 0.5)});
    Circles circles;
    pick(circles);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_TRUE(near(circles[0].centre, btest::kInputX, btest::kSecondSlotY));
}

TEST_F(CreateFeatherTest, SecondCallUnmarksInsteadOfRecolouring)
{
    AcDbObjectId def = btest::deviceBlock(L"DEV");
    AcDbObjectId camera = btest::insertDevice(def, 0, 0, L"CAM1", L"Hall", L"Sony X");
    Circles circles;

    // The first call marks the camera's HDMI input and its LAN output.
    answer({windowAround(btest::kInputX, btest::kFirstSlotY),
            windowAround(btest::kOutputX, btest::kFirstSlotY)});
    pick(circles, 255, 0);
    ASSERT_EQ(circles.size(), 2u);

    // The second call hits the HDMI end again, which removes its marker even though the colour
    // differs, and adds the SDI end in cyan.
    answer({windowAround(btest::kInputX, btest::kFirstSlotY),
            windowAround(btest::kInputX, btest::kSecondSlotY)});
    pick(circles, 0, 255);
    ASSERT_EQ(circles.size(), 2u);
    // The removed record leaves the vector and the new one is appended, so the LAN record moves to
    // the front.
    EXPECT_TRUE(near(circles[0].centre, btest::kOutputX, btest::kFirstSlotY));
    EXPECT_EQ(circles[0].side, 0);
    EXPECT_TRUE(near(circles[1].centre, btest::kInputX, btest::kSecondSlotY));
    EXPECT_EQ(circles[1].side, 1);
    EXPECT_EQ(circles[1].blockRefId, camera);
    CircleLook cyan = look(circles[1].circleId);
    EXPECT_EQ(cyan.colour.red(), 0);
    EXPECT_EQ(cyan.colour.green(), 255);
    EXPECT_EQ(cyan.colour.blue(), 255);
    EXPECT_EQ(btest::circleIds().size(), 2u);
}

TEST_F(CreateFeatherTest, EnterOrEscapeEndsAndKeepsEarlierMarkers)
{
    AcDbObjectId def = btest::deviceBlock(L"DEV");
    btest::insertDevice(def, 0, 0, L"CAM1", L"Hall", L"Sony X");
    Circles circles;
    // This session is ended by the Enter that answer() queues after the window.
    answer({windowAround(btest::kInputX, btest::kFirstSlotY)});
    pick(circles);
    ASSERT_EQ(circles.size(), 1u);

    // Escape at the corner prompt ends the picking too.
    zhost::pushInput({"-23,-11", "escape", "-23,-11", "-21,-9"});
    pick(circles);
    EXPECT_EQ(circles.size(), 1u);
    EXPECT_EQ(btest::circleIds().size(), 1u);
    EXPECT_EQ(zhost::remainingInput().size(), 2u);
    zhost::clearInput();

    // With nothing left to answer, the first prompt ends it at once.
    pick(circles);
    EXPECT_EQ(circles.size(), 1u);
}

TEST_F(CreateFeatherTest, EmptyCrossingWindowEndsTheWholePicking)
{
    AcDbObjectId def = btest::deviceBlock(L"DEV");
    btest::insertDevice(def, 0, 0, L"CAM1", L"Hall", L"Sony X");
    // The first window at (500, 500) holds no block, which prints the message and ends the whole
    // session at once.
    answer({windowAround(500, 500), windowAround(btest::kInputX, btest::kFirstSlotY)});
    Circles circles;
    pick(circles);
    EXPECT_TRUE(circles.empty());
    EXPECT_TRUE(btest::circleIds().empty());
    EXPECT_NE(printed().find("\nNo blocks selected."), std::string::npos);
    // The second window's two corners and the Enter make three unread answers.
    EXPECT_EQ(zhost::remainingInput().size(), 3u); // the next window and Enter were never read
    zhost::clearInput();
}

TEST_F(CreateFeatherTest, BlocksWithoutConnectorKindGiveNoStubs)
{
    AcDbObjectId def = btest::deviceBlock(L"DEV");
    // Blocks carrying only RACKNAME or MODEL are selected, so no "No blocks selected" message
    // appears, but they yield no stubs.
    btest::insert(def, 0, 0, {{L"RACKNAME", L"R1"}});
    btest::insert(def, 0, 100, {{L"MODEL", L"X"}});
    answer({windowAround(btest::kInputX, btest::kFirstSlotY),
            windowAround(btest::kInputX, 100 + btest::kFirstSlotY)});
    Circles circles;
    pick(circles);
    EXPECT_TRUE(circles.empty());
    EXPECT_TRUE(btest::circleIds().empty());
    EXPECT_EQ(printed().find("No blocks selected"), std::string::npos);
}

TEST_F(CreateFeatherTest, PanelStubsAreTwoUnitsLong)
{
    AcDbObjectId def = btest::panelBlock(L"PANEL");
    AcDbObjectId panel = btest::insert(def, 10, 10, {{L"PATCHNAME", L"PP1"}, {L"TYPE", L"RJ45"}});
    AcDbObjectId term = btest::insert(def, 10, 50, {{L"TERMNAME", L"TP1"}, {L"TYPE", L"XLR"}});
    // The outer ends sit at (8, 7) and (8, 43), offset from the insertions at (10, 10) and (10,
    // 50).
    answer({windowAround(8, 7), windowAround(8, 43)});
    Circles circles;
    pick(circles);
    ASSERT_EQ(circles.size(), 2u);
    EXPECT_TRUE(near(circles[0].centre, 8, 7));
    EXPECT_EQ(circles[0].blockRefId, panel);
    EXPECT_TRUE(near(circles[1].centre, 8, 43));
    EXPECT_EQ(circles[1].blockRefId, term);
}

TEST_F(CreateFeatherTest, StubBeforeItsOutlineIsNotMarkedAtTheOrigin)
{
    // The stub comes first in the definition, so no outline line can orient it yet; a second
    // stub lies on no vertical outline line at all.
    btest::BlockBuilder block;
    // The first line is defined before the border; the last line lies at x 30 to 36, touching
    // neither vertical border at x -16 or 16.
    block.line(-16, -6, -22, -6).border(-16, -12, 16, 2).line(30, -10, 36, -10);
    AcDbObjectId def = block.define(L"STUB_FIRST");
    AcDbObjectId id = btest::insert(def, 0, 0, {{L"SYSNAME", L"ODD1"}});
    Circles circles;
    // One window per picking, so that two such stubs cannot toggle one marker away.
    const AcGePoint2d stubEnds[] = {{-22, -6}, {36, -10}};
    for (const AcGePoint2d& stubEnd : stubEnds) {
        answer({windowAround(stubEnd.x, stubEnd.y)});
        pick(circles);
        EXPECT_TRUE(circles.empty());
        for (const AcGePoint3d& centre : btest::circleCentres())
            EXPECT_FALSE(near(centre, 0, 0)) << "marker at the drawing origin";
        EXPECT_TRUE(btest::circleIds().empty());
    }

    // The same stub after the outline is picked as usual.
    btest::BlockBuilder sound;
    // Same stub after the border: it is oriented and picked, with its outer end at -22, 94 because
    // of the insertion at y 100.
    sound.border(-16, -12, 16, 2).line(-16, -6, -22, -6);
    btest::insert(sound.define(L"STUB_AFTER"), 0, 100, {{L"SYSNAME", L"OK1"}});
    answer({windowAround(-22, 94)});
    pick(circles);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_TRUE(near(circles[0].centre, -22, 94));
    (void)id;
}

TEST_F(CreateFeatherTest, TwoStubsWithOneOuterEndCancelOut)
{
    // The camera's output end meets the second device's input end at (22, -6).
    AcDbObjectId def = btest::deviceBlock(L"DEV");
    // The camera's output end at 0 + 22 and the second device's input end at 44 - 22 meet at x 22.
    btest::insertDevice(def, 0, 0, L"CAM1", L"Hall", L"Sony X");
    btest::insertDevice(def, 44, 0, L"MX1", L"Hall", L"Extron M");
    // One window crosses both stubs; their two toggles at the same outer end cancel, leaving no
    // marker.
    answer({windowAround(22, -6, 0.5)});
    Circles circles;
    pick(circles);
    EXPECT_TRUE(circles.empty());
    EXPECT_TRUE(btest::circleIds().empty());
}

TEST_F(CreateFeatherTest, RemoveCircleErasesTheMarkerAndDropsItsRecord)
{
    AcDbObjectId def = btest::deviceBlock(L"DEV");
    btest::insertDevice(def, 0, 0, L"CAM1", L"Hall", L"Sony X");
    answer({windowAround(btest::kInputX, btest::kFirstSlotY),
            windowAround(btest::kInputX, btest::kSecondSlotY),
            windowAround(btest::kOutputX, btest::kFirstSlotY)});
    Circles circles;
    pick(circles);
    ASSERT_EQ(circles.size(), 3u);
    // The ids are kept before removal because the vector shifts afterwards.
    const AcDbObjectId first = circles[0].circleId;
    const AcDbObjectId last = circles[2].circleId;

    // `which` may be an element of the vector itself.
    EXPECT_EQ(CreateFeather::RemoveCircle(circles, circles[2]), Acad::eOk);
    ASSERT_EQ(circles.size(), 2u);
    EXPECT_TRUE(look(last).erased);

    // A record that is not in the vector changes nothing.
    CreateFeather::ConnectorCircle stranger(AcGePoint3d(1, 2, 0), AcDbObjectId::kNull, 0,
                                            AcDbObjectId::kNull);
    // Both ids are kNull and no centre matches, so nothing is removed and eOk still comes back.
    EXPECT_EQ(CreateFeather::RemoveCircle(circles, stranger), Acad::eOk);
    EXPECT_EQ(circles.size(), 2u);

    // A marker that cannot be opened for write leaves the vector but stays in the drawing.
    AcDbCircle* reader = nullptr;
    // Holding the circle open for read makes RemoveCircle's open for write fail; it still drops
    // the record and returns eOk.
    ASSERT_EQ(acdbOpenObject(reader, first, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(CreateFeather::RemoveCircle(circles, circles[0]), Acad::eOk);
    reader->close();
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_FALSE(look(first).erased);

    // Callers take the rest off from the last record back.
    while (!circles.empty())
        EXPECT_EQ(CreateFeather::RemoveCircle(circles, circles.back()), Acad::eOk);
    EXPECT_EQ(btest::circleIds().size(), 1u); // only the one that could not be opened
}

TEST_F(CreateFeatherTest, RemoveCircleWithoutWorkingDatabaseFailsWith124)
{
    AcDbObjectId def = btest::deviceBlock(L"DEV");
    btest::insertDevice(def, 0, 0, L"CAM1", L"Hall", L"Sony X");
    answer({windowAround(btest::kInputX, btest::kFirstSlotY)});
    Circles circles;
    pick(circles);
    ASSERT_EQ(circles.size(), 1u);

    // With no current document there is no working database; RemoveCircle returns status 124,
    // keeps the record and erases nothing.
    zhost::setCurrentDocument(nullptr);
    ASSERT_EQ(acdbHostApplicationServices()->workingDatabase(), nullptr);
    EXPECT_EQ(static_cast<int>(CreateFeather::RemoveCircle(circles, circles[0])), 124);
    EXPECT_EQ(circles.size(), 1u);
    // Restoring the document lets the same record be removed normally below.
    zhost::setCurrentDocument(document());

    EXPECT_FALSE(look(circles[0].circleId).erased);
    EXPECT_EQ(CreateFeather::RemoveCircle(circles, circles[0]), Acad::eOk);
    EXPECT_TRUE(circles.empty());
    EXPECT_TRUE(btest::circleIds().empty());
}

TEST_F(CreateFeatherTest, ConnectedPointsOrientAgainstTheFirstVerticalOutlineLine)
{
    // A top line, then the right border at x 16, then the left border at x -16.
    std::vector<LineGeom> outline = {{AcGePoint3d(-16, 2, 0), AcGePoint3d(16, 2, 0)},
                                     {AcGePoint3d(16, -12, 0), AcGePoint3d(16, 2, 0)},
                                     {AcGePoint3d(-16, 2, 0), AcGePoint3d(-16, -12, 0)}};
    struct Case
    {
        const char* name;
        AcGePoint3d start, end;
        bool oriented;
        AcGePoint3d inner, outer;
    };
    // The inner end is the stub end on a vertical outline line and the outer end the other one;
    // the third case shows that a line lying outside the border's y range still orients.
    const std::vector<Case> cases = {
        {"starts on the right border", {16, -6, 0}, {22, -6, 0}, true, {16, -6, 0}, {22, -6, 0}},
        {"ends on the left border", {-22, -6, 0}, {-16, -6, 0}, true, {-16, -6, 0}, {-22, -6, 0}},
        {"beyond the border's extent", {16, 40, 0}, {22, 40, 0}, true, {16, 40, 0}, {22, 40, 0}},
        {"on no vertical line", {0, -6, 0}, {6, -6, 0}, false, {}, {}},
    };
    // A fresh AcDbLine and LineEndpoints per case, so a failed case cannot leave points from an
    // earlier one.
    for (const Case& c : cases) {
        AcDbLine line(c.start, c.end);
        LineEndpoints stub;
        EXPECT_EQ(GetConnectedPoints(outline, &line, stub), c.oriented) << c.name;
        EXPECT_TRUE(near(stub.inner, c.inner.x, c.inner.y)) << c.name;
        EXPECT_TRUE(near(stub.outer, c.outer.x, c.outer.y)) << c.name;
    }
    AcDbLine line(AcGePoint3d(16, -6, 0), AcGePoint3d(22, -6, 0));
    LineEndpoints stub;
    // An empty outline or a null line gives false.
    EXPECT_FALSE(GetConnectedPoints({}, &line, stub));
    EXPECT_FALSE(GetConnectedPoints(outline, nullptr, stub));
}
