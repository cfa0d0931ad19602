#pragma once

#include "Classes/Attributes/CommonMethods.h"
#include "Classes/HostObjects/BlockRecords.h"
#include "Classes/HostObjects/HostGuards.h"
#include "arxhost.h"

namespace zenta::equipmentlist {

// Calls visit with every block reference of space (null: model space of the working database),
// open for read, in the record's order; entities that do not open are passed over. 124 without
// a working database.
template <class Visit>
Acad::ErrorStatus forEachBlockReference(AcDbBlockTableRecord* space, Visit visit)
{
    OpenedObject<AcDbBlockTableRecord> ownSpace;
    AcDbBlockTableRecord* record = space;
    if (!record) {
        AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
        if (!db)
            return static_cast<Acad::ErrorStatus>(124);
        const Acad::ErrorStatus es = CommonMethods::GetModelSpace(ownSpace, db, AcDb::kForRead);
        if (es != Acad::eOk)
            return es;
        record = ownSpace.get();
    }

    return ForEachEntity<AcDbBlockReference>(record, AcDb::kForRead, visit);
}

} // namespace zenta::equipmentlist
