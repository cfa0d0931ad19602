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
