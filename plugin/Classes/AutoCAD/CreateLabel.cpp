/*
 * Writes cable-number labels at both ends of cable polylines that touch one chosen block.
 * CreateCableLabel gathers the selected polylines as Routes. Each Route is oriented to start at
 * the chosen block for side OUT and to end there otherwise. The Routes are sorted top to bottom
 * and numbered from the start value. Each label end is matched to a program block, whose connector
 * data becomes the label's report data, and the host must accept that data for every label before
 * anything is changed. Only then are the marked polylines turned through ReversePolylineDirection,
 * and each label gets two texts with that data attached.
 */
#include "Classes/AutoCAD/CreateLabel.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "aced.h"
#include "adsrb.h"

#include "Classes/Attributes/CommonMethods.h"
#include "Classes/AutoCAD/CableEnd.h"
#include "Classes/AutoCAD/StaticGeometry.h"
#include "Classes/AutoCAD/XDataClass.h"
#include "Classes/HostObjects/BlockRecords.h"
#include "Classes/HostObjects/HostGuards.h"
#include "GUI/autocad_get.h"

using zenta::OpenedObject;

namespace {

// A route keeps its direction only when its end at the reference block lies closer than this to
// the first crossing with the block's box and at exactly the same height.
constexpr double kOrientationDistance = 12.0;
// Starting distance for the nearest-block search. Negated, it is the sort height of a route whose
// ends could not be read, which puts that route last.
constexpr double kFarAway = 1e99;

// One vertex while a polyline is reversed.
struct PerVertexData
{
    PerVertexData() : point(0, 0) {}
    AcGePoint2d point;
    double bulge;
    double startWidth;
    double endWidth;
};

// A selected polyline as it will run from the label's end, and its height there.
struct Route
{
    AcDbObjectId id;
    // Set when the polyline must be turned; start and end below are already swapped to match.
    bool reverse = false;
    AcGePoint3d start;
    AcGePoint3d end;
    // Height of the end at the reference block; routes are numbered in falling height.
    double height = 0;
};

// A cable label as it will be drawn once every label is accepted.
struct Label
{
    AcGePoint3d startPoint;
    AcGePoint3d endPoint;
    // True when the block at that end lies right of the point, as CableEnd::BlockRightOfEnd
    // reports; it decides where the number text goes.
    bool startInside = false;
    bool endInside = false;
    // Connector data of that end's block as an XData string; both strings go onto both texts.
    AcString startEnd;
    AcString endEnd;
    AcString contents;
};

// The program blocks (devices and panels) of the space, in entity order; closes the space.
std::vector<AcDbObjectId> FindBlocksWithSpecialTags(OpenedObject<AcDbBlockTableRecord>& space)
{
    std::vector<AcDbObjectId> ids;
    zenta::ForEachEntity(space.get(), AcDb::kForRead, [&ids](AcDbEntity* entity) {
        auto* reference = AcDbBlockReference::cast(entity);
        if (!reference)
            return;
        // A reference counts as a program block when any one of these tags has a value other than
        // the lookup's not_found answer; one hit is enough.
        for (const wchar_t* tag : {L"SYSNAME", L"PATCHNAME", L"TERMNAME"}) {
            if (StaticGeometry::GetAttributeValue(reference, tag, true) != L"not_found") {
                ids.push_back(entity->objectId());
                break;
            }
        }
    });
    // The space is closed here, so the caller must not use it afterwards.
    space.close();
    return ids;
}

AcArray<AcGePoint3d> FindIntersect(const AcDbEntity* block, const AcDbEntity* polyline)
{
    AcGePoint3dArray points;
    if (!block || !polyline)
        return points;
    // Finds where the polyline meets the block's bounding box, not its outline; the result is
    // empty when either entity is null.
    block->boundingBoxIntersectWith(polyline, AcDb::kOnBothOperands, points, 0, 0);
    return points;
}

// The program block nearest in x whose extents take the point's height strictly inside.
AcDbObjectId nearestBlock(const std::vector<AcDbObjectId>& blocks, const AcGePoint3d& point)
{
    double best = kFarAway;
    AcDbObjectId found;
    for (const AcDbObjectId& id : blocks) {
        OpenedObject<AcDbBlockReference> block;
        if (acdbOpenObject(block.slot(), id, AcDb::kForRead) != Acad::eOk || !block)
            continue;
        AcDbExtents extents;
        if (block->getGeomExtents(extents) != Acad::eOk)
            continue;
        const double centre = (extents.minPoint().x + extents.maxPoint().x) * 0.5;
        const double distance = std::fabs(centre - point.x);
        // Only blocks whose extents strictly contain the point's height qualify. Among them the
        // smallest x distance to the box centre wins, and the earlier block wins a tie. Example:
        // with the point at x 50 and centres at 40 and 65, the distances are 10 and 15, so the
        // first block is chosen. If no block qualifies, the id stays null.
        if (extents.minPoint().y < point.y && point.y < extents.maxPoint().y && distance < best) {
            best = distance;
            found = id;
        }
    }
    return found;
}

} // namespace

