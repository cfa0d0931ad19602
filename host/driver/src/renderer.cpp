#include "renderer.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <cwctype>
#include <memory>
#include <vector>

#include "modelspaceindex.h"
#include "zhost_db.h"
#include "zhost_files.h"
#include "zhost_foreign.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Definitions nested deeper than this are not drawn (a definition that reaches itself).
constexpr int kMaxDepth = 32;
// Block references drawn with their contents in one paint; beyond it, as boxes.
constexpr long kInstanceBudget = 200000;
// A highlighted entity's dashes and the gaps between them, in pixels.
constexpr double kHighlightDash = 6.0;
constexpr double kHighlightGap = 4.0;

std::wstring lowered(const std::wstring& text)
{
    std::wstring out = text;
    for (wchar_t& c : out)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return out;
}

QString qstr(const std::wstring& text)
{
    return QString::fromWCharArray(text.data(), static_cast<int>(text.size()));
}

QPointF xy(const AcGePoint3d& p)
{
    return QPointF(p.x, p.y);
}

// The block transform's XY part (references turn about Z only).
QTransform toQTransform(const AcGeMatrix3d& m)
{
    return QTransform(m(0, 0), m(1, 0), m(0, 1), m(1, 1), m(0, 3), m(1, 3));
}

bool isLight(const QColor& color)
{
    return color.lightnessF() >= 0.5;
}

QColor fromCmColor(const AcCmColor& color, const QColor& background)
{
    if (color.isByColor())
        return QColor(color.red(), color.green(), color.blue());
    return DrawingRenderer::aciColor(color.colorIndex(), background);
}

// What a single-line text shows: the special codes %%c, %%d, %%p and %%% as their characters
// (each counts one character in the metric).
std::wstring shownText(const std::wstring& text)
{
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'%' && i + 2 < text.size() && text[i + 1] == L'%') {
            const wchar_t code =
                static_cast<wchar_t>(std::towlower(static_cast<wint_t>(text[i + 2])));
            const wchar_t special = code == L'c'   ? L'\x2300'
                                    : code == L'd' ? L'\x00B0'
                                    : code == L'p' ? L'\x00B1'
                                    : code == L'%' ? L'%'
                                                   : 0;
            if (special) {
                out += special;
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The lines of multiline text as shown: broken at "\P", then wrapped at blanks to the width
// when one is set (the rule the extents follow).
std::vector<std::wstring> shownLines(const std::wstring& contents, double height, double width)
{
    std::vector<std::wstring> lines;
    const double charWidth = zhost::kCharWidthFactor * height;
    for (const std::wstring& line : zhost::mtextLines(contents.c_str())) {
        if (width <= 0.0) {
            lines.push_back(line);
            continue;
        }
        std::wstring current;
        bool any = false;
        size_t pos = 0;
        while (pos <= line.size()) {
            const size_t blank = line.find(L' ', pos);
            const size_t end = blank == std::wstring::npos ? line.size() : blank;
            const std::wstring word = line.substr(pos, end - pos);
            const size_t candidate = any ? current.size() + 1 + word.size() : word.size();
            if (any && static_cast<double>(candidate) * charWidth > width + 1e-9) {
                lines.push_back(current);
                current = word;
            } else {
                current = any ? current + L" " + word : word;
            }
            any = true;
            if (blank == std::wstring::npos)
                break;
            pos = blank + 1;
        }
        lines.push_back(current);
    }
    return lines;
}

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
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double chord = std::hypot(dx, dy);
    if (chord < 1e-12)
        return;
    if (std::fabs(bulge) < 1e-12) {
        const QPointF n(-dy / chord, dx / chord);
        if (first)
            out.push_back({QPointF(a.x, a.y), n, w0});
        else
            out.back().normal = QPointF((out.back().normal.x() + n.x()) / 2.0,
                                        (out.back().normal.y() + n.y()) / 2.0);
        out.push_back({QPointF(b.x, b.y), n, w1});
        return;
    }
    const double sweep = 4.0 * std::atan(bulge); // counter-clockwise when positive
    const double d = chord * (1.0 - bulge * bulge) / (4.0 * bulge);
    const QPointF centre((a.x + b.x) / 2.0 - dy / chord * d, (a.y + b.y) / 2.0 + dx / chord * d);
    const double radius = std::hypot(a.x - centre.x(), a.y - centre.y());
    const double start = std::atan2(a.y - centre.y(), a.x - centre.x());
    const int steps =
        std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / (2.0 * kPi / 128.0))));
    // The left side of travel is outward for a clockwise arc, inward for a counter-clockwise one.
    const double side = sweep > 0 ? -1.0 : 1.0;
    for (int i = first ? 0 : 1; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const double angle = start + sweep * t;
        const QPointF radial(std::cos(angle), std::sin(angle));
        const QPointF p = i == steps ? QPointF(b.x, b.y) : centre + radial * radius;
        out.push_back({p, radial * side, w0 + (w1 - w0) * t});
    }
}

} // namespace

