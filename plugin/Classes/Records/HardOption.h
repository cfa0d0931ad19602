#pragma once

#include <string>

// A hard (connector-bearing) option of a catalogue device, a row of "Options_Hard" or a
// HARD OPTION attribute read back from a placed block.
struct HardOption
{
    std::string Manufacturer;
    std::string Model;
    std::string INs;
    std::string OUTs;
    std::string Comment;
    std::string Power; // watts as text, added up where the option is merged
    std::string OptName;
};
