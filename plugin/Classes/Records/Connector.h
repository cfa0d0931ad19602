#pragma once

#include <QString>

// One entry of a connector list text: TYPE:COUNT_LABEL(NOTE).
struct Connector
{
    QString type;
    QString count;
    QString label;
    QString note;
};
