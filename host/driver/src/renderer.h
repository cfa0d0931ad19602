// Draws a database's model space onto a QPainter: lines, polylines (arcs and widths), circles,
// texts, multiline texts and block references with their attributes, in layer or own colours,
// with the stand-in's text metric so that what is drawn covers the entities' extents.
#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QTransform>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbents.h"

class ModelSpaceIndex;
class QPaintDevice;

struct RenderStyle
{
    QColor background = Qt::white;
    // Pen width in pixels of thin lines (lineweights below it are drawn this wide).
    double lineWidth = 1.0;
    bool antialiasing = true;
    // Entities of model space shown as selected: dashed, as the host shows a selection (their
    // strokes broken by gaps of the background, their fills dotted), drawn after the others.
    std::vector<AcDbObjectId> highlighted;
};

class DrawingRenderer
{
public:
    explicit DrawingRenderer(AcDbDatabase* db, const RenderStyle& style = RenderStyle());
    ~DrawingRenderer();
    DrawingRenderer(const DrawingRenderer&) = delete;
    DrawingRenderer& operator=(const DrawingRenderer&) = delete;

    // The colour of a colour index 1..255 on a background: 7 is black on a light background
    // and white on a dark one; other values give 7's colour.
    static QColor aciColor(int index, const QColor& background);

    // Extents of what model space shows (entities that are invisible or on a layer that is off
    // or frozen are left out). False when nothing is shown.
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
    // The world rectangle a device shows through worldToView, widened by the pixels a pen or
    // a glyph may reach past an entity's bounds.
    static QRectF visibleWorld(const QPaintDevice& device, const QTransform& worldToView);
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

    void loadLayers();
    // Layers loaded, the painter saved (the caller restores it) and set to draw; the context of
    // model space through worldToView.
    Context startPaint(QPainter& painter, const QTransform& worldToView);
    const Layer* layer(const std::wstring& name) const;
    std::wstring effectiveLayer(const AcDbEntity* entity, const Context& ctx) const;
    bool shown(const AcDbEntity* entity, const Context& ctx) const;
    QColor colorOf(const AcDbEntity* entity, const Context& ctx) const;
    double penWidthOf(const AcDbEntity* entity, const Context& ctx) const;

    // The cosmetic pen of a stroke of that colour and width; a highlighted entity's draws the
    // gaps of its dashes in the background's colour instead.
    QPen strokePen(const QColor& color, double width, const Context& ctx) const;
    // The brush of a fill of that colour; a highlighted entity's dots it with the background.
    QBrush fillBrush(const QColor& color, const Context& ctx) const;
    // Sets painter to stroke entity's lines (a cosmetic pen of its colour and width, no fill)
    // in view coordinates.
    void startStroke(QPainter& painter, const AcDbEntity* entity, const Context& ctx,
                     Qt::PenCapStyle cap);
    void paint(QPainter& painter, const AcDbEntity* entity, const Context& ctx);
    void paintLine(QPainter& painter, const AcDbLine* line, const Context& ctx);
    void paintPolyline(QPainter& painter, const AcDbPolyline* polyline, const Context& ctx);
    void paintCircle(QPainter& painter, const AcDbCircle* circle, const Context& ctx);
    void paintText(QPainter& painter, const AcDbText* text, const std::wstring& shown,
                   const Context& ctx);
    void paintMText(QPainter& painter, const AcDbMText* mtext, const Context& ctx);
    void paintReference(QPainter& painter, const AcDbBlockReference* reference, const Context& ctx);
    // The entities of block under placement for owner (a reference, a dimension), ByBlock
    // standing for owner's; inner gets their context. False when drawn as owner's box or not
    // at all (the instance budget spent, nested too deep).
    bool paintBlock(QPainter& painter, const AcDbEntity* owner, AcDbObjectId block,
                    const QTransform& placement, const Context& ctx, Context& inner);
    void paintOutline(QPainter& painter, const AcDbEntity* entity, const Context& ctx);
    // One line of text with its left end of the base line at origin (current coordinates),
    // stretched to the metric's width and scaled to the height.
    void drawTextLine(QPainter& painter, const Context& ctx, const AcGePoint3d& origin,
                      double rotation, double height, double widthFactor, const std::wstring& shown,
                      const QColor& color);

    AcDbDatabase* m_db;
    RenderStyle m_style;
    std::map<std::wstring, Layer> m_layers; // by lower-case name
    bool m_layersLoaded = false;
    // Block contents drawn in this paint; past the budget a reference is drawn as its box, so
    // deeply nested blocks cannot hold the view for hours.
    long m_instances = 0;
    std::unique_ptr<QFont> m_font; // made on the first text, so extents need no GUI
};
