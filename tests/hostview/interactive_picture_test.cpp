// What the drawing view shows: zooming and panning, and the renders each change costs.
#include "interactive_support.h"

TEST_F(InteractiveView, ZoomPanAndExtents)
{
    append(line(100, 100, 300, 200));
    // Home fits the drawing: both ends inside the view, the width mostly used.
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_Home);
    const QPointF a = view()->toView(QPointF(100, 100)), b = view()->toView(QPointF(300, 200));
    EXPECT_TRUE(QRectF(view()->rect()).contains(a));
    EXPECT_TRUE(QRectF(view()->rect()).contains(b));
    EXPECT_GT(b.x() - a.x(), view()->width() * 0.8);

    // The wheel zooms about the cursor: the world point under it stays there.
    const QPointF cursor(200, 150);
    const QPointF under = view()->toWorld(cursor);
    const double scale = view()->scale();
    QWheelEvent wheel(cursor, view()->mapToGlobal(cursor), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view(), &wheel);
    EXPECT_GT(view()->scale(), scale);
    const QPointF after = view()->toView(under);
    EXPECT_NEAR(after.x(), cursor.x(), 1e-6);
    EXPECT_NEAR(after.y(), cursor.y(), 1e-6);

    // The middle button drags the drawing along.
    const QPointF before = view()->toView(QPointF(200, 150));
    QTest::mousePress(view(), Qt::MiddleButton, Qt::NoModifier, QPoint(300, 300));
    QTest::mouseMove(view(), QPoint(350, 320));
    QTest::mouseRelease(view(), Qt::MiddleButton, Qt::NoModifier, QPoint(350, 320));
    const QPointF moved = view()->toView(QPointF(200, 150));
    EXPECT_NEAR(moved.x() - before.x(), 50.0, 1e-6);
    EXPECT_NEAR(moved.y() - before.y(), 20.0, 1e-6);

    // The tool bar's action fits the drawing again.
    window->zoomExtentsAction()->trigger();
    EXPECT_TRUE(QRectF(view()->rect()).contains(view()->toView(QPointF(300, 200))));
    EXPECT_TRUE(QRectF(view()->rect()).contains(view()->toView(QPointF(100, 100))));
}

TEST_F(InteractiveView, PromptsAndDragSamplesDrawOverThePictureAlreadyMade)
{
    append(line(20, 20, 30, 20));
    sharpShot(view());
    const long before = view()->renders();
    // What the screen shows at each prompt, and the renders it took.
    std::vector<long> renders;
    const auto shown = [&] {
        sharpShot(view());
        renders.push_back(view()->renders() - before);
    };
    then([&](const zhost::InputRequest&) {
        hover(pixelOf(view(), 10, 10));
        shown();
        QTest::keyClicks(input(), QStringLiteral("0,0"));
        QTest::keyClick(input(), Qt::Key_Return);
    });
    then([&](const zhost::InputRequest&) {
        hover(pixelOf(view(), 19, 21)); // the snap marker shows
        shown();
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, pixelOf(view(), 19, 21));
    });
    then([&](const zhost::InputRequest&) {
        shown();
        QTest::keyClick(input(), Qt::Key_Return);
    });
    session->runLine(QStringLiteral("PLINE"));
    // A dragged block follows three cursor moves, then a click places it.
    for (int i = 0; i < 4; ++i)
        then([&, i](const zhost::InputRequest& request) {
            EXPECT_EQ(request.kind, zhost::PromptKind::Drag);
            shown();
            const QPoint at = pixelOf(view(), 40 + 5 * i, 30);
            if (i < 3)
                QTest::mouseMove(view(), at);
            else
                QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, at);
        });
    session->runLine(QStringLiteral("HVJIG"));
    EXPECT_EQ(renders, (std::vector<long>{0, 0, 0, 1, 1, 1, 1}))
        << "one render for the polyline drawn, none for prompts, moves and samples";
    EXPECT_EQ(unplannedPrompts, 0);
    sharpShot(view());
    EXPECT_EQ(view()->renders() - before, 2) << "and one for the block placed";

    // Wheel notches that come before the next paint are joined into one render.
    const long beforeZoom = view()->renders();
    const double scale = view()->scale();
    const QPointF cursor(200, 150);
    for (int notch = 0; notch < 3; ++notch) {
        QWheelEvent wheel(cursor, view()->mapToGlobal(cursor), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view(), &wheel);
    }
    sharpShot(view());
    EXPECT_NEAR(view()->scale(), scale * 1.2 * 1.2 * 1.2, scale * 1e-9);
    EXPECT_EQ(view()->renders() - beforeZoom, 1);
}

