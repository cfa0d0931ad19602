#pragma once

#include <string>

// A soft option of a catalogue device: a described option without connectors ("Options").
struct SoftOption
{
    std::string Manufacturer;
    std::string Model;
    std::string Comment;
    std::string OptName;
};
