#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "Classes/Records/CableItem.h"
#include "arxhost.h"

// What the equipment table's edits read of the drawing, in one walk of model space before any
// of them changes anything: every block with its identity, every cable-end marker and every
// multiline text that carries cable data.
struct EditSnapshot
{
    struct Block
    {
        AcDbObjectId id;
        EquipmentListMethods::BlockIdentity identity;
        // Whether it holds an attribute tagged LOCATION or IP (what a write-back writes).
        bool hasLocation = false;
        bool hasIp = false;
    };
    // A multiline text with marker data (a cable-end marker text) or report data (a
    // cable-number text), or both.
    struct Text
    {
        AcDbObjectId id;
        bool marker = false;
        std::wstring contents;
        // The first number of its marker data; empty when none.
        QString markerNumber;
        // The number stored first in its report data.
        std::optional<std::wstring> storedNumber;
        // Its cable, as the cable list reads it.
        std::optional<CableItem> row;
    };
    // An entity of any kind with marker data, and the numbers it holds.
    struct Marker
    {
        AcDbObjectId id;
        std::vector<std::wstring> numbers;
    };

    std::vector<Block> blocks;
    std::vector<Text> texts;
    std::vector<Marker> markers;

    // Model space of the current document, read under its lock; empty without one.
    static EditSnapshot Read();
};
