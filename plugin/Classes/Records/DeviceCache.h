#pragma once

#include <string>

// One "Full_Table" row of any catalogue, as the equipment list caches it.
struct DeviceCache
{
    std::string Manufacturer;
    std::string Model;
    std::string Comment;
};
