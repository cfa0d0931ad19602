/*
 * Prepends a list of equipment assignments to the stored assignments of each object the user
 * picks, and turns catalogue device rows into such assignments first. The document stays
 * write-locked from before the selection until every object has been written.
 */
#include "Classes/AutoCAD/Assignments.h"

#include "arxhost.h"

#include "Classes/Assignments/EquipmentAssignmentsMethods.h"
#include "Classes/Attributes/CommonMethods.h"
#include "Classes/AutoCAD/XDataClass.h"
#include "Classes/HostObjects/HostGuards.h"

namespace {

// Puts `assignments` in front of each picked object's own list. True when at least one
// object took the new list; an object that cannot be opened for write keeps its data.
bool attachToPicked(const std::vector<Assignment>& assignments)
{
    AcApDocument* document = acDocManager->curDocument();
    if (!document)
        return false;
    // The lock is held across both the selection and the writes, and is released when the function
    // returns.
    zenta::DocumentWriteLock lock(document);

    const std::vector<AcDbObjectId> ids = CommonMethods::SelectMultipleObjects();
    if (ids.empty()) {
        acutPrintf(L"\nWrong selection. Operation stopped.\n");
        return false;
    }

    bool written = false;
    XDataClass xdata;
    for (const AcDbObjectId& id : ids) {
        // The list is copied anew for each object, so one object's existing entries never reach
        // the next object.
        std::vector<Assignment> list = assignments;
        const QList<Assignment> existing = EquipmentAssignmentsMethods::GetAssignmentsFromId(id);
        // New entries go first and existing ones follow; an entry already present is not merged,
        // so attaching it again stores it twice.
        list.insert(list.end(), existing.begin(), existing.end());
        // One successful write is enough for a true result, even if other objects fail.
        if (xdata.SetAssignments(list, id) == Acad::eOk)
            written = true;
    }
    return written;
}

} // namespace

Assignment Assignments::FromDeviceAssignment(const DeviceAssignment& deviceAssignment)
{
    Assignment assignment;
    assignment.Family = QString::fromStdString(deviceAssignment.Family);
    // Parts are joined with single blanks even when empty: Manufacturer "M", Model "" and
    // Description "Cam" give "M  Cam".
    assignment.Description = QString::fromStdString(deviceAssignment.Manufacturer) + " "
                             + QString::fromStdString(deviceAssignment.Model) + " "
                             + QString::fromStdString(deviceAssignment.Description);
    assignment.Quantity = QStringLiteral("1");
    return assignment;
}

bool Assignments::CreateAssignments(std::vector<Assignment> assignments)
{
    return attachToPicked(assignments);
}

void Assignments::CreateDeviceAssignments(std::vector<DeviceAssignment> deviceAssignments)
{
    std::vector<Assignment> assignments;
    assignments.reserve(deviceAssignments.size());
    for (const DeviceAssignment& deviceAssignment : deviceAssignments)
        assignments.push_back(FromDeviceAssignment(deviceAssignment));
    // The result of attachToPicked is dropped, so this caller cannot tell whether any object was
    // written.
    attachToPicked(assignments);
}
