/*
 * Draws a database's model space onto a QPainter, whole or one entity at a time, and also serves
 * whole pictures and PNG files at a fitted zoom. Every pass begins in startPaint, which loads the
 * layer table once and saves the painter, and ends with flushStrokes and painter.restore(). In
 * between, paint() resolves an entity's look (layer, colour, pen width) and sends it to a drawer
 * for its kind. Block contents come back into paint() through paintBlock, each level with a nested
 * Context carrying ByBlock values and its own transform. Thin lines wait in m_strokes, already
 * mapped to view coordinates, until the pen changes or something else is drawn.
 */
#include "renderer.h"

#include <QBuffer>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <cwctype>
#include <memory>
#include <vector>

#include "drawnextents.h"
#include "modelspaceindex.h"
#include "textglyphs.h"
#include "viewgeometry.h"
#include "zhost_db.h"
#include "zhost_files.h"
#include "zhost_foreign.h"

namespace {

using viewgeometry::qstr;
using viewgeometry::toQTransform;

// Used in sampleSegment to turn a whole turn into 128 arc steps.
constexpr double kPi = 3.14159265358979323846;
// Block references drawn with their contents in one paint; beyond it, as boxes.
constexpr long kInstanceBudget = 200000;
// A highlighted entity's dashes and the gaps between them, in pixels.
constexpr double kHighlightDash = 6.0;
constexpr double kHighlightGap = 4.0;

// Folds case one wide character at a time with towlower, which follows the current C locale; layer
// names are keyed by this form.
std::wstring lowered(const std::wstring& text)
{
    std::wstring out = text;
    for (wchar_t& c : out)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return out;
}

QPointF xy(const AcGePoint3d& p)
{
    return QPointF(p.x, p.y);
}

// Uses the HSL lightness: 0.5 and above counts as light, so a mid grey background takes black as
// its contrast colour.
bool isLight(const QColor& color)
{
    return color.lightnessF() >= 0.5;
}

// A true colour keeps its RGB; anything else goes through its colour index, so ByLayer or ByBlock
// reaching here falls to the background's contrast.
QColor fromCmColor(const AcCmColor& color, const QColor& background)
{
    if (color.isByColor())
        return QColor(color.red(), color.green(), color.blue());
    return DrawingRenderer::aciColor(color.colorIndex(), background);
}

// One sampled point of a polyline's centreline; a wide band is built by offsetting each point by
// half its width along its normal.
struct Sample
{
    QPointF point;
    QPointF normal; // unit, to the left of the direction of travel
    double width;
};

// One polyline segment as points with their normals and interpolated widths. Arcs (bulges) are
// followed in steps of at most 1/128 turn.
void sampleSegment(const AcGePoint2d& a, const AcGePoint2d& b, double bulge, double w0, double w1,
                   std::vector<Sample>& out, bool first)
{
    // A zero-length segment adds nothing, and then the next segment still counts as first, so the
    // polyline's start comes from the first segment with length.
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double chord = std::hypot(dx, dy);
    if (chord < 1e-12)
        return;
    // Straight segment: the normal is the chord turned a quarter turn counter-clockwise, for
    // example a=(0,0), b=(2,0) gives (0,1). A following segment does not repeat the shared vertex;
    // it blends its normal into the vertex already pushed.
    if (std::fabs(bulge) < 1e-12) {
        const QPointF n(-dy / chord, dx / chord);
        if (first)
            out.push_back({QPointF(a.x, a.y), n, w0});
        else
            out.back().normal = QPointF((out.back().normal.x() + n.x()) / 2.0,
                                        (out.back().normal.y() + n.y()) / 2.0);
        // The end point carries this segment's own normal; the next straight segment averages into
        // it in turn.
        out.push_back({QPointF(b.x, b.y), n, w1});
        return;
    }
    // The bulge is the tangent of a quarter of the included angle, so bulge 1 sweeps half a turn.
    const double sweep = 4.0 * std::atan(bulge); // counter-clockwise when positive
    // Signed distance from the chord's midpoint to the centre, along the chord's left normal. For
    // a=(0,0), b=(2,0), bulge 0.5: d = 2*0.75/2 = 0.75, and the centre is (1,-0.75).
    const double d = chord * (1.0 - bulge * bulge) / (4.0 * bulge);
    const QPointF centre((a.x + b.x) / 2.0 - dy / chord * d, (a.y + b.y) / 2.0 + dx / chord * d);
    const double radius = std::hypot(a.x - centre.x(), a.y - centre.y());
    const double start = std::atan2(a.y - centre.y(), a.x - centre.x());
    // For bulge 1 the sweep is pi, giving ceil(pi / (pi/64)) = 64 steps. At least two steps keep a
    // very shallow arc from collapsing into one chord.
    const int steps =
        std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / (2.0 * kPi / 128.0))));
    // The left side of travel is outward for a clockwise arc, inward for a counter-clockwise one.
    const double side = sweep > 0 ? -1.0 : 1.0;
    // Only the first segment of the polyline emits its start; later segments begin at i=1 because
    // the previous segment already pushed that vertex.
    for (int i = first ? 0 : 1; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const double angle = start + sweep * t;
        const QPointF radial(std::cos(angle), std::sin(angle));
        // The last point is b itself rather than a point computed on the circle, so rounding
        // cannot leave a hairline gap before the next segment.
        const QPointF p = i == steps ? QPointF(b.x, b.y) : centre + radial * radius;
        out.push_back({p, radial * side, w0 + (w1 - w0) * t});
    }
}

} // namespace

