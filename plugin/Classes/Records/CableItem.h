#pragma once

#include <QString>

// One row of the cable list.
struct CableItem
{
    QString Id;
    QString CableNumber;
    QString SysnameOut;
    QString ConnectorOut;
    QString PortOut;
    QString LocationOut;
    QString ModelOut;
    QString SysnameIn;
    QString ConnectorIn;
    QString PortIn;
    QString LocationIn;
    QString ModelIn;
    QString CableType;
    QString CableLength;
};
