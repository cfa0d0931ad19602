// Points snapped to the ends and centres near the cursor, and selection corners never snapped.
#include "interactive_support.h"

TEST_F(InteractiveView, ClickNearAnEndTakesItExactlyWithAMarkerAndF3SwitchesSnapping)
{
    append(line(20, 20, 30, 20));
    append(new AcDbCircle(AcGePoint3d(60, 50, 0), AcGeVector3d::kZAxis, 5.0));
    append(new AcDbBlockReference(AcGePoint3d(40, 30, 0), jigBlock())); // a 2 x 1 rectangle
    auto* route = new AcDbPolyline;
    route->addVertexAt(0, AcGePoint2d(70, 30));
    route->addVertexAt(1, AcGePoint2d(80, 40));
    route->addVertexAt(2, AcGePoint2d(92, 34));
    append(route);
    struct Case
    {
        const char* what;
        double x, y;
    };
    const Case ends[] = {
        {"line end", 20, 20},
        {"circle centre", 60, 50},
        {"block insertion point", 40, 30},
        {"line end inside a block", 42, 31},
        {"polyline's first vertex", 70, 30},
        {"polyline's middle vertex", 80, 40},
        {"polyline's last vertex", 92, 34},
    };
    // Three pixels right and two up of the point: under the cursor, not on it.
    const auto near = [this](double x, double y) { return pixelOf(view(), x, y) + QPoint(3, -2); };
    // Resets seen(), plans one answer that hovers a few pixels off the point, counts the marker
    // pixels drawn there, then clicks at the same pixel, and runs HVPOINT, which takes that
    // answer; c is captured by value and marker by reference, so the count reaches the caller.
    const auto clickNear = [&](const Case& c, int& marker) {
        seen() = Seen();
        then([&, c](const zhost::InputRequest&) {
            hover(near(c.x, c.y));
            marker = markerPixelsAt(view(), c.x, c.y);
            QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, near(c.x, c.y));
        });
        session->runLine(QStringLiteral("HVPOINT"));
        ASSERT_EQ(seen().status, RTNORM) << c.what;
    };
    for (const Case& c : ends) {
        int marker = 0;
        clickNear(c, marker);
        // Exact equality, not a tolerance: a snapped click must give the entity's own coordinates,
        // e.g. 20,20 for the line end, not the world point of the pixel clicked.
        EXPECT_EQ(seen().point.x, c.x) << c.what;
        EXPECT_EQ(seen().point.y, c.y) << c.what;
        EXPECT_GT(marker, 4) << c.what << ": the marker shows before the click";
    }

    // F3 switches snapping off, wherever the focus is: the click is taken where it is.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    input()->setFocus();
    QTest::keyClick(input(), Qt::Key_F3);
    EXPECT_FALSE(view()->snapping());
    int marker = -1;
    clickNear(ends[0], marker);
    // With snapping off the point is the world position of the pixel clicked, so it matches within
    // 0.1 unit yet differs from the line end at 20.
    const QPointF clicked = view()->toWorld(QPointF(near(20, 20)));
    EXPECT_NEAR(seen().point.x, clicked.x(), 0.1);
    EXPECT_NEAR(seen().point.y, clicked.y(), 0.1);
    EXPECT_NE(seen().point.x, 20.0);
    // marker starts at -1 so that a hover which never counted would fail here as well.
    EXPECT_EQ(marker, 0);
    // The second F3 restores snapping, so the transcript must hold both the off and the on
    // messages.
    QTest::keyClick(input(), Qt::Key_F3);
    EXPECT_TRUE(view()->snapping());
    EXPECT_NE(zhost::transcript().find("<Snap off>\n"), std::string::npos) << zhost::transcript();
    EXPECT_NE(zhost::transcript().find("<Snap on>\n"), std::string::npos);
    EXPECT_EQ(unplannedPrompts, 0);
}