DrawingRenderer::DrawingRenderer(AcDbDatabase* db, const RenderStyle& style)
    : m_db(db)
    , m_style(style)
    , m_contrast(aciColor(7, style.background))
    , m_drawn(std::make_unique<DrawnExtents>())
{
}

DrawingRenderer::~DrawingRenderer() = default;

// Indices 1 to 6, 8 and 9 are fixed colours; 10 to 249 and 250 to 255 are computed below; 7, 0 and
// anything out of range take the background's contrast.
QColor DrawingRenderer::aciColor(int index, const QColor& background)
{
    const QColor contrast = isLight(background) ? QColor(0, 0, 0) : QColor(255, 255, 255);
    switch (index) {
    case 1:
        return QColor(255, 0, 0);
    case 2:
        return QColor(255, 255, 0);
    case 3:
        return QColor(0, 255, 0);
    case 4:
        return QColor(0, 255, 255);
    case 5:
        return QColor(0, 0, 255);
    case 6:
        return QColor(255, 0, 255);
    case 8:
        return QColor(128, 128, 128);
    case 9:
        return QColor(192, 192, 192);
    default:
        break;
    }
    if (index >= 10 && index <= 249) {
        // 24 hues 15 degrees apart; five values, each saturated and pale.
        static const int values[5] = {255, 165, 127, 76, 38};
        // The tens give the hue, the units give one of five values, and odd units give half
        // saturation. Index 21: hue (11/10)*15 = 15, step 1/2 = 0, odd so pale: HSV(15, 128, 255).
        const int hue = ((index - 10) / 10) * 15;
        const int step = (index % 10) / 2;
        const bool pale = (index % 2) == 1;
        return QColor::fromHsv(hue, pale ? 128 : 255, values[step]);
    }
    // Six greys, darkest to white: 250 is (51,51,51) and 255 is (255,255,255), whatever the
    // background.
    if (index >= 250 && index <= 255) {
        static const int greys[6] = {51, 91, 132, 173, 214, 255};
        const int g = greys[index - 250];
        return QColor(g, g, g);
    }
    // 7, and what has no index of its own (by layer or block unresolved).
    return contrast;
}

bool DrawingRenderer::modelSpaceExtents(AcDbDatabase* db, AcDbExtents& extents)
{
    extents = AcDbExtents();
    if (!db)
        return false;
    // A renderer with the default style is enough here: only its layer table and its drawn-extents
    // store are used, not its painting.
    DrawingRenderer renderer(db);
    renderer.loadLayers();
    bool any = false;
    // A top-level context (not in a block) so that layer visibility is judged exactly as model
    // space is painted.
    const Context top;
    zhost::forEachReadableEntity(zhost::blockRecordId(db, ACDB_MODEL_SPACE),
                                 [&](AcDbObjectId, const AcDbEntity* entity) {
                                     if (!renderer.shown(entity, top))
                                         return;
                                     QRectF drawn;
                                     AcDbExtents e;
                                     // A kind the drawn-extents store can measure uses the box of
                                     // what is actually drawn, flattened to z=0. Any other kind
                                     // uses the host's geometric extents, and is left out if those
                                     // fail.
                                     if (renderer.m_drawn->of(entity, drawn)) {
                                         e.set(AcGePoint3d(drawn.left(), drawn.top(), 0.0),
                                               AcGePoint3d(drawn.right(), drawn.bottom(), 0.0));
                                     } else if (entity->getGeomExtents(e) != Acad::eOk) {
                                         return;
                                     }
                                     extents.addExt(e);
                                     any = true;
                                 });
    return any;
}

