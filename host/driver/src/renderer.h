// Draws a database's model space onto a QPainter: lines, polylines (arcs and widths), circles,
// texts, multiline texts and block references with their attributes, in layer or own colours,
// each line of text stretched to the stand-in's text metric. As CAD viewers do, what is too
// small to tell apart is drawn as a cheap stand-in: a text under kTextStandInPixels high as a
// line through its middle, a block reference whose box is under kBlockStandInPixels as that box.
#pragma once

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QLineF>
#include <QPen>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>
#include <QVector>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "dbents.h"
#include "textlines.h"

class DrawnExtents;
class ModelSpaceIndex;
class QPaintDevice;

struct RenderStyle
{
    QColor background = Qt::white;
    // Pen width in pixels of thin lines (lineweights below it are drawn this wide).
    double lineWidth = 1.0;
    bool antialiasing = true;
    // Tiny texts and block references drawn as their stand-ins (off: everything in full, the
    // plain picture the benchmarks compare with).
    bool standIns = true;
    // Entities of model space shown as selected: dashed, as the host shows a selection (their
    // strokes broken by gaps of the background, their fills dotted), drawn after the others.
    std::vector<AcDbObjectId> highlighted;
};

class DrawingRenderer
{
public:
    // Stand-ins: a text less than this high (pixels) is a line; a block reference whose box
    // is less than this across and down is the box.
    static constexpr double kTextStandInPixels = 2.0;
    static constexpr double kBlockStandInPixels = 4.0;

    explicit DrawingRenderer(AcDbDatabase* db, const RenderStyle& style = RenderStyle());
    ~DrawingRenderer();
    DrawingRenderer(const DrawingRenderer&) = delete;
    DrawingRenderer& operator=(const DrawingRenderer&) = delete;

    // The colour of a colour index 1..255 on a background: 7 is black on a light background
    // and white on a dark one; other values give 7's colour.
    static QColor aciColor(int index, const QColor& background);

    // Extents of what model space shows (entities that are invisible or on a layer that is off
    // or frozen are left out): the boxes that hold what is drawn of each (drawnextents.h), the
    // host's extents for kinds kept as read. False when nothing is shown.
    static bool modelSpaceExtents(AcDbDatabase* db, AcDbExtents& extents);
    // World (y up) to a view of the given size in pixels (y down), the extents centred with at
    // least margin pixels on every side. An empty or flat box still gives a usable scale.
    static QTransform fitTransform(const AcDbExtents& extents, const QSizeF& size, double margin);

    // Model space in append order. Entities another user holds open for write are skipped.
    void paintModelSpace(QPainter& painter, const QTransform& worldToView);
    // The same picture, drawing only the entities index finds in the painter's device (index of
    // this database as it is now); all of them when the view shows most of the drawing.
    void paintModelSpace(QPainter& painter, const QTransform& worldToView,
                         const ModelSpaceIndex& index);
    // The world rectangle a device shows through worldToView, widened by the pixels a pen may
    // reach past an entity's drawn bounds.
    static QRectF visibleWorld(const QPaintDevice& device, const QTransform& worldToView);
    // What a view through worldToView on device draws, in model space's order: what index finds
    // in it when index is of this database as it is now and the view shows less than most of
    // the drawing, else every entity that may be read.
    std::vector<AcDbObjectId> entitiesToDraw(const QPaintDevice& device,
                                             const QTransform& worldToView,
                                             const ModelSpaceIndex* index) const;
    // Model space drawn a part at a time, for a view that answers input meanwhile: begin, paint
    // each id of entitiesToDraw in turn (one that cannot be read now is skipped), end. The
    // same picture as paintModelSpace while the drawing does not change in between.
    void beginModelSpace(QPainter& painter, const QTransform& worldToView);
    void paintModelSpaceEntity(QPainter& painter, AcDbObjectId id);
    void endModelSpace(QPainter& painter);
    // The style's highlighted entities over model space already painted through worldToView:
    // the pass paintModelSpace ends with.
    void paintHighlight(QPainter& painter, const QTransform& worldToView);
    // One entity as model space shows it; it may be in no database (a jig's), then its block
    // definitions and layers are looked up in this renderer's database.
    void paintEntity(QPainter& painter, const QTransform& worldToView, const AcDbEntity* entity);

