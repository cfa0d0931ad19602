// The cable list as the plug-in reads it from the working drawing, for the cable and label
// tests. Header only: the support library does not link the plug-in, the test executables do.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <string>
#include <vector>

#include "Classes/CableList/CableListMethods.h"

namespace zentatest {

inline QList<CableItem> cableList()
{
    QMap<QString, CableListMethods::CablePlacement> placements;
    return CableListMethods::GetCableList(placements);
}

inline std::vector<std::string> cableNumbers()
{
    std::vector<std::string> numbers;
    for (const CableItem& cable : cableList())
        numbers.push_back(cable.CableNumber.toStdString());
    return numbers;
}

} // namespace zentatest
