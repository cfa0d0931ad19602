/*
 * Finds the snap point nearest a cursor position. `SnapPoints::nearest` asks the index for
 * entities inside a square around the point, and a `Collector` turns each visible entity into
 * points: line ends, polyline vertices, circle centres and block reference insertion points. For a
 * block reference, `Collector` also adds the points of its definition, moved by the reference's
 * transform. Each definition's points are cached for one `nearest` call, and the closest point
 * within the radius wins.
 */
#include "snappoints.h"

#include <QRectF>
#include <cmath>
#include <map>

#include "dbents.h"
#include "modelspaceindex.h"

namespace {

// References nested deeper than this are taken for a definition that holds itself.
constexpr int kMaxNesting = 16;

using Points = std::vector<AcGePoint3d>;

class Collector
{
public:
    // The snap points of a block table record, in its own coordinates; each definition is
    // read once.
    const Points& pointsOf(AcDbObjectId record, int depth)
    {
        // A definition nested past `kMaxNesting` is stored with no points, so a self-referencing
        // block ends its recursion.
        const auto known = m_definitions.find(record);
        if (known != m_definitions.end())
            return known->second;
        Points points;
        if (depth <= kMaxNesting)
            zhost::forEachReadableEntity(record, [&](AcDbObjectId, const AcDbEntity* entity) {
                add(entity, points, depth);
            });
        // `std::map` keeps element references valid across later inserts, so the returned
        // reference survives nested `pointsOf` calls.
        return m_definitions[record] = std::move(points);
    }

    void add(const AcDbEntity* entity, Points& points, int depth)
    {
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
    }

private:
    std::map<AcDbObjectId, Points> m_definitions;
};

} // namespace

bool SnapPoints::nearest(const ModelSpaceIndex& index, const QPointF& at, double radius,
                         QPointF& found)
{
    Collector collector;
    Points points;
    // The square's side is `2*radius`, so it holds every point within `radius` of `at`.
    const QRectF near(at.x() - radius, at.y() - radius, 2.0 * radius, 2.0 * radius);
    for (const AcDbObjectId id : index.entitiesIn(near))
        if (const AcDbEntity* entity = zhost::readableEntity(id))
            collector.add(entity, points, 0);
    double best = radius;
    bool any = false;
    for (const AcGePoint3d& p : points) {
        // Distance is measured in x and y only; z is ignored.
        const double distance = std::hypot(p.x - at.x(), p.y - at.y());
        // Because `<=` is used, a later point at an equal distance replaces an earlier one.
        if (distance <= best) {
            best = distance;
            found = QPointF(p.x, p.y);
            any = true;
        }
    }
    return any;
}
