// Selected entities as the renderer shows them: dashed in their own colour, over a picture
// already made exactly as in a fresh render.
#include "zentatest.h"

#include <QPainter>

#include "hostview_support.h"
#include "renderer.h"

using namespace hostview;

namespace {

// 10 pixels a unit, world (0,0) at pixel (20,380).
const QTransform kView(10.0, 0.0, 0.0, -10.0, 20.0, 380.0);
const QSize kImageSize(900, 400);

QRectF pxBox(double x0, double y0, double x1, double y1)
{
    return QRectF(kView.map(QPointF(x0, y1)), kView.map(QPointF(x1, y0))).normalized();
}

QImage blank(const RenderStyle& style)
{
    QImage image(kImageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(style.background);
    return image;
}

QImage render(AcDbDatabase* db, const RenderStyle& style, const QTransform& view = kView)
{
    QImage image = blank(style);
    QPainter painter(&image);
    DrawingRenderer(db, style).paintModelSpace(painter, view);
    return image;
}

// Pixels inside the box where the two pictures differ.
int differing(const QImage& a, const QImage& b, const QRectF& box)
{
    const QRect r = box.toAlignedRect().intersected(a.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

} // namespace

class RendererHighlight : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        lineId = append(line(0, 0, 20, 0, 1));
        circleId = append(new AcDbCircle(AcGePoint3d(35, 10, 0), AcGeVector3d::kZAxis, 8.0));
        auto* wide = new AcDbPolyline;
        wide->addVertexAt(0, AcGePoint2d(50, 5), 0.0, 3.0, 3.0);
        wide->addVertexAt(1, AcGePoint2d(70, 5));
        wide->setColorIndex(5);
        wideId = append(wide);
        textId = append(new AcDbText(AcGePoint3d(0, 20, 0), L"SELECTED", AcDbObjectId::kNull, 4.0));
        // A block of a box and a line, with an attribute.
        const AcDbObjectId box = addBlock(L"BOX");
        append(line(0, 0, 8, 0), L"BOX");
        append(line(8, 0, 8, 6), L"BOX");
        append(line(8, 6, 0, 6), L"BOX");
        append(line(0, 6, 0, 0), L"BOX");
        auto* tag = new AcDbAttributeDefinition(AcGePoint3d(1, 2, 0), L"N", L"NAME", L"Name");
        tag->setHeight(2.0);
        append(tag, L"BOX");
        referenceId = insertWithAttributes(box, AcGePoint3d(75, 20, 0), L"AB12");
        // Crossing the line's far end: drawn after it, and never selected.
        append(line(18, -3, 18, 3, 3));
        // In the block's definition only: not an entity of model space.
        insideBlockId = append(line(0, 3, 8, 3), L"BOX");
    }

    AcDbObjectId lineId, circleId, wideId, textId, referenceId, insideBlockId;
};

// Each kind broken into dashes where it was whole, with the rest of the picture as it was: its
// strokes keep their colour between the gaps, a fill and a text are dotted.
TEST_F(RendererHighlight, SelectedEntitiesAreDrawnDashed)
{
    struct Case
    {
        const char* what;
        AcDbObjectId id;
        QRectF box; // pixels the entity draws in
    };
    const Case cases[] = {
        {"line", lineId, pxBox(-0.5, -0.5, 20.5, 0.5)},
        {"circle", circleId, pxBox(26.5, 1.5, 43.5, 18.5)},
        {"wide polyline", wideId, pxBox(49.5, 3, 70.5, 7)},
        {"text", textId, pxBox(-0.5, 19.5, 20, 24.5)},
        {"block reference with its attribute", referenceId, pxBox(74.5, 19.5, 83.5, 26.5)},
    };
    for (const RenderStyle& background : {RenderStyle(), [] {
                                              RenderStyle dark;
                                              dark.background = QColor(33, 40, 48);
                                              return dark;
                                          }()}) {
        const QImage plain = render(database(), background);
        for (const Case& c : cases) {
            RenderStyle style = background;
            style.highlighted = {c.id};
            const QImage lit = render(database(), style);
            const QRect box = c.box.toAlignedRect();
            int gaps = 0, kept = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x) {
                    const bool inked = plain.pixelColor(x, y) != background.background;
                    const bool still = lit.pixelColor(x, y) == plain.pixelColor(x, y);
                    gaps += inked && lit.pixelColor(x, y) == background.background ? 1 : 0;
                    kept += inked && still ? 1 : 0;
                }
            EXPECT_GT(gaps, 8) << c.what << ": no gaps";
            EXPECT_GT(kept, gaps / 2) << c.what << ": its own colour between the gaps";
            // Nothing else changes (the green line crossing the red one is the line's neighbour).
            const QRectF around = c.box.adjusted(-3, -3, 3, 3);
            EXPECT_EQ(differing(plain, lit, QRectF(lit.rect())) - differing(plain, lit, around), 0)
                << c.what;
        }
        // An id that is no entity of model space highlights nothing.
        RenderStyle none = background;
        none.highlighted = {insideBlockId, AcDbObjectId()};
        EXPECT_TRUE(render(database(), none) == plain);
    }
}

