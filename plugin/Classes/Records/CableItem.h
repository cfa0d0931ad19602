#pragma once

#include <QString>

#include <string>

// One row of the cable list.
struct CableItem
{
    // Kept for the record's layout; nothing reads them.
    std::string NumberPattern = "^(\\W)\\S*\\d;";
    QString Reserved1;
    QString Reserved2;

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

    QString Colour = QStringLiteral("White");
};
