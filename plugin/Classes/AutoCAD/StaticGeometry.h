#pragma once

#include <string>

#include "acdb.h"
#include "acstring.h"
#include "dbents.h"
#include "gegeom.h"

#include "Classes/Records/ConnectorInfo.h"

// The drawing vocabulary: blocks are told apart by their attribute tags, and everything the
// plug-in knows about a placed item is read from and written to its attributes.
class StaticGeometry
{
public:
    StaticGeometry() = delete;

    static AcGePoint3d Point2dTo3d(const AcGePoint2d& point, double z);
    static AcGePoint2d Point3dTo2d(const AcGePoint3d& point);

    // Number of entities the reference explodes into; 0 when it cannot be exploded.
    static int GetQuantityOfEntities(AcDbBlockReference* reference);

    // Heron's formula; a flat triangle gives 0, never NaN.
    static double TriangleArea(const AcGePoint2d& a, const AcGePoint2d& b, const AcGePoint2d& c);

    // Inside when the rectangle's area and the four triangles the point makes with its sides
    // differ by less than half a square unit; points on the border are inside.
    static bool IsPointInsideExtents2d(const AcGePoint2d& point, const AcDbExtents2d& extents);

    // Text of the first attribute whose tag equals (exact) or begins with (!exact) the tag;
    // "not_found" when there is none.
    static std::wstring GetAttributeValue(AcDbBlockReference* reference, const wchar_t* tag,
                                          bool exact);

    // Sets the first attribute whose tag equals the tag; false when there is none.
    static bool SetAttributeValue(AcDbBlockReference* reference, const wchar_t* tag,
                                  const wchar_t* value);

    // "Device", "PP", "TP", "Rack", "Chassis" from the first kind tag found; empty otherwise.
    static AcString CheckBlockType(AcDbBlockReference* reference);

    // A multiline text of height 1.8 in model space of the working database; the caller must
    // not hold model space open for write. Null id on failure.
    static AcDbObjectId AddMText(const AcGePoint2d& location, const AcString& contents);

    // The connector of the block nearest to the pick (world coordinates).
    static ConnectorInfo GetConnectorInfo(AcDbBlockReference* reference, const AcGePoint2d& pick);
};
