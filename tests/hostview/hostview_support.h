// Drawing and image helpers for the drawing view tests.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "arxhost.h"
#include "drawingbuilder.h"
#include "zhost.h"
#include "zhost_dxf.h"

namespace hostview {

inline AcDbDatabase* workingDb()
{
    return acdbHostApplicationServices()->workingDatabase();
}

// Appends the entity to a block table record (model space when null name) and closes it.
inline AcDbObjectId append(AcDbEntity* entity, const ACHAR* blockName = ACDB_MODEL_SPACE)
{
    return zentatest::appendEntity(workingDb(), entity, blockName);
}

// A new, empty block definition.
inline AcDbObjectId addBlock(const ACHAR* name, const AcGePoint3d& origin = AcGePoint3d())
{
    AcDbBlockTable* table = nullptr;
    if (workingDb()->getBlockTable(table, AcDb::kForWrite) != Acad::eOk)
        return AcDbObjectId();
    auto* record = new AcDbBlockTableRecord;
    record->setName(name);
    record->setOrigin(origin);
    AcDbObjectId id;
    if (table->add(id, record) != Acad::eOk) {
        delete record;
        table->close();
        return AcDbObjectId();
    }
    record->close();
    table->close();
    return id;
}

inline bool addLayer(const ACHAR* name, int colorIndex, bool off = false, bool frozen = false)
{
    AcDbLayerTable* table = nullptr;
    if (workingDb()->getLayerTable(table, AcDb::kForWrite) != Acad::eOk)
        return false;
    auto* record = new AcDbLayerTableRecord;
    record->setName(name);
    AcCmColor color;
    color.setColorIndex(static_cast<Adesk::UInt16>(colorIndex));
    record->setColor(color);
    record->setIsOff(off);
    record->setIsFrozen(frozen);
    const bool ok = table->add(record) == Acad::eOk;
    if (ok)
        record->close();
    else
        delete record;
    table->close();
    return ok;
}

inline AcDbLine* line(double x1, double y1, double x2, double y2, int colorIndex = 256)
{
    auto* l = new AcDbLine(AcGePoint3d(x1, y1, 0), AcGePoint3d(x2, y2, 0));
    if (colorIndex != 256)
        l->setColorIndex(static_cast<Adesk::UInt16>(colorIndex));
    return l;
}

// A reference of a block with attributes made from its non-constant definitions, each set to
// value; returns the reference's id.
inline AcDbObjectId insertWithAttributes(AcDbObjectId block, const AcGePoint3d& at,
                                         const ACHAR* value)
{
    auto* reference = new AcDbBlockReference(at, block);
    const AcDbObjectId id = append(reference);
    if (id.isNull())
        return id;
    AcDbBlockReference* ref = nullptr;
    if (acdbOpenObject(ref, id, AcDb::kForWrite) != Acad::eOk)
        return id;
    AcDbBlockTableRecord* definition = nullptr;
    if (acdbOpenObject(definition, block, AcDb::kForRead) == Acad::eOk) {
        AcDbBlockTableRecordIterator* it = nullptr;
        definition->newIterator(it);
        definition->close();
        for (it->start(); !it->done(); it->step()) {
            AcDbEntity* entity = nullptr;
            if (it->getEntity(entity, AcDb::kForRead) != Acad::eOk)
                continue;
            auto* attdef = AcDbAttributeDefinition::cast(entity);
            if (attdef && !attdef->isConstant()) {
                auto* attribute = new AcDbAttribute;
                attribute->setAttributeFromBlock(attdef, ref->blockTransform());
                attribute->setTextString(value);
                if (ref->appendAttribute(attribute) == Acad::eOk)
                    attribute->close();
                else
                    delete attribute;
            }
            entity->close();
        }
        delete it;
    }
    ref->close();
    return id;
}

// A drawing read from DXF as another program writes one: the entities given, then a dimension
// at (70,40) in colour 6 whose block "*D1" draws a line ByBlock from (50,40) to (70,40).
inline std::unique_ptr<AcDbDatabase> loadWithDimension(const std::string& entities,
                                                       std::string* error)
{
    const std::string text =
        "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\n*D1\n 70\n1\n 10\n0\n 20\n0\n"
        " 30\n0\n  3\n*D1\n  1\n\n  0\nLINE\n  8\n0\n 62\n0\n 10\n50\n 20\n40\n 30\n0\n"
        " 11\n70\n 21\n40\n 31\n0\n  0\nENDBLK\n  8\n0\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nENTITIES\n"
        + entities
        + "  0\nDIMENSION\n  8\n0\n 62\n6\n100\nAcDbDimension\n  2\n*D1\n 10\n70\n 20\n40\n"
          " 30\n0\n 70\n32\n  0\nENDSEC\n  0\nEOF\n";
    return std::unique_ptr<AcDbDatabase>(zhost::loadDxfText(text, error));
}

// ---- Images ----------------------------------------------------------------------------

inline bool sameColor(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Pixels of the image in the rectangle (clipped) that satisfy the test.
inline int countPixels(const QImage& image, const QRectF& area,
                       const std::function<bool(const QColor&)>& test)
{
    const QRect r = area.toAlignedRect().intersected(image.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (test(image.pixelColor(x, y)))
                ++n;
    return n;
}

// True when c lies at least share of the way from the background to the expected colour:
// thin antialiased lines are blends of the two.
inline bool blendOf(const QColor& c, const QColor& expected, const QColor& background,
                    double share = 0.35)
{
    const int e[3] = {expected.red(), expected.green(), expected.blue()};
    const int b[3] = {background.red(), background.green(), background.blue()};
    const int v[3] = {c.red(), c.green(), c.blue()};
    int main = 0;
    for (int i = 1; i < 3; ++i)
        if (std::abs(e[i] - b[i]) > std::abs(e[main] - b[main]))
            main = i;
    if (e[main] == b[main])
        return sameColor(c, expected, 30);
    const double t = static_cast<double>(v[main] - b[main]) / (e[main] - b[main]);
    if (t < share || t > 1.15)
        return false;
    for (int i = 0; i < 3; ++i)
        if (std::abs(v[i] - (b[i] + t * (e[i] - b[i]))) > 45.0)
            return false;
    return true;
}

// True when a pixel within radius of p shows the colour (or a blend of it with the background).
inline bool colorNear(const QImage& image, const QPointF& p, const QColor& color, int radius = 2,
                      const QColor& background = QColor(Qt::white))
{
    const QRectF area(p.x() - radius, p.y() - radius, 2.0 * radius + 1.0, 2.0 * radius + 1.0);
    return countPixels(image, area, [&](const QColor& c) { return blendOf(c, color, background); })
           > 0;
}

// Bounding box of the pixels that satisfy the test; null when none.
inline QRect boundingBoxOf(const QImage& image, const std::function<bool(const QColor&)>& test)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace hostview