TEST_F(InteractiveView, EveryViewChangeShowsTheDrawingAnew)
{
    append(line(20, 20, 30, 20));
    sharpShot(view());
    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    const QPointF cursor(300, 200);
    const Case cases[] = {
        {"Home", [this] { QTest::keyClick(view(), Qt::Key_Home); }},
        {"Page Up", [this] { QTest::keyClick(view(), Qt::Key_PageUp); }},
        {"arrow key", [this] { QTest::keyClick(view(), Qt::Key_Left); }},
        {"middle drag",
         [this] {
             QTest::mousePress(view(), Qt::MiddleButton, Qt::NoModifier, QPoint(300, 300));
             QTest::mouseMove(view(), QPoint(340, 310));
             QTest::mouseRelease(view(), Qt::MiddleButton, Qt::NoModifier, QPoint(340, 310));
         }},
        {"wheel",
         [&] {
             QWheelEvent wheel(cursor, view()->mapToGlobal(cursor), QPoint(), QPoint(0, -120),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(view(), &wheel);
         }},
        {"Zoom Extents", [this] { window->zoomExtentsAction()->trigger(); }},
    };
    view()->setFocus();
    for (const Case& c : cases) {
        const long before = view()->renders();
        c.change();
        const QImage shot = sharpShot(view());
        EXPECT_EQ(view()->renders() - before, 1) << c.what;
        // The line where the view now shows it.
        EXPECT_TRUE(colorNear(shot, view()->toView(QPointF(25, 20)), QColor(0, 0, 0), 1)) << c.what;
    }

    // A command that draws shows its drawing by itself, without a cursor move.
    const long before = view()->renders();
    then([this](const zhost::InputRequest&) {
        QTest::keyClicks(input(), QStringLiteral("22,24"));
        QTest::keyClick(input(), Qt::Key_Return);
    });
    then([this](const zhost::InputRequest&) {
        QTest::keyClicks(input(), QStringLiteral("28,24"));
        QTest::keyClick(input(), Qt::Key_Return);
    });
    then([this](const zhost::InputRequest&) { QTest::keyClick(input(), Qt::Key_Return); });
    session->runLine(QStringLiteral("PLINE"));
    QApplication::processEvents();
    EXPECT_EQ(view()->renders() - before, 1);
    EXPECT_EQ(unplannedPrompts, 0);
}

TEST_F(InteractiveView, WhatChangedOutsideACommandIsShownOnceTheHostIsIdle)
{
    const QPointF middle = view()->toView(QPointF(50, 40));
    QImage shot = sharpShot(view());
    EXPECT_FALSE(colorNear(shot, middle, QColor(0, 0, 0), 1));
    // A window of the plug-in changes the drawing: no command, no prompt, no regeneration.
    const long before = view()->renders();
    append(line(40, 40, 60, 40));
    append(line(40, 42, 60, 42));
    QApplication::processEvents();
    EXPECT_EQ(view()->renders() - before, 1) << "one render for both changes";
    EXPECT_TRUE(colorNear(view()->picture(), middle, QColor(0, 0, 0), 1));
    expectPictureCurrent("after the window's change");
    // Idle with nothing changed: no render.
    QTest::qWait(150);
    EXPECT_EQ(view()->renders() - before, 1);
    // A regeneration the window asks for runs when the command line is free.
    AcApDocument* doc = zhost::currentDocument();
    acDocManager->sendStringToExecute(doc, L"REGENALL\n", true, false, false);
    for (int i = 0; i < 50 && !zhost::queuedStrings().empty(); ++i)
        QTest::qWait(20);
    EXPECT_TRUE(zhost::queuedStrings().empty());
    EXPECT_EQ(zhost::regenCount(), 1);
    shot = sharpShot(view());
    EXPECT_TRUE(colorNear(shot, middle, QColor(0, 0, 0), 1));
}

// The window is sized again as it opens (once the window manager's frame is known): a drawing
// fitted stays fitted to the final size, and one zoomed by the person stays as zoomed.
TEST_F(InteractiveView, FittedDrawingStaysFittedWhileTheWindowIsSizedAgain)
{
    append(line(100, 100, 300, 200));
    view()->zoomExtents();
    for (const QSize size : {QSize(700, 500), QSize(640, 420), QSize(1000, 760)}) {
        window->resize(size);
        QApplication::processEvents();
        const QPointF a = view()->toView(QPointF(100, 100)), b = view()->toView(QPointF(300, 200));
        EXPECT_TRUE(QRectF(view()->rect()).contains(a)) << size.width();
        EXPECT_TRUE(QRectF(view()->rect()).contains(b)) << size.width();
        EXPECT_GT(std::max((b.x() - a.x()) / view()->width(), (a.y() - b.y()) / view()->height()),
                  0.8)
            << size.width();
    }
    view()->zoomAt(2.0, QPointF(100, 100));
    const double scale = view()->scale();
    window->resize(700, 500);
    QApplication::processEvents();
    EXPECT_EQ(view()->scale(), scale);
}

// The view draws zoomed in by an index of where the entities lie, which follows each change
// (an entity added, moved or erased) instead of reading the drawing again, and the picture is
// always the drawing as it is.
TEST_F(InteractiveView, ZoomedInTheViewDrawsByAnIndexThatFollowsEachChange)
{
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j)
            append(line(50.0 * i, 50.0 * j, 50.0 * i + 20, 50.0 * j + 10));
    window->zoomExtentsAction()->trigger();
    sharpShot(view());
    const long first = view()->indexBuilds();
    append(line(0, 0, 1000, 1000));
    sharpShot(view());
    expectPictureCurrent("after a change at the extents");
    view()->setView(QPointF(500, 500), 10.0);
    sharpShot(view());
    expectPictureCurrent("zoomed in");
    view()->setFocus();
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_PageUp, Qt::Key_Right, Qt::Key_PageDown}) {
        QTest::keyClick(view(), key);
        sharpShot(view());
        expectPictureCurrent("after a zoom or pan key");
    }
    const auto redAt = [this](double x, double y) {
        return colorNear(view()->picture(), view()->toView(QPointF(x, y)), QColor(255, 0, 0), 1);
    };
    const AcDbObjectId added = append(line(495, 495, 505, 505, 1));
    sharpShot(view());
    expectPictureCurrent("after an entity was added zoomed in");
    EXPECT_TRUE(redAt(500, 500));
    AcDbEntity* entity = nullptr;
    ASSERT_EQ(acdbOpenObject(entity, added, AcDb::kForWrite), Acad::eOk);
    entity->transformBy(AcGeMatrix3d::translation(AcGeVector3d(3, 1, 0)));
    entity->close();
    sharpShot(view());
    expectPictureCurrent("after it moved");
    EXPECT_TRUE(redAt(503, 501));
    EXPECT_FALSE(redAt(496, 496));
    ASSERT_EQ(acdbOpenObject(entity, added, AcDb::kForWrite), Acad::eOk);
    entity->erase();
    entity->close();
    sharpShot(view());
    expectPictureCurrent("after it was erased");
    EXPECT_FALSE(redAt(503, 501));
    EXPECT_EQ(view()->indexBuilds(), first) << "each change followed, the drawing never read again";
}
