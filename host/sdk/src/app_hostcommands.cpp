// The host's PLINE command: a lightweight polyline from the points the user gives.
#include "app_internal.h"

#include <vector>

#include "acap.h"
#include "aced.h"
#include "dbents.h"

namespace zhost::detail {

// The start point comes from acedGetPoint. Each next point comes from getPointAlong, which gets
// the points so far so a provider can draw the line. Enter ends the loop, while a cancel or any
// other failure leaves without drawing. Z is dropped, because the vertices are 2D.
void drawPolyline()
{
    ads_point point = {0, 0, 0};
    if (acedGetPoint(nullptr, L"\nSpecify start point: ", point) != RTNORM)
        return;
    std::vector<AcGePoint3d> given{AcGePoint3d(point[0], point[1], point[2])};
    for (;;) {
        ads_point next = {0, 0, 0};
        const int status = getPointAlong(given, L"\nSpecify next point or Enter to end: ", next);
        if (status == RTNONE)
            break;
        if (status != RTNORM)
            return;
        given.emplace_back(next[0], next[1], next[2]);
    }
    std::vector<AcGePoint2d> vertices;
    for (const AcGePoint3d& p : given)
        vertices.emplace_back(p.x, p.y);
    // A start point followed at once by Enter gives one vertex, so this message is printed and
    // nothing is drawn.
    if (vertices.size() < 2) {
        writeLine("A polyline needs two points: nothing drawn.\n");
        return;
    }
    AcApDocument* doc = acDocManager->curDocument();
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!doc || !db)
        return;
    // The write lock spans only the append. The unlock runs even when the space fails to open, so
    // the depth returns to where it was. On a failed append the polyline still belongs to this
    // code, so it is deleted.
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
