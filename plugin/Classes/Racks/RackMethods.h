#pragma once

#include <QList>
#include <QString>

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

    // Draws the devices and panels the user selects into the views of the rack that the view
    // code names ("F", "R", "S", "FS", "RS", "SDF", "FR", "FRS"), stacked upward from
    // startUnit, and carries their new locations to all their blocks and cable ends. A device
    // keeps its older copies and its location unless at least one new copy was drawn.
    static void FillRack(Rack rack, QString startUnit, QString viewCode);

    // Places one picked device or panel by hand: inside a rack view at the unit under the drop
    // point (with a copy in the rack's side view), or anywhere else without a location. When
    // the host refuses the copy's block name the command stops and changes nothing.
    static void DrawFree();
};
