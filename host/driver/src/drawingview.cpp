#include "drawingview.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// A left press that moves less than this is a click.
constexpr double kDragThreshold = 4.0;
// Half the side of the pick box, in pixels.
constexpr double kPickBoxPixels = 4.0;
// A click this near a snap point (pixels) takes it; the marker's half side.
constexpr double kSnapPixels = 8.0;
constexpr double kSnapMarkerPixels = 6.0;
// Decimals of a snapped point: exact for what drawings hold.
constexpr int kSnapDecimals = 9;
constexpr double kWheelStep = 1.2;
// The longest part of a render between two looks at the events: the view answers input within
// about this, and a render this short is shown by the paint that asked for it.
constexpr std::chrono::milliseconds kRenderPart(15);

QString numberText(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

} // namespace

DrawingView::DrawingView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("drawingView"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
    m_renderTimer.setSingleShot(true);
    m_renderTimer.setInterval(0);
    QObject::connect(&m_renderTimer, &QTimer::timeout, this, [this] { continueRender(); });
}

void DrawingView::setDatabaseSource(std::function<AcDbDatabase*()> source)
{
    m_source = std::move(source);
    viewChanged();
}

AcDbDatabase* DrawingView::database() const
{
    if (m_source)
        return m_source();
    AcApDocument* doc = zhost::currentDocument();
    return doc ? doc->database() : nullptr;
}

void DrawingView::setRequest(const zhost::InputRequest& request)
{
    // A sample the view sent for this jig's entity is followed by its next prompt at once.
    const bool dragContinues = request.kind == zhost::PromptKind::Drag && request.dragEntity
                               && request.dragEntity == m_sampled;
    m_sampled = nullptr;
    m_request = request;
    m_hasRequest = true;
    m_highlight = request.selected;
    locatePointer();
    refresh(); // the command may have changed the drawing
    updateSnap();
    m_dragPlaced = dragContinues;
    // A drag that starts shows its entity at the pointer at once, or once the pointer comes.
    if (request.kind == zhost::PromptKind::Drag && !dragContinues && m_cursorInside)
        sample();
}

void DrawingView::clearRequest()
{
    m_request = zhost::InputRequest();
    m_hasRequest = false;
    m_banding = false;
    // The selection is shown until it ends: its next prompt sets it again before any paint.
    m_highlight.clear();
    refresh();
    updateSnap();
}

void DrawingView::setShownHandler(std::function<void()> handler)
{
    m_onShown = std::move(handler);
}

void DrawingView::locatePointer()
{
    const QPoint global = QCursor::pos();
    const QPoint local = mapFromGlobal(global);
    // Over the view and over no other window standing above it there.
    const bool over =
        isVisible() && rect().contains(local) && QApplication::topLevelAt(global) == window();
    m_cursorInside = over;
    if (over)
        m_cursor = QPointF(local);
}

void DrawingView::setSnapping(bool on)
{
    m_snapping = on;
    updateSnap();
    update();
}

bool DrawingView::snapTarget(QPointF& world) const
{
    if (m_hasSnap)
        world = m_snap;
    return m_hasSnap;
}

QColor DrawingView::snapMarkerColor()
{
    return QColor(240, 120, 0);
}

void DrawingView::updateSnap()
{
    m_hasSnap = false;
    // Snaps are for points; selections pick what is under the cursor, and the corners of a
    // window or crossing are taken where they are given, whoever asks for them.
    const bool pointPrompt =
        m_hasRequest
        && (m_request.kind == zhost::PromptKind::Point || m_request.kind == zhost::PromptKind::Drag)
        && !m_request.selectionCorner;
    if (!m_snapping || !pointPrompt || !m_cursorInside)
        return;
    // Near the cursor only, through the index: a drag asks anew at every cursor move.
    if (ModelSpaceIndex* index = currentIndex(database()))
        m_hasSnap = SnapPoints::nearest(*index, toWorld(m_cursor), kSnapPixels / m_scale, m_snap);
}

std::string DrawingView::cursorPointText() const
{
    if (!m_hasSnap)
        return pointText(toWorld(m_cursor));
    return (numberText(m_snap.x(), kSnapDecimals) + QLatin1Char(',')
            + numberText(m_snap.y(), kSnapDecimals))
        .toStdString();
}

void DrawingView::setAnswerHandler(std::function<void(const std::string&)> handler)
{
    m_answer = std::move(handler);
}

