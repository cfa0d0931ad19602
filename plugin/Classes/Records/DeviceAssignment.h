#pragma once

#include <string>

// An assignment family tied to a catalogue device (library table Assignments).
struct DeviceAssignment
{
    std::string Family;
    std::string Manufacturer;
    std::string Model;
    std::string Description;
};
