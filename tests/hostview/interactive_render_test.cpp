// The view answers at once however long a render takes: a notch, a pan or a new size first shows
// the last picture moved and scaled to the new view, the render goes on a part at a time between
// events (keys typed meanwhile reach the command line), a newer view or a change of the drawing
// starts it again, and the picture shown at the end is a fresh render of the drawing as it is.
// Renders of these small drawings are made to take many parts (a few entities each).
#include "interactive_support.h"

namespace {

// 300 entities over about 100 x 70 units around the fixture's view: lines, texts, circles.
std::vector<AcDbObjectId> drawGrid()
{
    std::vector<AcDbObjectId> ids;
    for (int i = 0; i < 15; ++i)
        for (int j = 0; j < 10; ++j) {
            const double x = 2.0 + 6.5 * i, y = 6.0 + 7.0 * j;
            ids.push_back(append(line(x, y, x + 5, y + 2, 1 + (i + j) % 6)));
            if ((i + j) % 3 == 0)
                ids.push_back(append(
                    new AcDbCircle(AcGePoint3d(x + 2, y + 4, 0), AcGeVector3d::kZAxis, 1.5)));
            else
                ids.push_back(append(
                    new AcDbText(AcGePoint3d(x, y + 3, 0), L"Tg", AcDbObjectId::kNull, 2.0)));
        }
    return ids;
}

// The last picture moved and scaled from the view it was made for to the view now, on the
// background: what the screen shows while the new picture is made.
QImage moved(const QImage& picture, const QTransform& from, const QTransform& to, const QSize& size,
             const QColor& background)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    painter.setTransform(from.inverted() * to);
    painter.drawImage(QPointF(0, 0), picture);
    return image;
}

QImage comparable(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void notch(DrawingView* view, int delta, const QPointF& at = QPointF(300, 250))
{
    QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
}

} // namespace

class InteractiveRender : public InteractiveView
{
protected:
    void SetUp() override
    {
        InteractiveView::SetUp();
        ids = drawGrid();
        sharpShot(view());
        view()->setRenderPartLimit(8);
    }

    std::vector<AcDbObjectId> ids;
};

TEST_F(InteractiveRender, AViewChangeFirstShowsTheLastPictureMovedThenTheSharpOne)
{
    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool fitted = false;
    };
    const Case cases[] = {
        {"a notch in", [this] { notch(view(), 120); }},
        {"a notch out", [this] { notch(view(), -120, QPointF(100, 400)); }},
        {"an arrow key", [this] { QTest::keyClick(view(), Qt::Key_Left); }},
        {"a middle drag",
         [this] {
             QTest::mousePress(view(), Qt::MiddleButton, Qt::NoModifier, QPoint(300, 300));
             QTest::mouseMove(view(), QPoint(260, 330));
             QTest::mouseRelease(view(), Qt::MiddleButton, Qt::NoModifier, QPoint(260, 330));
         }},
        {"the window sized again while fitted",
         [this] {
             window->resize(800, 600);
             QApplication::processEvents();
         },
         true},
    };
    view()->setFocus();
    for (const Case& c : cases) {
        if (c.fitted)
            view()->zoomExtents();
        sharpShot(view());
        const QImage last = view()->picture();
        const QTransform from = view()->worldToView();
        const long renders = view()->renders();
        c.change();
        // The paint that answers shows the last picture where the view now shows its drawing.
        const QImage shot = view()->grab().toImage();
        EXPECT_TRUE(view()->rendering()) << c.what;
        EXPECT_EQ(view()->renders(), renders) << c.what;
        EXPECT_TRUE(comparable(shot)
                    == moved(last, from, view()->worldToView(), view()->size(),
                             view()->renderStyle().background))
            << c.what;
        // The sharp picture follows.
        const QImage sharp = comparable(sharpShot(view()));
        EXPECT_TRUE(sharp == comparable(view()->picture())) << c.what;
        EXPECT_EQ(view()->renders(), renders + 1) << c.what;
        expectPictureCurrent(c.what);
    }
}

