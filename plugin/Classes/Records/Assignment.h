#pragma once

#include <QString>

// One equipment assignment: attached to a drawing object, or a row of the library.
struct Assignment
{
    QString Id; // owner object's old id as decimal text; empty for library rows
    QString Family;
    QString Description;
    QString Quantity;
};
