// What the renderer draws of a view zoomed in: the entities its index finds in the view, judged
// against a brute force over every entity's extents, and the picture against a full render of
// the same view, over generated drawings, up to 200 pixels a unit beside what draws past the
// host's extents (wide polylines, tall texts and attributes).
#include "zentatest.h"

#include <QPainter>

#include <random>
#include <set>

#include "hostview_support.h"
#include "modelspaceindex.h"
#include "renderer.h"
#include "viewdrawings.h"
#include "zhost_dxf.h"

using namespace hostview;

namespace {

const QSize kImageSize(400, 300);

// A drawing of every kind the renderer draws, spread over about 1000 x 600 units, sizes from
// a fraction of a unit to a few hundred, some crossing the whole drawing.
void generate(std::mt19937& random, int count)
{
    std::uniform_real_distribution<double> x(-100.0, 900.0), y(-50.0, 550.0), size(0.2, 40.0),
        text(0.5, 8.0);
    std::uniform_int_distribution<int> kind(0, 5), colour(1, 7);
    const AcDbObjectId block = addBlock(L"GEN");
    append(line(0, 0, 12, 0), L"GEN");
    append(line(12, 0, 12, -9), L"GEN");
    append(new AcDbText(AcGePoint3d(1, -3, 0), L"Port gj", AcDbObjectId::kNull, 2.0), L"GEN");
    auto* tag =
        new AcDbAttributeDefinition(AcGePoint3d(0, 2, 0), L"", L"NAME", L"", AcDbObjectId::kNull);
    tag->setHeight(1.5);
    append(tag, L"GEN");
    for (int i = 0; i < count; ++i) {
        const double x0 = x(random), y0 = y(random), s = size(random);
        AcDbEntity* entity = nullptr;
        switch (kind(random)) {
        case 0:
            entity = line(x0, y0, x0 + s, y0 - s / 2, colour(random));
            break;
        case 1:
            entity = new AcDbCircle(AcGePoint3d(x0, y0, 0), AcGeVector3d::kZAxis, s / 4);
            break;
        case 2: {
            auto* polyline = new AcDbPolyline;
            polyline->addVertexAt(0, AcGePoint2d(x0, y0));
            polyline->addVertexAt(1, AcGePoint2d(x0 + s, y0 + s), 0.5);
            polyline->addVertexAt(2, AcGePoint2d(x0 + 2 * s, y0));
            entity = polyline;
            break;
        }
        case 3:
            entity = new AcDbText(AcGePoint3d(x0, y0, 0), L"Ag qy Wj", AcDbObjectId::kNull,
                                  text(random));
            break;
        case 4:
            insertWithAttributes(block, AcGePoint3d(x0, y0, 0), L"DEV gy");
            continue;
        default:
            // A long one across the drawing.
            entity = line(x0 - 600, y0, x0 + 600, y0 + s, colour(random));
            break;
        }
        append(entity);
    }
}

QImage render(const QTransform& view, const ModelSpaceIndex* index, AcDbDatabase* db = workingDb(),
              const QSize& size = kImageSize)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawingRenderer renderer(db);
    if (index)
        renderer.paintModelSpace(painter, view, *index);
    else
        renderer.paintModelSpace(painter, view);
    return image;
}

// Only these entities, in this order, as the view draws them.
QImage renderOnly(const QTransform& view, const std::vector<AcDbObjectId>& ids, AcDbDatabase* db,
                  const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawingRenderer renderer(db);
    renderer.beginModelSpace(painter, view);
    for (const AcDbObjectId id : ids)
        renderer.paintModelSpaceEntity(painter, id);
    renderer.endModelSpace(painter);
    return image;
}

// Every entity of model space whose extents meet the rectangle (or that has none).
std::set<AcDbObjectId> bruteForce(const QRectF& world, AcDbDatabase* db = workingDb())
{
    std::set<AcDbObjectId> shown;
    zhost::forEachReadableEntity(
        zhost::blockRecordId(db, ACDB_MODEL_SPACE), [&](AcDbObjectId id, const AcDbEntity* entity) {
            AcDbExtents e;
            if (entity->getGeomExtents(e) != Acad::eOk
                || !(e.maxPoint().x < world.left() || e.minPoint().x > world.right()
                     || e.maxPoint().y < world.top() || e.minPoint().y > world.bottom()))
                shown.insert(id);
        });
    return shown;
}

// A view of size pixels at scale pixels a unit that lies beside box: its near edge (side 0
// left, 1 right, 2 below, 3 above) gap units beyond the box, `along` (0..1) of the way along
// that side.
QTransform viewBeside(const QRectF& box, int side, double gap, double scale, double along,
                      const QSize& size)
{
    const double w = size.width() / scale, h = size.height() / scale;
    QPointF centre;
    if (side < 2) {
        centre.setX(side == 0 ? box.left() - gap - w / 2 : box.right() + gap + w / 2);
        centre.setY(box.top() + along * box.height());
    } else {
        centre.setY(side == 2 ? box.top() - gap - h / 2 : box.bottom() + gap + h / 2);
        centre.setX(box.left() + along * box.width());
    }
    return QTransform(scale, 0, 0, -scale, size.width() / 2.0 - centre.x() * scale,
                      size.height() / 2.0 + centre.y() * scale);
}