// Far out a text is drawn as a line and a block as its box: selected, each shows a gap of the
// background in its own colour, and the highlight over the picture is the fresh render.
TEST_F(RendererHighlight, SelectedStandInsAreDrawnDashed)
{
    // 0.4 pixels a unit: texts 4 high are 1.6 pixels, the block's box about 3 across.
    const QTransform far(0.4, 0.0, 0.0, -0.4, 20.0, 380.0);
    auto* text =
        new AcDbText(AcGePoint3d(0, -20, 0), L"A LONG LINE OF TEXT", AcDbObjectId::kNull, 4.0);
    text->setWidthFactor(4.0);
    const AcDbObjectId longTextId = append(text);
    struct Case
    {
        const char* what;
        AcDbObjectId id;
        QRectF box; // world
        int gaps;   // at least this many pixels of the background where it was drawn
    };
    const Case cases[] = {
        {"text as its line", longTextId, QRectF(-10, -26, 200, 16), 8},
        {"block reference as its box", referenceId, QRectF(68, 12, 23, 22), 1},
    };
    RenderStyle plainStyle;
    const QImage plain = render(database(), plainStyle, far);
    RenderStyle inFull;
    inFull.standIns = false;
    const QImage full = render(database(), inFull, far);
    for (const Case& c : cases) {
        const QRectF px = far.mapRect(c.box);
        ASSERT_GT(differing(plain, full, px), 0) << c.what << ": not a stand-in here";
        RenderStyle style;
        style.highlighted = {c.id};
        const QImage lit = render(database(), style, far);
        const QRect box = px.toAlignedRect();
        int gaps = 0, kept = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const bool inked = plain.pixelColor(x, y) != style.background;
                gaps += inked && lit.pixelColor(x, y) == style.background ? 1 : 0;
                kept += inked && lit.pixelColor(x, y) == plain.pixelColor(x, y) ? 1 : 0;
            }
        EXPECT_GE(gaps, c.gaps) << c.what << ": no gap";
        EXPECT_GT(kept, 0) << c.what << ": none of its own colour";
        EXPECT_EQ(differing(plain, lit, QRectF(lit.rect())) - differing(plain, lit, px), 0)
            << c.what;
        QImage over = plain;
        QPainter painter(&over);
        DrawingRenderer(database(), style).paintHighlight(painter, far);
        painter.end();
        EXPECT_TRUE(over == lit) << c.what << ": over the picture";
    }
}

// The view draws a selection over the picture it has; that must be what a fresh render with the
// selection draws, at any zoom and with an entity erased from the selection meanwhile.
TEST_F(RendererHighlight, HighlightOverAPictureIsTheFreshRender)
{
    const std::vector<AcDbObjectId> selections[] = {
        {lineId},
        {referenceId, textId},
        {wideId, circleId, lineId, referenceId, textId},
    };
    const QTransform views[] = {kView, QTransform(3.0, 0, 0, -3.0, 40, 300),
                                QTransform(40.0, 0, 0, -40.0, -300, 1000)};
    for (const QTransform& view : views)
        for (const std::vector<AcDbObjectId>& selected : selections) {
            RenderStyle style;
            QImage over = render(database(), style, view);
            style.highlighted = selected;
            QPainter painter(&over);
            DrawingRenderer(database(), style).paintHighlight(painter, view);
            painter.end();
            const QImage fresh = render(database(), style, view);
            EXPECT_TRUE(over == fresh) << selected.size() << " selected at " << view.m11();
            if (view.m11() < 20.0) { // all in view
                EXPECT_FALSE(fresh == render(database(), RenderStyle(), view));
            }
        }
    AcDbEntity* erased = nullptr;
    ASSERT_EQ(acdbOpenObject(erased, circleId, AcDb::kForWrite), Acad::eOk);
    erased->erase();
    erased->close();
    RenderStyle style;
    style.highlighted = {circleId};
    EXPECT_TRUE(render(database(), style) == render(database(), RenderStyle()));
    EXPECT_EQ(zhost::openObjectCount(), 0);
}
