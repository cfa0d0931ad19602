#pragma once

#include <string>

// One device line of a kit (library table KitsDevices) or of a spreadsheet device list.
struct KitDevice
{
    std::string id;
    std::string kit_id;
    std::string manufacturer;
    std::string model;
    std::string quantity;
    std::string state; // shown to the user only, never stored
    int placed = 0;    // blocks placed for this line
};