    // Model space zoomed to its extents on the style's background.
    static QImage renderModelSpace(AcDbDatabase* db, const QSize& size,
                                   const RenderStyle& style = RenderStyle(), double margin = 24.0);
    // The same, saved as PNG to path (the file name's bytes, zhost_files.h); false with *error
    // set when there is no database or it cannot be written whole (the old file then stays).
    static bool saveModelSpacePng(AcDbDatabase* db, const std::string& path, const QSize& size,
                                  const RenderStyle& style = RenderStyle(),
                                  QString* error = nullptr);

private:
    struct Layer
    {
        AcCmColor color;
        AcDb::LineWeight lineWeight = AcDb::kLnWtByLwDefault;
        bool hidden = false;
    };
    // Where an entity is drawn from: the transform to the view and what ByBlock and layer "0"
    // stand for inside a block.
    struct Context
    {
        QTransform toView;
        bool inBlock = false;
        QColor blockColor;
        AcDb::LineWeight blockLineWeight = AcDb::kLnWtByLwDefault;
        std::wstring blockLayer;
        int depth = 0;
        // Drawing the gaps and dots of a highlighted entity over the entity drawn before.
        bool highlight = false;
    };
    // How one entity is drawn: its layer (as it stands in a block), colour and pen width.
    struct Look
    {
        std::wstring layerName;
        const Layer* layer = nullptr;
        QColor color;
        double penWidth = 1.0;
    };
    // A cosmetic pen: strokes of one pen in a row are drawn in one call.
    struct Stroke
    {
        QColor color;
        double width = 1.0;
        Qt::PenCapStyle cap = Qt::RoundCap;
        bool highlight = false; // the gaps of a highlighted entity's dashes
        bool operator==(const Stroke& other) const
        {
            return color == other.color && width == other.width && cap == other.cap
                   && highlight == other.highlight;
        }
    };

    void loadLayers();
    // Layers loaded, the painter saved (the caller restores it) and set to draw; the context of
    // model space through worldToView.
    Context startPaint(QPainter& painter, const QTransform& worldToView);
    const Layer* layer(const std::wstring& name);
    std::wstring effectiveLayer(const AcDbEntity* entity, const Context& ctx) const;
    bool shown(const AcDbEntity* entity, const Context& ctx);
    // The look of a shown entity; false when it is not shown (erased, invisible, layer off).
    bool lookOf(const AcDbEntity* entity, const Context& ctx, Look& look);
    QColor indexColor(int index) const;
    QColor colorOf(const AcDbEntity* entity, const Context& ctx, const Layer* layer) const;
    double penWidthOf(const AcDbEntity* entity, const Context& ctx, const Layer* layer) const;

    // The cosmetic pen of a stroke of that colour and width; a highlighted entity's draws the
    // gaps of its dashes in the background's colour instead.
    QPen strokePen(const QColor& color, double width, bool highlight) const;
    // The brush of a fill of that colour; a highlighted entity's dots it with the background.
    QBrush fillBrush(const QColor& color, bool highlight) const;
    // Strokes lines given in ctx's coordinates with a cosmetic pen, after the strokes waiting
    // when of the same pen; flushStrokes draws what waits (before anything else is drawn).
    void strokeLines(QPainter& painter, const Stroke& stroke, const QTransform& toView,
                     const QLineF* lines, int count);
    void flushStrokes(QPainter& painter);
    void paint(QPainter& painter, const AcDbEntity* entity, const Context& ctx);
    void paintPolyline(QPainter& painter, const AcDbPolyline* polyline, const Context& ctx,
                       const Look& look);
    void paintCircle(QPainter& painter, const AcDbCircle* circle, const Context& ctx,
                     const Look& look);
    void paintReference(QPainter& painter, const AcDbBlockReference* reference, const Context& ctx,
                        const Look& look);
    // A reference small in the view drawn as its box; false when it is not that small.
    bool paintStandIn(QPainter& painter, const AcDbBlockReference* reference, const Context& ctx,
                      const Look& look);
    // The entities of block under placement for owner (a reference, a dimension), ByBlock
    // standing for owner's; inner gets their context. False when drawn as owner's box or not
    // at all (the instance budget spent, nested too deep).
    bool paintBlock(QPainter& painter, const AcDbEntity* owner, AcDbObjectId block,
                    const QTransform& placement, const Context& ctx, const Look& look,
                    Context& inner);
    void paintOutline(QPainter& painter, const AcDbEntity* entity, const Context& ctx,
                      const Look& look);
    // One line of text stretched to the metric's width and scaled to its height (a line
    // through its middle when it is tiny in the view).
    void drawTextLine(QPainter& painter, const Context& ctx, const TextLine& line,
                      const QColor& color);

    AcDbDatabase* m_db;
    RenderStyle m_style;
    QColor m_contrast;                                             // colour 7 on the background
    std::map<std::wstring, Layer> m_layers;                        // by lower-case name
    std::unordered_map<std::wstring, const Layer*> m_layersByName; // as entities spell them
    bool m_layersLoaded = false;
    // Block contents drawn in this paint; past the budget a reference is drawn as its box, so
    // deeply nested blocks cannot hold the view for hours.
    long m_instances = 0;
    Context m_pass; // of the model space drawn a part at a time
    Stroke m_stroke;
    QVector<QLineF> m_strokes; // in view coordinates, waiting to be drawn
    std::vector<TextLine> m_lines;
    std::unique_ptr<DrawnExtents> m_drawn; // of the definitions stand-ins are measured by
};