DrawingRenderer::DrawingRenderer(AcDbDatabase* db, const RenderStyle& style)
    : m_db(db)
    , m_style(style)
{
}

DrawingRenderer::~DrawingRenderer() = default;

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
        const int hue = ((index - 10) / 10) * 15;
        const int step = (index % 10) / 2;
        const bool pale = (index % 2) == 1;
        return QColor::fromHsv(hue, pale ? 128 : 255, values[step]);
    }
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
    DrawingRenderer renderer(db);
    renderer.loadLayers();
    bool any = false;
    const Context top;
    zhost::forEachReadableEntity(
        zhost::blockRecordId(db, ACDB_MODEL_SPACE), [&](AcDbObjectId, const AcDbEntity* entity) {
            AcDbExtents e;
            if (renderer.shown(entity, top) && entity->getGeomExtents(e) == Acad::eOk) {
                extents.addExt(e);
                any = true;
            }
        });
    return any;
}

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
    const double availW = std::max(1.0, size.width() - 2.0 * margin);
    const double availH = std::max(1.0, size.height() - 2.0 * margin);
    double scale;
    if (w < 1e-9 && h < 1e-9)
        scale = std::min(availW, availH) / 10.0; // a point: ten units across
    else if (w < 1e-9)
        scale = availH / h;
    else if (h < 1e-9)
        scale = availW / w;
    else
        scale = std::min(availW / w, availH / h);
    return QTransform(scale, 0.0, 0.0, -scale, size.width() / 2.0 - cx * scale,
                      size.height() / 2.0 + cy * scale);
}

void DrawingRenderer::loadLayers()
{
    if (m_layersLoaded || !m_db)
        return;
    m_layersLoaded = true;
    zhost::forEachReadableLayer(m_db, [&](const AcDbLayerTableRecord* record) {
        AcString name;
        record->getName(name);
        Layer layer;
        layer.color = record->color();
        layer.lineWeight = record->lineWeight();
        layer.hidden = record->isOff() || record->isFrozen();
        m_layers[lowered(name.wstring())] = layer;
    });
}

const DrawingRenderer::Layer* DrawingRenderer::layer(const std::wstring& name) const
{
    const auto found = m_layers.find(lowered(name));
    return found == m_layers.end() ? nullptr : &found->second;
}

std::wstring DrawingRenderer::effectiveLayer(const AcDbEntity* entity, const Context& ctx) const
{
    const std::wstring name = entity->layer().wstring();
    // Inside a block, layer "0" stands for the reference's layer.
    if (ctx.inBlock && name == L"0")
        return ctx.blockLayer;
    return name;
}

bool DrawingRenderer::shown(const AcDbEntity* entity, const Context& ctx) const
{
    if (entity->isErased() || entity->visibility() != AcDb::kVisible)
        return false;
    const Layer* l = layer(effectiveLayer(entity, ctx));
    return !(l && l->hidden);
}

