#pragma once

#include <QString>

#include "acdb.h"

// A selected block with the system name it is sorted by.
struct SelectedBlockReference
{
    QString name; // empty for blocks without a name attribute
    AcDbObjectId id;
};
