#pragma once

#include <QString>

#include "dbents.h"

// Lines blocks up in a column below, or a row to the right of, a reference block, measured on
// the lines the blocks are drawn with.
class AutoCADBlocksAlign
{
public:
    AutoCADBlocksAlign() = delete;

    // type "Vertical" aligns in a column; any other text in a row. distance in drawing units.
    static void BlockAlign(QString type, double distance);

    // Distance between the leftmost and rightmost vertical line of the block (its frame
    // width); 0 without vertical lines.
    static double GetDistanceBetweenLeftAndRightVerticalLines(AcDbBlockReference* reference);
};