TEST_F(InteractiveRender, ANewerViewDropsTheRenderUnderWay)
{
    const long renders = view()->renders();
    notch(view(), 120);
    view()->grab();
    QApplication::processEvents();
    ASSERT_TRUE(view()->rendering());
    notch(view(), 120, QPointF(500, 200));
    view()->grab();
    ASSERT_TRUE(view()->rendering());
    sharpShot(view());
    EXPECT_EQ(view()->renders(), renders + 1) << "the newest view only is rendered whole";
    expectPictureCurrent("after two notches");
}

// The render reads the drawing only while a part runs; a change in between (an entity erased
// after it was drawn, one moved before it is drawn, one added) starts it again, so the picture
// never mixes two states of the drawing.
TEST_F(InteractiveRender, AChangeWhileARenderIsUnderWayIsInThePictureShown)
{
    const long renders = view()->renders();
    notch(view(), 120);
    view()->grab();
    ASSERT_TRUE(view()->rendering());
    AcDbEntity* entity = nullptr;
    ASSERT_EQ(acdbOpenObject(entity, ids.front(), AcDb::kForWrite), Acad::eOk);
    entity->erase();
    entity->close();
    ASSERT_EQ(acdbOpenObject(entity, ids[250], AcDb::kForWrite), Acad::eOk);
    entity->transformBy(AcGeMatrix3d::translation(AcGeVector3d(-30, -20, 0)));
    entity->close();
    append(line(40, 30, 60, 50, 5));
    QApplication::processEvents();
    sharpShot(view());
    expectPictureCurrent("after the changes made during the render");
    EXPECT_EQ(view()->renders(), renders + 1);
    EXPECT_TRUE(
        colorNear(view()->picture(), view()->toView(QPointF(50, 40)), QColor(0, 0, 255), 1));
}

TEST_F(InteractiveRender, KeysTypedWhileARenderIsUnderWayReachTheCommandLine)
{
    view()->setRenderPartLimit(2);
    notch(view(), -120);
    view()->grab();
    ASSERT_TRUE(view()->rendering());
    input()->setFocus();
    input()->clear();
    for (const QChar c : QStringLiteral("abc")) {
        QCoreApplication::postEvent(input(),
                                    new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(c)));
        QCoreApplication::postEvent(
            input(), new QKeyEvent(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c)));
    }
    QApplication::processEvents();
    EXPECT_EQ(input()->text(), QStringLiteral("abc"));
    EXPECT_TRUE(view()->rendering()) << "the keys were taken before the picture was done";
    input()->clear();
    sharpShot(view());
    expectPictureCurrent("after the keys");
}

// Zoomed out, tiny texts are lines and tiny blocks their boxes, in the view as in a fresh render
// (the picture invariant holds with the stand-ins), and unlike a plain render.
TEST_F(InteractiveRender, ZoomedOutTinyTextsAndBlocksAreTheirStandIns)
{
    view()->setRenderPartLimit(0);
    const AcDbObjectId block = addBlock(L"SMALL");
    append(line(0, 0, 3, 0), L"SMALL");
    append(line(3, 0, 3, 2), L"SMALL");
    append(new AcDbText(AcGePoint3d(0, 0.5, 0), L"Port", AcDbObjectId::kNull, 0.8), L"SMALL");
    for (int i = 0; i < 40; ++i)
        insertWithAttributes(block, AcGePoint3d(4.0 * (i % 10), 60.0 + 3.0 * (i / 10), 0), L"DEV");
    // Texts 2 high are 1.6 pixels, blocks 3 wide 2.4 pixels.
    view()->setView(QPointF(50, 40), 0.8);
    sharpShot(view());
    expectPictureCurrent("zoomed out");
    QImage plain(view()->picture().size(), view()->picture().format());
    plain.fill(view()->renderStyle().background);
    QPainter painter(&plain);
    RenderStyle style = view()->renderStyle();
    style.standIns = false;
    DrawingRenderer(view()->database(), style).paintModelSpace(painter, view()->worldToView());
    painter.end();
    EXPECT_FALSE(view()->picture() == plain);
}
