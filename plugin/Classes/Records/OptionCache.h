#pragma once

#include <string>

// One "Options" or "Options_Hard" row of any catalogue, as the equipment list caches it.
struct OptionCache
{
    std::string Manufacturer;
    std::string Model;
    std::string OptName;
    std::string Comment;
};
