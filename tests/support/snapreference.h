// The plain reference of the view's end-point snap: every snap point of model space collected
// (the ends of lines, the vertices of polylines, the insertion points of references and the
// centres of circles, the same inside references, placed), the nearest within a radius found by
// looking at each. The view looks near the cursor only, through its index; tests and the fuzz
// target hold it to this.
#pragma once

#include <cmath>
#include <map>
#include <vector>

#include "arxhost.h"
#include "zhost.h"

namespace snapreference {

class Collector
{
public:
    const std::vector<AcGePoint3d>& pointsOf(AcDbObjectId record, int depth)
    {
        const auto known = m_definitions.find(record);
        if (known != m_definitions.end())
            return known->second;
        std::vector<AcGePoint3d> points;
        if (depth <= 16)
            zhost::forEachReadableEntity(record, [&](AcDbObjectId, const AcDbEntity* entity) {
                if (entity->visibility() != AcDb::kVisible)
                    return;
                if (const auto* line = AcDbLine::cast(entity)) {
                    points.push_back(line->startPoint());
                    points.push_back(line->endPoint());
                } else if (const auto* polyline = AcDbPolyline::cast(entity)) {
                    for (unsigned int i = 0; i < polyline->numVerts(); ++i) {
                        AcGePoint3d vertex;
                        if (polyline->getPointAt(i, vertex) == Acad::eOk)
                            points.push_back(vertex);
                    }
                } else if (const auto* circle = AcDbCircle::cast(entity)) {
                    points.push_back(circle->center());
                } else if (const auto* reference = AcDbBlockReference::cast(entity)) {
                    points.push_back(reference->position());
                    const AcGeMatrix3d placed = reference->blockTransform();
                    for (const AcGePoint3d& p : pointsOf(reference->blockTableRecord(), depth + 1))
                        points.push_back(AcGePoint3d(p).transformBy(placed));
                }
            });
        return m_definitions[record] = std::move(points);
    }

private:
    std::map<AcDbObjectId, std::vector<AcGePoint3d>> m_definitions;
};

// Every snap point of db's model space.
inline std::vector<AcGePoint3d> allPoints(AcDbDatabase* db)
{
    Collector collector;
    return collector.pointsOf(zhost::blockRecordId(db, ACDB_MODEL_SPACE), 0);
}

// The distance to the nearest point within radius of (x, y); negative when none.
inline double nearestDistance(const std::vector<AcGePoint3d>& points, double x, double y,
                              double radius)
{
    double best = -1.0;
    for (const AcGePoint3d& p : points) {
        const double d = std::hypot(p.x - x, p.y - y);
        if (d <= radius && (best < 0 || d < best))
            best = d;
    }
    return best;
}

} // namespace snapreference
