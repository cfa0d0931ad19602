// The prompt's markers (the snap marker, the pick box) and a dragged block when a window of the
// plug-in hides for a prompt: drawn where the pointer is now, or not until it comes back to the
// drawing, never where it last was inside the view.
#include "interactive_support.h"

#include <QVBoxLayout>

namespace {

enum class Asked { Point, Selection, Drag };

// What a plug-in window's slot does: hide the window, ask, show it again.
void ask(Asked kind)
{
    switch (kind) {
    case Asked::Point: {
        ads_point p = {0, 0, 0};
        acedGetPoint(nullptr, L"\nInsertion point: ", p);
        break;
    }
    case Asked::Selection: {
        ads_name set = {0, 0};
        if (acedSSGet(nullptr, nullptr, nullptr, nullptr, set) == RTNORM)
            acedSSFree(set);
        break;
    }
    case Asked::Drag: {
        ReferenceJig jig(jigBlock());
        jig.drag();
        break;
    }
    }
}

// The window system gives the pointer's moves to the window it is over: while it is over the
// plug-in's window standing above the view, the host's window hears nothing of them.
class PointerOverAnotherWindow : public QObject
{
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::Enter:
        case QEvent::Leave:
            return true;
        default:
            return false;
        }
    }
};

// Pixels of the pick box's top edge (ink on white) around a view point.
int pickBoxPixelsAt(DrawingView* view, const QPoint& at)
{
    const QImage shot = view->grab().toImage();
    return countPixels(shot, QRectF(at.x() - 3, at.y() - 4, 7, 1),
                       [](const QColor& c) { return sameColor(c, QColor(40, 40, 40), 30); });
}

} // namespace

