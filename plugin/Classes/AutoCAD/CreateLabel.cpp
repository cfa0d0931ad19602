#include "Classes/AutoCAD/CreateLabel.h"

#include <algorithm>
#include <cmath>
#include <memory>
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

constexpr double kOrientationDistance = 12.0;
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

// The program blocks (devices and panels) of the space, in entity order; closes the space.
std::vector<AcDbObjectId> FindBlocksWithSpecialTags(OpenedObject<AcDbBlockTableRecord>& space)
{
    std::vector<AcDbObjectId> ids;
    zenta::ForEachEntity(space.get(), AcDb::kForRead, [&ids](AcDbEntity* entity) {
        auto* reference = AcDbBlockReference::cast(entity);
        if (!reference)
            return;
        for (const wchar_t* tag : {L"SYSNAME", L"PATCHNAME", L"TERMNAME"}) {
            if (StaticGeometry::GetAttributeValue(reference, tag, true) != L"not_found") {
                ids.push_back(entity->objectId());
                break;
            }
        }
    });
    space.close();
    return ids;
}

AcArray<AcGePoint3d> FindIntersect(const AcDbEntity* block, const AcDbEntity* polyline)
{
    AcGePoint3dArray points;
    if (!block || !polyline)
        return points;
    block->boundingBoxIntersectWith(polyline, AcDb::kOnBothOperands, points, 0, 0);
    return points;
}

// The reference-side end of a polyline, read afresh; false when it does not open.
bool referenceEnd(const AcDbObjectId& id, bool outSide, AcGePoint3d& end)
{
    OpenedObject<AcDbPolyline> polyline;
    if (acdbOpenObject(polyline.slot(), id, AcDb::kForRead) != Acad::eOk || !polyline)
        return false;
    return (outSide ? polyline->getStartPoint(end) : polyline->getEndPoint(end)) == Acad::eOk;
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
    const int count = static_cast<int>(polyline->numVerts());
    AcArray<PerVertexData> vertices(0, 8);
    for (int i = 0; i < count; ++i) {
        PerVertexData vertex;
        polyline->getPointAt(static_cast<unsigned int>(i), vertex.point);
        polyline->getBulgeAt(static_cast<unsigned int>(i), vertex.bulge);
        polyline->getWidthsAt(static_cast<unsigned int>(i), vertex.startWidth, vertex.endWidth);
        vertices.append(vertex);
    }
    const Acad::ErrorStatus es = polyline->upgradeOpen();
    if (es != Acad::eOk && es != Acad::eWasOpenForWrite)
        return es;
    for (int j = 0; j < count; ++j) {
        const auto index = static_cast<unsigned int>(j);
        // The segment starting at new vertex j is the old one that started at vertex
        // n - 2 - j, run backwards; the last vertex takes the closing segment's values.
        const PerVertexData& segment = vertices[j < count - 1 ? count - 2 - j : count - 1];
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

    zenta::DocumentWriteLock lock(document);

    AcDbDatabase* db = document->database();
    OpenedObject<AcDbBlockTableRecord> space;
    if (!db || acdbOpenObject(space.slot(), db->currentSpaceId(), AcDb::kForWrite) != Acad::eOk
        || !space) {
        acutPrintf(L"\nCannot open ModelSpace.\n");
        return;
    }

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

    const bool outSide = side == QLatin1String("OUT");
    std::vector<AcDbObjectId> run;
    for (const AcDbObjectId& id : selected) {
        OpenedObject<AcDbPolyline> polyline;
        if (acdbOpenObject(polyline.slot(), id, AcDb::kForRead) != Acad::eOk || !polyline)
            continue;
        const AcArray<AcGePoint3d> crossings = FindIntersect(reference.get(), polyline.get());
        AcDbExtents extents;
        if (reference->getGeomExtents(extents) != Acad::eOk)
            continue;
        AcGePoint3d end;
        if (outSide)
            polyline->getStartPoint(end);
        else
            polyline->getEndPoint(end);
        const AcGePoint3d first =
            !crossings.isEmpty()
                ? crossings[0]
                : AcGePoint3d(outSide ? extents.maxPoint().x : extents.minPoint().x, end.y, 0);
        if (first.distanceTo(end) >= kOrientationDistance || first.y != end.y)
            ReversePolylineDirection(polyline.get());
        run.push_back(id);
    }

    std::vector<std::pair<AcDbObjectId, double>> heights;
    for (const AcDbObjectId& id : run) {
        AcGePoint3d end;
        heights.emplace_back(id, referenceEnd(id, outSide, end) ? end.y : -kFarAway);
    }
    std::stable_sort(heights.begin(), heights.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });

    const std::vector<AcDbObjectId> blocks = FindBlocksWithSpecialTags(space);

    std::vector<QString> known;
    if (checkDuplicates)
        for (const CableItem& cable : AutoCAD_Get::GetCableList())
            known.push_back(cable.CableNumber);

    bool startOk = false;
    const int first = start.toInt(&startOk);
    const long long base = startOk ? first : 0;

    for (std::size_t k = 0; k < heights.size(); ++k) {
        const QString digits =
            QString::number(base + static_cast<long long>(k)).rightJustified(2, QLatin1Char('0'));
        const QString number = prefix + digits + suffix;
        if (checkDuplicates && std::find(known.begin(), known.end(), number) != known.end()) {
            CommonMethods::WarnDuplicate(QStringLiteral("The cable number ") + number);
            break;
        }

        AcGePoint3d startPoint;
        AcGePoint3d endPoint;
        {
            OpenedObject<AcDbPolyline> polyline;
            if (acdbOpenObject(polyline.slot(), heights[k].first, AcDb::kForRead) != Acad::eOk
                || !polyline)
                continue;
            polyline->getStartPoint(startPoint);
            polyline->getEndPoint(endPoint);
        }

        const AcDbObjectId startBlockId = nearestBlock(blocks, startPoint);
        const AcDbObjectId endBlockId = nearestBlock(blocks, endPoint);
        if (startBlockId.isNull() || endBlockId.isNull())
            continue;

        ConnectorInfo startInfo;
        ConnectorInfo endInfo;
        bool startInside = false;
        bool endInside = false;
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
            startInside = CableEnd::BlockRightOfEnd(startBlock.get(), startPoint).value_or(false);
            endInside = CableEnd::BlockRightOfEnd(endBlock.get(), endPoint).value_or(false);
            startInfo = StaticGeometry::GetConnectorInfo(startBlock.get(),
                                                         StaticGeometry::Point3dTo2d(startPoint));
            endInfo = StaticGeometry::GetConnectorInfo(endBlock.get(),
                                                       StaticGeometry::Point3dTo2d(endPoint));
        }

        const AcString startEnd = CommonMethods::MakeXDataString(startInfo);
        const AcString endEnd = CommonMethods::MakeXDataString(endInfo);
        // A cable whose data the host refuses would be labelled but never listed.
        if (!CableEnd::DataAccepted(number, startEnd, endEnd, false))
            break;
        const AcString contents = CommonMethods::formatStringToAcString({prefix, digits, suffix});
        const AcDbObjectId startLabel =
            StaticGeometry::AddMText(CableEnd::NumberPosition(startPoint, startInside), contents);
        const AcDbObjectId endLabel =
            StaticGeometry::AddMText(CableEnd::NumberPosition(endPoint, endInside), contents);
        XDataClass xdata;
        for (const AcDbObjectId& label : {startLabel, endLabel})
            if (!label.isNull())
                xdata.AttachXDataToObject(label, contents, startEnd, endEnd,
                                          AcString(XDataClass::kReportApplication));
    }
}