QColor DrawingRenderer::colorOf(const AcDbEntity* entity, const Context& ctx) const
{
    const AcCmColor color = entity->color();
    if (color.isByBlock())
        return ctx.inBlock ? ctx.blockColor : aciColor(7, m_style.background);
    if (color.isByLayer()) {
        const Layer* l = layer(effectiveLayer(entity, ctx));
        if (!l)
            return aciColor(7, m_style.background);
        if (l->color.isByLayer() || l->color.isByBlock())
            return aciColor(7, m_style.background);
        return fromCmColor(l->color, m_style.background);
    }
    return fromCmColor(color, m_style.background);
}

double DrawingRenderer::penWidthOf(const AcDbEntity* entity, const Context& ctx) const
{
    AcDb::LineWeight weight = entity->lineWeight();
    if (weight == AcDb::kLnWtByBlock)
        weight = ctx.inBlock ? ctx.blockLineWeight : AcDb::kLnWtByLwDefault;
    if (weight == AcDb::kLnWtByLayer) {
        const Layer* l = layer(effectiveLayer(entity, ctx));
        weight = l ? l->lineWeight : AcDb::kLnWtByLwDefault;
    }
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
    m_instances = 0;
    const Context ctx = startPaint(painter, worldToView);
    zhost::forEachReadableEntity(
        spaceId, [&](AcDbObjectId, const AcDbEntity* entity) { paint(painter, entity, ctx); });
    painter.restore();
    paintHighlight(painter, worldToView);
}

QRectF DrawingRenderer::visibleWorld(const QPaintDevice& device, const QTransform& worldToView)
{
    // The widest pen a lineweight gives (2.11 mm) and antialiasing's pixel, with room to spare.
    constexpr double kReach = 16.0;
    const QRectF pixels(0.0, 0.0, device.width() / device.devicePixelRatioF(),
                        device.height() / device.devicePixelRatioF());
    return worldToView.inverted().mapRect(pixels.adjusted(-kReach, -kReach, kReach, kReach));
}

void DrawingRenderer::paintModelSpace(QPainter& painter, const QTransform& worldToView,
                                      const ModelSpaceIndex& index)
{
    const QRectF world = painter.device() ? visibleWorld(*painter.device(), worldToView) : QRectF();
    if (!m_db || index.database() != m_db || index.changeCount() != zhost::changeCount(m_db)
        || world.isNull() || index.coversMostOf(world)) {
        paintModelSpace(painter, worldToView);
        return;
    }
    m_instances = 0;
    const Context ctx = startPaint(painter, worldToView);
    for (const AcDbObjectId id : index.entitiesIn(world)) {
        AcDbEntity* entity = nullptr;
        // One another user holds open for write is skipped, as in the whole walk.
        if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk)
            continue;
        paint(painter, entity, ctx);
        entity->close();
    }
    painter.restore();
    paintHighlight(painter, worldToView);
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
        AcDbEntity* entity = nullptr;
        if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk)
            continue;
        if (entity->ownerId() == spaceId)
            paint(painter, entity, ctx);
        entity->close();
    }
    painter.restore();
}

void DrawingRenderer::paintEntity(QPainter& painter, const QTransform& worldToView,
                                  const AcDbEntity* entity)
{
    if (!entity)
        return;
    const Context ctx = startPaint(painter, worldToView);
    paint(painter, entity, ctx);
    painter.restore();
}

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

