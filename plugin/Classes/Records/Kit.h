#pragma once

#include <string>

// A named, versioned set of devices and additional items (library table Kits).
struct Kit
{
    std::string id;
    std::string kit_title;
    std::string kit_version;

    // title + " - " + version, as the kit is listed
    std::string toString() const;
};