QRectF hostBox(const AcDbEntity* entity)
{
    AcDbExtents e;
    if (entity->getGeomExtents(e) != Acad::eOk)
        return QRectF();
    return QRectF(QPointF(e.minPoint().x, e.minPoint().y), QPointF(e.maxPoint().x, e.maxPoint().y));
}

// How far past its host extents an entity may draw, told from its kind alone: half its widest
// width, or about half the height of its tallest text.
double reachPast(const AcDbEntity* entity)
{
    if (const auto* polyline = AcDbPolyline::cast(entity)) {
        double widest = 0;
        for (unsigned i = 0; i < polyline->numVerts(); ++i) {
            double a = 0, b = 0;
            polyline->getWidthsAt(i, a, b);
            widest = std::max({widest, a, b});
        }
        return widest / 2 + 0.5;
    }
    if (const auto* text = AcDbText::cast(entity))
        return 0.5 * text->height();
    if (const auto* mtext = AcDbMText::cast(entity))
        return 0.5 * mtext->textHeight();
    if (AcDbBlockReference::cast(entity))
        return 20.0;
    return 1.0;
}

// Views beside entities, each compared with a full render: `missedBefore` counts those where
// drawing only what the host's extents meet (the view's former culling) would differ.
struct BesideViews
{
    int views = 0;
    int missedBefore = 0;
};

BesideViews compareBeside(AcDbDatabase* db, const ModelSpaceIndex& index,
                          const std::vector<QTransform>& views, const QSize& size)
{
    BesideViews seen;
    for (const QTransform& view : views) {
        const QImage full = render(view, nullptr, db, size);
        EXPECT_TRUE(render(view, &index, db, size) == full) << "view " << seen.views;
        const QImage probe(size, QImage::Format_ARGB32_Premultiplied);
        const std::set<AcDbObjectId> before =
            bruteForce(DrawingRenderer::visibleWorld(probe, view), db);
        if (renderOnly(view, std::vector<AcDbObjectId>(before.begin(), before.end()), db, size)
            != full)
            ++seen.missedBefore;
        ++seen.views;
    }
    return seen;
}

} // namespace

class RendererIndex : public ZentaTest
{
};

TEST_F(RendererIndex, ViewsBesideWhatDrawsPastTheExtentsDrawWhatAFullRenderDraws)
{
    // Wide polylines (constant and per-vertex widths, arcs), tall texts and multiline texts in
    // every attachment, references with tall attributes, turned or not.
    viewdrawings::RandomChoices choices(20261215);
    const AcDbObjectId tall = viewdrawings::defineTallBlock(workingDb());
    for (int i = 0; i < 150; ++i)
        viewdrawings::addSomething(workingDb(), choices, tall, -100, -50, 900, 550);
    const ModelSpaceIndex index(workingDb());
    const std::vector<AcDbObjectId> ids =
        zhost::entityIds(zhost::blockRecordId(workingDb(), ACDB_MODEL_SPACE));
    const QSize size(160, 120);
    std::vector<QTransform> views;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 90; ++i) {
        const AcDbEntity* entity =
            zhost::readableEntity(ids[choices.below(static_cast<unsigned>(ids.size()))]);
        ASSERT_NE(entity, nullptr);
        // From 20 to 200 pixels a unit, the view just clear of the host's extents.
        const double scale = 20.0 * std::pow(10.0, unit(choices.engine()));
        const double near = unit(choices.engine());
        const double gap = reachPast(entity) * near * near;
        views.push_back(viewBeside(hostBox(entity), static_cast<int>(choices.below(4)), gap, scale,
                                   unit(choices.engine()), size));
    }
    const BesideViews seen = compareBeside(workingDb(), index, views, size);
    EXPECT_GE(seen.missedBefore, 8) << "the views reach what the host's extents leave out";
}

TEST_F(RendererIndex, FloorplanTextsSeenCloseUpDrawWhatAFullRenderDraws)
{
    std::string error;
    const std::unique_ptr<AcDbDatabase> db(zhost::loadDxf(
        std::string(ZENTA_SOURCE_DIR) + "/fuzz/corpus/dxf_kept/floorplan.dxf", &error));
    ASSERT_NE(db, nullptr) << error;
    const ModelSpaceIndex index(db.get());
    const QSize size(160, 120);
    std::vector<QTransform> views;
    int texts = 0;
    zhost::forEachReadableEntity(
        zhost::blockRecordId(db.get(), ACDB_MODEL_SPACE),
        [&](AcDbObjectId, const AcDbEntity* entity) {
            const auto* text = AcDbText::cast(entity);
            const auto* mtext = AcDbMText::cast(entity);
            if (!text && !mtext)
                return;
            ++texts;
            const double height = text ? text->height() : mtext->textHeight();
            // Each side of the text ("Office 1" among them), from 20 to 200 pixels a unit,
            // from just clear of its extents to a third of its height away.
            for (int side = 0; side < 4; ++side)
                for (const double scale : {20.0, 60.0, 200.0})
                    for (const double gap : {0.005, 0.02, 0.06, 0.15, 0.3})
                        views.push_back(
                            viewBeside(hostBox(entity), side, gap * height, scale, 0.3, size));
        });
    EXPECT_GE(texts, 2);
    const BesideViews seen = compareBeside(db.get(), index, views, size);
    EXPECT_GE(seen.missedBefore, 3) << "the views reach what the host's extents leave out";
}