void DrawingRenderer::paint(QPainter& painter, const AcDbEntity* entity, const Context& ctx)
{
    if (!shown(entity, ctx))
        return;
    if (auto* line = AcDbLine::cast(entity)) {
        paintLine(painter, line, ctx);
    } else if (auto* polyline = AcDbPolyline::cast(entity)) {
        paintPolyline(painter, polyline, ctx);
    } else if (auto* circle = AcDbCircle::cast(entity)) {
        paintCircle(painter, circle, ctx);
    } else if (auto* definition = AcDbAttributeDefinition::cast(entity)) {
        if (definition->isInvisible())
            return;
        if (ctx.inBlock) {
            // In a definition only constant attributes show; references carry the others.
            if (definition->isConstant())
                paintText(painter, definition, shownText(definition->textStringConst()), ctx);
        } else {
            // Loose in a space an attribute definition shows its tag.
            paintText(painter, definition, shownText(definition->tagConst()), ctx);
        }
    } else if (auto* attribute = AcDbAttribute::cast(entity)) {
        if (!attribute->isInvisible())
            paintText(painter, attribute, shownText(attribute->textStringConst()), ctx);
    } else if (auto* text = AcDbText::cast(entity)) {
        paintText(painter, text, shownText(text->textStringConst()), ctx);
    } else if (auto* mtext = AcDbMText::cast(entity)) {
        paintMText(painter, mtext, ctx);
    } else if (auto* reference = AcDbBlockReference::cast(entity)) {
        paintReference(painter, reference, ctx);
    } else {
        // Kinds kept as read (arcs, hatches, dimensions, ...) show as the lines of their outline.
        paintOutline(painter, entity, ctx);
    }
}

void DrawingRenderer::paintOutline(QPainter& painter, const AcDbEntity* entity, const Context& ctx)
{
    zhost::Segments segments;
    auto* foreign = zhost::ForeignEntity::cast(entity);
    if (foreign && !foreign->shownBlock().isNull()) {
        // The block it shows (a dimension's, or a reference's the model cannot place, each cell
        // of its array, mirrored as it stands) is drawn as a reference draws its own.
        Context inner;
        if (foreign->placements().empty())
            paintBlock(painter, entity, foreign->shownBlock(), QTransform(), ctx, inner);
        for (const AcGeMatrix3d& placement : foreign->placements())
            if (!paintBlock(painter, entity, foreign->shownBlock(), toQTransform(placement), ctx,
                            inner))
                break;
        segments = foreign->outlineSegments();
    } else {
        zhost::entityOutline(entity, segments);
    }
    if (segments.empty())
        return;
    startStroke(painter, entity, ctx, Qt::RoundCap);
    QVector<QLineF> lines;
    lines.reserve(static_cast<qsizetype>(segments.size()));
    for (const auto& segment : segments)
        lines.append(QLineF(xy(segment.first), xy(segment.second)));
    painter.drawLines(lines);
}

QPen DrawingRenderer::strokePen(const QColor& color, double width, const Context& ctx) const
{
    if (!ctx.highlight) {
        QPen pen(color, width);
        pen.setCosmetic(true);
        return pen;
    }
    // A pixel wider on each side than the stroke, so that no antialiased edge shows in a gap.
    const double gapWidth = width + 2.0;
    QPen pen(m_style.background, gapWidth);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    // In units of the pen's width; what this pen draws are the gaps.
    pen.setDashPattern({kHighlightGap / gapWidth, kHighlightDash / gapWidth});
    return pen;
}

QBrush DrawingRenderer::fillBrush(const QColor& color, const Context& ctx) const
{
    // The dots of a pattern brush lie on device pixels whatever the zoom.
    return ctx.highlight ? QBrush(m_style.background, Qt::Dense4Pattern) : QBrush(color);
}

void DrawingRenderer::startStroke(QPainter& painter, const AcDbEntity* entity, const Context& ctx,
                                  Qt::PenCapStyle cap)
{
    QPen pen = strokePen(colorOf(entity, ctx), penWidthOf(entity, ctx), ctx);
    if (!ctx.highlight)
        pen.setCapStyle(cap);
    painter.setTransform(ctx.toView);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
}

void DrawingRenderer::paintLine(QPainter& painter, const AcDbLine* line, const Context& ctx)
{
    startStroke(painter, line, ctx, Qt::RoundCap);
    painter.drawLine(xy(line->startPoint()), xy(line->endPoint()));
}

