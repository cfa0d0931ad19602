#pragma once

#include <QList>
#include <QString>
#include <vector>

#include "Classes/Records/HardOption.h"
#include "Classes/Records/Parameter.h"
#include "Classes/Records/ProjectAttribute.h"
#include "Classes/Records/SoftOption.h"

// One row of the equipment list read from the drawing.
struct EquipmentItem
{
    QString Id; // never filled; the schemes manager's table key
    QString Type;
    QString Number;
    QString Sysname;
    QString Manufacturer;
    QString Model;
    QString Description;
    QString Quantity;
    QString Power;
    QString Location;
    QString IP;
    QString Width;
    QString Depth;
    QString Height;
    bool inRack = false;
    QList<HardOption> hardOptions;
    QList<SoftOption> softOptions;
    std::vector<Parameter> parameters;
    std::vector<ProjectAttribute> projectAttributes;
};
