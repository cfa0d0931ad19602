// The drawing as plain values for the plug-in tests of several folders: block references with
// their attributes, block definitions, layers, circles and extended data read back; and the
// few objects tests add to the working drawing themselves (lines, layers, plain blocks).
// Host only: helpers that need plug-in classes live in the test folders or in pluginprobe.h.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "arxhost.h"

namespace zentatest {

// ---- Text ------------------------------------------------------------------------------

std::string utf8(const std::wstring& text);
std::string utf8(const ACHAR* text); // null gives ""
std::string utf8(const AcString& text);
std::wstring wide(const std::string& text);

// ---- Reading back ----------------------------------------------------------------------

// The working database of the current document.
AcDbDatabase* workingDatabase();

// Model space of db opened in mode; null when it cannot be opened. The caller closes it.
AcDbBlockTableRecord* openModelSpace(AcDbDatabase* db, AcDb::OpenMode mode);

// Name of a block table record; "" when it cannot be opened.
std::string blockName(AcDbObjectId id);
// Names of the block definitions (model and paper space left out), in table order.
std::vector<std::string> blockDefinitions(AcDbDatabase* db);
// The block table record of that name; the null id when there is none.
AcDbObjectId blockId(AcDbDatabase* db, const std::string& name);
std::vector<std::string> layerNames(AcDbDatabase* db);

// (tag, text) per attribute, in the reference's order.
using AttributeTexts = std::vector<std::pair<std::string, std::string>>;
AttributeTexts attributesOf(const AcDbBlockReference* reference);

// A block reference of model space with its attributes in their order.
struct BlockReference
{
    AcDbObjectId id;
    std::string block;
    AcDbObjectId blockId;
    AcGePoint3d position;
    AttributeTexts attributes;

    // The text of the first attribute with this tag; "not_found" when there is none.
    std::string attribute(const std::string& tag) const;
    std::vector<std::string> tags() const;
};
std::vector<BlockReference> blockReferences(AcDbDatabase* db);

// Opens the entities of a block definition one at a time for reading, in order, and hands
// each to visit (closed again after).
void forEachEntity(AcDbObjectId blockId, const std::function<void(AcDbEntity*)>& visit);

// The lines of a block definition, counted per layer.
std::map<std::string, int> linesPerLayer(AcDbObjectId blockId);

// Circles of model space: those still there and those erased again.
struct Circles
{
    int live = 0;
    int erased = 0;
};
Circles circles(AcDbDatabase* db);

// An object's extended data of one application as "restype:value" items (strings as UTF-8,
// integers as numbers).
std::vector<std::string> xdataItems(const AcDbObjectId& id, const ACHAR* app);

// ---- Objects of the test's own, in the working database ---------------------------------

struct Segment
{
    double x1, y1, x2, y2;
};

// Makes the layer when it is missing.
void ensureLayer(const std::wstring& name);
// Makes the layer when missing and locks or unlocks it.
void setLayerLocked(const std::wstring& name, bool locked);
// A line from (x, y) to (x + 10, y) in model space, on `layer` when given (made when missing).
AcDbObjectId addLine(double x, double y, const std::wstring& layer = L"");
// The block definition of that name; made of `lines` when there is none yet.
AcDbObjectId defineBlock(const std::wstring& name, const std::vector<Segment>& lines);
// Appends the entity to model space and returns its id; the entity stays open for the caller.
AcDbObjectId appendToModelSpace(AcDbEntity* entity);
// Registers the application and replaces the object's extended data with chain (released).
void replaceXData(const AcDbObjectId& id, const ACHAR* app, resbuf* chain);

} // namespace zentatest
