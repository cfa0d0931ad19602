#pragma once

#include <QList>
#include <QString>

// Draws a termination panel ("TermPanel") or a single-pole panel ("SinglePole"): one block per
// connector type, all carrying the panel's name.
class CreateTerm
{
public:
    CreateTerm() = delete;

    static void CreateTermPanel(QString kind, QString panelName, QString startNumber,
                                QList<QString> types, QString directionA, QString directionB,
                                QString unitSystem, QString depth, QString width, QString rackUnits,
                                bool checkDuplicates);
};
