#pragma once

#include <string>

// A catalogue device on its way into the drawing. A default Device (every text empty, power 0)
// also stands for "not found in the catalogue".
struct Device
{
    std::string manufacturer;
    std::string model;
    std::string sysname;
    std::string inputs;  // connector list text
    std::string outputs; // connector list text
    double power = 0.0;  // watts
    std::string softOptions;
    std::string type;
    std::string hardOptions;
    std::string user;
    std::string comment;
    std::string ip;
    std::string location;
};
