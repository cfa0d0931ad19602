// Small drawing helpers for the editor tests of the host stand-in.
#pragma once

#include <string>
#include <vector>

#include "arxhost.h"
#include "drawingbuilder.h"
#include "zhost.h"

namespace apptest {

// Appends the entity to model space of the working database and closes it; returns its id.
inline AcDbObjectId addToModelSpace(AcDbEntity* entity)
{
    return zentatest::appendEntity(acdbHostApplicationServices()->workingDatabase(), entity);
}

inline AcDbObjectId addLine(double x1, double y1, double x2, double y2)
{
    return addToModelSpace(new AcDbLine(AcGePoint3d(x1, y1, 0), AcGePoint3d(x2, y2, 0)));
}

inline AcDbObjectId addCircle(double x, double y, double r)
{
    return addToModelSpace(new AcDbCircle(AcGePoint3d(x, y, 0), AcGeVector3d::kZAxis, r));
}

// An open polyline through the points.
inline AcDbObjectId addPolyline(const std::vector<AcGePoint2d>& points, bool closed = false)
{
    auto* pl = new AcDbPolyline;
    for (unsigned int i = 0; i < points.size(); ++i)
        pl->addVertexAt(i, points[i]);
    pl->setClosed(closed);
    return addToModelSpace(pl);
}

// A block "name" holding a w x h rectangle from its origin (made once), and a reference of it.
inline AcDbObjectId addBlockReference(const wchar_t* name, double x, double y, double w = 2.0,
                                      double h = 1.0)
{
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbBlockTable* table = nullptr;
    if (!db || db->getBlockTable(table, AcDb::kForWrite) != Acad::eOk)
        return AcDbObjectId();
    AcDbObjectId block;
    if (table->getAt(name, block) != Acad::eOk) {
        auto* record = new AcDbBlockTableRecord;
        record->setName(name);
        if (table->add(block, record) != Acad::eOk) {
            delete record;
            table->close();
            return AcDbObjectId();
        }
        record->close();
        table->close();
        const AcGePoint3d c[4] = {AcGePoint3d(0, 0, 0), AcGePoint3d(w, 0, 0), AcGePoint3d(w, h, 0),
                                  AcGePoint3d(0, h, 0)};
        for (int i = 0; i < 4; ++i)
            zentatest::appendEntity(db, new AcDbLine(c[i], c[(i + 1) % 4]), name);
    } else {
        table->close();
    }
    return addToModelSpace(new AcDbBlockReference(AcGePoint3d(x, y, 0), block));
}

// The ids of a selection set, in set order.
inline std::vector<AcDbObjectId> idsOf(const ads_name ss)
{
    std::vector<AcDbObjectId> ids;
    Adesk::Int32 n = 0;
    if (acedSSLength(ss, &n) != RTNORM)
        return ids;
    for (Adesk::Int32 i = 0; i < n; ++i) {
        ads_name ent = {0, 0};
        AcDbObjectId id;
        if (acedSSName(ss, i, ent) == RTNORM && acdbGetObjectId(id, ent) == Acad::eOk)
            ids.push_back(id);
    }
    return ids;
}

// The filter {RTDXF0, type}.
struct TypeFilter
{
    explicit TypeFilter(const wchar_t* type)
    {
        rb.rbnext = nullptr;
        rb.restype = RTDXF0;
        rb.resval.rstring = const_cast<ACHAR*>(type);
    }
    const resbuf* get() const { return &rb; }
    resbuf rb;
};

} // namespace apptest
