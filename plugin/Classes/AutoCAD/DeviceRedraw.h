#pragma once

#include <QList>

#include <string>
#include <vector>

#include "acdb.h"

#include "Classes/Records/EquipmentItem.h"
#include "Classes/Records/HardOption.h"

// The two redraw commands: a device already in the drawing is drawn again, as one new
// reference, with another choice of connector types or with exactly the connectors the user
// picks on it. System name, location, IP address and options come from the picked block, the
// rest afresh from the catalogue. The old reference stays; the user deletes it.
class DeviceRedraw
{
public:
    DeviceRedraw() = delete;

    // Manufacturer and model of a device block as its catalogue knows them.
    struct CatalogueName
    {
        std::string manufacturer;
        std::string model;
    };

    // Picks one device block, asks for the connector types and draws the device again with them.
    static void ChangeFiltersCommand();

    // Lets the user box connectors of one device (input side, then output side) and draws the
    // device again with exactly those connectors. The marker circles go on every way out.
    static void ChangeConnectorsCommand();

    // The block definition's constant MANUFACTURER and MODEL texts (a manufacturer may hold a
    // blank, which the MODEL attribute cannot tell); the item's own names when the block lacks
    // either.
    static CatalogueName ReadCatalogueName(const AcDbObjectId& blockReference,
                                           const EquipmentItem& item);

    // Options read back from a block name nothing but OptName: each gets the connectors and
    // power of the catalogue row of that name (connectors only when withConnectors). An option
    // the catalogue no longer holds keeps its name and adds nothing.
    static std::vector<HardOption> CompleteHardOptions(const QList<HardOption>& readBack,
                                                       const CatalogueName& name,
                                                       bool withConnectors);
};
