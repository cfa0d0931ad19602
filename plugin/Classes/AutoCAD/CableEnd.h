#pragma once

#include <QString>

#include <optional>

#include "acdb.h"
#include "dbents.h"
#include "gegeom.h"

// Where the number text of a cable goes at one end, by the block the end lies on; the
// feathers and the cable labels place their numbers alike.
class CableEnd
{
public:
    CableEnd() = delete;

    // Whether the block reaches to the right of the end (the end is on its left edge), looking
    // 6 units on for a block of 13 entities and 12 for any other; empty when the block has
    // no extents.
    static std::optional<bool> BlockRightOfEnd(AcDbBlockReference* block, const AcGePoint3d& end);

    // The number's place: left of the end when the block lies to its right, else right of it.
    static AcGePoint2d NumberPosition(const AcGePoint3d& end, bool blockRight);

    // Whether the drawing takes every record of the new cable `number` (its ends' texts as
    // CommonMethods::MakeXDataString makes them; markers: with marker data). Asked before
    // anything of the cable is drawn; when not, a box says so and nothing of it is drawn.
    static bool DataAccepted(const QString& number, const AcString& outputEnd,
                             const AcString& inputEnd, bool markers);
};