void DrawingRenderer::paintPolyline(QPainter& painter, const AcDbPolyline* polyline,
                                    const Context& ctx)
{
    const unsigned int n = polyline->numVerts();
    if (n == 0)
        return;
    const QColor color = colorOf(polyline, ctx);
    QPen pen = strokePen(color, penWidthOf(polyline, ctx), ctx);
    if (!ctx.highlight) {
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    painter.setTransform(ctx.toView);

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
        sampleSegment(a, b, bulge, w0, w1, samples, samples.empty());
    }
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
        for (const Sample& s : samples)
            band << s.point + s.normal * (s.width / 2.0);
        for (auto s = samples.rbegin(); s != samples.rend(); ++s)
            band << s->point - s->normal * (s->width / 2.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fillBrush(color, ctx));
        painter.drawPolygon(band, Qt::WindingFill);
    }
    QPainterPath path(samples.front().point);
    for (size_t i = 1; i < samples.size(); ++i)
        path.lineTo(samples[i].point);
    if (polyline->isClosed())
        path.closeSubpath();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void DrawingRenderer::paintCircle(QPainter& painter, const AcDbCircle* circle, const Context& ctx)
{
    startStroke(painter, circle, ctx, Qt::SquareCap); // QPen's own cap
    painter.drawEllipse(xy(circle->center()), circle->radius(), circle->radius());
}

void DrawingRenderer::paintText(QPainter& painter, const AcDbText* text, const std::wstring& shown,
                                const Context& ctx)
{
    if (shown.empty())
        return;
    drawTextLine(painter, ctx, text->position(), text->rotation(), text->height(),
                 text->widthFactor(), shown, colorOf(text, ctx));
}

void DrawingRenderer::paintMText(QPainter& painter, const AcDbMText* mtext, const Context& ctx)
{
    const double h = mtext->textHeight();
    const std::vector<std::wstring> lines = shownLines(mtext->contentsConst(), h, mtext->width());
    if (lines.empty())
        return;
    const double boxWidth = mtext->actualWidth();
    const double boxHeight = mtext->actualHeight();
    const int attachment = static_cast<int>(mtext->attachment());
    const int column = (attachment - 1) % 3; // 0 left, 1 centre, 2 right
    const int row = (attachment - 1) / 3;    // 0 top, 1 middle, 2 bottom
    const double left = -boxWidth * column / 2.0;
    const double top = row == 0 ? 0.0 : (row == 1 ? boxHeight / 2.0 : boxHeight);
    const double rotation = mtext->rotation();
    const AcGeVector3d u(std::cos(rotation), std::sin(rotation), 0.0);
    const AcGeVector3d v(-u.y, u.x, 0.0);
    const QColor color = colorOf(mtext, ctx);
    const double charWidth = zhost::kCharWidthFactor * h;
    for (size_t i = 0; i < lines.size(); ++i) {
        const double lineWidth = static_cast<double>(lines[i].size()) * charWidth;
        const double x = left + (boxWidth - lineWidth) * column / 2.0;
        const double baseline =
            top - h * zhost::kLineHeightFactor
            - static_cast<double>(i) * h * (zhost::kLineHeightFactor + zhost::kLineGapFactor);
        const AcGePoint3d origin = mtext->location() + u * x + v * baseline;
        drawTextLine(painter, ctx, origin, rotation, h, 1.0, lines[i], color);
    }
}

