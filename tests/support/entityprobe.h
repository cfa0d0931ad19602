// Lightweight polylines (vertices, bulges, widths, closed) and multiline texts (contents,
// location, width, attachment) read back as plain values, one object or all of model space.
#pragma once

#include <string>
#include <vector>

#include "arxhost.h"

namespace zentatest {

struct PolylineVertex
{
    double x = 0, y = 0, bulge = 0, startWidth = 0, endWidth = 0;
};

struct PolylineLook
{
    AcDbObjectId id;
    bool found = false; // false when the id does not open as a lightweight polyline
    bool closed = false;
    std::string layer;
    std::vector<PolylineVertex> vertices;

    // The vertex points as "x,y" texts (numbers as %g), for table comparisons.
    std::vector<std::string> points() const;
};

struct MTextLook
{
    AcDbObjectId id;
    bool found = false;   // false when the id does not open as a multiline text
    std::string contents; // raw, format codes included
    AcGePoint3d location;
    double width = 0;
    double height = 0;
    int attachment = 0; // AcDbMText::AttachmentPoint
    std::string layer;
};

// One object, opened for read (erased ones too) and closed again.
PolylineLook polylineOf(const AcDbObjectId& id);
MTextLook mtextOf(const AcDbObjectId& id);

// The live ones of model space of db, in model-space order.
std::vector<PolylineLook> polylines(AcDbDatabase* db);
std::vector<MTextLook> mtexts(AcDbDatabase* db);

// "x,y" with %g numbers.
std::string pointText(double x, double y);

} // namespace zentatest
