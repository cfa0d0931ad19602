// Small drawing builders shared by the tests of the drawing services.
#pragma once

#include <string>
#include <vector>

#include "acdb.h"
#include "dbents.h"
#include "gegeom.h"

#include "drawingbuilder.h"

namespace adraw {

// A block definition named `name` with a 4 x 4 square outline around its origin and, for each
// tag, a centred attribute definition below the square (default text = tag + "-default").
inline AcDbObjectId makeBlock(AcDbDatabase* db, const std::wstring& name,
                              const std::vector<std::wstring>& tags = {})
{
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForWrite) != Acad::eOk)
        return AcDbObjectId();
    auto* record = new AcDbBlockTableRecord();
    record->setName(name.c_str());
    AcDbObjectId id;
    if (table->add(id, record) != Acad::eOk) {
        delete record;
        table->close();
        return AcDbObjectId();
    }
    table->close();
    record->close();
    const AcGePoint3d corners[4] = {AcGePoint3d(-2, -2, 0), AcGePoint3d(2, -2, 0),
                                    AcGePoint3d(2, 2, 0), AcGePoint3d(-2, 2, 0)};
    for (int i = 0; i < 4; ++i)
        zentatest::appendEntity(db, new AcDbLine(corners[i], corners[(i + 1) % 4]), name.c_str());
    double y = -3;
    for (const std::wstring& tag : tags) {
        auto* def = new AcDbAttributeDefinition();
        def->setTag(tag.c_str());
        def->setTextString((tag + L"-default").c_str());
        def->setHeight(1.0);
        def->setHorizontalMode(AcDb::kTextCenter);
        def->setAlignmentPoint(AcGePoint3d(0, y, 0));
        zentatest::appendEntity(db, def, name.c_str());
        y -= 1.5;
    }
    return id;
}

inline AcDbObjectId appendToModelSpace(AcDbDatabase* db, AcDbEntity* entity)
{
    return zentatest::appendEntity(db, entity);
}

inline AcDbObjectId addReference(AcDbDatabase* db, AcDbObjectId block, const AcGePoint3d& at)
{
    return appendToModelSpace(db, new AcDbBlockReference(at, block));
}

inline AcDbObjectId addPolyline(AcDbDatabase* db, const std::vector<AcGePoint2d>& points)
{
    auto* pline = new AcDbPolyline();
    for (unsigned int i = 0; i < points.size(); ++i)
        pline->addVertexAt(i, points[i]);
    return appendToModelSpace(db, pline);
}

// Ids of the entities of model space, in order.
inline std::vector<AcDbObjectId> modelSpaceIds(AcDbDatabase* db)
{
    std::vector<AcDbObjectId> ids;
    AcDbBlockTable* table = nullptr;
    AcDbBlockTableRecord* space = nullptr;
    db->getBlockTable(table, AcDb::kForRead);
    table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForRead);
    table->close();
    AcDbBlockTableRecordIterator* it = nullptr;
    space->newIterator(it);
    space->close();
    for (it->start(); !it->done(); it->step()) {
        AcDbObjectId id;
        it->getEntityId(id);
        ids.push_back(id);
    }
    delete it;
    return ids;
}

// Names of the layer table in table order.
inline std::vector<std::wstring> layerNames(AcDbDatabase* db)
{
    std::vector<std::wstring> names;
    AcDbLayerTable* table = nullptr;
    db->getLayerTable(table, AcDb::kForRead);
    AcDbLayerTableIterator* it = nullptr;
    table->newIterator(it);
    table->close();
    for (it->start(); !it->done(); it->step()) {
        AcDbLayerTableRecord* layer = nullptr;
        if (it->getRecord(layer, AcDb::kForRead) == Acad::eOk) {
            AcString name;
            layer->getName(name);
            names.push_back(name.wstring());
            layer->close();
        }
    }
    delete it;
    return names;
}

// True when the block table holds a record of that name.
inline bool hasBlock(AcDbDatabase* db, const std::wstring& name)
{
    AcDbBlockTable* table = nullptr;
    db->getBlockTable(table, AcDb::kForRead);
    const bool found = table->has(name.c_str());
    table->close();
    return found;
}

} // namespace adraw
