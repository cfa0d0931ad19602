#pragma once

#include <QList>
#include <QMap>
#include <QString>

// All parameters of one device as read from a Parameters and Devices pair of tables.
struct AllParametersResult
{
    QMap<QString, QString> values; // parameter id -> value
    QList<QString> names;          // parameter names in the row order of Parameters
    QMap<QString, QString> ids;    // parameter name -> parameter id
};
