#pragma once

#include <string>

// One value of one library parameter for one catalogue device.
struct Parameter
{
    std::string manufacturer;
    std::string model;
    std::string value;
    std::string parameter; // the parameter's name
};
