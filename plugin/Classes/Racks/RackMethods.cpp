#include "Classes/Racks/RackMethods.h"

#include <memory>

#include "arxhost.h"

#include "Classes/AutoCAD/StaticGeometry.h"
#include "Classes/EquipmentList/HostGuards.h"

using zenta::OpenedObject;

namespace {

QString attributeText(AcDbBlockReference* reference, const wchar_t* tag)
{
    return QString::fromStdWString(StaticGeometry::GetAttributeValue(reference, tag, true));
}

} // namespace

QList<Rack> RackMethods::GetRacksFromDrawing()
{
    QList<Rack> racks;
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (db == nullptr)
        return racks;

    std::unique_ptr<AcDbBlockTableRecordIterator> iterator;
    {
        OpenedObject<AcDbBlockTable> table;
        if (db->getBlockTable(table.slot(), AcDb::kForRead) != Acad::eOk)
            return racks;
        OpenedObject<AcDbBlockTableRecord> modelSpace;
        if (table->getAt(ACDB_MODEL_SPACE, modelSpace.slot(), AcDb::kForRead) != Acad::eOk)
            return racks;
        table.close();
        AcDbBlockTableRecordIterator* raw = nullptr;
        if (modelSpace->newIterator(raw, true, true) != Acad::eOk || raw == nullptr)
            return racks;
        iterator.reset(raw);
    }

    for (iterator->start(true, true); !iterator->done(); iterator->step(true, true)) {
        AcDbObjectId id;
        if (iterator->getEntityId(id) != Acad::eOk)
            continue;
        OpenedObject<AcDbBlockReference> reference;
        if (acdbOpenObject(reference.slot(), id, AcDb::kForRead) != Acad::eOk || !reference)
            continue; // not a block reference, or it does not open
        const QString name = attributeText(reference.get(), L"RACKNAME");
        if (name == QLatin1String("not_found"))
            continue;
        Rack rack;
        rack.name = name;
        rack.size = attributeText(reference.get(), L"SIZE");
        rack.view = attributeText(reference.get(), L"RACKVIEW");
        racks.append(rack);
    }
    return racks;
}
