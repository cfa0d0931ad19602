#include "snappoints.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "dbents.h"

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
        const auto known = m_definitions.find(record);
        if (known != m_definitions.end())
            return known->second;
        Points points;
        if (depth <= kMaxNesting)
            zhost::forEachReadableEntity(record, [&](AcDbObjectId, const AcDbEntity* entity) {
                add(entity, points, depth);
            });
        return m_definitions[record] = std::move(points);
    }

private:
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

    std::map<AcDbObjectId, Points> m_definitions;
};

} // namespace

void SnapPoints::collect(AcDbDatabase* db)
{
    m_points.clear();
    if (!db)
        return;
    const AcDbObjectId modelSpace = zhost::blockRecordId(db, L"*Model_Space");
    if (modelSpace.isNull())
        return;
    Collector collector;
    for (const AcGePoint3d& p : collector.pointsOf(modelSpace, 0))
        m_points.emplace_back(p.x, p.y);
    std::sort(m_points.begin(), m_points.end(),
              [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
}

bool SnapPoints::nearest(const QPointF& at, double radius, QPointF& found) const
{
    const auto byX = [](const QPointF& p, double x) { return p.x() < x; };
    auto it = std::lower_bound(m_points.begin(), m_points.end(), at.x() - radius, byX);
    double best = radius;
    bool any = false;
    for (; it != m_points.end() && it->x() <= at.x() + radius; ++it) {
        const double distance = std::hypot(it->x() - at.x(), it->y() - at.y());
        if (distance <= best) {
            best = distance;
            found = *it;
            any = true;
        }
    }
    return any;
}
