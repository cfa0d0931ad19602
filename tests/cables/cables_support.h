// Helpers of the cable tests: sample devices placed for marking runs, the answers of a marking
// run's two picking passes, and cable-number texts and markers made directly in the drawing.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Attributes/CommonMethods.h"
#include "Classes/AutoCAD/StaticGeometry.h"
#include "Classes/AutoCAD/XDataClass.h"
#include "Classes/CableList/CableListMethods.h"
#include "cableprobe.h"
#include "deviceplacement.h"
#include "drawingprobe.h"
#include "entityprobe.h"
#include "pluginprobe.h"
#include "zentatest.h"
#include "zhost.h"

namespace cables {

// Connector ends of the placed sample devices: a camera at (0, y) has its outputs (SDI, LC)
// at x 22, y - 6 and y - 10; a decoder at (200, y) its input (RJ45) at x 178, y - 6.
constexpr double kCameraOutX = 22;
constexpr double kDecoderInX = 178;

inline std::string point(double x, double y)
{
    return std::to_string(x) + "," + std::to_string(y);
}

// Both corners of a small crossing window around (x, y).
inline std::vector<std::string> windowAround(double x, double y)
{
    return {point(x - 1, y - 1), point(x + 1, y + 1)};
}

// Answers of both picking passes: a window around each output end, Enter, a window around
// each input end, Enter.
inline void answerPicks(const std::vector<std::pair<double, double>>& outputs,
                        const std::vector<std::pair<double, double>>& inputs)
{
    for (const auto& [x, y] : outputs)
        zhost::pushInput(windowAround(x, y));
    zhost::pushInput("enter");
    for (const auto& [x, y] : inputs)
        zhost::pushInput(windowAround(x, y));
    zhost::pushInput("enter");
}

using zentatest::addCableText;

// The usual cable text: contents and stored number alike.
inline AcDbObjectId
addCableText(const std::wstring& number, double y,
             const std::wstring& outEnd = L"CAM1|SDI|1||Hall|Altrivox AX-CAM20",
             const std::wstring& inEnd = L"DEC1|RJ45|1||R1, Unit 5, FRONT|Altrivox dm-100")
{
    return addCableText(number, 0, y, number, outEnd, inEnd);
}

// A marker outline (two-vertex polyline) carrying the cable number as marker data.
inline AcDbObjectId addMarker(const std::wstring& number, double y)
{
    auto* line = new AcDbPolyline;
    line->addVertexAt(0, AcGePoint2d(0, y));
    line->addVertexAt(1, AcGePoint2d(10, y));
    const AcDbObjectId id = zentatest::appendToModelSpace(line);
    line->close();
    XDataClass xdata;
    EXPECT_EQ(xdata.AttachXDataToObjectAdvancedCabling(id, AcString(number)), Acad::eOk);
    return id;
}

// Whether the object is still in the drawing.
inline bool isLive(const AcDbObjectId& id)
{
    AcDbObject* object = nullptr;
    if (acdbOpenObject(object, id, AcDb::kForRead, true) != Acad::eOk || !object)
        return false;
    const bool live = !object->isErased();
    object->close();
    return live;
}

using zentatest::cableList;
using zentatest::cableNumbers;

// Report data of a text as "number|out|in".
inline std::string reportOf(const AcDbObjectId& id)
{
    std::string row;
    const std::vector<std::string> items = zentatest::xdataItems(id, L"QORMMarkCablesReport");
    for (std::size_t i = 1; i < items.size(); ++i) {
        const std::string& item = items[i];
        row += (i > 1 ? "|" : "") + item.substr(item.find(':') + 1);
    }
    return row;
}

// Marker data of an object: its texts joined by ",".
inline std::string markerOf(const AcDbObjectId& id)
{
    std::string row;
    const std::vector<std::string> items = zentatest::xdataItems(id, L"QORMAdvancedCabling");
    for (std::size_t i = 1; i < items.size(); ++i)
        row += (i > 1 ? "," : "") + items[i].substr(items[i].find(':') + 1);
    return row;
}

} // namespace cables
