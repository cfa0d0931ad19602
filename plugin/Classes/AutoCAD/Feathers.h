#pragma once

#include <QString>

#include "acdb.h"
#include "acstring.h"
#include "dbents.h"
#include "gegeom.h"

#include "Classes/AutoCAD/CreateFeather.h"
#include "Classes/Records/ConnectorInfo.h"

// Cable-end marker shapes: a leg from the connector end, then a body that names the far end
// of the cable. Outlines and texts carry the cable number as "QORMAdvancedCabling" data.
// Called inside the caller's document lock. Each builder returns 0.

// One marker builder; the five shapes share its form. The shape text is not read.
using MarkerBuilder = int (*)(const AcString& cableNumber, QString shape, const AcGePoint3d& point,
                              CreateFeather::ConnectorCircleSide side, bool pointsLeft,
                              ConnectorInfo first, ConnectorInfo second);

extern const MarkerBuilder AddArrow;
extern const MarkerBuilder AddFeather;
extern const MarkerBuilder AddHexagon;
extern const MarkerBuilder AddRectangle;
extern const MarkerBuilder AddRounded;

// The marker text (system name and port, one or two lines) in the open space record, tagged.
void CreateMText(const AcGePoint3d& anchor, const AcString& line1, const AcString& line2,
                 const AcString& cableNumber, AcDbBlockTableRecord* space);

// Width of the marker text measured at height 2.5, plus 3.
double GetStringLength(const AcString& line1, const AcString& line2, bool twoLines);

// The corner step of the "Rounded" marker, posted on the command line.
void ExecuteFilletCommand(const AcDbObjectId& outline);
