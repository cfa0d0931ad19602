// One picture of model space for the drawing view, made a part at a time on the GUI thread, so
// that the view answers input between the parts (a newer view drops the picture under way and
// starts its own). Between parts nothing is held open, and the drawing is only read while a
// part runs: a command or a window that changes the drawing in between changes its change
// count, and the view then starts again, so a picture never mixes two states of the drawing.
#pragma once

#include <QImage>
#include <QPainter>
#include <QSize>
#include <QTransform>
#include <chrono>
#include <memory>
#include <vector>

#include "renderer.h"

class ModelSpaceIndex;

class ViewRender
{
public:
    // What a picture shows: a drawing at a change count, through a view, at a size and style.
    // The drawing is told by its model space too: a database made where a closed one was
    // is another drawing.
    struct Target
    {
        AcDbDatabase* db = nullptr;
        AcDbObjectId space;
        unsigned long long changes = 0;
        QTransform worldToView;
        QSize pixels;
        qreal ratio = 1.0;
        RenderStyle style;
        bool operator==(const Target& other) const;
        bool operator!=(const Target& other) const { return !(*this == other); }
    };

    // Starts the picture: the entities to draw are chosen now, by index when it is of the
    // drawing as it is (null: none).
    ViewRender(const Target& target, const ModelSpaceIndex* index);
    ~ViewRender();
    ViewRender(const ViewRender&) = delete;
    ViewRender& operator=(const ViewRender&) = delete;

    const Target& target() const { return m_target; }
    // Draws on until the picture is whole (true), or the time is up or most entities were drawn
    // (false). The drawing must be as the target says (the caller starts a new picture
    // otherwise).
    bool advance(std::chrono::steady_clock::time_point until,
                 std::size_t most = static_cast<std::size_t>(-1));
    bool done() const { return m_done; }
    // The whole picture (once done).
    const QImage& picture() const { return m_image; }

private:
    Target m_target;
    QImage m_image;
    std::unique_ptr<QPainter> m_painter;
    DrawingRenderer m_renderer;
    std::vector<AcDbObjectId> m_ids;
    std::size_t m_next = 0;
    bool m_done = false;
};
