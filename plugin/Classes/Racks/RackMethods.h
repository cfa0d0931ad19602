#pragma once

#include <QList>

#include "Classes/Records/Rack.h"

// The racks of the drawing: the rack views found in model space, rack filling and free
// placement of a device in a rack.
class RackMethods
{
public:
    RackMethods() = delete;

    // Every rack view (a block reference carrying RACKNAME) of model space, in model-space
    // order. Reads only; takes no lock.
    static QList<Rack> GetRacksFromDrawing();
};