void DrawingView::setCursorHandler(std::function<void(const QPointF&)> handler)
{
    m_cursorMoved = std::move(handler);
}

QTransform DrawingView::worldToView() const
{
    return QTransform(m_scale, 0.0, 0.0, -m_scale, width() / 2.0 - m_centre.x() * m_scale,
                      height() / 2.0 + m_centre.y() * m_scale);
}

QPointF DrawingView::toView(const QPointF& world) const
{
    return worldToView().map(world);
}

QPointF DrawingView::toWorld(const QPointF& viewPoint) const
{
    return QPointF(m_centre.x() + (viewPoint.x() - width() / 2.0) / m_scale,
                   m_centre.y() - (viewPoint.y() - height() / 2.0) / m_scale);
}

std::string DrawingView::pointText(const QPointF& world) const
{
    const int decimals =
        std::clamp(static_cast<int>(std::ceil(std::log10(std::max(m_scale, 1e-12)))), 0, 6);
    return (numberText(world.x(), decimals) + QLatin1Char(',') + numberText(world.y(), decimals))
        .toStdString();
}

void DrawingView::zoomExtents()
{
    // Measured once per state of the drawing: a window sized again and again while fitted
    // measures it once.
    AcDbDatabase* db = database();
    if (!m_hasExtents || db != m_extentsDatabase || zhost::changeCount(db) != m_extentsChanges) {
        if (!DrawingRenderer::modelSpaceExtents(db, m_extents))
            m_extents = AcDbExtents(AcGePoint3d(0, 0, 0), AcGePoint3d(297, 210, 0)); // a sheet
        m_hasExtents = true;
        m_extentsDatabase = db;
        m_extentsChanges = zhost::changeCount(db);
    }
    const AcDbExtents extents = m_extents;
    const double margin = std::min(width(), height()) * 0.05;
    const QTransform fit = DrawingRenderer::fitTransform(extents, QSizeF(size()), margin);
    m_scale = fit.m11();
    m_centre = QPointF((extents.minPoint().x + extents.maxPoint().x) / 2.0,
                       (extents.minPoint().y + extents.maxPoint().y) / 2.0);
    m_fitted = true;
    m_keepFitted = true;
    viewChanged();
}

void DrawingView::zoomAt(double factor, const QPointF& viewPoint)
{
    if (factor <= 0.0)
        return;
    const QPointF anchor = toWorld(viewPoint);
    m_scale = std::clamp(m_scale * factor, 1e-9, 1e9);
    m_keepFitted = false;
    m_centre = QPointF(anchor.x() - (viewPoint.x() - width() / 2.0) / m_scale,
                       anchor.y() + (viewPoint.y() - height() / 2.0) / m_scale);
    viewChanged();
}

void DrawingView::panBy(const QPointF& pixels)
{
    m_centre -= QPointF(pixels.x() / m_scale, -pixels.y() / m_scale);
    m_keepFitted = false;
    viewChanged();
}

void DrawingView::setView(const QPointF& worldCentre, double scale)
{
    m_centre = worldCentre;
    m_scale = std::clamp(scale, 1e-9, 1e9);
    m_fitted = true;
    m_keepFitted = false;
    viewChanged();
}

void DrawingView::setDarkBackground(bool dark)
{
    m_dark = dark;
    viewChanged();
}

RenderStyle DrawingView::renderStyle() const
{
    RenderStyle style;
    style.background = m_dark ? QColor(33, 40, 48) : QColor(Qt::white);
    style.highlighted = m_highlight;
    return style;
}

void DrawingView::answer(const std::string& line)
{
    if (m_answer)
        m_answer(line);
}

void DrawingView::sample()
{
    m_sampled = m_request.dragEntity;
    m_dragPlaced = true;
    answer("move " + cursorPointText());
}

bool DrawingView::selecting() const
{
    return m_hasRequest && m_request.kind == zhost::PromptKind::Selection;
}

void DrawingView::refresh()
{
    // The next paint renders when the drawing is not as the picture shows it.
    update();
}

void DrawingView::viewChanged()
{
    // Several changes before the next paint (wheel notches faster than a render) cost one.
    update();
}

ViewRender::Target DrawingView::target() const
{
    ViewRender::Target target;
    target.db = database();
    target.space = zhost::blockRecordId(target.db, ACDB_MODEL_SPACE);
    target.changes = zhost::changeCount(target.db);
    target.worldToView = worldToView();
    target.ratio = devicePixelRatioF();
    target.pixels = (QSizeF(size()) * target.ratio).toSize();
    target.style = renderStyle();
    // The selection is drawn over the picture, not in it: a pick costs no render.
    target.style.highlighted.clear();
    return target;
}

