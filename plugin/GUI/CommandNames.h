#pragma once

// The host commands that open the plug-in's windows. A slot's error box is titled with the
// command that opened its window + " Error", whichever dialog of that window shows it.
namespace CommandNames {
constexpr const char* kCatalogue = "QORM";
constexpr const char* kAssignments = "EquipmentAssignments";
constexpr const char* kSettings = "ZentaSettings";
} // namespace CommandNames
