/*
 * Marks cable ends on the connector stubs of blocks with coloured circles, then draws numbered
 * cables between the marked outputs and inputs. DrawFeather runs two selection passes through
 * MainNative, one per side. Each pass collects stubs from the blocks a crossing window touches and
 * toggles a circle on each stub's free end. The marked ends are paired top to bottom; each pair
 * gets a number, its data is checked, the chosen builder draws optional markers, and a number text
 * carrying cable xdata goes beside each end. PickedCircles holds the circles and erases any still
 * listed when it is destroyed.
 */
#include "Classes/AutoCAD/CreateFeather.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "aced.h"
#include "adsrb.h"

#include "Classes/Attributes/CommonMethods.h"
#include "Classes/AutoCAD/CableEnd.h"
#include "Classes/AutoCAD/Feathers.h"
#include "Classes/AutoCAD/StaticGeometry.h"
#include "Classes/AutoCAD/XDataClass.h"
#include "Classes/HostObjects/HostGuards.h"
#include "GUI/autocad_get.h"

namespace {

// Coordinates within this distance count as equal, both for stub lengths and for matching circles
// to stubs.
constexpr double kTolerance = 1e-6;
constexpr double kMarkerRadius = 2.0;
constexpr double kDeviceStub = 6.0;
constexpr double kPanelStub = 2.0;

bool inWindow(const AcGePoint3d& p, const AcGePoint3d& lowerLeft, const AcGePoint3d& upperRight)
{
    // Points on the window's edges count as inside.
    return lowerLeft.x <= p.x && p.x <= upperRight.x && lowerLeft.y <= p.y && p.y <= upperRight.y;
}

// Stub length by block kind; 0 for blocks without connectors.
double stubLengthOf(AcDbBlockReference* reference)
{
    // Device blocks have 6-unit stubs, and PP and TP blocks 2-unit stubs. Any other kind gives 0,
    // which CollectLinesFromBlock treats as having no stubs.
    const AcString kind = StaticGeometry::CheckBlockType(reference);
    if (kind == L"Device")
        return kDeviceStub;
    if (kind == L"PP" || kind == L"TP")
        return kPanelStub;
    return 0.0;
}

} // namespace

bool CreateFeather::MainNative(unsigned char red, unsigned char green,
                               std::vector<ConnectorCircle>& circles, std::wstring prompt)
{
    // One window per round. The loop ends when the user cancels a point or corner, or when the
    // window holds no block, and the function always returns false.
    for (;;) {
        ads_point first;
        if (acedGetPoint(nullptr, prompt.c_str(), first) != RTNORM)
            break;
        ads_point second;
        if (acedGetCorner(first, prompt.c_str(), second) != RTNORM)
            break;

        // Corners are normalised because the window may be dragged in any direction; they bound
        // which stub ends count.
        const AcGePoint3d lowerLeft(std::min(first[0], second[0]), std::min(first[1], second[1]),
                                    std::min(first[2], second[2]));
        const AcGePoint3d upperRight(std::max(first[0], second[0]), std::max(first[1], second[1]),
                                     std::max(first[2], second[2]));

        // Only block references (INSERT) are selected; the filter list is released right after the
        // selection.
        resbuf* filter = acutBuildList(RTDXF0, L"INSERT", RTNONE);
        ads_name selection;
        // "_C" is a crossing selection: it takes blocks the window touches, not only those it
        // encloses.
        const int selected = acedSSGet(L"_C", first, second, filter, selection);
        acutRelRb(filter);
        if (selected != RTNORM) {
            acutPrintf(L"\nNo blocks selected.");
            break;
        }

        std::vector<LineEndpoints> stubs;
        Adesk::Int32 count = 0;
        acedSSLength(selection, &count);
        for (Adesk::Int32 i = 0; i < count; ++i) {
            ads_name entity;
            if (acedSSName(selection, i, entity) != RTNORM)
                continue;
            AcDbObjectId id;
            if (acdbGetObjectId(id, entity) != Acad::eOk)
                continue;
            zenta::OpenedObject<AcDbBlockReference> reference;
            if (acdbOpenObject(reference.slot(), id, AcDb::kForRead) != Acad::eOk)
                continue;
            CollectLinesFromBlock(reference.get(), stubs, lowerLeft, upperRight);
        }
        // The selection set is freed before any circle is drawn or erased.
        acedSSFree(selection);

        // A stub picked again is unmarked, whichever side marked it.
        for (const LineEndpoints& stub : stubs) {
            auto marked = std::find_if(
                circles.begin(), circles.end(), [&stub](const ConnectorCircle& circle) {
                    return std::fabs(circle.centre.x - stub.outer.x) < kTolerance
                           && std::fabs(circle.centre.y - stub.outer.y) < kTolerance;
                });
            if (marked != circles.end()) {
                // Copied because RemoveCircle erases the element that marked points to.
                const ConnectorCircle which = *marked;
                RemoveCircle(circles, which);
            } else {
                DrawCircle(stub, red, green, circles);
            }
        }
    }
    return false;
}