void DrawingRenderer::drawTextLine(QPainter& painter, const Context& ctx, const AcGePoint3d& origin,
                                   double rotation, double height, double widthFactor,
                                   const std::wstring& shown, const QColor& color)
{
    const QString line = qstr(shown);
    if (line.trimmed().isEmpty() || height <= 0.0)
        return;
    // Drawn at a fixed size and scaled, so that any height and zoom give the same shapes.
    if (!m_font) {
        m_font = std::make_unique<QFont>(QStringLiteral("DejaVu Sans"));
        m_font->setStyleHint(QFont::SansSerif);
        m_font->setPixelSize(100);
        m_font->setKerning(false);
        m_font->setHintingPreference(QFont::PreferNoHinting);
    }
    const QFont& font = *m_font;
    const QFontMetricsF metrics(font);
    const double advance = metrics.horizontalAdvance(line);
    double capHeight = metrics.capHeight();
    if (capHeight <= 0.0)
        capHeight = metrics.ascent() * 0.7;
    if (advance <= 0.0)
        return;
    const double width =
        static_cast<double>(shown.size()) * zhost::kCharWidthFactor * height * widthFactor;
    QTransform local;
    local.translate(origin.x, origin.y);
    local.rotateRadians(rotation);
    // Glyphs grow towards negative y; the drawing's y goes up.
    local.scale(width / advance, -height / capHeight);
    painter.setTransform(local * ctx.toView);
    if (ctx.highlight) {
        QPainterPath glyphs;
        glyphs.addText(QPointF(0.0, 0.0), font, line);
        painter.fillPath(glyphs, fillBrush(color, ctx));
        return;
    }
    painter.setFont(font);
    painter.setPen(QPen(color));
    painter.setBrush(Qt::NoBrush);
    painter.drawText(QPointF(0.0, 0.0), line);
}

void DrawingRenderer::paintReference(QPainter& painter, const AcDbBlockReference* reference,
                                     const Context& ctx)
{
    Context inner;
    if (!paintBlock(painter, reference, reference->blockTableRecord(),
                    toQTransform(reference->blockTransform()), ctx, inner))
        return;
    // Attributes lie in the reference's own space; ByBlock in them is the reference's colour.
    Context attributes = ctx;
    attributes.inBlock = true;
    attributes.blockColor = inner.blockColor;
    attributes.blockLineWeight = inner.blockLineWeight;
    const auto paintAttribute = [&](const AcDbAttribute* attribute) {
        Context own = attributes;
        own.blockLayer = attribute->layer().wstring(); // their layer "0" is their own
        paint(painter, attribute, own);
    };
    zhost::forEachReadableAttribute(reference, paintAttribute);
}

bool DrawingRenderer::paintBlock(QPainter& painter, const AcDbEntity* owner, AcDbObjectId block,
                                 const QTransform& placement, const Context& ctx, Context& inner)
{
    if (ctx.depth >= kMaxDepth)
        return false;
    if (++m_instances > kInstanceBudget) {
        AcDbExtents box;
        if (owner->getGeomExtents(box) == Acad::eOk) {
            painter.setTransform(ctx.toView);
            painter.setPen(strokePen(colorOf(owner, ctx), m_style.lineWidth, ctx));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(xy(box.minPoint()), xy(box.maxPoint())));
        }
        return false;
    }
    inner.toView = placement * ctx.toView;
    inner.inBlock = true;
    inner.blockColor = colorOf(owner, ctx);
    inner.blockLineWeight = owner->lineWeight();
    if (inner.blockLineWeight == AcDb::kLnWtByLayer) {
        const Layer* l = layer(effectiveLayer(owner, ctx));
        inner.blockLineWeight = l ? l->lineWeight : AcDb::kLnWtByLwDefault;
    } else if (inner.blockLineWeight == AcDb::kLnWtByBlock) {
        inner.blockLineWeight = ctx.inBlock ? ctx.blockLineWeight : AcDb::kLnWtByLwDefault;
    }
    inner.blockLayer = effectiveLayer(owner, ctx);
    inner.depth = ctx.depth + 1;
    inner.highlight = ctx.highlight;

    zhost::forEachReadableEntity(
        block, [&](AcDbObjectId, const AcDbEntity* entity) { paint(painter, entity, inner); });
    return true;
}

QImage DrawingRenderer::renderModelSpace(AcDbDatabase* db, const QSize& size,
                                         const RenderStyle& style, double margin)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(style.background);
    if (!db)
        return image;
    AcDbExtents extents;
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
    const QImage image = renderModelSpace(db, size, style);
    QByteArray png;
    QBuffer buffer(&png);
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
