/*
 * Reads lightweight polylines and multiline texts back as plain value structs, either one object
 * by id or every entity of that type in model space. lookAtPolyline and lookAtMText copy the
 * fields of an entity the caller already has open. polylineOf and mtextOf open an id for read,
 * including erased objects, and close it again. collect walks model space with an iterator and
 * hands each entity of the wanted class to a reader.
 */
#include "entityprobe.h"

#include <cstdio>

#include "drawingprobe.h"

namespace zentatest {

std::string pointText(double x, double y)
{
    char buffer[64];
    // %g keeps at most six significant digits, so (1.5, 10) gives "1.5,10" and 1234567 gives
    // "1.23457e+06".
    std::snprintf(buffer, sizeof buffer, "%g,%g", x, y);
    return buffer;
}

std::vector<std::string> PolylineLook::points() const
{
    std::vector<std::string> result;
    for (const PolylineVertex& v : vertices)
        result.push_back(pointText(v.x, v.y));
    return result;
}

namespace {

PolylineLook lookAtPolyline(AcDbPolyline* line)
{
    PolylineLook look;
    look.id = line->objectId();
    look.found = true;
    look.closed = line->isClosed();
    look.layer = utf8(line->layer());
    for (unsigned int i = 0; i < line->numVerts(); ++i) {
        PolylineVertex v;
        AcGePoint2d point;
        line->getPointAt(i, point);
        v.x = point.x;
        v.y = point.y;
        // Bulge and both widths are read straight into the vertex, per index, alongside its point.
        line->getBulgeAt(i, v.bulge);
        line->getWidthsAt(i, v.startWidth, v.endWidth);
        look.vertices.push_back(v);
    }
    return look;
}

MTextLook lookAtMText(AcDbMText* text)
{
    MTextLook look;
    look.id = text->objectId();
    look.found = true;
    look.contents = utf8(text->contentsConst());
    look.location = text->location();
    look.width = text->width();
    look.height = text->textHeight();
    look.attachment = static_cast<int>(text->attachment());
    look.layer = utf8(text->layer());
    return look;
}

template <class Look, class Entity, class Read>
std::vector<Look> collect(AcDbDatabase* db, Read read)
{
    std::vector<Look> result;
    AcDbBlockTableRecord* space = openModelSpace(db, AcDb::kForRead);
    if (space == nullptr)
        return result;
    AcDbBlockTableRecordIterator* it = nullptr;
    if (space->newIterator(it) == Acad::eOk) {
        for (it->start(); !it->done(); it->step()) {
            AcDbEntity* entity = nullptr;
            // An entity that fails to open is skipped, and the walk goes on with the next one.
            if (it->getEntity(entity, AcDb::kForRead) != Acad::eOk)
                continue;
            if (auto* typed = Entity::cast(entity))
                result.push_back(read(typed));
            // Every entity that opened is closed here, whether or not it was of the wanted class.
            entity->close();
        }
        delete it;
    }
    space->close();
    return result;
}

} // namespace

PolylineLook polylineOf(const AcDbObjectId& id)
{
    AcDbEntity* entity = nullptr;
    // The trailing true lets erased objects open too. Failure returns a default look with found
    // left false.
    if (acdbOpenObject(entity, id, AcDb::kForRead, true) != Acad::eOk || entity == nullptr)
        return PolylineLook();
    // An entity of another type also leaves found false, but it is still closed below.
    PolylineLook look;
    if (auto* line = AcDbPolyline::cast(entity))
        look = lookAtPolyline(line);
    entity->close();
    return look;
}

MTextLook mtextOf(const AcDbObjectId& id)
{
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForRead, true) != Acad::eOk || entity == nullptr)
        return MTextLook();
    MTextLook look;
    if (auto* text = AcDbMText::cast(entity))
        look = lookAtMText(text);
    entity->close();
    return look;
}

std::vector<PolylineLook> polylines(AcDbDatabase* db)
{
    // The template arguments pick the look and the entity class; the reader's type is deduced.
    return collect<PolylineLook, AcDbPolyline>(db, lookAtPolyline);
}

std::vector<MTextLook> mtexts(AcDbDatabase* db)
{
    return collect<MTextLook, AcDbMText>(db, lookAtMText);
}

} // namespace zentatest
