/*
 * Draws cable-end markers in model space. A closed polyline runs from the connector point along a
 * leg to a body of the chosen shape, and for every shape but the arrow a text naming the far end
 * sits over the body. The body width comes from measuring that text with GetStringLength. The text
 * is appended first while the space is open, then the outline, and each gets the cable number once
 * it is closed. The five exported builders are one template bound to each shape.
 */
#include "Classes/AutoCAD/Feathers.h"

#include <algorithm>
#include <memory>

#include "aced.h"
#include "adsrb.h"

#include "Classes/Attributes/CommonMethods.h"
#include "Classes/AutoCAD/XDataClass.h"
#include "Classes/HostObjects/HostGuards.h"
#include "GUI/AppSettings.h"

using zenta::OpenedObject;

namespace {

AppSettings appSettingsAddFeather;

// How far the tip sticks out, or the notch cuts in, at the body ends of the arrow, feather and
// hexagon shapes.
constexpr double kNotch = 1.6;
// Fixed body width of the arrow, which carries no text.
constexpr double kArrowBody = 1.5;
constexpr double kMeasureHeight = 2.5;
constexpr double kMeasureMargin = 3.0;
constexpr double kTextHeight = 2.0;
constexpr double kTextOffsetX = 3.0;
constexpr double kOneLineOffsetY = 1.0;

enum class Shape { Arrow, Feather, Hexagon, Rectangle, Rounded };

struct Point
{
    double x;
    double y;
};

// Vertices 1 to 7 of the body (vertex 0 is the connector end).
void bodyVertices(Shape shape, double qx, double py, double h, double b,
                  CreateFeather::ConnectorCircleSide side, bool pointsLeft, Point out[7])
{
    const double n = kNotch;
    const bool right = side == CreateFeather::Right;
    switch (shape) {
    case Shape::Arrow:
    case Shape::Feather:
        // Arrow and feather share these outlines. In all four cases the end the marker points
        // toward gets a tip sticking out by n and the other end a notch cut in by n; vertices 0
        // and 6 coincide to close the body.
        if (right && pointsLeft) {
            const Point v[7] = {{qx - n, py},     {qx, py - h}, {qx + b, py - h}, {qx + b - n, py},
                                {qx + b, py + h}, {qx, py + h}, {qx - n, py}};
            std::copy(v, v + 7, out);
        } else if (right) {
            const Point v[7] = {{qx, py},     {qx - n, py - h},     {qx + b - n, py - h},
                                {qx + b, py}, {qx + b - n, py + h}, {qx - n, py + h},
                                {qx, py}};
            std::copy(v, v + 7, out);
        } else if (pointsLeft) {
            const Point v[7] = {{qx, py},     {qx + n, py - h},     {qx - b + n, py - h},
                                {qx - b, py}, {qx - b + n, py + h}, {qx + n, py + h},
                                {qx, py}};
            std::copy(v, v + 7, out);
        } else {
            const Point v[7] = {{qx + n, py},     {qx, py - h}, {qx - b, py - h}, {qx - b + n, py},
                                {qx - b, py + h}, {qx, py + h}, {qx + n, py}};
            std::copy(v, v + 7, out);
        }
        return;
    // A right-side hexagon pointing left grows by n, so its shoulders stay at qx + b; a left-side
    // hexagon ignores the direction.
    case Shape::Hexagon:
        if (right) {
            const double far = pointsLeft ? qx + b + n : qx + b;
            const double shoulder = pointsLeft ? qx + b : qx + b - n;
            const Point v[7] = {{qx, py},  {qx + n, py - h},   {shoulder, py - h},
                                {far, py}, {shoulder, py + h}, {qx + n, py + h},
                                {qx, py}};
            std::copy(v, v + 7, out);
        } else {
            const Point v[7] = {{qx, py},     {qx - n, py - h},     {qx - b + n, py - h},
                                {qx - b, py}, {qx - b + n, py + h}, {qx - n, py + h},
                                {qx, py}};
            std::copy(v, v + 7, out);
        }
        return;
    case Shape::Rectangle:
    case Shape::Rounded: {
        // For example, a right side with qx 10, py 0, h 2 and b 5 gives (10,0) (10,-2) (15,-2)
        // (15,0) (15,2) (10,2) (10,0).
        const double far = right ? qx + b : qx - b;
        const Point v[7] = {{qx, py},      {qx, py - h}, {far, py - h}, {far, py},
                            {far, py + h}, {qx, py + h}, {qx, py}};
        std::copy(v, v + 7, out);
        return;
    }
    }
}

// One builder run; see the header for the shapes.
int addMarker(Shape shape, const AcString& cableNumber, const AcGePoint3d& point,
              CreateFeather::ConnectorCircleSide side, bool pointsLeft, const ConnectorInfo& first,
              const ConnectorInfo& second)
{
    // Held for write until the outline is appended, so CreateMText can append its text into the
    // same record.
    OpenedObject<AcDbBlockTableRecord> space;
    if (CommonMethods::GetModelSpace(space, acdbHostApplicationServices()->workingDatabase(),
                                     AcDb::kForWrite)
        != Acad::eOk)
        return 0;

    auto outline = std::make_unique<AcDbPolyline>();
    const double leg = appSettingsAddFeather.FeatherLegWidth();
    // Half the configured height, since the body vertices sit at py ± h.
    const double h = appSettingsAddFeather.FeatherHeight() / 2;
    const bool right = side == CreateFeather::Right;
    // The body starts one leg width from the connector point, to the right for a right-side circle
    // and to the left otherwise.
    const double qx = right ? point.x + leg : point.x - leg;
    const double py = point.y;

    const bool withText = shape != Shape::Arrow;
    // The text names the far end: the first record when side and direction agree.
    const bool agree = (side == CreateFeather::Left) == pointsLeft;
    const ConnectorInfo& shown = agree ? first : second;
    double body = kArrowBody;
    // With text, the body is as wide as the measured system name and port of the chosen record.
    if (withText)
        body = GetStringLength(shown.sysname, shown.port, appSettingsAddFeather.TwoLinesInText());

    // Vertex 0 is the connector point itself; the leg is the segment from it to vertex 1 near qx.
    outline->addVertexAt(0, AcGePoint2d(point.x, py), 0.0);
    Point vertices[7];
    bodyVertices(shape, qx, py, h, body, side, pointsLeft, vertices);
    for (unsigned int i = 0; i < 7; ++i)
        outline->addVertexAt(i + 1, AcGePoint2d(vertices[i].x, vertices[i].y), 0.0);

    if (withText) {
        // On the left the body ends at qx - body, so the text starts one notch inside that end;
        // CreateMText then moves it 3 further right.
        const AcGePoint3d anchor =
            right ? AcGePoint3d(qx, py, 0) : AcGePoint3d(qx - body + kNotch, py, 0);
        CreateMText(anchor, shown.sysname, shown.port, cableNumber, space.get());
    }

    AcDbObjectId outlineId;
    // If this append fails, the unique pointer deletes the outline and nothing is tagged, while
    // the text appended above stays in the drawing.
    if (space->appendAcDbEntity(outlineId, outline.get()) != Acad::eOk)
        return 0;
    // Ownership passes to the database; the outline and the space are both closed before the cable
    // number is attached.
    outline.release()->close();
    space.close();

    XDataClass xdata;
    xdata.AttachXDataToObjectAdvancedCabling(outlineId, cableNumber);
    if (shape == Shape::Rounded)
        ExecuteFilletCommand(outlineId);
    return 0;
}

// Binds the shape at compile time, so five plain function pointers can share addMarker.
template <Shape S>
int addShape(const AcString& cableNumber, QString, const AcGePoint3d& point,
             CreateFeather::ConnectorCircleSide side, bool pointsLeft, ConnectorInfo first,
             ConnectorInfo second)
{
    return addMarker(S, cableNumber, point, side, pointsLeft, first, second);
}

} // namespace