Acad::ErrorStatus CreateFeather::RemoveCircle(std::vector<ConnectorCircle>& circles,
                                              const ConnectorCircle& which)
{
    // Without a working database nothing changes, not even the list.
    if (acdbHostApplicationServices()->workingDatabase() == nullptr)
        return Acad::eNoDatabase;

    const AcDbObjectId circleId = which.circleId; // `which` may live in `circles`
    auto found =
        std::find_if(circles.begin(), circles.end(),
                     [&circleId](const ConnectorCircle& c) { return c.circleId == circleId; });
    if (found == circles.end())
        return Acad::eOk;

    zenta::OpenedObject<AcDbCircle> circle;
    // A circle that cannot be opened is still dropped from the list, so it is never tried again.
    if (acdbOpenObject(circle.slot(), circleId, AcDb::kForWrite) == Acad::eOk)
        circle->erase();
    circles.erase(found);
    return Acad::eOk;
}

void DrawCircle(const LineEndpoints& stub, unsigned char red, unsigned char green,
                std::vector<CreateFeather::ConnectorCircle>& circles)
{
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    zenta::OpenedObject<AcDbBlockTableRecord> modelSpace;
    if (CommonMethods::GetModelSpace(modelSpace, db, AcDb::kForWrite) != Acad::eOk)
        return;

    // Centred on the stub's free end, so a later pick of the same stub finds the circle by its
    // centre.
    auto* circle = new AcDbCircle(stub.outer, AcGeVector3d::kZAxis, kMarkerRadius);
    AcCmColor colour;
    // Blue is always 255; callers pass red 255 for outputs and green 255 for inputs.
    colour.setRGB(red, green, 255);
    circle->setColor(colour, true);

    // No layer is set: markers lie on the current layer, where the route cables follow them.

    AcDbObjectId circleId;
    if (modelSpace->appendAcDbEntity(circleId, circle) != Acad::eOk) {
        delete circle;
        return;
    }
    zenta::OpenedObject<AcDbCircle> appended(circle);
    // Any red other than 255 gives side 1, so (255, 0) marks an output (side 0) and (0, 255) an
    // input (side 1).
    circles.emplace_back(stub.outer, circleId, red != 255 ? 1 : 0, stub.blockReference);
}

void CollectLinesFromBlock(AcDbBlockReference* reference, std::vector<LineEndpoints>& out,
                           const AcGePoint3d& lowerLeft, const AcGePoint3d& upperRight)
{
    if (reference == nullptr)
        return;
    zenta::ExplodedEntities pieces;
    // Exploded pieces are in drawing coordinates, so they compare directly with the window
    // corners.
    if (reference->explode(pieces.items()) != Acad::eOk)
        return;
    const double stubLength = stubLengthOf(reference);
    if (stubLength <= 0.0)
        return;

    // The builders draw the outline before the stubs, so the lines seen so far orient a stub.
    std::vector<LineGeom> outline;
    for (int i = 0; i < pieces.length(); ++i) {
        auto* line = AcDbLine::cast(pieces.at(i));
        if (line == nullptr)
            continue;
        const AcGePoint3d start = line->startPoint();
        const AcGePoint3d end = line->endPoint();
        const double length = start.distanceTo(end);
        // Lines of any other length join the outline that later stubs are checked against.
        if (length != stubLength)
            outline.push_back(LineGeom{start, end});
        // A stub counts when either of its ends lies in the window. Example: a 6-unit stub from x
        // -20 to -26 is taken if the window covers x -25.
        if ((inWindow(start, lowerLeft, upperRight) || inWindow(end, lowerLeft, upperRight))
            && std::fabs(length - stubLength) < kTolerance) {
            LineEndpoints stub;
            stub.blockReference = reference->objectId();
            // A stub that no outline line drawn before it orients has no known free end;
            // it is left out rather than marked at the drawing origin.
            if (GetConnectedPoints(outline, line, stub))
                out.push_back(stub);
        }
    }
}

