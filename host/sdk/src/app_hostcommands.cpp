// The host's PLINE command: a lightweight polyline from the points the user gives.
#include "app_internal.h"

#include <vector>

#include "acap.h"
#include "aced.h"
#include "dbents.h"

namespace zhost::detail {

void drawPolyline()
{
    ads_point point = {0, 0, 0};
    if (acedGetPoint(nullptr, L"\nSpecify start point: ", point) != RTNORM)
        return;
    std::vector<AcGePoint2d> vertices{AcGePoint2d(point[0], point[1])};
    for (;;) {
        ads_point next = {0, 0, 0};
        const int status = acedGetPoint(point, L"\nSpecify next point or Enter to end: ", next);
        if (status == RTNONE)
            break;
        if (status != RTNORM)
            return;
        vertices.emplace_back(next[0], next[1]);
        point[0] = next[0];
        point[1] = next[1];
        point[2] = next[2];
    }
    if (vertices.size() < 2) {
        writeLine("A polyline needs two points: nothing drawn.\n");
        return;
    }
    AcApDocument* doc = acDocManager->curDocument();
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!doc || !db)
        return;
    acDocManager->lockDocument(doc, AcAp::kWrite, nullptr, nullptr, true);
    AcDbBlockTableRecord* space = nullptr;
    if (acdbOpenObject(space, db->currentSpaceId(), AcDb::kForWrite) == Acad::eOk) {
        auto* polyline = new AcDbPolyline(static_cast<unsigned int>(vertices.size()));
        for (size_t i = 0; i < vertices.size(); ++i)
            polyline->addVertexAt(static_cast<unsigned int>(i), vertices[i]);
        if (space->appendAcDbEntity(polyline) == Acad::eOk)
            polyline->close();
        else
            delete polyline;
        space->close();
    }
    acDocManager->unlockDocument(doc);
}

} // namespace zhost::detail
