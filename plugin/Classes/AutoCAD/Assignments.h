#pragma once

#include <vector>

#include "Classes/Records/Assignment.h"
#include "Classes/Records/DeviceAssignment.h"

// Attaches equipment assignments to objects the user picks, in front of each object's
// existing ones.
class Assignments
{
public:
    Assignments() = delete;

    // True when at least one picked object received the list.
    static bool CreateAssignments(std::vector<Assignment> assignments);
    // Each device assignment becomes Family, "Manufacturer Model Description", "1".
    static void CreateDeviceAssignments(std::vector<DeviceAssignment> deviceAssignments);

    static Assignment FromDeviceAssignment(const DeviceAssignment& deviceAssignment);
};