bool GetConnectedPoints(const std::vector<LineGeom>& outline, AcDbLine* line, LineEndpoints& stub)
{
    if (line == nullptr || outline.empty())
        return false;
    const AcGePoint3d start = line->startPoint();
    const AcGePoint3d end = line->endPoint();
    for (const LineGeom& border : outline) {
        // Only vertical outline lines, with the same x at both ends, orient a stub.
        if (std::fabs(border.start.x - border.end.x) >= kTolerance)
            continue;
        // The stub end on the vertical line's x is the inner end, and the other end is where the
        // marker goes. Example: a border at x -20 and a stub from -20 to -26 give inner -20 and
        // outer -26.
        if (std::fabs(start.x - border.start.x) < kTolerance) {
            stub.inner = start;
            stub.outer = end;
            return true;
        }
        if (std::fabs(end.x - border.start.x) < kTolerance) {
            stub.inner = end;
            stub.outer = start;
            return true;
        }
    }
    return false;
}

namespace {

MarkerBuilder builderFor(const QString& shape)
{
    // An unknown shape gives no builder: cables are still numbered and their texts drawn, but
    // without markers.
    if (shape == QLatin1String("Arrow"))
        return AddArrow;
    if (shape == QLatin1String("Feather"))
        return AddFeather;
    if (shape == QLatin1String("Hexagon"))
        return AddHexagon;
    if (shape == QLatin1String("Rectangle"))
        return AddRectangle;
    if (shape == QLatin1String("Rounded"))
        return AddRounded;
    return nullptr;
}

void sortTopToBottom(std::vector<CreateFeather::ConnectorCircle>& ends)
{
    // Highest y comes first; the sort is stable, so ends at the same height keep their picking
    // order.
    std::stable_sort(
        ends.begin(), ends.end(),
        [](const CreateFeather::ConnectorCircle& a, const CreateFeather::ConnectorCircle& b) {
            return a.centre.y > b.centre.y;
        });
}

} // namespace