// Maps world coordinates (y up) to view pixels (y down), putting the centre of the extents at the
// centre of the view and scaling uniformly.
QTransform DrawingRenderer::fitTransform(const AcDbExtents& extents, const QSizeF& size,
                                         double margin)
{
    double cx = 0.0, cy = 0.0, w = 0.0, h = 0.0;
    if (!extents.isEmpty()) {
        cx = (extents.minPoint().x + extents.maxPoint().x) / 2.0;
        cy = (extents.minPoint().y + extents.maxPoint().y) / 2.0;
        w = extents.maxPoint().x - extents.minPoint().x;
        h = extents.maxPoint().y - extents.minPoint().y;
    }
    // Never below one pixel, so a margin wider than the view still gives a positive scale.
    const double availW = std::max(1.0, size.width() - 2.0 * margin);
    const double availH = std::max(1.0, size.height() - 2.0 * margin);
    double scale;
    // A box flat in one direction scales by the other alone. A box flat in both is a single point:
    // the view is taken to show ten units across its smaller side.
    if (w < 1e-9 && h < 1e-9)
        scale = std::min(availW, availH) / 10.0; // a point: ten units across
    else if (w < 1e-9)
        scale = availH / h;
    else if (h < 1e-9)
        scale = availW / w;
    else
        scale = std::min(availW / w, availH / h);
    // Example: extents (0,0)-(100,50) in 600x400 with margin 24 give scale min(552/100, 352/50) =
    // 5.52. World (0,0) maps to (24, 338) and (100,50) to (576, 62).
    return QTransform(scale, 0.0, 0.0, -scale, size.width() / 2.0 - cx * scale,
                      size.height() / 2.0 + cy * scale);
}

void DrawingRenderer::loadLayers()
{
    // The layer table is read once per renderer; layers changed afterwards are not seen by this
    // renderer.
    if (m_layersLoaded || !m_db)
        return;
    m_layersLoaded = true;
    zhost::forEachReadableLayer(m_db, [&](const AcDbLayerTableRecord* record) {
        AcString name;
        record->getName(name);
        Layer layer;
        layer.color = record->color();
        layer.lineWeight = record->lineWeight();
        // A layer that is off or frozen hides its entities; lookOf drops them before anything else
        // is done with them.
        layer.hidden = record->isOff() || record->isFrozen();
        // Keyed by the case-folded name; if two records fold to the same key, the later one read
        // wins.
        m_layers[lowered(name.wstring())] = layer;
    });
}

const DrawingRenderer::Layer* DrawingRenderer::layer(const std::wstring& name)
{
    // Entities spell a layer's name a few ways at most: each spelling is folded once.
    const auto spelled = m_layersByName.find(name);
    if (spelled != m_layersByName.end())
        return spelled->second;
    const auto found = m_layers.find(lowered(name));
    const Layer* l = found == m_layers.end() ? nullptr : &found->second;
    m_layersByName.emplace(name, l);
    return l;
}

// Layer "0" inside a block takes the owner's effective layer, which may itself have come from an
// outer block.
std::wstring DrawingRenderer::effectiveLayer(const AcDbEntity* entity, const Context& ctx) const
{
    std::wstring name = entity->layer().wstring();
    // Inside a block, layer "0" stands for the reference's layer.
    if (ctx.inBlock && name == L"0")
        return ctx.blockLayer;
    return name;
}

bool DrawingRenderer::shown(const AcDbEntity* entity, const Context& ctx)
{
    Look look;
    return lookOf(entity, ctx, look);
}

bool DrawingRenderer::lookOf(const AcDbEntity* entity, const Context& ctx, Look& look)
{
    // Erased or invisible entities are rejected before any layer lookup. An entity whose layer is
    // unknown still draws, with colour and width falling back to defaults.
    if (entity->isErased() || entity->visibility() != AcDb::kVisible)
        return false;
    look.layerName = effectiveLayer(entity, ctx);
    look.layer = layer(look.layerName);
    if (look.layer && look.layer->hidden)
        return false;
    look.color = colorOf(entity, ctx, look.layer);
    look.penWidth = penWidthOf(entity, ctx, look.layer);
    return true;
}

QColor DrawingRenderer::indexColor(int index) const
{
    // Colour 7 (and what has none of its own) is the background's contrast, met most often.
    if (index == 7 || index < 1 || index > 255)
        return m_contrast;
    return aciColor(index, m_style.background);
}

QColor DrawingRenderer::colorOf(const AcDbEntity* entity, const Context& ctx, const Layer* l) const
{
    const AcCmColor color = entity->color();
    // ByBlock outside any block has no block colour to borrow, so it shows in the contrast colour,
    // like colour 7.
    if (color.isByBlock())
        return ctx.inBlock ? ctx.blockColor : m_contrast;
    if (color.isByLayer()) {
        // ByLayer with no known layer, or a layer whose own colour is ByLayer or ByBlock, also
        // ends in the contrast colour.
        if (!l || l->color.isByLayer() || l->color.isByBlock())
            return m_contrast;
        return l->color.isByColor() ? fromCmColor(l->color, m_style.background)
                                    : indexColor(l->color.colorIndex());
    }
    return color.isByColor() ? fromCmColor(color, m_style.background)
                             : indexColor(color.colorIndex());
}

