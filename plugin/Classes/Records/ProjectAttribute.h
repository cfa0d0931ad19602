#pragma once

#include <string>

// One value of one per-drawing attribute for one device of the drawing.
struct ProjectAttribute
{
    std::string sysname;
    std::string manufacturer;
    std::string model;
    std::string value;
    std::string parameter; // the attribute's name
};
