/*
 * Draws cables along a sample route. The user picks a polyline and two sets of connector circles;
 * the circles are split by side and sorted top to bottom. Each pair formed by rank gets a new
 * polyline that follows the route's interior vertices from one circle centre to the other. The
 * route is opened for write because it may be reversed in place before the copies are made. All of
 * this runs under the document write lock taken in DrawAbocPolylines.
 */
#include "Classes/Cables/Aboc.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "aced.h"

#include "Classes/Attributes/CommonMethods.h"
#include "Classes/AutoCAD/CreateFeather.h"
#include "Classes/AutoCAD/CreateLabel.h"
#include "Classes/HostObjects/HostGuards.h"

using zenta::OpenedObject;

namespace {

using Circles = std::vector<CreateFeather::ConnectorCircle>;

// The sort is stable, so circles at the same height keep their pick order; pairs are then formed
// by rank, top circle with top circle.
void SortCircles(Circles& firstSide, Circles& secondSide)
{
    auto higherFirst = [](const CreateFeather::ConnectorCircle& a,
                          const CreateFeather::ConnectorCircle& b) {
        return a.centre.y > b.centre.y;
    };
    std::stable_sort(firstSide.begin(), firstSide.end(), higherFirst);
    std::stable_sort(secondSide.begin(), secondSide.end(), higherFirst);
}

Acad::ErrorStatus AddLightweightPolyline(const AcDbObjectId& route, Circles& firstSide,
                                         Circles& secondSide, AcDbDatabase* database)
{
    OpenedObject<AcDbBlockTableRecord> space;
    const Acad::ErrorStatus es = CommonMethods::GetModelSpace(space, database, AcDb::kForWrite);
    if (es != Acad::eOk)
        return es;

    OpenedObject<AcDbPolyline> path;
    const Acad::ErrorStatus opened = acdbOpenObject(path.slot(), route, AcDb::kForWrite);
    if (opened != Acad::eOk || !path)
        return opened;

    SortCircles(firstSide, secondSide);

    // With no first-side pick there is nothing to orient the route by, and no pair either.
    if (!firstSide.empty()) {
        AcGePoint3d routeStart;
        path->getStartPoint(routeStart);
        OpenedObject<AcDbCircle> top;
        // The route's direction is flipped in the drawing itself when its start point's x is not
        // exactly the top first-side circle's x, so that the copies run from the first side.
        if (acdbOpenObject(top.slot(), firstSide.front().circleId, AcDb::kForRead) == Acad::eOk
            && top && top->center().x != routeStart.x)
            CreateLabel::ReversePolylineDirection(path.get());
    }

    AcGePoint3d s;
    AcGePoint3d e;
    path->getStartPoint(s);
    path->getEndPoint(e);
    // Surplus circles on the longer side get no cable.
    const std::size_t pairs = std::min(firstSide.size(), secondSide.size());
    const int last = static_cast<int>(path->numVerts()) - 1;

    for (std::size_t i = 0; i < pairs; ++i) {
        OpenedObject<AcDbCircle> firstEnd;
        if (acdbOpenObject(firstEnd.slot(), firstSide[i].circleId, AcDb::kForRead) != Acad::eOk
            || !firstEnd)
            continue;
        OpenedObject<AcDbCircle> secondEnd;
        if (acdbOpenObject(secondEnd.slot(), secondSide[i].circleId, AcDb::kForRead) != Acad::eOk
            || !secondEnd)
            continue;
        const AcGePoint3d p0 = firstEnd->center();
        const AcGePoint3d p1 = secondEnd->center();
        // The route itself is the cable of its own pair.
        if ((s.isEqualTo(p0) && e.isEqualTo(p1)) || (e.isEqualTo(p0) && s.isEqualTo(p1)))
            continue;

        auto cable = std::make_unique<AcDbPolyline>();
        cable->addVertexAt(0, AcGePoint2d(p0.x, p0.y), 0.0);
        // Vertex 1 takes the first end's height, vertex last-1 the second end's, and other
        // interior vertices the route's; e.g. a four-vertex route gives p0, (v1.x, p0.y), (v2.x,
        // p1.y), p1. With three vertices the j==1 case wins, and with two the cable is a straight
        // segment. Bulges are 0, so arcs become straight.
        for (int j = 1; j <= last - 1; ++j) {
            AcGePoint3d v;
            path->getPointAtParam(j, v);
            const double y = j == 1 ? p0.y : (j == last - 1 ? p1.y : v.y);
            cable->addVertexAt(static_cast<unsigned int>(j), AcGePoint2d(v.x, y), 0.0);
        }
        if (last > 0)
            cable->addVertexAt(static_cast<unsigned int>(last), AcGePoint2d(p1.x, p1.y), 0.0);
        cable->setLayer(firstEnd->layerId());
        // On failure the unique_ptr deletes the unappended polyline; skipped or failed pairs still
        // end in eOk.
        if (space->appendAcDbEntity(cable.get()) == Acad::eOk)
            cable.release()->close();
    }
    return Acad::eOk;
}

} // namespace

void Aboc::DrawAbocPolylines()
{
    AcApDocument* document = acDocManager->curDocument();
    if (!document)
        return;
    zenta::DocumentWriteLock lock(document);
    AcDbDatabase* database = acdbHostApplicationServices()->workingDatabase();

    const std::vector<AcDbObjectId> route = CommonMethods::SelectSinglePolyline();
    if (route.empty() || route.front().isNull())
        return;

    PickedCircles picked;
    CreateFeather::MainNative(255, 0, picked.list(),
                              L"Select the connectors on one side and press Enter");
    CreateFeather::MainNative(0, 255, picked.list(),
                              L"Select the connectors on the other side and press Enter");

    Circles firstSide;
    Circles secondSide;
    for (const CreateFeather::ConnectorCircle& circle : picked.list())
        (circle.side == 0 ? firstSide : secondSide).push_back(circle);
    if (firstSide.empty() && secondSide.empty())
        return;

    AddLightweightPolyline(route.front(), firstSide, secondSide, database);
}