TEST_F(InteractiveView, SelectionCornersAreNeverSnappedWhoeverAsksForThem)
{
    append(line(20, 20, 30, 20));
    // Three pixels right and two up of the line's end.
    const QPoint near = pixelOf(view(), 20, 20) + QPoint(3, -2);
    const QPointF clicked = view()->toWorld(QPointF(near));
    struct Case
    {
        const wchar_t* prompt;
        bool snaps;
    };
    // Plain point prompts, the empty one included, snap; prompts for connectors or corners do not,
    // and the capitalised corner prompt is expected to be unsnapped too.
    const Case cases[] = {
        {L"\nPick a point: ", true},
        {L"\nSpecify start point: ", true},
        {L"", true},
        {L"\nSelect the connectors on one side and press Enter", false},
        {L"Select the connectors on the output side and press Enter", false},
        {L"\nSpecify first corner: ", false},
        {L"\nOther CORNER: ", false},
    };
    for (const Case& c : cases) {
        // The trimmed prompt labels failures; the empty prompt gives an empty label.
        const std::string what = QString::fromWCharArray(c.prompt).trimmed().toStdString();
        seen() = Seen();
        // Set after the reset, since assigning a fresh Seen would clear it.
        seen().pointPrompt = c.prompt;
        then([&](const zhost::InputRequest& request) {
            // The request marks itself a selection corner exactly when the click is expected to
            // stay unsnapped.
            EXPECT_EQ(request.selectionCorner, !c.snaps) << what;
            hover(near);
            QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, near);
        });
        session->runLine(QStringLiteral("HVPOINT"));
        ASSERT_EQ(seen().status, RTNORM) << what;
        if (c.snaps) {
            EXPECT_EQ(seen().point.x, 20.0) << what;
            EXPECT_EQ(seen().point.y, 20.0) << what;
        } else {
            EXPECT_NEAR(seen().point.x, clicked.x(), 0.1) << what;
            EXPECT_NEAR(seen().point.y, clicked.y(), 0.1) << what;
            EXPECT_NE(seen().point.x, 20.0) << what;
        }
    }

    // The second corner (acedGetCorner), whatever its prompt says, clicked or released there.
    for (const bool dragged : {false, true}) {
        seen() = Seen();
        const QPoint from = pixelOf(view(), 10, 30);
        // The first corner goes to 10,30, away from the line; when dragged, only the press happens
        // here and the release comes at the second prompt.
        then([&](const zhost::InputRequest&) {
            if (dragged)
                QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, from);
            else
                QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, from);
        });
        then([&](const zhost::InputRequest& request) {
            EXPECT_TRUE(request.selectionCorner);
            // The pointer moves to the release pixel first, so the drag ends where the corner is
            // checked.
            QTest::mouseMove(view(), near);
            if (dragged)
                QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, near);
            else
                QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, near);
        });
        session->runLine(QStringLiteral("HVCORNER"));
        ASSERT_EQ(seen().status, RTNORM) << dragged;
        // Whether clicked or released, the second corner is the pixel's world point, never the
        // nearby line end at 20,20.
        EXPECT_NEAR(seen().corner.x, clicked.x(), 0.1) << dragged;
        EXPECT_NEAR(seen().corner.y, clicked.y(), 0.1) << dragged;
        EXPECT_NE(seen().corner.x, 20.0) << dragged;
    }
    EXPECT_EQ(unplannedPrompts, 0);
}