double DrawingRenderer::penWidthOf(const AcDbEntity* entity, const Context& ctx,
                                   const Layer* l) const
{
    // ByBlock is resolved first, then ByLayer. A weight that is still zero or below after
    // resolving (the default included) takes the style's thin width. For example, 50 (0.50 mm)
    // gives 50/100*96/25.4, about 1.89 pixels.
    AcDb::LineWeight weight = entity->lineWeight();
    if (weight == AcDb::kLnWtByBlock)
        weight = ctx.inBlock ? ctx.blockLineWeight : AcDb::kLnWtByLwDefault;
    if (weight == AcDb::kLnWtByLayer)
        weight = l ? l->lineWeight : AcDb::kLnWtByLwDefault;
    if (weight <= 0)
        return m_style.lineWidth;
    // Hundredths of a millimetre at 96 pixels an inch.
    return std::max(m_style.lineWidth, weight / 100.0 * 96.0 / 25.4);
}

void DrawingRenderer::paintModelSpace(QPainter& painter, const QTransform& worldToView)
{
    if (!m_db)
        return;
    const AcDbObjectId spaceId = zhost::blockRecordId(m_db, ACDB_MODEL_SPACE);
    if (spaceId.isNull())
        return;
    // The context made here is kept in m_pass, so an entity painted from this walk uses the same
    // context a piecewise paint would.
    beginModelSpace(painter, worldToView);
    zhost::forEachReadableEntity(
        spaceId, [&](AcDbObjectId, const AcDbEntity* entity) { paint(painter, entity, m_pass); });
    endModelSpace(painter);
    // Drawn after endModelSpace has restored the painter, so it opens a painter save of its own.
    paintHighlight(painter, worldToView);
}

QRectF DrawingRenderer::visibleWorld(const QPaintDevice& device, const QTransform& worldToView)
{
    // The widest pen a lineweight gives (2.11 mm) and antialiasing's pixel, with room to spare.
    constexpr double kReach = 16.0;
    // Device size divided by its pixel ratio gives logical pixels, the units worldToView maps
    // into.
    const QRectF pixels(0.0, 0.0, device.width() / device.devicePixelRatioF(),
                        device.height() / device.devicePixelRatioF());
    return worldToView.inverted().mapRect(pixels.adjusted(-kReach, -kReach, kReach, kReach));
}

std::vector<AcDbObjectId> DrawingRenderer::entitiesToDraw(const QPaintDevice& device,
                                                          const QTransform& worldToView,
                                                          const ModelSpaceIndex* index) const
{
    const QRectF world = visibleWorld(device, worldToView);
    // The index is used only when it belongs to this database's model space, is up to date, and
    // covers less than most of the view. Otherwise every readable entity is listed in append
    // order.
    if (m_db && index && index->database() == m_db
        && index->space() == zhost::blockRecordId(m_db, ACDB_MODEL_SPACE) && index->upToDate()
        && !world.isNull() && !index->coversMostOf(world))
        return index->entitiesIn(world);
    std::vector<AcDbObjectId> ids;
    if (m_db)
        zhost::forEachReadableEntity(
            zhost::blockRecordId(m_db, ACDB_MODEL_SPACE),
            [&](AcDbObjectId id, const AcDbEntity*) { ids.push_back(id); });
    return ids;
}

void DrawingRenderer::paintModelSpace(QPainter& painter, const QTransform& worldToView,
                                      const ModelSpaceIndex& index)
{
    // Without a device there is no view rectangle to query, so the whole walk is used instead.
    if (!painter.device()) {
        paintModelSpace(painter, worldToView);
        return;
    }
    const std::vector<AcDbObjectId> ids = entitiesToDraw(*painter.device(), worldToView, &index);
    beginModelSpace(painter, worldToView);
    // Unlike the walk, an id whose entity cannot be read now is skipped at the moment it is drawn.
    for (const AcDbObjectId id : ids)
        paintModelSpaceEntity(painter, id);
    endModelSpace(painter);
    paintHighlight(painter, worldToView);
}

void DrawingRenderer::beginModelSpace(QPainter& painter, const QTransform& worldToView)
{
    // The block instance budget is counted per pass, so it is reset before each model space paint.
    m_instances = 0;
    // Saves the painter; endModelSpace must follow to restore it, or the painter's state stack
    // stays one level deep.
    m_pass = startPaint(painter, worldToView);
}

void DrawingRenderer::paintModelSpaceEntity(QPainter& painter, AcDbObjectId id)
{
    // One another user holds open for write is skipped, as in the whole walk.
    if (const AcDbEntity* entity = zhost::readableEntity(id))
        paint(painter, entity, m_pass);
}

void DrawingRenderer::endModelSpace(QPainter& painter)
{
    // Lines still batched must be drawn before the restore, or they would never be drawn at all.
    flushStrokes(painter);
    painter.restore();
}

