#pragma once

#include <QString>

// One rack view found in the drawing.
struct Rack
{
    QString name;        // RACKNAME
    QString view;        // RACKVIEW
    QString unusedText1; // carried, never filled or read
    QString unusedText2; // carried, never filled or read
    QString size;        // SIZE, in rack units
};

// The most units a rack's SIZE may give: the Racks window draws up to 99, a drawing made
// elsewhere may hold more.
constexpr int kMostRackUnits = 999;

// A SIZE text as a number of units: a whole number from 1 to kMostRackUnits; 0 ("no size") for
// anything else. FillRack and free placement read a size alike.
inline int RackUnits(const QString& size)
{
    bool ok = false;
    const int units = size.toInt(&ok, 10);
    return ok && units >= 1 && units <= kMostRackUnits ? units : 0;
}
