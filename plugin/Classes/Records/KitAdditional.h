#pragma once

#include <string>

// One additional (non-catalogue) item of a kit (library table KitsAdditional).
struct KitAdditional
{
    std::string id;
    std::string kit_id;
    std::string description;
    std::string quantity;
    std::string state; // shown to the user only, never stored
};
