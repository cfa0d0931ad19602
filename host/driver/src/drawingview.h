// The interactive host's drawing view: model space drawn by the renderer, panned with the
// middle button or the arrow keys, zoomed with the wheel about the cursor or Page Up / Page
// Down, zoomed to the extents with Home or a double middle click (the main window gives what
// types a character to the command line). While a prompt waits it turns the mouse into answer
// lines: clicks give points,
// picks and (dragged) windows or crossings, cursor moves give the jig's samples. A point prompt
// takes the press, so a press-drag-release gives the first corner at the press and the second
// at the release. At point prompts a click near an end point snaps to it (snappoints.h).
#pragma once

#include <QImage>
#include <QPointF>
#include <QTimer>
#include <QTransform>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modelspaceindex.h"
#include "renderer.h"
#include "snappoints.h"
#include "viewrender.h"
#include "zhost.h"

class DrawingView : public QWidget
{
public:
    explicit DrawingView(QWidget* parent = nullptr);

    // The database drawn; without a source, the current document's.
    void setDatabaseSource(std::function<AcDbDatabase*()> source);
    AcDbDatabase* database() const;

    // The prompt waiting for the user; clearRequest() when none waits.
    void setRequest(const zhost::InputRequest& request);
    void clearRequest();
    bool hasRequest() const { return m_hasRequest; }
    const zhost::InputRequest& request() const { return m_request; }

    // Receives the answer lines the view makes: "x,y", "pick x,y", "window x1,y1 x2,y2",
    // "crossing x1,y1 x2,y2", "move x,y" and, from the keyboard and the right button, "enter"
    // and "escape" (these also when no prompt waits).
    void setAnswerHandler(std::function<void(const std::string&)> handler);
    // Receives the world position of the cursor.
    void setCursorHandler(std::function<void(const QPointF&)> handler);

    // World (y up) to widget pixels.
    QTransform worldToView() const;
    QPointF toView(const QPointF& world) const;
    QPointF toWorld(const QPointF& viewPoint) const;
    double scale() const { return m_scale; }
    QPointF centre() const { return m_centre; }
    // "x,y" for a world point, rounded to what one pixel can tell apart.
    std::string pointText(const QPointF& world) const;

    // Fits the drawing to the view; it stays fitted while the view is resized, until zoomed or
    // panned.
    void zoomExtents();
    // Zooms by factor (> 1 magnifies) keeping the world point under viewPoint in place.
    void zoomAt(double factor, const QPointF& viewPoint);
    // Moves the drawing by this many pixels.
    void panBy(const QPointF& pixels);
    void setView(const QPointF& worldCentre, double scale);
    void setDarkBackground(bool dark);
    bool darkBackground() const { return m_dark; }
    RenderStyle renderStyle() const;
    // Draws the drawing anew when it changed since it was last drawn. Between refreshes the
    // view shows the drawing as it was last drawn, and the prompt's graphics (the rubber band,
    // the snap marker, the line given so far, a dragged block) are drawn over that picture, so
    // a prompt, a cursor move or a drag sample costs no render; the session refreshes whenever
    // it goes idle after the drawing changed. Zoom and pan render at the next paint, once for
    // all the changes made before it. A render that is not done within a moment (a large
    // drawing) goes on a part at a time between events (viewrender.h); meanwhile the view shows
    // the last picture moved and scaled to where the view now shows its drawing, and a newer
    // view or change starts the render again.
    void refresh();
    // Model space as the last whole render made it, the selection highlighted over it, under
    // the prompt's graphics: what the view shows once the picture is current.
    const QImage& picture() const;
    // True when picture() shows the drawing as it is now in the view as it is now (no render
    // is waiting or under way).
    bool pictureCurrent() const;
    // True while a render goes on a part at a time.
    bool rendering() const { return m_render != nullptr; }
    // Each part of a render draws at most this many entities (0: as many as its time allows),
    // so that tests see renders in parts on small drawings.
    void setRenderPartLimit(std::size_t entities) { m_partLimit = entities; }
    // The drawing whose whole picture the view last painted: null before the first. While a
    // newly shown drawing is rendered in parts, still the one before it.
    AcDbDatabase* shownDatabase() const;
    // Called after a paint that showed another drawing than the paint before it.
    void setShownHandler(std::function<void()> handler);
    // How many times the drawing was rendered whole (the tests count them).
    long renders() const { return m_renders; }
    // How many times the index of what lies where read the whole drawing (the tests count
    // them); each change afterwards is followed, not read again.
    long indexBuilds() const;
    // Half the pick box's side in drawing units (a few pixels at the current zoom).
    double pickBoxSize() const;