void DrawingRenderer::paintHighlight(QPainter& painter, const QTransform& worldToView)
{
    if (!m_db || m_style.highlighted.empty())
        return;
    const AcDbObjectId spaceId = zhost::blockRecordId(m_db, ACDB_MODEL_SPACE);
    // A budget of its own: the same picture whether drawn with model space or over it later.
    m_instances = 0;
    Context ctx = startPaint(painter, worldToView);
    ctx.highlight = true;
    for (const AcDbObjectId& id : m_style.highlighted) {
        const AcDbEntity* entity = zhost::readableEntity(id);
        // Only entities owned by model space are highlighted; ids from other spaces or blocks are
        // ignored.
        if (entity && entity->ownerId() == spaceId)
            paint(painter, entity, ctx);
    }
    flushStrokes(painter);
    painter.restore();
}

void DrawingRenderer::paintEntity(QPainter& painter, const QTransform& worldToView,
                                  const AcDbEntity* entity)
{
    if (!entity)
        return;
    const Context ctx = startPaint(painter, worldToView);
    paint(painter, entity, ctx);
    flushStrokes(painter);
    painter.restore();
}

// Every caller pairs this with flushStrokes and painter.restore() once its entities are drawn.
DrawingRenderer::Context DrawingRenderer::startPaint(QPainter& painter,
                                                     const QTransform& worldToView)
{
    loadLayers();
    Context ctx;
    ctx.toView = worldToView;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, m_style.antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing, m_style.antialiasing);
    return ctx;
}

// Cosmetic pens keep a constant width in pixels, whatever the zoom, so lineweights do not swell
// when zoomed in.
QPen DrawingRenderer::strokePen(const QColor& color, double width, bool highlight) const
{
    if (!highlight) {
        QPen pen(color, width);
        pen.setCosmetic(true);
        return pen;
    }
    // A pixel wider on each side than the stroke, so that no antialiased edge shows in a gap.
    const double gapWidth = width + 2.0;
    // A highlight pass draws only the gaps, in the background colour, over the entity already
    // drawn; what this pen skips shows the entity's own colour as dashes.
    QPen pen(m_style.background, gapWidth);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    // In units of the pen's width; what this pen draws are the gaps. Each stroke starts with a
    // dash of its own colour: a stroke shorter than a dash (a tiny stand-in) stays whole.
    pen.setDashPattern({kHighlightGap / gapWidth, kHighlightDash / gapWidth});
    // Width 1 gives a gap pen 3 pixels wide and the pattern {4/3, 2} in pen widths, that is 4
    // pixels drawn and 6 skipped. Offsetting by the drawn part makes each stroke begin with 6
    // pixels of the entity's own colour.
    pen.setDashOffset(kHighlightGap / gapWidth);
    return pen;
}

QBrush DrawingRenderer::fillBrush(const QColor& color, bool highlight) const
{
    // The dots of a pattern brush lie on device pixels whatever the zoom.
    return highlight ? QBrush(m_style.background, Qt::Dense4Pattern) : QBrush(color);
}

// Lines are mapped to view coordinates now, because flushStrokes draws them with the transform
// reset. A change of pen first flushes the lines batched with the previous pen.
void DrawingRenderer::strokeLines(QPainter& painter, const Stroke& stroke, const QTransform& toView,
                                  const QLineF* lines, int count)
{
    if (!(stroke == m_stroke))
        flushStrokes(painter);
    m_stroke = stroke;
    for (int i = 0; i < count; ++i)
        m_strokes.append(QLineF(toView.map(lines[i].p1()), toView.map(lines[i].p2())));
}

void DrawingRenderer::flushStrokes(QPainter& painter)
{
    if (m_strokes.isEmpty())
        return;
    QPen pen = strokePen(m_stroke.color, m_stroke.width, m_stroke.highlight);
    // A highlight keeps the flat cap from strokePen, since round caps on the gaps would eat into
    // the dashes between them.
    if (!m_stroke.highlight)
        pen.setCapStyle(m_stroke.cap);
    // The batched lines are already in view pixels. Drawers that draw directly set their own
    // transform afterwards.
    painter.resetTransform();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawLines(m_strokes);
    m_strokes.clear();
}

void DrawingRenderer::paint(QPainter& painter, const AcDbEntity* entity, const Context& ctx)
{
    Look look;
    if (!lookOf(entity, ctx, look))
        return;
    // Kinds are tried in a fixed order, and text is tested before block references. textLinesOf
    // refills the member m_lines, which is read at once before the next entity is painted.
    if (auto* line = AcDbLine::cast(entity)) {
        const QLineF stroke(xy(line->startPoint()), xy(line->endPoint()));
        strokeLines(painter, {look.color, look.penWidth, Qt::RoundCap, ctx.highlight}, ctx.toView,
                    &stroke, 1);
    } else if (auto* polyline = AcDbPolyline::cast(entity)) {
        paintPolyline(painter, polyline, ctx, look);
    } else if (auto* circle = AcDbCircle::cast(entity)) {
        paintCircle(painter, circle, ctx, look);
    } else if (textLinesOf(entity, ctx.inBlock, m_lines)) {
        for (const TextLine& shown : m_lines)
            drawTextLine(painter, ctx, shown, look.color);
    } else if (auto* reference = AcDbBlockReference::cast(entity)) {
        paintReference(painter, reference, ctx, look);
    } else {
        // Kinds kept as read (arcs, hatches, dimensions, ...) show as the lines of their outline.
        paintOutline(painter, entity, ctx, look);
    }
}

