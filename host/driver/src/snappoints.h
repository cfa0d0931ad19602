// The points a click at a point prompt snaps to, as the host's end-point snap finds them: the
// ends of lines, the vertices of polylines, the insertion points of block references and the
// centres of circles in model space, and the same inside block references, placed where the
// reference shows them. Looked for near the cursor only, among the entities the view's index
// finds there (its bounds hold every snap point of an entity, a reference's insertion point
// too), so a drawing of any size costs the same and a change costs no reading of all of it.
#pragma once

#include <QPointF>
#include <vector>

#include "zhost.h"

class ModelSpaceIndex;

class SnapPoints
{
public:
    // The point nearest to at within radius (drawing units), among the entities index (of the
    // drawing as it is) finds there.
    static bool nearest(const ModelSpaceIndex& index, const QPointF& at, double radius,
                        QPointF& found);
};
