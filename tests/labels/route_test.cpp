// Cables along a sample route: the route picked, connectors of both sides picked by crossing
// windows; new polylines follow the route's bends and line up with their connectors.
#include "Classes/Cables/Aboc.h"
#include "labels_support.h"

using namespace labels;

namespace {

// CAM1 at (0, 0): outputs at (22, -6) and (22, -10). DEC1 at (200, 0): input at (178, -6);
// DEC2 at (200, -40): input at (178, -46).
class Route : public ZentaTest
{
protected:
    // Unlike the label tests, no locations are given to the devices.
    void SetUp() override
    {
        ZentaTest::SetUp();
        zentatest::buildSampleCatalogue();
        zentatest::placeCatalogueDevice("Altrivox", "AX-CAM20", "CAM1", 0, 0);
        zentatest::placeCatalogueDevice("Altrivox", "dm-100", "DEC1", 200, 0);
        zentatest::placeCatalogueDevice("Altrivox", "dm-100", "DEC2", 200, -40);
    }

    // Answers in the order the command asks. First comes the route pick. Then each first-side
    // connector is given by a 2×2 window around it, and "enter" ends that side. The second side
    // follows in the same way. windowAround gives two corner strings, pushed together.
    void answer(const std::string& routePick, const std::vector<std::pair<double, double>>& first,
                const std::vector<std::pair<double, double>>& second)
    {
        pushInput("pick " + routePick);
        for (const auto& [x, y] : first)
            zhost::pushInput(windowAround(x, y));
        pushInput("enter");
        for (const auto& [x, y] : second)
            zhost::pushInput(windowAround(x, y));
        pushInput("enter");
    }

    // The polylines of model space other than the route, as point lists.
    std::vector<std::vector<std::string>> cables(const AcDbObjectId& route)
    {
        std::vector<std::vector<std::string>> result;
        for (const auto& line : zentatest::polylines(database()))
            if (line.id != route)
                result.push_back(line.points());
        return result;
    }
};

// The route itself joins CAM1's output at -10 to DEC2 at -46, so only the pair (22,-6)→(178,-6)
// gets a new polyline. It copies the bend at x 100, but both of its ends are at y -6, so the
// bend's two vertices coincide at 100,-6. No circles remain, and no polyline carries data.
TEST_F(Route, CablesFollowTheRouteAndTheRouteIsItsOwnPair)
{
    const AcDbObjectId route = addPolyline({{22, -10}, {100, -10}, {100, -46}, {178, -46}});
    answer("60,-10", {{22, -6}, {22, -10}}, {{178, -6}, {178, -46}});
    Aboc::DrawAbocPolylines();
    EXPECT_EQ(cables(route),
              (std::vector<std::vector<std::string>>{{"22,-6", "100,-6", "100,-6", "178,-6"}}));
    EXPECT_EQ(zentatest::circles(database()).live, 0);
    for (const auto& line : zentatest::polylines(database()))
        EXPECT_TRUE(zentatest::xdataItems(line.id, nullptr).empty());
}

// The route is reversed in place to start on the first side. The cable drawn afterwards matches
// the cable of the previous test.
TEST_F(Route, RouteDrawnTheOtherWayIsReversedFirst)
{
    const AcDbObjectId route = addPolyline({{178, -46}, {100, -46}, {100, -10}, {22, -10}});
    answer("60,-10", {{22, -6}, {22, -10}}, {{178, -6}, {178, -46}});
    Aboc::DrawAbocPolylines();
    EXPECT_EQ(zentatest::polylineOf(route).points(),
              (std::vector<std::string>{"22,-10", "100,-10", "100,-46", "178,-46"}));
    EXPECT_EQ(cables(route),
              (std::vector<std::vector<std::string>>{{"22,-6", "100,-6", "100,-6", "178,-6"}}));
}

// The route leaves at (22,-6), so the new cable pairs (22,-10) with (178,-46). The vertex after
// the start takes the start height (60,-10), the middle vertex keeps the route's own point
// (80,-30), and the vertex before the end takes the end height (120,-46).
TEST_F(Route, FiveVertexRouteKeepsItsMiddleVertex)
{
    const AcDbObjectId route = addPolyline({{22, -6}, {60, -6}, {80, -30}, {120, -6}, {178, -6}});
    answer("40,-6", {{22, -6}, {22, -10}}, {{178, -6}, {178, -46}});
    Aboc::DrawAbocPolylines();
    EXPECT_EQ(cables(route), (std::vector<std::vector<std::string>>{
                                 {"22,-10", "60,-10", "80,-30", "120,-46", "178,-46"}}));
}

// The point (-22,-6) lies on CAM1's left edge, since its box spans x -22..22, so it is a third
// first-side connector. With only two second-side connectors, two cables are drawn, and (22,-10)
// gets none. The route lies at y 100, away from every connector.
TEST_F(Route, ThreeFirstSideConnectorsAndTwoSecondMakeTwoCables)
{
    const AcDbObjectId route = addPolyline({{0, 100}, {50, 100}, {90, 100}});
    pushInput("pick 25,100");
    for (const auto& [x, y] :
         std::vector<std::pair<double, double>>{{22, -6}, {22, -10}, {-22, -6}})
        zhost::pushInput(windowAround(x, y));
    pushInput("enter");
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{178, -6}, {178, -46}})
        zhost::pushInput(windowAround(x, y));
    pushInput("enter");
    Aboc::DrawAbocPolylines();
    // A three-vertex route: P0, (route vertex 1 x, P0.y), P1. The route is reversed first
    // (its start x is not the top first-side x).
    EXPECT_EQ(cables(route), (std::vector<std::vector<std::string>>{
                                 {"22,-6", "50,-6", "178,-6"}, {"-22,-6", "50,-6", "178,-46"}}));
    EXPECT_EQ(zentatest::circles(database()).live, 0);
}

// With no first-side connectors, nothing is drawn. The route, though it starts on the second side,
// is not reversed either.
TEST_F(Route, SecondSideOnlyDrawsNothingAndLeavesTheRoute)
{
    const AcDbObjectId route = addPolyline({{178, -46}, {100, -46}, {100, -10}, {22, -10}});
    answer("60,-10", {}, {{178, -6}, {178, -46}});
    Aboc::DrawAbocPolylines();
    EXPECT_EQ(zentatest::polylineOf(route).points(),
              (std::vector<std::string>{"178,-46", "100,-46", "100,-10", "22,-10"}));
    EXPECT_TRUE(cables(route).empty());
    EXPECT_EQ(zentatest::circles(database()).live, 0);
}

TEST_F(Route, NoRoutePickedEndsTheCommand)
{
    // The pick hits nothing. Because the run stops there, no connector answers are pushed at all.
    pushInput("pick 60,60");
    Aboc::DrawAbocPolylines();
    EXPECT_TRUE(zentatest::polylines(database()).empty());
    EXPECT_EQ(zentatest::circles(database()).live, 0);
}

} // namespace