void DrawingRenderer::paintOutline(QPainter& painter, const AcDbEntity* entity, const Context& ctx,
                                   const Look& look)
{
    zhost::Segments segments;
    auto* foreign = zhost::ForeignEntity::cast(entity);
    // Only foreign entities naming a block draw it; otherwise the host's outline of the entity is
    // used.
    if (foreign && !foreign->shownBlock().isNull()) {
        // The block it shows (a dimension's, or a reference's the model cannot place, each cell
        // of its array, mirrored as it stands) is drawn as a reference draws its own.
        Context inner;
        // No placements means the block is drawn once, where it stands, with the identity
        // placement.
        if (foreign->placements().empty())
            paintBlock(painter, entity, foreign->shownBlock(), QTransform(), ctx, look, inner);
        // Stops at the first placement paintBlock refuses: the budget or depth limit would refuse
        // the rest too.
        for (const AcGeMatrix3d& placement : foreign->placements())
            if (!paintBlock(painter, entity, foreign->shownBlock(), toQTransform(placement), ctx,
                            look, inner))
                break;
        // The foreign entity's own outline lines are drawn as well, on top of its block.
        segments = foreign->outlineSegments();
    } else {
        zhost::entityOutline(entity, segments);
    }
    if (segments.empty())
        return;
    QVector<QLineF> lines;
    lines.reserve(static_cast<qsizetype>(segments.size()));
    for (const auto& segment : segments)
        lines.append(QLineF(xy(segment.first), xy(segment.second)));
    strokeLines(painter, {look.color, look.penWidth, Qt::RoundCap, ctx.highlight}, ctx.toView,
                lines.constData(), static_cast<int>(lines.size()));
}

