// The box that holds what the host's view draws of an entity, in world coordinates: the host's
// extents widened by what they leave out, the widths of polylines (constant and per vertex) and
// the glyphs of texts, multiline texts and attributes in the view's font, which reach past the
// text metric's box (ascenders, descenders, accents, a glyph's overhang). The view's index and
// its fit to the drawing use it, so neither leaves out anything drawn. The host's own extents
// (getGeomExtents) keep the documented text metric: that is what a plug-in measures with. What
// a pen adds in pixels is not in the box: the view's rectangle is widened by that instead.
#pragma once

#include <QRectF>
#include <unordered_map>
#include <vector>

#include "dbents.h"
#include "textlines.h"

class DrawnExtents
{
public:
    // withInsertionPoints: a reference's box holds its insertion point too (drawn or not), so
    // that the box holds every point a click snaps to (the view's index); the fit and the
    // stand-ins go by what is drawn only.
    explicit DrawnExtents(bool withInsertionPoints = false)
        : m_withInsertionPoints(withInsertionPoints)
    {
    }

    // The box of an entity of a space (inBlock: of a block definition, in its coordinates).
    // False when there is none to trust: nothing measurable is drawn, or a kind kept as read
    // that may draw a block its extents do not tell.
    bool of(const AcDbEntity* entity, QRectF& box, bool inBlock = false);
    // The box of a block definition's entities in its own coordinates, measured once per
    // definition until forgetDefinitions(). False as above (for any of its entities).
    bool ofDefinition(AcDbObjectId block, QRectF& box);
    // Definitions changed: they are measured again when next asked for.
    void forgetDefinitions() { m_definitions.clear(); }

private:
    enum class Measure {
        kNothing,   // nothing measurable is drawn
        kBox,       // all of it is in the box
        kUntrusted, // it may draw outside any box this can tell
    };
    struct Definition
    {
        bool trusted = true;
        AcDbExtents box; // empty when it draws nothing measurable
    };

    Measure measure(const AcDbEntity* entity, bool inBlock, AcDbExtents& box);
    const Definition& definitionOf(AcDbObjectId block);

    std::unordered_map<Adesk::IntDbId, Definition> m_definitions;
    std::vector<TextLine> m_lines;
    int m_depth = 0;
    bool m_withInsertionPoints;
};
