#pragma once

#include <QString>

#include "acdb.h"
#include "dbents.h"

// Cable-end labels: numbers the cable polylines that leave (or enter) a reference block, top to
// bottom, and writes a cable-number text with the cable's report data at both ends.
class CreateLabel
{
public:
    CreateLabel() = delete;

    // side "OUT": the polylines start at the reference block; anything else: they end there.
    static void CreateCableLabel(QString prefix, QString start, QString suffix, QString side,
                                 bool checkDuplicates);

    // Reverses the polyline in place, bulges and widths going with their segments. The
    // polyline stays open for write.
    static Acad::ErrorStatus ReversePolylineDirection(AcDbPolyline* polyline);
};
