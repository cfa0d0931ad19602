#pragma once

#include "acstring.h"

// What a picked connector stub of a placed block tells.
struct ConnectorInfo
{
    AcString sysname;
    AcString location;
    AcString connector;
    AcString port;
    AcString model;          // MODEL, or "Panel" for a panel
    AcString connectorLayer; // devices only
};
