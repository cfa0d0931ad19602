// The assignments reader on arbitrary extended data of a drawing entity.
#include "Classes/Assignments/EquipmentAssignmentsMethods.h"
#include "common.h"
#include "dbents.h"
#include "xdata.h"

namespace {
// The one line every run writes to; it is made once at start-up, so each input replaces the
// previous input's chain on this same entity instead of adding entities.
AcDbObjectId g_entity;

AcDbObjectId appendLine()
{
    return fuzzsupport::appendToModelSpace(
        new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)));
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
    // Read back by id after the entity is closed, even when the open for write failed; the result
    // is dropped, and only a crash or an object left open fails the run.
    EquipmentAssignmentsMethods::GetAssignmentsFromId(g_entity);
    fuzzsupport::abortIfObjectsOpen();
    return 0;
}
