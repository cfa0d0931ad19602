#include "Classes/AutoCAD/AutoCADBlocksAlign.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "arxhost.h"

#include "Classes/Attributes/CommonMethods.h"
#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "Classes/HostObjects/HostGuards.h"
#include "Classes/Records/SelectedBlockReference.h"

using zenta::OpenedObject;

namespace {

const double kTolerance = 1e-6;

// The lines among the block's exploded copies, in world coordinates.
struct BlockLines
{
    std::vector<AcGePoint3d> starts;
    std::vector<AcGePoint3d> ends;

    size_t size() const { return starts.size(); }
    bool vertical(size_t i) const { return std::fabs(starts[i].x - ends[i].x) < kTolerance; }
};

BlockLines linesOf(AcDbBlockReference* reference)
{
    BlockLines lines;
    if (reference == nullptr)
        return lines;
    zenta::ExplodedEntities pieces;
    if (reference->explode(pieces.items()) != Acad::eOk)
        return lines;
    for (int i = 0; i < pieces.items().length(); ++i) {
        const AcDbLine* line = AcDbLine::cast(static_cast<AcDbEntity*>(pieces.items()[i]));
        if (line == nullptr)
            continue;
        lines.starts.push_back(line->startPoint());
        lines.ends.push_back(line->endPoint());
    }
    return lines;
}

bool hasVerticalLine(AcDbBlockReference* reference)
{
    const BlockLines lines = linesOf(reference);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines.vertical(i))
            return true;
    }
    return false;
}

// The least (or, with greatest, the largest) coordinate on the axis among the ends of the
// block's lines; 0 for a block without lines.
double extremeOfLines(AcDbBlockReference* reference, double AcGePoint3d::*axis, bool greatest)
{
    const BlockLines lines = linesOf(reference);
    if (lines.size() == 0)
        return 0;
    double value = lines.starts[0].*axis;
    for (size_t i = 0; i < lines.size(); ++i) {
        for (const double end : {lines.starts[i].*axis, lines.ends[i].*axis})
            value = greatest ? std::max(value, end) : std::min(value, end);
    }
    return value;
}

double GetLeftmostX(AcDbBlockReference* reference)
{
    return extremeOfLines(reference, &AcGePoint3d::x, false);
}

double GetTopmostY(AcDbBlockReference* reference)
{
    return extremeOfLines(reference, &AcGePoint3d::y, true);
}

// Whether a comes before b: the lower value when lowest, else the higher.
bool before(double a, double b, bool lowest)
{
    return lowest ? a < b : a > b;
}

// Among the vertical lines, the end that comes first on the axis (each line giving its end
// that comes first there); a tie on the axis goes to the one first on tieAxis. The origin
// when there is no vertical line.
AcGePoint3d firstVerticalEnd(AcDbBlockReference* reference, double AcGePoint3d::*axis, bool lowest,
                             double AcGePoint3d::*tieAxis, bool tieLowest)
{
    const BlockLines lines = linesOf(reference);
    bool found = false;
    AcGePoint3d best;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines.vertical(i))
            continue;
        const AcGePoint3d point = before(lines.starts[i].*axis, lines.ends[i].*axis, lowest)
                                      ? lines.starts[i]
                                      : lines.ends[i];
        if (!found) {
            best = point;
            found = true;
        } else if (std::fabs(point.*axis - best.*axis) < kTolerance) {
            if (before(point.*tieAxis, best.*tieAxis, tieLowest))
                best = point;
        } else if (before(point.*axis, best.*axis, lowest)) {
            best = point;
        }
    }
    return found ? best : AcGePoint3d::kOrigin;
}

// The lowest lower end of the vertical lines; on a tie the one further left.
AcGePoint3d GetBottomLineYCoordinate(AcDbBlockReference* reference)
{
    return firstVerticalEnd(reference, &AcGePoint3d::y, true, &AcGePoint3d::x, true);
}

