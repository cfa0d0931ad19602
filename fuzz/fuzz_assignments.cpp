// The assignments reader on arbitrary extended data of a drawing entity.
#include "Classes/Assignments/EquipmentAssignmentsMethods.h"
#include "common.h"
#include "dbents.h"
#include "xdata.h"

namespace {
AcDbObjectId g_entity;

AcDbObjectId appendLine()
{
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbBlockTable* table = nullptr;
    db->getBlockTable(table, AcDb::kForRead);
    AcDbBlockTableRecord* space = nullptr;
    table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForWrite);
    table->close();
    AcDbObjectId id;
    AcDbLine* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0));
    space->appendAcDbEntity(id, line);
    line->close();
    space->close();
    return id;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::startHost();
    acdbRegApp(L"ZENTAEquipmentAssignment");
    g_entity = appendLine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    resbuf* chain = fuzzsupport::chainFromBytes(L"ZENTAEquipmentAssignment", data, size);
    AcDbEntity* entity = nullptr;
    if (acdbOpenAcDbEntity(entity, g_entity, AcDb::kForWrite) == Acad::eOk) {
        entity->setXData(chain);
        entity->close();
    }
    acutRelRb(chain);
    EquipmentAssignmentsMethods::GetAssignmentsFromId(g_entity);
    if (zhost::openObjectCount() != 0)
        std::abort();
    return 0;
}
