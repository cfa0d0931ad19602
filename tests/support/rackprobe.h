// Helpers of the rack test folders (header only: the test executables link the plug-in): rack
// views drawn through the facade, block definitions read back as plain values, and named
// blocks of the tests' own to align or fill.
#pragma once

#include <QString>

#include <string>
#include <vector>

#include "arxhost.h"
#include "drawingprobe.h"
#include "zentatest.h"
#include "zhost.h"

#include "GUI/autocad_create.h"

namespace racks {

using zentatest::blockDefinitions;
using zentatest::BlockReference;
using zentatest::blockReferences;
using zentatest::utf8;
using zentatest::wide;

// Draws a rack view through the facade and drops it at `at` ("x,y"); "escape" cancels.
inline void drawRack(const QString& side, const QString& name, const QString& units,
                     const QString& at, const QString& depth = "600",
                     const QString& unitSystem = "Metric", const QString& width = "19",
                     bool checkDuplicates = true)
{
    zhost::pushInput(at.toStdString());
    AutoCAD_Create::CreateRack(side, name, units, width, depth, unitSystem, checkDuplicates);
}

struct Line
{
    AcGePoint3d start;
    AcGePoint3d end;
    std::string layer;
    bool vertical() const { return std::abs(start.x - end.x) < 1e-6; }
};

struct AttributeDefinition
{
    std::string tag;
    std::string text;
    std::string layer;
    AcGePoint3d alignment;
    double height = 0;
    bool constant = false;
    bool invisible = false;
    AcDb::TextHorzMode mode = AcDb::kTextLeft;
};

struct Caption
{
    std::string contents;
    std::string layer;
    AcGePoint3d location;
    double width = 0;
};

// The entities of a block definition, sorted by kind, in definition order.
struct Definition
{
    std::vector<Line> lines;
    std::vector<AttributeDefinition> attributes;
    std::vector<Caption> captions;
    int polylines = 0;
    std::vector<AcGePoint2d> polylineVertices; // of the last polyline
    std::string polylineLayer;
};

inline Definition readDefinition(AcDbObjectId id)
{
    Definition d;
    zentatest::forEachEntity(id, [&](AcDbEntity* entity) {
        const std::string layer = utf8(entity->layer());
        if (auto* line = AcDbLine::cast(entity)) {
            d.lines.push_back({line->startPoint(), line->endPoint(), layer});
        } else if (auto* def = AcDbAttributeDefinition::cast(entity)) {
            d.attributes.push_back({utf8(def->tagConst()), utf8(def->textStringConst()), layer,
                                    def->alignmentPoint(), def->height(), def->isConstant(),
                                    def->isInvisible() || def->visibility() == AcDb::kInvisible,
                                    def->horizontalMode()});
        } else if (auto* text = AcDbMText::cast(entity)) {
            d.captions.push_back({utf8(text->contents()), layer, text->location(), text->width()});
        } else if (auto* polyline = AcDbPolyline::cast(entity)) {
            ++d.polylines;
            d.polylineLayer = layer;
            d.polylineVertices.clear();
            for (unsigned int i = 0; i < polyline->numVerts(); ++i) {
                AcGePoint2d p;
                polyline->getPointAt(i, p);
                d.polylineVertices.push_back(p);
            }
        }
    });
    return d;
}

inline int countVertical(const Definition& d)
{
    int n = 0;
    for (const Line& line : d.lines)
        n += line.vertical() ? 1 : 0;
    return n;
}

// A reference of block `block` (made of `lines` when new) at `at`, with one attribute per
// (tag, text) pair; returns its id.
inline AcDbObjectId placeBlock(const std::wstring& block,
                               const std::vector<zentatest::Segment>& lines, const AcGePoint3d& at,
                               const std::vector<std::pair<std::wstring, std::wstring>>& attributes,
                               const std::wstring& layer = L"")
{
    const AcDbObjectId definition = zentatest::defineBlock(block, lines);
    auto* reference = new AcDbBlockReference(at, definition);
    if (!layer.empty()) {
        zentatest::ensureLayer(layer);
        reference->setLayer(layer.c_str());
    }
    const AcDbObjectId id = zentatest::appendToModelSpace(reference);
    for (const auto& [tag, text] : attributes) {
        auto* attribute = new AcDbAttribute(at, text.c_str(), tag.c_str());
        if (reference->appendAttribute(attribute) == Acad::eOk)
            attribute->close();
        else
            delete attribute;
    }
    reference->close();
    return id;
}

// A device block: a 10 x 20 box with its origin at the top left and SYSNAME.
inline AcDbObjectId placeDevice(const std::wstring& sysname, double x, double y,
                                const std::wstring& layer = L"")
{
    return placeBlock(L"TestDevice",
                      {{0, 0, 10, 0}, {10, 0, 10, -20}, {10, -20, 0, -20}, {0, -20, 0, 0}},
                      AcGePoint3d(x, y, 0), {{L"SYSNAME", sysname}}, layer);
}

// A device block of the sample catalogue's model ("Orbilon OB-AMP2"): the test box with
// SYSNAME, MODEL, LOCATION, IP and POWER, and its option names.
inline AcDbObjectId placeDeviceBlock(const std::wstring& sysname, const std::wstring& model,
                                     double x, double y,
                                     const std::vector<std::wstring>& hardOptions = {},
                                     const std::vector<std::wstring>& softOptions = {})
{
    std::vector<std::pair<std::wstring, std::wstring>> attributes = {{L"SYSNAME", sysname},
                                                                     {L"LOCATION", L"Schematic"},
                                                                     {L"IP", L"10.0.0.1"},
                                                                     {L"MODEL", model},
                                                                     {L"POWER", L"60 W"}};
    for (size_t i = 0; i < hardOptions.size(); ++i)
        attributes.push_back({L"HARD OPTION " + std::to_wstring(i + 1), hardOptions[i]});
    for (size_t i = 0; i < softOptions.size(); ++i)
        attributes.push_back({L"OPTION " + std::to_wstring(i + 1), softOptions[i]});
    return placeBlock(L"TestDevice",
                      {{0, 0, 10, 0}, {10, 0, 10, -20}, {10, -20, 0, -20}, {0, -20, 0, 0}},
                      AcGePoint3d(x, y, 0), attributes);
}

// A patch panel block: the test box with PATCHNAME, LOCATION and the PATCH sizes.
inline AcDbObjectId placePatchPanel(const std::wstring& name, const std::wstring& width,
                                    const std::wstring& height, const std::wstring& depth, double x,
                                    double y)
{
    return placeBlock(L"TestPanel",
                      {{0, 0, 10, 0}, {10, 0, 10, -4}, {10, -4, 0, -4}, {0, -4, 0, 0}},
                      AcGePoint3d(x, y, 0),
                      {{L"PATCHNAME", name},
                       {L"LOCATION", L"Schematic"},
                       {L"PATCHWIDTH", width},
                       {L"PATCHHEIGHT", height},
                       {L"PATCHDEPTH", depth}});
}

// The block references whose attribute `tag` reads `value`, in model-space order.
inline std::vector<BlockReference> referencesWith(const std::string& tag, const std::string& value)
{
    std::vector<BlockReference> out;
    for (const BlockReference& ref : blockReferences(zentatest::workingDatabase())) {
        if (ref.attribute(tag) == value)
            out.push_back(ref);
    }
    return out;
}

inline AcGePoint3d positionOf(AcDbObjectId id)
{
    AcDbBlockReference* reference = nullptr;
    if (acdbOpenObject(reference, id, AcDb::kForRead) != Acad::eOk)
        return AcGePoint3d(1e300, 1e300, 1e300);
    const AcGePoint3d p = reference->position();
    reference->close();
    return p;
}

} // namespace racks