void DrawingRenderer::paintPolyline(QPainter& painter, const AcDbPolyline* polyline,
                                    const Context& ctx, const Look& look)
{
    // With no vertices there is nothing to draw, not even a dot.
    const unsigned int n = polyline->numVerts();
    if (n == 0)
        return;
    // A polyline draws with the painter directly, so batched lines go first to keep the drawing
    // order.
    flushStrokes(painter);
    QPen pen = strokePen(look.color, look.penWidth, ctx.highlight);
    if (!ctx.highlight) {
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    painter.setTransform(ctx.toView);

    // A closed polyline has one more segment, from the last vertex back to vertex 0 through the
    // modulo below.
    const unsigned int segments = polyline->isClosed() ? n : n - 1;
    bool wide = false;
    std::vector<Sample> samples;
    for (unsigned int i = 0; i < segments; ++i) {
        AcGePoint2d a, b;
        double bulge = 0.0, w0 = 0.0, w1 = 0.0;
        polyline->getPointAt(i, a);
        polyline->getPointAt((i + 1) % n, b);
        polyline->getBulgeAt(i, bulge);
        polyline->getWidthsAt(i, w0, w1);
        wide = wide || w0 > 0.0 || w1 > 0.0;
        // The first flag is true until some segment yields samples, so leading zero-length
        // segments are skipped without losing the start point.
        sampleSegment(a, b, bulge, w0, w1, samples, samples.empty());
    }
    // Empty when there is one vertex or every segment has zero length; the dot is the first
    // vertex.
    if (samples.empty()) {
        // A single vertex (or all on one spot): a dot, too small for a gap.
        if (ctx.highlight)
            return;
        AcGePoint2d a;
        polyline->getPointAt(0, a);
        painter.setPen(pen);
        painter.drawPoint(QPointF(a.x, a.y));
        return;
    }
    if (wide) {
        // The band between both sides, each sample offset by half its width along its normal.
        QPolygonF band;
        // The left side runs forward and the right side runs back, making one closed outline.
        for (const Sample& s : samples)
            band << s.point + s.normal * (s.width / 2.0);
        for (auto s = samples.rbegin(); s != samples.rend(); ++s)
            band << s->point - s->normal * (s->width / 2.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fillBrush(look.color, ctx.highlight));
        // Winding fill keeps the places where the band folds over itself at a sharp turn filled.
        painter.drawPolygon(band, Qt::WindingFill);
    }
    // The centreline is stroked over the band, so a polyline of zero width still shows as a line.
    QPainterPath path(samples.front().point);
    for (size_t i = 1; i < samples.size(); ++i)
        path.lineTo(samples[i].point);
    if (polyline->isClosed())
        path.closeSubpath();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void DrawingRenderer::paintCircle(QPainter& painter, const AcDbCircle* circle, const Context& ctx,
                                  const Look& look)
{
    // Circles draw directly, so batched lines are flushed first to keep the drawing order.
    flushStrokes(painter);
    // QPen's own cap (square), as it stands.
    const QPen pen = strokePen(look.color, look.penWidth, ctx.highlight);
    painter.setTransform(ctx.toView);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(xy(circle->center()), circle->radius(), circle->radius());
}

void DrawingRenderer::drawTextLine(QPainter& painter, const Context& ctx, const TextLine& line,
                                   const QColor& color)
{
    if (line.height <= 0.0 || blankLine(line.shown))
        return;
    const double c = std::cos(line.rotation), s = std::sin(line.rotation);
    if (m_style.standIns) {
        // How high the text stands in the view: its up vector through the view's linear part.
        const double upX = -s * line.height, upY = c * line.height;
        // Height 1 at rotation 0 under a view scale of 1.5 px per unit gives an up vector (0,1)
        // and 1.5 pixels, below the 2-pixel limit, so the text becomes a line.
        const double pixels = std::hypot(ctx.toView.m11() * upX + ctx.toView.m21() * upY,
                                         ctx.toView.m12() * upX + ctx.toView.m22() * upY);
        if (pixels < kTextStandInPixels) {
            const double width = static_cast<double>(line.shown.size()) * zhost::kCharWidthFactor
                                 * line.height * line.widthFactor;
            // Half the height up from the origin, along the text's up direction; the line runs
            // along the baseline's direction.
            const QPointF middle(line.origin.x - s * line.height / 2.0,
                                 line.origin.y + c * line.height / 2.0);
            const QLineF stroke(middle, middle + QPointF(c * width, s * width));
            strokeLines(painter, {color, m_style.lineWidth, Qt::RoundCap, ctx.highlight},
                        ctx.toView, &stroke, 1);
            return;
        }
    }
    const QString shown = qstr(line.shown);
    QTransform local;
    QRectF ink;
    TextGlyphs& glyphs = TextGlyphs::instance();
    if (!glyphs.layout(shown, line.shown.size(), line.origin, line.rotation, line.height,
                       line.widthFactor, local, ink))
        return;
    flushStrokes(painter);
    painter.setTransform(local * ctx.toView);
    // A highlight fills the glyph outlines with the dotted background brush, so the text drawn
    // before shows through between the dots.
    if (ctx.highlight) {
        QPainterPath outline;
        outline.addText(QPointF(0.0, 0.0), glyphs.font(), shown);
        painter.fillPath(outline, fillBrush(color, true));
        return;
    }
    painter.setFont(glyphs.font());
    painter.setPen(QPen(color));
    painter.setBrush(Qt::NoBrush);
    painter.drawText(QPointF(0.0, 0.0), shown);
}

void DrawingRenderer::paintReference(QPainter& painter, const AcDbBlockReference* reference,
                                     const Context& ctx, const Look& look)
{
    if (m_style.standIns && paintStandIn(painter, reference, ctx, look))
        return;
    Context inner;
    // A refused block (budget spent or nested too deep) also draws none of its attributes.
    if (!paintBlock(painter, reference, reference->blockTableRecord(),
                    toQTransform(reference->blockTransform()), ctx, look, inner))
        return;
    // Attributes lie in the reference's own space; ByBlock in them is the reference's colour.
    Context attributes = ctx;
    // Attributes draw through ctx's transform and not inner's, because their geometry is already
    // in the reference's owning space.
    attributes.inBlock = true;
    attributes.blockColor = inner.blockColor;
    attributes.blockLineWeight = inner.blockLineWeight;
    const auto paintAttribute = [&](const AcDbAttribute* attribute) {
        Context own = attributes;
        // Makes layer "0" on an attribute resolve to the attribute's own layer rather than the
        // reference's.
        own.blockLayer = attribute->layer().wstring(); // their layer "0" is their own
        paint(painter, attribute, own);
    };
    zhost::forEachReadableAttribute(reference, paintAttribute);
}

bool DrawingRenderer::paintStandIn(QPainter& painter, const AcDbBlockReference* reference,
                                   const Context& ctx, const Look& look)
{
    // The box of its definition as drawn, where the reference places it, and of its attributes.
    QRectF definition;
    // Without a known drawn box for the definition there is nothing to measure, so the reference
    // is drawn in full.
    if (!m_drawn->ofDefinition(reference->blockTableRecord(), definition))
        return false;
    const QTransform placement = toQTransform(reference->blockTransform());
    // mapRect gives the axis-aligned bounds of the placed box, so a rotated reference gets a box
    // that encloses it.
    QRectF box = placement.mapRect(definition);
    // Only attributes that would show add to the box; one whose extents cannot be read is left
    // out.
    zhost::forEachReadableAttribute(reference, [&](const AcDbAttribute* attribute) {
        AcDbExtents e;
        if (attribute->visibility() == AcDb::kVisible && !attribute->isInvisible()
            && attribute->getGeomExtents(e) == Acad::eOk)
            box |= QRectF(xy(e.minPoint()), xy(e.maxPoint())).normalized();
    });
    const QRectF pixels = ctx.toView.mapRect(box);
    // The box is drawn in place of the reference only when it is under the limit both across and
    // down.
    if (std::max(pixels.width(), pixels.height()) >= kBlockStandInPixels)
        return false;
    if (ctx.highlight) {
        // Selected: its gaps run round the box as one line, so that a box this small shows one.
        flushStrokes(painter);
        painter.setTransform(ctx.toView);
        painter.setPen(strokePen(look.color, m_style.lineWidth, true));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(QPolygonF(box));
        return true;
    }
    // Four edges, so consecutive tiny references of one colour batch into one drawLines call.
    const QLineF edges[4] = {
        QLineF(box.topLeft(), box.topRight()), QLineF(box.topRight(), box.bottomRight()),
        QLineF(box.bottomRight(), box.bottomLeft()), QLineF(box.bottomLeft(), box.topLeft())};
    strokeLines(painter, {look.color, m_style.lineWidth, Qt::RoundCap, ctx.highlight}, ctx.toView,
                edges, 4);
    return true;
}

bool DrawingRenderer::paintBlock(QPainter& painter, const AcDbEntity* owner, AcDbObjectId block,
                                 const QTransform& placement, const Context& ctx, const Look& look,
                                 Context& inner)
{
    // Too deep means nothing is drawn, not even the box.
    if (ctx.depth >= viewgeometry::kMaxBlockDepth)
        return false;
    // Counted before drawing, so this very instance already counts toward the 200000. Past it, the
    // owner's extents box is drawn instead, when they can be read.
    if (++m_instances > kInstanceBudget) {
        AcDbExtents box;
        if (owner->getGeomExtents(box) == Acad::eOk) {
            flushStrokes(painter);
            painter.setTransform(ctx.toView);
            painter.setPen(strokePen(look.color, m_style.lineWidth, ctx.highlight));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(xy(box.minPoint()), xy(box.maxPoint())));
        }
        return false;
    }
    // Qt applies the left transform first: block coordinates go through the placement into the
    // owner's space, then through the owner's transform to the view.
    inner.toView = placement * ctx.toView;
    inner.inBlock = true;
    inner.blockColor = look.color;
    inner.blockLineWeight = owner->lineWeight();
    // ByLayer resolves with the owner's layer and ByBlock with the enclosing block's, so nested
    // ByBlock chains down to a concrete weight.
    if (inner.blockLineWeight == AcDb::kLnWtByLayer) {
        inner.blockLineWeight = look.layer ? look.layer->lineWeight : AcDb::kLnWtByLwDefault;
    } else if (inner.blockLineWeight == AcDb::kLnWtByBlock) {
        inner.blockLineWeight = ctx.inBlock ? ctx.blockLineWeight : AcDb::kLnWtByLwDefault;
    }
    // The owner's effective layer, so layer "0" inside nested blocks follows the outermost non-"0"
    // layer.
    inner.blockLayer = look.layerName;
    inner.depth = ctx.depth + 1;
    inner.highlight = ctx.highlight;

    zhost::forEachReadableEntity(
        block, [&](AcDbObjectId, const AcDbEntity* entity) { paint(painter, entity, inner); });
    return true;
}

QImage DrawingRenderer::renderModelSpace(AcDbDatabase* db, const QSize& size,
                                         const RenderStyle& style, double margin)
{
    // The image is filled with the background even when there is no database, so the caller always
    // gets a picture of the requested size.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(style.background);
    if (!db)
        return image;
    AcDbExtents extents;
    // The result is not checked: when nothing is shown, the extents keep the value
    // modelSpaceExtents reset them to.
    modelSpaceExtents(db, extents);
    QPainter painter(&image);
    DrawingRenderer renderer(db, style);
    renderer.paintModelSpace(painter, fitTransform(extents, QSizeF(size), margin));
    painter.end();
    return image;
}

bool DrawingRenderer::saveModelSpacePng(AcDbDatabase* db, const std::string& path,
                                        const QSize& size, const RenderStyle& style, QString* error)
{
    if (!db) {
        if (error)
            *error = QStringLiteral("no drawing is open");
        return false;
    }
    // The picture is encoded in memory first, so a failed encode never touches the file at path.
    const QImage image = renderModelSpace(db, size, style);
    QByteArray png;
    QBuffer buffer(&png);
    // Both opening the buffer and saving the image as PNG are checked, and either failure gives
    // the same message.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        if (error)
            *error = QStringLiteral("cannot make the picture");
        return false;
    }
    // A failed write leaves no cut-short picture.
    std::string failure;
    if (!zhost::writeFileWhole(path, png.toStdString(), &failure)) {
        if (error)
            *error = QString::fromStdString(failure);
        return false;
    }
    return true;
}