void CreateFeather::DrawFeather(QString shape, QString prefix, QString start, QString suffix,
                                bool /*twoLines*/, bool checkDuplicates)
{
    AcApDocument* document = acDocManager->curDocument();
    if (!document)
        return;
    // picked is declared after the lock, so it is destroyed first and erases leftover circles
    // while the document is still locked.
    zenta::DocumentWriteLock lock(document);
    PickedCircles picked;

    // Outputs first in red, then inputs in green; a stub picked in both passes is unmarked by the
    // second.
    MainNative(255, 0, picked.list(), L"Select the connectors on the output side and press Enter");
    MainNative(0, 255, picked.list(), L"Select the connectors on the input side and press Enter");

    std::vector<ConnectorCircle> outputs;
    std::vector<ConnectorCircle> inputs;
    for (const ConnectorCircle& circle : picked.list())
        (circle.side == 0 ? outputs : inputs).push_back(circle);
    sortTopToBottom(outputs);
    sortTopToBottom(inputs);
    // The i-th output from the top pairs with the i-th input from the top; extra ends on the
    // longer side stay unpaired.
    const std::size_t cables = std::min(outputs.size(), inputs.size());

    std::vector<QString> known;
    // The drawing's cable numbers are read once, and only when checking and there is a pair to
    // draw.
    if (checkDuplicates && cables > 0)
        for (const CableItem& cable : AutoCAD_Get::GetCableList())
            known.push_back(cable.CableNumber);

    bool startOk = false;
    const int first = start.toInt(&startOk);
    // A start that is not an integer counts from 0.
    const int startValue = startOk ? first : 0;
    const MarkerBuilder builder = builderFor(shape);

    for (std::size_t i = 0; i < cables; ++i) {
        const ConnectorCircle& out = outputs[i];
        const ConnectorCircle& in = inputs[i];
        zenta::OpenedObject<AcDbBlockReference> outBlock;
        zenta::OpenedObject<AcDbBlockReference> inBlock;
        // A pair whose block cannot be opened is skipped, but its index is still used, so that
        // number stays unused.
        if (acdbOpenObject(outBlock.slot(), out.blockRefId, AcDb::kForRead) != Acad::eOk
            || !outBlock)
            continue;
        if (acdbOpenObject(inBlock.slot(), in.blockRefId, AcDb::kForRead) != Acad::eOk || !inBlock)
            continue;

        const std::optional<bool> outRight = CableEnd::BlockRightOfEnd(outBlock.get(), out.centre);
        if (!outRight)
            return; // the guards close both blocks and erase the circles
        const std::optional<bool> inRight = CableEnd::BlockRightOfEnd(inBlock.get(), in.centre);
        if (!inRight)
            return;
        // The end lies on its block's left edge.
        const bool outLeft = *outRight;
        const bool inLeft = *inRight;

        // Example: prefix "C", start "10" and suffix "A" give C10A, C11A and so on; the sum is
        // taken in long long.
        const QString number =
            prefix + QString::number(startValue + static_cast<long long>(i)) + suffix;
        if (checkDuplicates && std::find(known.begin(), known.end(), number) != known.end()) {
            // Both blocks are closed before the warning box opens.
            outBlock.close();
            inBlock.close();
            CommonMethods::WarnDuplicate(QStringLiteral("The cable number ") + number);
            return;
        }

        // Connector data is read while both blocks are open; they are closed right after.
        const ConnectorInfo outInfo = StaticGeometry::GetConnectorInfo(
            outBlock.get(), StaticGeometry::Point3dTo2d(out.centre));
        const ConnectorInfo inInfo =
            StaticGeometry::GetConnectorInfo(inBlock.get(), StaticGeometry::Point3dTo2d(in.centre));
        outBlock.close();
        inBlock.close();

        const AcString outEnd = CommonMethods::MakeXDataString(outInfo);
        const AcString inEnd = CommonMethods::MakeXDataString(inInfo);
        // A cable whose data the host refuses would be drawn but never listed.
        if (!CableEnd::DataAccepted(number, outEnd, inEnd, builder != nullptr))
            return;

        const AcString cableNumber = CommonMethods::formatQStringToAcString(number);
        if (builder) {
            // The output end is drawn first and passes outLeft as it is; the input end passes
            // !inLeft. Both calls get the two ConnectorInfo values in input, output order.
            builder(cableNumber, shape, out.centre, outLeft ? Left : Right, outLeft, inInfo,
                    outInfo);
            builder(cableNumber, shape, in.centre, inLeft ? Left : Right, !inLeft, inInfo, outInfo);
        }

        // One number text per end, placed by NumberPosition; a null id only skips that end's
        // xdata.
        const AcDbObjectId outText =
            StaticGeometry::AddMText(CableEnd::NumberPosition(out.centre, outLeft), cableNumber);
        const AcDbObjectId inText =
            StaticGeometry::AddMText(CableEnd::NumberPosition(in.centre, inLeft), cableNumber);
        // Both texts carry the same number and both end strings, under the report application
        // name.
        XDataClass xdata;
        if (!outText.isNull())
            xdata.AttachXDataToObject(outText, cableNumber, outEnd, inEnd,
                                      AcString(XDataClass::kReportApplication));
        if (!inText.isNull())
            xdata.AttachXDataToObject(inText, cableNumber, outEnd, inEnd,
                                      AcString(XDataClass::kReportApplication));
    }
}

PickedCircles::~PickedCircles()
{
    // Erases from the back until the list is empty. When RemoveCircle leaves the size unchanged,
    // as it does without a working database, the last entry is dropped by hand so the loop still
    // ends.
    while (!m_circles.empty()) {
        const std::size_t before = m_circles.size();
        CreateFeather::RemoveCircle(m_circles, m_circles.back());
        if (m_circles.size() == before)
            m_circles.pop_back();
    }
}
