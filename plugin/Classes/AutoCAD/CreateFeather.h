#pragma once

#include <QString>

#include <string>
#include <vector>

#include "acdb.h"
#include "acstring.h"
#include "dbents.h"
#include "gegeom.h"

// Connector picking: the user drags windows over placed blocks; every connector stub a window
// touches is marked with a coloured circle at its free end, or unmarked when it already is.
class CreateFeather
{
public:
    // One marked connector.
    struct ConnectorCircle
    {
        ConnectorCircle(const AcGePoint3d& at, const AcDbObjectId& circle, int pickedSide,
                        const AcDbObjectId& owner)
            : centre(at)
            , circleId(circle)
            , side(pickedSide)
            , blockRefId(owner)
        {
        }

        AcGePoint3d centre;      // outer end of the stub, where the marker sits
        AcDbObjectId circleId;   // the temporary marker circle
        int side;                // 1 when the marker's red component is not 255, else 0
        AcDbObjectId blockRefId; // the block reference the stub belongs to
    };

    // The edge of its block on which a connector end lies.
    enum ConnectorCircleSide {
        Right = 0, // the block lies to the left; the marker reaches to the right
        Left = 1,  // the block lies to the right; the marker reaches to the left
    };

    CreateFeather() = delete;

    // Numbers the cables between the picked outputs and inputs (paired top to bottom), draws a
    // marker of the shape at both ends and a cable-number text with the cable's report data.
    static void DrawFeather(QString shape, QString prefix, QString start, QString suffix,
                            bool twoLines, bool checkDuplicates);

    // Picking passes (point, opposite corner, crossing selection) until the user answers
    // anything but a point. Markers get the true colour (red, green, 255). Always false.
    static bool MainNative(unsigned char red, unsigned char green,
                           std::vector<ConnectorCircle>& circles, std::wstring prompt);

    // Erases the marker of `which` and drops its record; eNoDatabase without a working database.
    static Acad::ErrorStatus RemoveCircle(std::vector<ConnectorCircle>& circles,
                                          const ConnectorCircle& which);
};

// The marker circles of a picking pass: every circle still listed is erased, last picked first,
// on every way out.
class PickedCircles
{
public:
    PickedCircles() = default;
    PickedCircles(const PickedCircles&) = delete;
    PickedCircles& operator=(const PickedCircles&) = delete;
    ~PickedCircles();
    std::vector<CreateFeather::ConnectorCircle>& list() { return m_circles; }

private:
    std::vector<CreateFeather::ConnectorCircle> m_circles;
};

// One connector stub found in a block, in world coordinates.
struct LineEndpoints
{
    AcGePoint3d inner;  // on the block outline
    AcGePoint3d outer;  // the free end
    AcString layerText; // left empty: markers take the current layer
    AcDbObjectId blockReference;
};

// One outline line of a block.
struct LineGeom
{
    AcGePoint3d start;
    AcGePoint3d end;
};

// Draws one marker at the stub's outer end in model space and records it.
void DrawCircle(const LineEndpoints& stub, unsigned char red, unsigned char green,
                std::vector<CreateFeather::ConnectorCircle>& circles);

// Appends the oriented stubs of the block that the window (lower-left, upper-right) touches.
void CollectLinesFromBlock(AcDbBlockReference* reference, std::vector<LineEndpoints>& out,
                           const AcGePoint3d& lowerLeft, const AcGePoint3d& upperRight);

// Orients the stub against the first vertical outline line that one of its ends lies on (in x).
// False, and the stub unchanged, when no outline line orients it.
bool GetConnectedPoints(const std::vector<LineGeom>& outline, AcDbLine* line, LineEndpoints& stub);