Acad::ErrorStatus CreateLabel::ReversePolylineDirection(AcDbPolyline* polyline)
{
    if (!polyline)
        return Acad::eNullObjectPointer;
    // All vertex data is read before anything is written, since each new vertex takes its values
    // from a different old one.
    const int count = static_cast<int>(polyline->numVerts());
    AcArray<PerVertexData> vertices(0, 8);
    for (int i = 0; i < count; ++i) {
        PerVertexData vertex;
        polyline->getPointAt(static_cast<unsigned int>(i), vertex.point);
        polyline->getBulgeAt(static_cast<unsigned int>(i), vertex.bulge);
        polyline->getWidthsAt(static_cast<unsigned int>(i), vertex.startWidth, vertex.endWidth);
        vertices.append(vertex);
    }
    // A polyline that is already open for write is accepted too.
    const Acad::ErrorStatus es = polyline->upgradeOpen();
    if (es != Acad::eOk && es != Acad::eWasOpenForWrite)
        return es;
    for (int j = 0; j < count; ++j) {
        const auto index = static_cast<unsigned int>(j);
        // The segment starting at new vertex j is the old one that started at vertex
        // n - 2 - j, run backwards; the last vertex takes the closing segment's values.
        const PerVertexData& segment = vertices[j < count - 1 ? count - 2 - j : count - 1];
        // Example, three vertices of a closed outline: new vertex 0 gets old point 2 and old
        // segment 1 (from 1 to 2), bulge negated and widths swapped. New vertex 1 gets point 1 and
        // segment 0. New vertex 2 gets point 0 and the closing segment 2.
        polyline->setPointAt(index, vertices[count - 1 - j].point);
        polyline->setBulgeAt(index, -segment.bulge);
        polyline->setWidthsAt(index, segment.endWidth, segment.startWidth);
    }
    return Acad::eOk;
}