TEST_F(InteractiveView, MarkersFollowThePointerWhenAWindowHidesForAPrompt)
{
    // The dragged block starts at the origin: in the view, where it must not show either.
    view()->setView(QPointF(30, 20), 8.0);
    append(line(20, 20, 30, 20));
    append(line(40, 30, 60, 30));
    // Where the pointer last was in the view (near the first line's end) and where it is when
    // the prompt starts, over the view (near the second line's end).
    const QPoint last = pixelOf(view(), 20, 20) + QPoint(3, -2);
    const QPoint now = pixelOf(view(), 40, 30) + QPoint(3, -2);

    QWidget plugin;
    plugin.setObjectName(QStringLiteral("StandIn"));
    auto* layout = new QVBoxLayout(&plugin);
    auto* button = new QPushButton(QStringLiteral("Place"), &plugin);
    layout->addWidget(button);
    Asked asked = Asked::Point;
    QObject::connect(button, &QPushButton::clicked, &plugin, [&] {
        plugin.hide();
        ask(asked);
        plugin.show();
    });

    struct Case
    {
        const char* what;
        Asked kind;
        bool overTheView; // the window stands over the view, else beside the host's window
    };
    const Case cases[] = {
        {"snap marker, pointer beside", Asked::Point, false},
        {"snap marker, pointer over the view", Asked::Point, true},
        {"pick box, pointer beside", Asked::Selection, false},
        {"pick box, pointer over the view", Asked::Selection, true},
        {"dragged block, pointer beside", Asked::Drag, false},
        {"dragged block, pointer over the view", Asked::Drag, true},
    };
    for (const Case& c : cases) {
        asked = c.kind;
        requests.clear();
        const QPoint globalNow = view()->mapToGlobal(now);
        if (c.overTheView)
            plugin.setGeometry(QRect(globalNow - QPoint(60, 20), QSize(160, 60)));
        else
            plugin.setGeometry(
                QRect(window->frameGeometry().topRight() + QPoint(40, 80), QSize(160, 60)));
        plugin.show();
        QApplication::processEvents();
        hover(last);
        // To the window's button: the view hears of it, if at all, as the pointer leaving it.
        PointerOverAnotherWindow elsewhere;
        if (c.overTheView) {
            window->windowHandle()->installEventFilter(&elsewhere);
            QCursor::setPos(globalNow);
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(view(), &leave);
        } else {
            QCursor::setPos(button->mapToGlobal(button->rect().center()));
        }
        QApplication::processEvents();

        bool sawPrompt = false;
        then([&](const zhost::InputRequest& request) {
            sawPrompt = true;
            EXPECT_FALSE(plugin.isVisible()) << c.what;
            const QImage shot =
                view()->grab().toImage().convertToFormat(view()->picture().format());
            if (!c.overTheView) {
                // Nothing over the picture until the pointer comes back to the drawing.
                EXPECT_TRUE(shot == view()->picture()) << c.what;
            } else if (c.kind == Asked::Point) {
                EXPECT_GT(markerPixelsAt(view(), 40, 30), 4) << c.what;
                EXPECT_EQ(markerPixelsAt(view(), 20, 20), 0) << c.what;
            } else if (c.kind == Asked::Selection) {
                EXPECT_GT(pickBoxPixelsAt(view(), now), 4) << c.what;
                EXPECT_EQ(pickBoxPixelsAt(view(), last), 0) << c.what;
            } else {
                // The block was placed at the pointer before this prompt (at the end it snaps
                // to, as a click there would be) and is drawn there: its right edge.
                const auto* reference = AcDbBlockReference::cast(request.dragEntity);
                ASSERT_NE(reference, nullptr);
                EXPECT_EQ(reference->position(), AcGePoint3d(40, 30, 0)) << c.what;
                EXPECT_TRUE(colorNear(shot, view()->toView(QPointF(42, 30.5)), QColor(0, 0, 0), 1))
                    << c.what;
            }
            window->windowHandle()->removeEventFilter(&elsewhere);
            session->answer("escape");
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(sawPrompt) << c.what;
        EXPECT_EQ(unplannedPrompts, 0) << c.what;
        window->windowHandle()->removeEventFilter(&elsewhere);
        // The pointer back in the view: the markers follow it again.
        hover(now);
    }
    plugin.hide();
}

// With the pointer elsewhere in the host's window (on the command line) nothing is drawn over
// the drawing; back in it, the markers and the dragged block are where the pointer is.
TEST_F(InteractiveView, PointerComingBackToTheViewBringsTheMarkers)
{
    view()->setView(QPointF(30, 20), 8.0); // the origin, where the dragged block starts, in view
    append(line(40, 30, 60, 30));
    const QPoint now = pixelOf(view(), 40, 30) + QPoint(3, -2);
    const auto pointerOnTheCommandLine = [this] {
        QCursor::setPos(input()->mapToGlobal(input()->rect().center()));
        QApplication::processEvents();
    };
    pointerOnTheCommandLine();
    then([&](const zhost::InputRequest&) {
        EXPECT_EQ(markerPixelsAt(view(), 40, 30), 0);
        hover(now);
        EXPECT_GT(markerPixelsAt(view(), 40, 30), 4);
        session->answer("escape");
    });
    session->runLine(QStringLiteral("HVPOINT"));
    pointerOnTheCommandLine();
    std::vector<QPointF> dragged;
    const auto record = [&](const zhost::InputRequest& request) {
        const auto* reference = AcDbBlockReference::cast(request.dragEntity);
        ASSERT_NE(reference, nullptr);
        dragged.push_back(QPointF(reference->position().x, reference->position().y));
    };
    bool nothingDrawn = false;
    then([&](const zhost::InputRequest& r) {
        record(r);
        const QImage shot = view()->grab().toImage().convertToFormat(view()->picture().format());
        nothingDrawn = shot == view()->picture();
        hover(now);
    });
    then([&](const zhost::InputRequest& r) {
        record(r);
        session->answer("escape");
    });
    session->runLine(QStringLiteral("HVJIG"));
    ASSERT_EQ(dragged.size(), 2u);
    EXPECT_EQ(dragged[0], QPointF(0, 0)) << "not moved while the pointer is elsewhere";
    EXPECT_TRUE(nothingDrawn) << "nor drawn where it stands";
    EXPECT_EQ(dragged[1], QPointF(40, 30)) << "at the pointer, snapped to the end near it";
    EXPECT_EQ(unplannedPrompts, 0);
}
