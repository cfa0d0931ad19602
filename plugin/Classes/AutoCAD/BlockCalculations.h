#pragma once

#include <QList>
#include <QString>

#include "Records/Connector.h"

class AppSettings;

// Connector list text ("VideoD:2_HDMI(In)\AudioA:1_XLR(L)") and the device block size rules.
class BlockCalculations
{
public:
    BlockCalculations() = delete;

    // The connectors of one side, in text order; an empty filter list keeps every entry.
    static QList<Connector> GetConnectors(QString const& text, QList<QString> const& filters);

    // Height of a device block in drawing units, from SpaceHeight and AddFirstLastSpace.
    static double GetBlockHeight(AppSettings& settings, QList<Connector> const& inputs,
                                 QList<Connector> const& outputs);

    // Number of connector slots of the taller side (empty slots included).
    static int BlockHeight(QList<Connector> const& inputs, QList<Connector> const& outputs,
                           bool preview);
};
