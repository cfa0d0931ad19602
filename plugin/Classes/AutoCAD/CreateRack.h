#pragma once

#include <QString>

#include <functional>

// Draws one view of a rack (front, rear or side) as a new block definition and lets the user
// place a reference of it with the drag jig.
class CreateRack
{
public:
    CreateRack() = delete;

    // side "Front", "Rear" or "Side"; rackUnits and depth as decimal text; width "19" or "10"
    // (inches); unitSystem "Imperial" for a depth in inches, anything else millimetres.
    static void DrawRack(QString side, QString rackName, QString rackUnits, QString width,
                         QString depth, QString unitSystem, bool checkDuplicates);

    // Tests only: called once the definition is open, before anything is drawn into it; what
    // the probe throws takes the error path. An empty function removes the probe.
    static void SetBuildProbeForTesting(std::function<void()> probe);
};