bool DrawingView::pictureCurrent() const
{
    return m_hasPicture && m_shown == target();
}

long DrawingView::indexBuilds() const
{
    return m_indexBuilds + (m_index ? m_index->rebuilds() : 0);
}

ModelSpaceIndex* DrawingView::currentIndex(AcDbDatabase* db)
{
    // The index follows the drawing shown: changes are taken in, another drawing is indexed.
    if (m_index
        && (m_index->database() != db
            || m_index->space() != zhost::blockRecordId(db, ACDB_MODEL_SPACE))) {
        m_indexBuilds += m_index->rebuilds();
        m_index.reset();
    }
    if (m_index)
        m_index->update();
    else if (db)
        m_index = std::make_unique<ModelSpaceIndex>(db);
    return m_index.get();
}

void DrawingView::startRender(const ViewRender::Target& target)
{
    if (m_render && m_render->target() == target)
        return;
    m_render = std::make_unique<ViewRender>(target, currentIndex(target.db));
}

void DrawingView::continueRender()
{
    if (!m_render)
        return;
    if (m_render->target() != target()) {
        // The view or the drawing changed: the next paint starts the picture of what is now.
        m_render.reset();
        update();
        return;
    }
    if (advanceRender()) {
        finishRender();
        update();
    } else {
        m_renderTimer.start();
    }
}

bool DrawingView::advanceRender()
{
    return m_render->advance(std::chrono::steady_clock::now() + kRenderPart,
                             m_partLimit ? m_partLimit : static_cast<std::size_t>(-1));
}

void DrawingView::finishRender()
{
    m_picture = m_render->picture();
    m_shown = m_render->target();
    m_hasPicture = true;
    m_render.reset();
    ++m_renders;
}

double DrawingView::pickBoxSize() const
{
    return kPickBoxPixels / m_scale;
}

void DrawingView::paintEvent(QPaintEvent*)
{
    const ViewRender::Target now = target();
    AcDbDatabase* db = now.db;
    if (!(m_hasPicture && m_shown == now) && !(m_render && m_render->target() == now)) {
        // A new view or drawing: its first part now, shown at once when that is all of it.
        startRender(now);
        if (advanceRender())
            finishRender();
        else
            m_renderTimer.start();
    }
    const AcDbDatabase* const shownBefore = m_shownDatabase;
    const AcDbObjectId shownSpaceBefore = m_shownSpace;
    QPainter painter(this);
    if (m_hasPicture && m_shown == now) {
        painter.drawImage(QPointF(0, 0), picture());
        m_shownDatabase = now.db;
        m_shownSpace = now.space;
    } else {
        paintPreview(painter, now);
    }
    if (db && m_hasRequest && m_request.kind == zhost::PromptKind::Drag && m_request.dragEntity
        && m_dragPlaced)
        DrawingRenderer(db, now.style).paintEntity(painter, worldToView(), m_request.dragEntity);
    painter.resetTransform();
    paintOverlay(painter);
    // Told once the paint is over: what follows (the title) comes after the picture.
    if ((m_shownDatabase != shownBefore || m_shownSpace != shownSpaceBefore) && m_onShown)
        m_onShown();
}

AcDbDatabase* DrawingView::shownDatabase() const
{
    // A drawing made where a closed one was is another: told by its model space too.
    AcDbDatabase* db = database();
    if (m_shownDatabase == db && db && m_shownSpace != zhost::blockRecordId(db, ACDB_MODEL_SPACE))
        return nullptr;
    return m_shownDatabase;
}

const QImage& DrawingView::picture() const
{
    if (m_highlight.empty() || !m_hasPicture)
        return m_picture;
    if (m_highlightedRender == m_renders && m_highlightedIds == m_highlight)
        return m_highlighted;
    // Drawn over the picture by the drawing as the picture shows it only, never a later state.
    AcDbDatabase* db = database();
    if (!db || m_shown.db != db || m_shown.space != zhost::blockRecordId(db, ACDB_MODEL_SPACE)
        || m_shown.changes != zhost::changeCount(db))
        return m_picture;
    m_highlighted = m_picture.copy();
    m_highlighted.setDevicePixelRatio(m_picture.devicePixelRatio());
    QPainter painter(&m_highlighted);
    RenderStyle style = m_shown.style;
    style.highlighted = m_highlight;
    DrawingRenderer(db, style).paintHighlight(painter, m_shown.worldToView);
    m_highlightedRender = m_renders;
    m_highlightedIds = m_highlight;
    return m_highlighted;
}