TEST_F(InteractivePlugin, RouteClickedNearTheConnectorEndsGivesTheCablesOfTheTypedRoute)
{
    const std::vector<QPointF> route = {{22, -10}, {100, -10}, {100, -46}, {178, -46}};
    // The ends clicked a few pixels off the connector ends, the bends on their points.
    const std::vector<QPoint> off = {{3, -2}, {0, 0}, {0, 0}, {-2, 3}};
    const auto cables = [&](bool clicked) {
        // Whole drawing units fall on whole pixels, so a bend clicked on its pixel is exact.
        const double fx = view()->width() / 2.0 - std::floor(view()->width() / 2.0);
        const double fy = view()->height() / 2.0 - std::floor(view()->height() / 2.0);
        view()->setView(QPointF(100 + fx / 4.0, -25 - fy / 4.0), 4.0);
        // One planned answer per vertex; i and clicked are copied into each, while route and off
        // are read when the answer runs.
        for (size_t i = 0; i < route.size(); ++i)
            then([&, i, clicked](const zhost::InputRequest&) {
                if (clicked)
                    QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier,
                                      pixelOf(view(), route[i].x(), route[i].y()) + off[i]);
                else
                    session->answer(view()->pointText(route[i]));
            });
        // Enter answers the prompt that follows the vertices, which ends the polyline.
        answers({"enter"});
        session->runLine(QStringLiteral("PLINE"));
        // A pick on the route, then corner pairs that frame the connector ends (e.g. 21,-7 and
        // 23,-5 around 22,-6), with Enter after each side.
        answers({"pick 60,-10", "21,-7", "23,-5", "21,-11", "23,-9", "enter", "177,-7", "179,-5",
                 "177,-47", "179,-45", "enter"});
        session->runLine(QStringLiteral("ABOC"));
        std::vector<std::vector<std::string>> lines;
        for (const auto& drawn : zentatest::polylines(workingDb()))
            lines.push_back(drawn.points());
        return lines;
    };
    // The typed run sets the expected result; a new document with the devices placed again gives
    // the clicked run the same drawing.
    const std::vector<std::vector<std::string>> typed = cables(false);
    // Two polylines are expected, and the first must be the route with every vertex exact, so the
    // clicked run can only match if the off-pixel end clicks snapped onto the ends.
    ASSERT_EQ(typed.size(), 2u) << "the route and one cable along it";
    EXPECT_EQ(typed[0], (std::vector<std::string>{"22,-10", "100,-10", "100,-46", "178,-46"}));
    zhost::newDocument();
    placeDevices();
    EXPECT_EQ(cables(true), typed);
    EXPECT_EQ(unplannedPrompts, 0);
}

TEST_F(InteractivePlugin, MarkCablesCornerPressedNearTheNeighboursEndMarksTheConnectorInside)
{
    // CAM1's outputs end at (22,-6) and (22,-10), 16 pixels apart at 4 pixels a unit. Each
    // window holds one end; its first corner lies 5 pixels from the other end, where a point
    // snapped to that end would widen the window over it.
    const double fx = view()->width() / 2.0 - std::floor(view()->width() / 2.0);
    const double fy = view()->height() / 2.0 - std::floor(view()->height() / 2.0);
    view()->setView(QPointF(100 + fx / 4.0, -25 - fy / 4.0), 4.0);
    struct Case
    {
        const char* what;
        QPointF first, second; // the corners' world points
        QPointF marked;
        bool dragged; // a press, drag and release; else two clicks
    };
    // E.g. first corner 23,-9.25 lies 1 unit across and 0.75 up from 22,-10, 1.25 units, which is
    // 5 pixels at this scale.
    const Case cases[] = {
        {"upper end, dragged", {23, -9.25}, {21, -5}, {22, -6}, true},
        {"upper end, two clicks", {23, -9.25}, {21, -5}, {22, -6}, false},
        {"lower end, dragged", {21, -6.75}, {23, -11}, {22, -10}, true},
        {"lower end, two clicks", {21, -6.75}, {23, -11}, {22, -10}, false},
    };
    for (const Case& c : cases) {
        QWidget* marking = openMarkCables(1);
        ASSERT_NE(marking, nullptr) << c.what;
        const QPoint first = pixelOf(view(), c.first.x(), c.first.y());
        const QPoint second = pixelOf(view(), c.second.x(), c.second.y());
        then([&, first](const zhost::InputRequest& request) {
            EXPECT_TRUE(request.selectionCorner) << c.what;
            // Hovered first, so a snap to the neighbour's end would have its chance before the
            // press.
            hover(first);
            if (c.dragged)
                QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, first);
            else
                QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, first);
        });
        then([&, second](const zhost::InputRequest&) {
            QTest::mouseMove(view(), second);
            if (c.dragged)
                QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, second);
            else
                QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, second);
        });
        std::vector<std::string> markers;
        // The third answer reads the circle markers, one per connector marked, then ends the side
        // with Enter.
        then([&](const zhost::InputRequest&) {
            // The side's markers stand while the next window is asked for.
            markers = circleCentres();
            session->answer("enter");
        });
        answers({"177,-7", "179,-5", "enter"});
        clickArrows(marking);
        EXPECT_EQ(markers,
                  (std::vector<std::string>{zentatest::pointText(c.marked.x(), c.marked.y())}))
            << c.what;
        // Each case closes its dialog and starts a new drawing, so markers from one case never
        // reach the next.
        marking->close();
        zhost::newDocument();
        placeDevices();
    }
    EXPECT_EQ(unplannedPrompts, 0);
}