void CreateLabel::CreateCableLabel(QString prefix, QString start, QString suffix, QString side,
                                   bool checkDuplicates)
{
    AcApDocument* document = acDocManager->curDocument();
    if (!document)
        return;

    // The lock is held for the whole command, which writes polylines, texts and XData.
    zenta::DocumentWriteLock lock(document);

    AcDbDatabase* db = document->database();
    OpenedObject<AcDbBlockTableRecord> space;
    if (!db || acdbOpenObject(space.slot(), db->currentSpaceId(), AcDb::kForWrite) != Acad::eOk
        || !space) {
        acutPrintf(L"\nCannot open ModelSpace.\n");
        return;
    }

    // A null id means the selection was not a single block reference.
    const AcDbObjectId referenceId = CommonMethods::SelectSingleBlockReference();
    if (referenceId.isNull()) {
        acutPrintf(L"\nWrong selection. Operation stopped.\n");
        return;
    }
    OpenedObject<AcDbBlockReference> reference;
    if (acdbOpenObject(reference.slot(), referenceId, AcDb::kForRead) != Acad::eOk || !reference) {
        acutPrintf(L"\nCannot open selected block.\n");
        return;
    }

    const std::vector<AcDbObjectId> selected = CommonMethods::SelectMultiplePolylines();
    acutPrintf(L"Number of polylines selected: %lu\n", static_cast<unsigned long>(selected.size()));

    // Any side other than exactly OUT is treated as the polylines ending at the block.
    const bool outSide = side == QLatin1String("OUT");
    // Each route as it will run, from the label's end: the polylines are only turned once every
    // label's data has been accepted.
    std::vector<Route> routes;
    for (const AcDbObjectId& id : selected) {
        OpenedObject<AcDbPolyline> polyline;
        if (acdbOpenObject(polyline.slot(), id, AcDb::kForRead) != Acad::eOk || !polyline)
            continue;
        const AcArray<AcGePoint3d> crossings = FindIntersect(reference.get(), polyline.get());
        AcDbExtents extents;
        if (reference->getGeomExtents(extents) != Acad::eOk)
            continue;
        Route route;
        route.id = id;
        const bool ends = polyline->getStartPoint(route.start) == Acad::eOk
                          && polyline->getEndPoint(route.end) == Acad::eOk;
        // This is the end that should touch the reference block. When the polyline does not cross
        // the block's box, the block's right edge (OUT) or left edge at that end's height is used
        // instead.
        const AcGePoint3d end = outSide ? route.start : route.end;
        const AcGePoint3d first =
            !crossings.isEmpty()
                ? crossings[0]
                : AcGePoint3d(outSide ? extents.maxPoint().x : extents.minPoint().x, end.y, 0);
        // Example, OUT: a start at (100, 50) with a crossing at (95, 50) is 5 away at equal
        // height, so the route is kept. A start at (300, 50) is 205 away, so the route is reversed
        // and its ends swapped.
        route.reverse = first.distanceTo(end) >= kOrientationDistance || first.y != end.y;
        if (route.reverse)
            std::swap(route.start, route.end);
        // This is read after the swap, so it is the height at the reference block.
        route.height = ends ? (outSide ? route.start : route.end).y : -kFarAway;
        routes.push_back(route);
    }
    // Sorts highest first; the sort is stable, so equal heights keep their selection order.
    std::stable_sort(routes.begin(), routes.end(),
                     [](const Route& a, const Route& b) { return a.height > b.height; });

    const std::vector<AcDbObjectId> blocks = FindBlocksWithSpecialTags(space);

    std::vector<QString> known;
    // Existing cable numbers, compared exactly with each new number.
    if (checkDuplicates)
        for (const CableItem& cable : AutoCAD_Get::GetCableList())
            known.push_back(cable.CableNumber);

    bool startOk = false;
    const int first = start.toInt(&startOk);
    // Text that is not a whole number starts the count at 0.
    const long long base = startOk ? first : 0;

    // Nothing is turned or drawn until every label's data is accepted.
    std::vector<Label> labels;
    for (std::size_t k = 0; k < routes.size(); ++k) {
        // Numbers are padded to two digits. Example: start 7 gives 07, and k = 5 gives 12; with
        // prefix C and suffix A the first number is C07A.
        const QString digits =
            QString::number(base + static_cast<long long>(k)).rightJustified(2, QLatin1Char('0'));
        const QString number = prefix + digits + suffix;
        // The first duplicate ends numbering; labels accepted before it are still drawn below.
        if (checkDuplicates && std::find(known.begin(), known.end(), number) != known.end()) {
            CommonMethods::WarnDuplicate(QStringLiteral("The cable number ") + number);
            break;
        }

        const AcGePoint3d startPoint = routes[k].start;
        const AcGePoint3d endPoint = routes[k].end;
        const AcDbObjectId startBlockId = nearestBlock(blocks, startPoint);
        const AcDbObjectId endBlockId = nearestBlock(blocks, endPoint);
        // A route without a program block at either end gets no label, but k still advances, so
        // its number is left unused.
        if (startBlockId.isNull() || endBlockId.isNull())
            continue;

        ConnectorInfo startInfo;
        ConnectorInfo endInfo;
        Label label;
        {
            OpenedObject<AcDbBlockReference> startBlock;
            OpenedObject<AcDbBlockReference> endBlock;
            if (acdbOpenObject(startBlock.slot(), startBlockId, AcDb::kForRead) != Acad::eOk
                || !startBlock)
                continue;
            if (acdbOpenObject(endBlock.slot(), endBlockId, AcDb::kForRead) != Acad::eOk
                || !endBlock)
                continue;
            // A block without extents counts as lying left of the end.
            label.startInside =
                CableEnd::BlockRightOfEnd(startBlock.get(), startPoint).value_or(false);
            label.endInside = CableEnd::BlockRightOfEnd(endBlock.get(), endPoint).value_or(false);
            // Each block's connector info is looked up at that end's point, flattened to 2D.
            startInfo = StaticGeometry::GetConnectorInfo(startBlock.get(),
                                                         StaticGeometry::Point3dTo2d(startPoint));
            endInfo = StaticGeometry::GetConnectorInfo(endBlock.get(),
                                                       StaticGeometry::Point3dTo2d(endPoint));
        }

        label.startEnd = CommonMethods::MakeXDataString(startInfo);
        label.endEnd = CommonMethods::MakeXDataString(endInfo);
        // A cable whose data the host refuses would be labelled but never listed.
        if (!CableEnd::DataAccepted(number, label.startEnd, label.endEnd, false))
            return;
        label.contents = CommonMethods::formatStringToAcString({prefix, digits, suffix});
        label.startPoint = startPoint;
        label.endPoint = endPoint;
        labels.push_back(label);
    }

    // Every route marked for reversal is turned, including routes that got no label. The polyline
    // is opened for read, and ReversePolylineDirection upgrades it.
    for (const Route& route : routes) {
        if (!route.reverse)
            continue;
        OpenedObject<AcDbPolyline> polyline;
        if (acdbOpenObject(polyline.slot(), route.id, AcDb::kForRead) == Acad::eOk && polyline)
            ReversePolylineDirection(polyline.get());
    }
    for (const Label& label : labels) {
        // Both ends get the same number text, placed by NumberPosition from the end point and the
        // side its block lies on.
        const AcDbObjectId startLabel = StaticGeometry::AddMText(
            CableEnd::NumberPosition(label.startPoint, label.startInside), label.contents);
        const AcDbObjectId endLabel = StaticGeometry::AddMText(
            CableEnd::NumberPosition(label.endPoint, label.endInside), label.contents);
        XDataClass xdata;
        // A text that was not created gets no XData. Each created text carries the number and both
        // ends' data under the report application.
        for (const AcDbObjectId& id : {startLabel, endLabel})
            if (!id.isNull())
                xdata.AttachXDataToObject(id, label.contents, label.startEnd, label.endEnd,
                                          AcString(XDataClass::kReportApplication));
    }
}
