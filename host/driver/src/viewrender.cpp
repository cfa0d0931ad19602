/*
 * Draws one model-space picture into an image a slice at a time. The constructor fills the
 * background, picks the entity ids and opens the painter and the model-space pass. Each advance
 * paints the next ids, and the last closes the pass and the painter. The destructor closes them
 * when a picture is dropped unfinished.
 */
#include "viewrender.h"

#include "modelspaceindex.h"

namespace {

// Entities drawn between two looks at the clock.
constexpr std::size_t kClockEvery = 8;

} // namespace

bool ViewRender::Target::operator==(const Target& other) const
{
    return db == other.db && space == other.space && changes == other.changes
           && worldToView == other.worldToView && pixels == other.pixels && ratio == other.ratio
           && style.background == other.style.background && style.lineWidth == other.style.lineWidth
           && style.antialiasing == other.style.antialiasing
           && style.standIns == other.style.standIns;
}

ViewRender::ViewRender(const Target& target, const ModelSpaceIndex* index)
    : m_target(target)
    , m_image(target.pixels, QImage::Format_ARGB32_Premultiplied)
    , m_renderer(target.db, target.style)
{
    m_image.setDevicePixelRatio(target.ratio);
    m_image.fill(target.style.background);
    // Without a database the picture is the bare background and is done at once, with no painter.
    if (!target.db) {
        m_done = true;
        return;
    }
    m_ids = m_renderer.entitiesToDraw(m_image, target.worldToView, index);
    m_painter = std::make_unique<QPainter>(&m_image);
    m_renderer.beginModelSpace(*m_painter, target.worldToView);
}

ViewRender::~ViewRender()
{
    // A picture dropped under way leaves its painter as a whole one would.
    if (m_painter) {
        m_renderer.endModelSpace(*m_painter);
        m_painter->end();
    }
}

bool ViewRender::advance(std::chrono::steady_clock::time_point until, std::size_t most)
{
    if (m_done)
        return true;
    for (std::size_t drawn = 0; m_next < m_ids.size(); ++drawn) {
        // The clock is read only every eighth entity and never before the first, so each call
        // draws at least one entity unless most is zero.
        if (drawn == most
            || (drawn % kClockEvery == 0 && drawn > 0 && std::chrono::steady_clock::now() >= until))
            return false;
        m_renderer.paintModelSpaceEntity(*m_painter, m_ids[m_next++]);
    }
    m_renderer.endModelSpace(*m_painter);
    m_painter->end();
    // Resetting keeps the destructor from ending the painter a second time.
    m_painter.reset();
    m_done = true;
    return true;
}
