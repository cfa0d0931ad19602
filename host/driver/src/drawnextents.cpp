/*
 * Measures the box an entity's drawing reaches by starting from the host's geometric extents and
 * adding what they leave out: half the widest polyline width on every side, a block reference's
 * definition box mapped through its transform together with its visible attributes, and the
 * laid-out glyph box of each non-blank text line. Block definitions are measured through measure()
 * for each of their entities, nested references included, and cached by id in m_definitions. of()
 * and ofDefinition() turn the AcDbExtents result into a QRectF and give false when the measure
 * found nothing or could not be trusted.
 */
#include "drawnextents.h"

#include <QTransform>
#include <algorithm>

#include "textglyphs.h"
#include "viewgeometry.h"
#include "zhost_db.h"
#include "zhost_foreign.h"

namespace {

using viewgeometry::qstr;
using viewgeometry::toQTransform;

// All four corners are mapped, not just two, so a rotated or sheared rectangle still ends up
// inside box: the square 0..1 rotated 45 degrees about the origin adds x from about -0.707 to
// 0.707 and y from 0 to 1.414.
void addRect(const QRectF& rect, const QTransform& through, AcDbExtents& box)
{
    for (const QPointF& corner :
         {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()}) {
        const QPointF p = through.map(corner);
        box.addPoint(AcGePoint3d(p.x(), p.y(), 0.0));
    }
}

QRectF toRect(const AcDbExtents& box)
{
    return QRectF(QPointF(box.minPoint().x, box.minPoint().y),
                  QPointF(box.maxPoint().x, box.maxPoint().y));
}

// Half the widest width of any segment of the polyline.
double halfWidth(const AcDbPolyline* polyline)
{
    // Starting at zero means a polyline with no vertices, or none whose widths can be read, adds
    // nothing.
    double widest = 0.0;
    for (unsigned int i = 0; i < polyline->numVerts(); ++i) {
        double start = 0.0, end = 0.0;
        if (polyline->getWidthsAt(i, start, end) == Acad::eOk)
            widest = std::max({widest, start, end});
    }
    // The start and end widths span the whole stroke, so half of the widest is how far it reaches
    // past the centre line on each side: widths 2 and 4 give 2.
    return widest / 2.0;
}

} // namespace

bool DrawnExtents::of(const AcDbEntity* entity, QRectF& box, bool inBlock)
{
    AcDbExtents measured;
    // Both kNothing and kUntrusted give false and leave box as it was passed.
    if (measure(entity, inBlock, measured) != Measure::kBox)
        return false;
    box = toRect(measured);
    return true;
}

bool DrawnExtents::ofDefinition(AcDbObjectId block, QRectF& box)
{
    const Definition& definition = definitionOf(block);
    // A definition with an untrusted entity, or one that draws nothing measurable, gives false and
    // leaves box untouched.
    if (!definition.trusted || definition.box.isEmpty())
        return false;
    box = toRect(definition.box);
    return true;
}

DrawnExtents::Measure DrawnExtents::measure(const AcDbEntity* entity, bool inBlock,
                                            AcDbExtents& box)
{
    if (!entity)
        return Measure::kNothing;
    if (auto* foreign = zhost::ForeignEntity::cast(entity)) {
        // Loose in a space it is always drawn; in a block its extents hold it unless it shows
        // a block of its own.
        if (!inBlock || !foreign->shownBlock().isNull())
            return Measure::kUntrusted;
    }
    AcDbExtents own;
    // box accumulates rather than being replaced, because definitionOf and the attribute loop pass
    // in a box that already holds earlier entities. A failing call or empty extents adds nothing
    // here, and the steps below still run.
    if (entity->getGeomExtents(own) == Acad::eOk && !own.isEmpty())
        box.addExt(own);
    if (auto* polyline = AcDbPolyline::cast(entity)) {
        const double half = halfWidth(polyline);
        if (half > 0.0 && !box.isEmpty()) {
            const AcGeVector3d grow(half, half, 0.0);
            box.set(box.minPoint() - grow, box.maxPoint() + grow);
        }
    } else if (auto* reference = AcDbBlockReference::cast(entity)) {
        const Definition& definition = definitionOf(reference->blockTableRecord());
        if (!definition.trusted)
            return Measure::kUntrusted;
        // The insertion point is added even when the definition draws nothing, so the box still
        // holds the point a click snaps to.
        if (m_withInsertionPoints)
            box.addPoint(reference->position());
        if (!definition.box.isEmpty())
            addRect(toRect(definition.box), toQTransform(reference->blockTransform()), box);
        // Only attributes that are both visible and not flagged invisible count; each is measured
        // with inBlock false into the same box.
        zhost::forEachReadableAttribute(reference, [&](const AcDbAttribute* attribute) {
            if (attribute->visibility() == AcDb::kVisible && !attribute->isInvisible())
                measure(attribute, false, box);
        });
    } else if (textLinesOf(entity, inBlock, m_lines)) {
        // Blank lines add nothing. The layout gives the ink box in the text's local frame, and
        // local maps it into world coordinates.
        for (const TextLine& line : m_lines) {
            QTransform local;
            QRectF ink;
            if (!blankLine(line.shown)
                && TextGlyphs::instance().layout(qstr(line.shown), line.shown.size(), line.origin,
                                                 line.rotation, line.height, line.widthFactor,
                                                 local, ink))
                addRect(ink, local, box);
        }
    }
    return box.isEmpty() ? Measure::kNothing : Measure::kBox;
}

const DrawnExtents::Definition& DrawnExtents::definitionOf(AcDbObjectId block)
{
    // Any cached entry is returned as it stands, whether it is a finished result or the untrusted
    // mark of a definition still being measured.
    const auto known = m_definitions.find(block.asOldId());
    if (known != m_definitions.end())
        return known->second;
    // Marked before its entities are read: a definition that reaches itself, or lies deeper
    // than the renderer draws, is not trusted.
    Definition& marked = m_definitions[block.asOldId()];
    marked.trusted = false;
    // Past the depth limit the untrusted mark is the result, and it stays cached until
    // forgetDefinitions().
    if (m_depth >= viewgeometry::kMaxBlockDepth)
        return marked;
    // The entities are measured into a local value while the map still holds the untrusted mark,
    // so a nested reference back to this block reads that mark.
    Definition definition;
    ++m_depth;
    zhost::forEachReadableEntity(block, [&](AcDbObjectId, const AcDbEntity* entity) {
        // Once one entity is untrusted, the rest are skipped; entities that are not visible add
        // nothing.
        if (!definition.trusted || entity->visibility() != AcDb::kVisible)
            return;
        if (auto* tag = AcDbAttributeDefinition::cast(entity))
            if (!tag->isConstant() || tag->isInvisible())
                return; // references carry their own attributes
        if (measure(entity, true, definition.box) == Measure::kUntrusted)
            definition.trusted = false;
    });
    --m_depth;
    // The result replaces the mark, so later calls are answered from the cache.
    return m_definitions[block.asOldId()] = definition;
}
