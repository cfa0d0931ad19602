// Helpers of the label, route and window tests: sample devices, cable polylines drawn by the
// test, and the cable list read back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Classes/CableList/CableListMethods.h"
#include "cableprobe.h"
#include "deviceplacement.h"
#include "drawingprobe.h"
#include "entityprobe.h"
#include "pluginprobe.h"
#include "zentatest.h"
#include "zhost.h"

namespace labels {

struct Vertex
{
    double x, y, bulge = 0, startWidth = 0, endWidth = 0;
};

// A lightweight polyline of model space through the vertices.
inline AcDbObjectId addPolyline(const std::vector<Vertex>& vertices, bool closed = false)
{
    auto* line = new AcDbPolyline;
    for (unsigned int i = 0; i < vertices.size(); ++i)
        line->addVertexAt(i, AcGePoint2d(vertices[i].x, vertices[i].y), vertices[i].bulge,
                          vertices[i].startWidth, vertices[i].endWidth);
    line->setClosed(closed);
    const AcDbObjectId id = zentatest::appendToModelSpace(line);
    line->close();
    return id;
}

inline AcDbObjectId addCable(double x1, double y1, double x2, double y2)
{
    return addPolyline({{x1, y1}, {x2, y2}});
}

inline std::string point(double x, double y)
{
    return std::to_string(x) + "," + std::to_string(y);
}

inline std::vector<std::string> windowAround(double x, double y)
{
    return {point(x - 1, y - 1), point(x + 1, y + 1)};
}

using zentatest::cableList;
using zentatest::cableNumbers;

// Cable-number texts as "contents@x,y", in model-space order.
inline std::vector<std::string> labelTexts(AcDbDatabase* db)
{
    std::vector<std::string> texts;
    for (const auto& text : zentatest::mtexts(db))
        texts.push_back(text.contents + "@"
                        + zentatest::pointText(text.location.x, text.location.y));
    return texts;
}

} // namespace labels
