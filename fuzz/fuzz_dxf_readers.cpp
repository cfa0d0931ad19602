// The plug-in's drawing readers on a DXF drawing of arbitrary text: the file opened as the
// current drawing, then the cable list, the racks, the equipment list and the assignments read
// from it. Each reader finishes with nothing left open, whatever the drawing holds.
#include <QMap>

#include "Classes/Assignments/EquipmentAssignmentsMethods.h"
#include "Classes/CableList/CableListMethods.h"
#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "Classes/Racks/RackMethods.h"
#include "common.h"
#include "zhost_dxf.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::startHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    AcDbDatabase* db = zhost::loadDxfText(fuzzsupport::text(data, size), &error);
    if (!db)
        return 0;
    AcApDocument* previous = zhost::currentDocument();
    AcApDocument* doc = zhost::adoptDocument(L"/fuzz/drawing.dxf", db);
    QMap<QString, CableListMethods::CablePlacement> placements;
    CableListMethods::GetCableList(placements);
    fuzzsupport::abortIfObjectsOpen();
    RackMethods::GetRacksFromDrawing();
    fuzzsupport::abortIfObjectsOpen();
    EquipmentListMethods::GetEquipmentListFromDrawing();
    fuzzsupport::abortIfObjectsOpen();
    EquipmentAssignmentsMethods::GetAssignmentsFromDrawing();
    fuzzsupport::abortIfObjectsOpen();
    zhost::closeDocument(doc);
    zhost::setCurrentDocument(previous);
    return 0;
}