    // End-point snapping at point and drag prompts, on by default (never at the corners of a
    // selection, nor at the first corner a plug-in asks for as a point): a click within a few
    // pixels of a line's or polyline's end or vertex, a block's insertion point or a circle's
    // centre (also inside blocks) takes that point exactly, and a marker shows it before the
    // click.
    void setSnapping(bool on);
    bool snapping() const { return m_snapping; }
    // The point a click would take now, when the cursor is near a snap point.
    bool snapTarget(QPointF& world) const;
    static QColor snapMarkerColor();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void answer(const std::string& line);
    // A drag sample at the cursor.
    void sample();
    // A prompt starts: the pointer may have moved elsewhere since the view last saw it (over a
    // window that hid for the prompt). Markers are drawn where it is now, or, when it is not
    // over the view, not until it comes back.
    void locatePointer();
    // The view moved or zoomed: the picture is made again at the next paint.
    void viewChanged();
    // What a picture of the view as it is now shows.
    ViewRender::Target target() const;
    // The index of db brought up to the drawing as it is (made when there is none of it).
    ModelSpaceIndex* currentIndex(AcDbDatabase* db);
    // Starts a render of target (dropping one of another target), by an index up to date.
    void startRender(const ViewRender::Target& target);
    // The next part of the render under way (from the timer).
    void continueRender();
    // One part of the render under way; true when it is whole.
    bool advanceRender();
    void finishRender();
    // The last picture where the view now shows its drawing, while the new one is made.
    void paintPreview(QPainter& painter, const ViewRender::Target& target);
    void paintOverlay(QPainter& painter);
    bool selecting() const;
    // Finds the snap point near the cursor for the waiting prompt.
    void updateSnap();
    // The point a click at the cursor gives: the snap point exactly, or the cursor's point.
    std::string cursorPointText() const;

    std::function<AcDbDatabase*()> m_source;
    std::function<void(const std::string&)> m_answer;
    std::function<void(const QPointF&)> m_cursorMoved;
    std::function<void()> m_onShown;

    zhost::InputRequest m_request;
    bool m_hasRequest = false;
    // The jig's entity the view last sent a sample for; a drag prompt for it continues the drag.
    const AcDbEntity* m_sampled = nullptr;
    // The dragged entity stands where the pointer put it: drawn.
    bool m_dragPlaced = false;

    QPointF m_centre;          // world point at the middle of the view
    double m_scale = 1.0;      // pixels per drawing unit
    bool m_fitted = false;     // zoomed to the extents once, when first sized
    bool m_keepFitted = false; // fitted and not zoomed or panned since: a resize fits again
    bool m_dark = false;

    QPointF m_cursor;
    bool m_cursorInside = false;
    bool m_leftDown = false;
    bool m_banding = false; // a left drag that makes a window or crossing
    QPointF m_pressAt;
    // The left press answered a point prompt (its first corner); a drag from there answers the
    // corner prompt that follows at the release.
    bool m_pressAnswered = false;
    bool m_panning = false;
    QPointF m_panFrom;

    QImage m_picture;           // model space as last rendered whole
    ViewRender::Target m_shown; // what m_picture shows
    bool m_hasPicture = false;
    std::unique_ptr<ViewRender> m_render; // under way
    QTimer m_renderTimer;                 // runs its next part
    std::size_t m_partLimit = 0;
    long m_renders = 0;
    std::unique_ptr<ModelSpaceIndex> m_index; // of the drawing shown, following its changes
    long m_indexBuilds = 0;                   // by indexes made before m_index
    // The extents the view fits, of this database at this change count.
    AcDbDatabase* m_extentsDatabase = nullptr;
    unsigned long long m_extentsChanges = 0;
    bool m_hasExtents = false;
    AcDbExtents m_extents;

    // The drawing of the whole picture last painted (the title waits for it).
    AcDbDatabase* m_shownDatabase = nullptr;
    AcDbObjectId m_shownSpace;

    // The selection of the waiting prompt, highlighted over the picture of model space: made
    // again only when the selection or that picture changes, so a pick costs no render.
    std::vector<AcDbObjectId> m_highlight;
    mutable QImage m_highlighted;
    mutable std::vector<AcDbObjectId> m_highlightedIds;
    mutable long m_highlightedRender = -1; // the render it was drawn over

    bool m_snapping = true;
    bool m_hasSnap = false;
    QPointF m_snap; // world
};
