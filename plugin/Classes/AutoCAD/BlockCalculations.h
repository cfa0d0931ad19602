#pragma once

#include <QList>
#include <QString>

#include "Classes/Records/Connector.h"

class AppSettings;

// Connector list text ("VideoD:2_HDMI(In)\AudioA:1_XLR(L)") and the device block size rules.
class BlockCalculations
{
public:
    BlockCalculations() = delete;

    // The connectors of one side, in text order; an empty filter list keeps every entry.
    static QList<Connector> GetConnectors(const QString& text, const QList<QString>& filters);

    // Height of a device block in drawing units, from SpaceHeight and AddFirstLastSpace.
    static double GetBlockHeight(AppSettings& settings, const QList<Connector>& inputs,
                                 const QList<Connector>& outputs);

    // Number of connector slots of the taller side (empty slots included).
    static int BlockHeight(const QList<Connector>& inputs, const QList<Connector>& outputs,
                           bool preview);

    // Most connectors one side of a device may draw. The catalogue sets no limit; a count far
    // past any real device is a damaged row whose pins would exhaust memory one by one.
    static constexpr long long kMaxConnectorsPerSide = 1000;

    // Connectors a side draws: empty slots excluded, a count that does not convert adds none.
    static long long ConnectorCount(const QList<Connector>& connectors);

    // Why a device cannot be drawn: a side with more than kMaxConnectorsPerSide connectors.
    // Empty when it can.
    static QString TooManyConnectors(const QList<Connector>& inputs,
                                     const QList<Connector>& outputs);
};