TEST_F(RendererIndex, ViewsZoomedInDrawWhatAFullRenderDraws)
{
    std::mt19937 random(20261214);
    generate(random, 600);
    const ModelSpaceIndex index(workingDb());
    std::uniform_real_distribution<double> cx(-150.0, 950.0), cy(-100.0, 600.0), zoom(0.0, 6.0);
    int zoomedIn = 0;
    for (int i = 0; i < 40; ++i) {
        // From the whole drawing to a few units across the view.
        const double scale = 0.3 * std::pow(2.0, zoom(random));
        const QPointF centre(cx(random), cy(random));
        const QTransform view(scale, 0, 0, -scale, kImageSize.width() / 2.0 - centre.x() * scale,
                              kImageSize.height() / 2.0 + centre.y() * scale);
        const QImage probe(kImageSize, QImage::Format_ARGB32_Premultiplied);
        const QRectF world = DrawingRenderer::visibleWorld(probe, view);
        const std::vector<AcDbObjectId> found = index.entitiesIn(world);
        const std::set<AcDbObjectId> foundSet(found.begin(), found.end());
        EXPECT_EQ(foundSet.size(), found.size()) << "each once";
        EXPECT_TRUE(std::is_sorted(found.begin(), found.end(), [](AcDbObjectId a, AcDbObjectId b) {
            return a.asOldId() < b.asOldId();
        })) << "in model space's order";
        for (const AcDbObjectId id : bruteForce(world))
            EXPECT_TRUE(foundSet.count(id)) << "view " << i << " misses #" << id.asOldId();
        if (!index.coversMostOf(world)) {
            ++zoomedIn;
            EXPECT_LT(found.size(), index.size()) << "view " << i;
        }
        EXPECT_TRUE(render(view, &index) == render(view, nullptr)) << "view " << i;
    }
    EXPECT_GT(zoomedIn, 20);
}

TEST_F(RendererIndex, AnIndexOfAnotherStateOfTheDrawingIsNotUsed)
{
    append(line(0, 0, 10, 0));
    const ModelSpaceIndex index(workingDb());
    append(line(0, 5, 10, 5)); // after the index was made
    const QTransform view(20, 0, 0, -20, 50, 200);
    EXPECT_TRUE(render(view, &index) == render(view, nullptr));
    EXPECT_TRUE(colorNear(render(view, &index), view.map(QPointF(5, 5)), QColor(0, 0, 0), 1));
}

TEST_F(RendererIndex, KindsKeptAsReadAreDrawnWhateverTheirExtentsTell)
{
    // A dimension at (70,40) whose block draws a line from (50,40) to (70,40), as another
    // program writes one.
    std::string error;
    const std::unique_ptr<AcDbDatabase> db = loadWithDimension(
        "  0\nLINE\n  8\n0\n 10\n-500\n 20\n0\n 30\n0\n 11\n-400\n 21\n0\n 31\n0\n", &error);
    ASSERT_NE(db, nullptr) << error;
    const ModelSpaceIndex index(db.get());
    // Zoomed in on the block's line, far from the dimension's own point and the other line.
    const QTransform view(20, 0, 0, -20, 200 - 55 * 20, 150 + 40 * 20);
    const QImage image = render(view, &index, db.get());
    EXPECT_TRUE(image == render(view, nullptr, db.get()));
    EXPECT_TRUE(colorNear(image, view.map(QPointF(55, 40)), QColor(255, 0, 255), 1));
}

TEST_F(RendererIndex, AnEntityOpenForWriteIsSkippedAsByTheWholeWalk)
{
    append(line(0, 0, 10, 0));
    const AcDbObjectId held = append(line(0, 5, 10, 5));
    const ModelSpaceIndex index(workingDb());
    AcDbLine* writing = nullptr;
    ASSERT_EQ(acdbOpenObject(writing, held, AcDb::kForWrite), Acad::eOk);
    const QTransform view(20, 0, 0, -20, 50, 200);
    const QImage image = render(view, &index);
    const QImage whole = render(view, nullptr);
    writing->close();
    EXPECT_TRUE(image == whole);
    EXPECT_FALSE(colorNear(image, view.map(QPointF(5, 5)), QColor(0, 0, 0), 1));
    EXPECT_TRUE(colorNear(image, view.map(QPointF(5, 0)), QColor(0, 0, 0), 1));
}
