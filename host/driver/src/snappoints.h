// The points a click at a point prompt snaps to, as the host's end-point snap finds them: the
// ends of lines, the vertices of polylines, the insertion points of block references and the
// centres of circles in model space, and the same inside block references, placed where the
// reference shows them.
#pragma once

#include <QPointF>
#include <vector>

#include "zhost.h"

class SnapPoints
{
public:
    // Reads the points of db's model space; an empty set without a database.
    void collect(AcDbDatabase* db);
    void clear() { m_points.clear(); }
    bool empty() const { return m_points.empty(); }
    // The point nearest to at, if one lies within radius (drawing units).
    bool nearest(const QPointF& at, double radius, QPointF& found) const;

private:
    std::vector<QPointF> m_points; // sorted by x
};