const MarkerBuilder AddArrow = addShape<Shape::Arrow>;
const MarkerBuilder AddFeather = addShape<Shape::Feather>;
const MarkerBuilder AddHexagon = addShape<Shape::Hexagon>;
const MarkerBuilder AddRectangle = addShape<Shape::Rectangle>;
const MarkerBuilder AddRounded = addShape<Shape::Rounded>;

namespace {

// "\\P" is the MText paragraph break, which gives two lines; otherwise the two parts join with one
// space.
AcString joinLines(const AcString& line1, const AcString& line2, bool twoLines)
{
    std::wstring text(line1.kwszPtr());
    text += twoLines ? L"\\P" : L" ";
    text += line2.kwszPtr();
    return AcString(text);
}

} // namespace

double GetStringLength(const AcString& line1, const AcString& line2, bool twoLines)
{
    // A measuring copy that never enters the drawing.
    AcDbMText measure;
    measure.setContents(joinLines(line1, line2, twoLines).kwszPtr());
    measure.setTextHeight(kMeasureHeight);
    measure.setLocation(AcGePoint3d(0, 0, 0));
    measure.setAttachment(AcDbMText::kTopLeft);
    // Width 0 turns wrapping off, so actualWidth is the full line width; text measuring 20 gives a
    // body of 23.
    measure.setWidth(0);
    return measure.actualWidth() + kMeasureMargin;
}

void CreateMText(const AcGePoint3d& anchor, const AcString& line1, const AcString& line2,
                 const AcString& cableNumber, AcDbBlockTableRecord* space)
{
    const bool twoLines = appSettingsAddFeather.TwoLinesInText();
    auto text = std::make_unique<AcDbMText>();
    text->setContents(joinLines(line1, line2, twoLines).kwszPtr());
    text->setTextHeight(kTextHeight);
    // actualHeight is read only after the contents and height are set, which is why the location
    // comes last.
    const double y = twoLines ? anchor.y + text->actualHeight() / 2 : anchor.y + kOneLineOffsetY;
    text->setLocation(AcGePoint3d(anchor.x + kTextOffsetX, y, 0));
    AcDbObjectId id;
    // A null space skips the append, just as a failed append does.
    if (!space || space->appendAcDbEntity(id, text.get()) != Acad::eOk)
        return; // the unique pointer deletes the text
    text.release()->close();
    XDataClass xdata;
    xdata.AttachXDataToObjectAdvancedCabling(id, cableNumber);
}

void ExecuteFilletCommand(const AcDbObjectId& outline)
{
    AcDbEntity* entity = nullptr;
    // The entity is opened only to check the id and is closed again before the command is posted.
    if (acdbOpenObject(entity, outline, AcDb::kForRead) != Acad::eOk || !entity) {
        acutPrintf(L"\nCannot open entity.\n");
        return;
    }
    ads_name name;
    if (acdbGetAdsName(name, outline) != Acad::eOk) {
        acutPrintf(L"\nCould not get ads_name.\n");
        entity->close();
        return;
    }
    entity->close();
    acedPostCommandPrompt();
    // Selects everything and changes no corner: the marker keeps its square corners.
    acedCommandS(RTSTR, L"_SELECT", RTSTR, L"_ALL", RTSTR, L"", RTNONE);
}