void DrawingView::paintPreview(QPainter& painter, const ViewRender::Target& target)
{
    painter.fillRect(rect(), target.style.background);
    if (!m_hasPicture || m_shown.db != target.db || m_shown.space != target.space)
        return;
    // Where the picture's world lies in the view now: moved, zoomed, the window sized again.
    bool invertible = false;
    const QTransform toWorld = m_shown.worldToView.inverted(&invertible);
    if (!invertible)
        return;
    painter.setTransform(toWorld * target.worldToView);
    painter.drawImage(QPointF(0, 0), picture());
    painter.resetTransform();
}

void DrawingView::paintOverlay(QPainter& painter)
{
    const QColor ink = m_dark ? QColor(230, 230, 230) : QColor(40, 40, 40);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const auto paintBand = [&painter](const QPointF& from, const QPointF& to) {
        // Left to right a window (solid), right to left a crossing (dashed), as on the host.
        const bool window = to.x() >= from.x();
        QPen pen(window ? QColor(30, 90, 220) : QColor(30, 160, 60), 1.0);
        pen.setStyle(window ? Qt::SolidLine : Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(window ? QColor(30, 90, 220, 40) : QColor(30, 160, 60, 40));
        painter.drawRect(QRectF(from, to).normalized());
    };
    if (m_banding && selecting())
        paintBand(m_pressAt, m_cursor);
    if (m_hasRequest && m_request.path.size() > 1) {
        // The line drawn so far.
        painter.setPen(QPen(ink, 1.0));
        painter.setBrush(Qt::NoBrush);
        QPolygonF given;
        for (const AcGePoint3d& p : m_request.path)
            given << toView(QPointF(p.x, p.y));
        painter.drawPolyline(given);
    }
    const QPointF tip = m_hasSnap ? toView(m_snap) : m_cursor;
    if (m_hasRequest && m_request.hasBasePoint && m_cursorInside) {
        const QPointF base = toView(QPointF(m_request.basePoint.x, m_request.basePoint.y));
        QPen pen(ink, 1.0, Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        if (m_request.selectionWindow)
            paintBand(base, tip);
        else if (m_request.kind == zhost::PromptKind::Corner)
            painter.drawRect(QRectF(base, tip).normalized());
        else
            painter.drawLine(base, tip);
    }
    if (m_hasSnap && m_cursorInside) {
        painter.setPen(QPen(snapMarkerColor(), 2.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(tip - QPointF(kSnapMarkerPixels, kSnapMarkerPixels),
                                QSizeF(2 * kSnapMarkerPixels, 2 * kSnapMarkerPixels)));
    }
    if (selecting() && m_cursorInside && !m_banding) {
        painter.setPen(QPen(ink, 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(m_cursor - QPointF(kPickBoxPixels, kPickBoxPixels),
                                QSizeF(2 * kPickBoxPixels, 2 * kPickBoxPixels)));
    }
}

void DrawingView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The window is sized and placed more than once as it opens (the window manager's frame
    // known only once shown): the drawing stays fitted to the final size until zoomed or panned.
    if ((!m_fitted || m_keepFitted) && width() > 0 && height() > 0)
        zoomExtents();
}

void DrawingView::mousePressEvent(QMouseEvent* event)
{
    m_cursor = event->position();
    m_cursorInside = true;
    updateSnap();
    if (event->button() == Qt::MiddleButton) {
        m_panning = true;
        m_panFrom = event->position();
        setCursor(Qt::ClosedHandCursor);
    } else if (event->button() == Qt::LeftButton) {
        m_leftDown = true;
        m_banding = false;
        m_pressAt = event->position();
        m_pressAnswered = false;
        if (m_hasRequest && m_request.kind == zhost::PromptKind::Point) {
            // As on the host, a point is taken at the press: a drag from it then gives the
            // corner prompt that follows its second corner at the release.
            m_pressAnswered = true;
            event->accept();
            answer(cursorPointText());
            return;
        }
    }
    event->accept();
}

void DrawingView::mouseMoveEvent(QMouseEvent* event)
{
    m_cursor = event->position();
    m_cursorInside = true;
    updateSnap();
    if (m_cursorMoved)
        m_cursorMoved(toWorld(m_cursor));
    if (m_panning) {
        panBy(m_cursor - m_panFrom);
        m_panFrom = m_cursor;
    }
    if (m_leftDown && selecting() && !m_banding) {
        const QPointF moved = m_cursor - m_pressAt;
        if (std::hypot(moved.x(), moved.y()) >= kDragThreshold)
            m_banding = true;
    }
    update();
    // Every cursor position is a sample for a dragging jig.
    if (m_hasRequest && m_request.kind == zhost::PromptKind::Drag && !m_panning)
        sample();
    event->accept();
}

void DrawingView::enterEvent(QEnterEvent* event)
{
    // The pointer comes back (a window over the view hid): the markers and a dragged entity
    // are where it is.
    m_cursor = event->position();
    m_cursorInside = true;
    updateSnap();
    update();
    if (m_hasRequest && m_request.kind == zhost::PromptKind::Drag && !m_panning)
        sample();
    QWidget::enterEvent(event);
}

void DrawingView::leaveEvent(QEvent* event)
{
    m_cursorInside = false;
    updateSnap();
    update();
    QWidget::leaveEvent(event);
}

void DrawingView::mouseReleaseEvent(QMouseEvent* event)
{
    m_cursor = event->position();
    updateSnap();
    if (event->button() == Qt::MiddleButton) {
        m_panning = false;
        setCursor(Qt::CrossCursor);
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        // The host's right click is Enter, at a prompt and in an idle drawing alike.
        answer("enter");
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton || !m_leftDown) {
        event->accept();
        return;
    }
    m_leftDown = false;
    const bool banded = m_banding;
    m_banding = false;
    const bool pressAnswered = m_pressAnswered;
    m_pressAnswered = false;
    update();
    event->accept();
    if (!m_hasRequest)
        return;
    const QPointF world = toWorld(m_cursor);
    if (pressAnswered) {
        // The press gave a point. Released after a drag at the corner prompt that followed, the
        // release is the second corner; released where it was pressed (a click), the corner
        // waits for the next click.
        const QPointF moved = m_cursor - m_pressAt;
        if (m_request.kind == zhost::PromptKind::Corner
            && std::hypot(moved.x(), moved.y()) >= kDragThreshold)
            answer(cursorPointText());
        return;
    }
    switch (m_request.kind) {
    case zhost::PromptKind::Selection:
        if (banded) {
            const bool window = m_cursor.x() >= m_pressAt.x();
            answer(std::string(window ? "window " : "crossing ") + pointText(toWorld(m_pressAt))
                   + " " + pointText(world));
        } else {
            // A click: it picks what is under the pick box (a few pixels whatever the zoom), and
            // beside everything it starts a window.
            zhost::setPickBox(pickBoxSize());
            answer(pointText(world));
        }
        break;
    case zhost::PromptKind::Point:
    case zhost::PromptKind::Corner:
    case zhost::PromptKind::Drag:
        answer(cursorPointText());
        break;
    case zhost::PromptKind::String:
        break; // text comes from the command line
    }
}

void DrawingView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton) {
        zoomExtents();
        event->accept();
        return;
    }
    mousePressEvent(event);
}

void DrawingView::wheelEvent(QWheelEvent* event)
{
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0.0)
        zoomAt(std::pow(kWheelStep, steps), event->position());
    event->accept();
}

void DrawingView::keyPressEvent(QKeyEvent* event)
{
    const double step = std::min(width(), height()) / 8.0;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        answer("enter");
        return;
    case Qt::Key_Escape:
        if (m_banding) {
            // Escape during a drag drops the rectangle only.
            m_banding = false;
            m_leftDown = false;
            update();
            return;
        }
        answer("escape");
        return;
    case Qt::Key_Left:
        panBy(QPointF(step, 0));
        return;
    case Qt::Key_Right:
        panBy(QPointF(-step, 0));
        return;
    case Qt::Key_Up:
        panBy(QPointF(0, step));
        return;
    case Qt::Key_Down:
        panBy(QPointF(0, -step));
        return;
    case Qt::Key_PageUp:
        zoomAt(kWheelStep, rect().center());
        return;
    case Qt::Key_PageDown:
        zoomAt(1.0 / kWheelStep, rect().center());
        return;
    case Qt::Key_Home:
        zoomExtents();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}
