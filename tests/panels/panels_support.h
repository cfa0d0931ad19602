// Helpers of the panel tests: the entities of a panel's row blocks read back as plain values.
#pragma once

#include <string>
#include <vector>

#include "arxhost.h"
#include "drawingprobe.h"
#include "zentatest.h"
#include "zhost.h"

namespace panels {

using zentatest::blockDefinitions;
using zentatest::BlockReference;
using zentatest::layerNames;
using zentatest::utf8;

// One entity of a block definition.
struct Item
{
    // Reads the entities of a block definition back as plain Item values, so tests can compare
    // kinds, layers, points and texts without handling database objects. readBlock walks the block
    // through forEachEntity and fills in only the fields of the kind it recognises; every other
    // field keeps its default. ofKind, near and text filter, compare and print those values.
    // hasLayer and references query the database as a whole.
    std::string kind; // "LINE", "MTEXT" or "ATTDEF"
    std::string layer;
    AcGePoint3d start, end; // lines
    AcGePoint3d location;   // multiline texts
    std::string contents;   // multiline texts
    std::string tag, text;  // attribute definitions
    AcGePoint3d anchor;     // attribute definitions: the alignment point
    AcDb::TextHorzMode mode = AcDb::kTextLeft;
    double height = 0;
    bool invisible = false;
    bool locked = false;
    int attachment = 0;
};

inline std::vector<Item> readBlock(AcDbObjectId id)
{
    std::vector<Item> items;
    zentatest::forEachEntity(id, [&](AcDbEntity* entity) {
        Item item;
        // The class name is set first, so an entity of an unhandled kind still shows what it is.
        item.kind = utf8(entity->isA()->name());
        item.layer = utf8(entity->layer());
        if (auto* line = AcDbLine::cast(entity)) {
            item.kind = "LINE";
            item.start = line->startPoint();
            item.end = line->endPoint();
        } else if (auto* text = AcDbMText::cast(entity)) {
            item.kind = "MTEXT";
            item.location = text->location();
            item.contents = utf8(text->contentsConst());
            item.height = text->textHeight();
            // Stored as an int so tests can compare plain numbers.
            item.attachment = static_cast<int>(text->attachment());
        } else if (auto* def = AcDbAttributeDefinition::cast(entity)) {
            item.kind = "ATTDEF";
            item.tag = utf8(def->tagConst());
            item.text = utf8(def->textStringConst());
            item.mode = def->horizontalMode();
            item.anchor = def->alignmentPoint();
            item.height = def->height();
            // The plug-in hides attribute definitions as entities.
            item.invisible = entity->visibility() == AcDb::kInvisible;
            item.locked = def->lockPositionInBlock();
        }
        // Every entity is appended once, in walk order, including kinds none of the casts matched.
        items.push_back(item);
    });
    return items;
}

// Keeps the original order of the matching items.
inline std::vector<Item> ofKind(const std::vector<Item>& items, const std::string& kind)
{
    std::vector<Item> out;
    for (const Item& item : items)
        if (item.kind == kind)
            out.push_back(item);
    return out;
}

inline bool near(double a, double b)
{
    // Absolute tolerance: a difference of 1e-10 passes and one of 1e-8 fails, whatever the size of
    // the values.
    return std::abs(a - b) < 1e-9;
}

inline bool near(const AcGePoint3d& a, const AcGePoint3d& b)
{
    return near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z);
}

inline std::string text(const AcGePoint3d& p)
{
    // std::to_string prints six decimals, for example "(10.000000, -24.000000, 0.000000)".
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z)
           + ")";
}

inline bool hasLayer(AcDbDatabase* db, const std::string& name)
{
    // Exact, case-sensitive match against each layer name.
    for (const std::string& layer : layerNames(db))
        if (layer == name)
            return true;
    return false;
}

inline std::vector<BlockReference> references(AcDbDatabase* db)
{
    return zentatest::blockReferences(db);
}

} // namespace panels
