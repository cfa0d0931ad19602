#pragma once

#include <QString>

// Draws a patch panel: one block per port, all carrying the panel's name.
class CreatePatch
{
public:
    CreatePatch() = delete;

    // startNumber and quantity are whole numbers as text; depth and rackUnits are stored as
    // given. unitSystem is "Metric" or "Imperial", width "19" or "10".
    static void CreatePatchPanel(QString panelName, QString startNumber, QString connectorType,
                                 QString directionA, QString directionB, QString unitSystem,
                                 QString depth, QString width, QString rackUnits, QString quantity,
                                 bool checkDuplicates);
};