// The rightmost vertical line (its end further right); on a tie the higher one.
AcGePoint3d GetRightLineXCoordinate(AcDbBlockReference* reference)
{
    return firstVerticalEnd(reference, &AcGePoint3d::x, false, &AcGePoint3d::y, false);
}

// The ids ordered by system name (code-unit order).
std::vector<AcDbObjectId> SortBlockReferences(const std::vector<AcDbObjectId>& ids)
{
    std::vector<SelectedBlockReference> blocks;
    blocks.reserve(ids.size());
    for (const AcDbObjectId& id : ids)
        blocks.push_back({EquipmentListMethods::HandleItem(id).Sysname, id});
    std::sort(blocks.begin(), blocks.end(),
              [](const SelectedBlockReference& a, const SelectedBlockReference& b) {
                  return a.name < b.name;
              });
    std::vector<AcDbObjectId> sorted;
    sorted.reserve(blocks.size());
    for (const SelectedBlockReference& block : blocks)
        sorted.push_back(block.id);
    return sorted;
}

} // namespace

double
AutoCADBlocksAlign::GetDistanceBetweenLeftAndRightVerticalLines(AcDbBlockReference* reference)
{
    const BlockLines lines = linesOf(reference);
    bool found = false;
    double smallest = 0;
    double largest = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines.vertical(i))
            continue;
        const double x = lines.starts[i].x;
        smallest = found ? std::min(smallest, x) : x;
        largest = found ? std::max(largest, x) : x;
        found = true;
    }
    return found ? std::fabs(largest - smallest) : 0;
}

void AutoCADBlocksAlign::BlockAlign(QString type, double distance)
{
    AcApDocument* document = acDocManager->curDocument();
    if (document == nullptr)
        return;
    zenta::DocumentWriteLock lock(document);

    const AcDbObjectId referenceId = CommonMethods::SelectSingleBlockReference();
    if (referenceId.isNull()) {
        acutPrintf(L"\nWrong selection. Operation stopped.\n");
        return;
    }
    if (EquipmentListMethods::HandleItem(referenceId).Type.isEmpty())
        return;

    const std::vector<AcDbObjectId> selected = CommonMethods::SelectMultipleBlockReferences();
    if (selected.empty())
        return;
    const std::vector<AcDbObjectId> sorted = SortBlockReferences(selected);

    const bool vertical = type == "Vertical";
    if (!std::isfinite(distance))
        distance = 0;
    const double gap = distance + (vertical ? 2 : 16);

    AcDbObjectId previousId = referenceId;
    for (const AcDbObjectId& currentId : sorted) {
        if (currentId == referenceId)
            continue;

        OpenedObject<AcDbBlockReference> previous;
        if (acdbOpenObject(previous.slot(), previousId, AcDb::kForRead) != Acad::eOk)
            continue;
        // Nothing to measure from a block drawn without lines: the chain waits for one that is.
        if (!hasVerticalLine(previous.get()))
            continue;

        OpenedObject<AcDbBlockReference> current;
        if (acdbOpenObject(current.slot(), currentId, AcDb::kForWrite) != Acad::eOk)
            continue;
        // A block without lines would be placed against the origin; it stays where it is.
        if (!hasVerticalLine(current.get()))
            continue;

        double dx = 0;
        double dy = 0;
        if (vertical) {
            const AcGePoint3d bottom = GetBottomLineYCoordinate(previous.get());
            dx = GetLeftmostX(previous.get()) - GetLeftmostX(current.get());
            dy = (bottom.y - gap) - current->position().y;
        } else {
            const AcGePoint3d right = GetRightLineXCoordinate(previous.get());
            dy = GetTopmostY(previous.get()) - GetTopmostY(current.get());
            dx = (right.x + gap) - current->position().x;
        }
        current->transformBy(AcGeMatrix3d::translation(AcGeVector3d(dx, dy, 0)));
        previousId = currentId;
    }
}
