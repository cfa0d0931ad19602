// Drawings that ask the host for more than their size suggests, as DXF text, and the walk that
// opens and outlines them (the tests bound its memory, the benchmarks time it).
#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "arxhost.h"
#include "zhost_db.h"
#include "zhost_dxf.h"

namespace zentatest {

// A drawing's head and its blocks section up to the blocks of a nest of `depth` levels, NEST0 to
// NEST<depth - 1>, each inserting the one below ten times (the lowest holds ten lines: x 0 to 10,
// y 0 to 1; each level reaches 9 higher), so the top one draws 10^depth lines from a few kilobytes.
inline std::string nestedBlocksText(int depth)
{
    std::string text = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1021\n0\nENDSEC\n"
                       "0\nSECTION\n2\nBLOCKS\n";
    const auto number = [](double v) { return std::to_string(v); };
    for (int level = 0; level < depth; ++level) {
        const std::string name = "NEST" + std::to_string(level);
        text +=
            "0\nBLOCK\n8\n0\n2\n" + name + "\n70\n0\n10\n0\n20\n0\n30\n0\n3\n" + name + "\n1\n\n";
        for (int i = 0; i < 10; ++i) {
            if (level == 0) {
                text += "0\nLINE\n8\n0\n10\n" + number(i) + "\n20\n0\n30\n0\n11\n" + number(i + 1)
                        + "\n21\n1\n31\n0\n";
            } else {
                text += "0\nINSERT\n8\n0\n2\nNEST" + std::to_string(level - 1) + "\n10\n0\n20\n"
                        + number(i) + "\n30\n0\n";
            }
        }
        text += "0\nENDBLK\n8\n0\n";
    }
    return text;
}

// `dimensions` dimensions that all show one block (or each a block of its own, as CAD programs
// write them, all inserting the same nest); the block nests `depth` levels of blocks, each
// inserting the one below ten times (the lowest holds ten lines), so it draws 10^depth lines from
// a few kilobytes.
inline std::string nestedDimensionsText(int dimensions, int depth, bool blockEach = false)
{
    std::string text = nestedBlocksText(depth);
    const auto number = [](double v) { return std::to_string(v); };
    const auto dimensionBlock = [&](int i) { return "*D" + std::to_string(blockEach ? i + 1 : 1); };
    for (int k = 0; k < (blockEach ? dimensions : 1); ++k) {
        const std::string name = dimensionBlock(k);
        text += "0\nBLOCK\n8\n0\n2\n" + name + "\n70\n1\n10\n0\n20\n0\n30\n0\n3\n" + name
                + "\n1\n\n0\nINSERT\n8\n0\n2\nNEST" + std::to_string(depth - 1)
                + "\n10\n0\n20\n0.000000\n30\n0\n0\nENDBLK\n8\n0\n";
    }
    text += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < dimensions; ++i) {
        text += "0\nDIMENSION\n100\nAcDbEntity\n8\n0\n100\nAcDbDimension\n2\n" + dimensionBlock(i)
                + "\n10\n10\n20\n" + number(i) + "\n30\n0\n11\n5\n21\n" + number(i)
                + "\n31\n0\n70\n32\n3\nStandard\n100\nAcDbAlignedDimension\n13\n0\n23\n" + number(i)
                + "\n33\n0\n14\n10\n24\n" + number(i) + "\n34\n0\n100\nAcDbRotatedDimension\n";
    }
    return text + "0\nENDSEC\n0\nEOF\n";
}

// `references` references of the top block of a nest of `depth` levels seen from below (mirrored:
// world x = -x), the i-th at x = 20 i, and an array of it of 1000 x 1000 cells from (0,1000),
// columns 20 apart, rows 100: entities the model cannot place, each showing the whole nest.
inline std::string placedReferencesText(int references, int depth)
{
    std::string text = nestedBlocksText(depth) + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    const std::string top = "NEST" + std::to_string(depth - 1);
    for (int i = 0; i < references; ++i)
        text += "0\nINSERT\n8\n0\n2\n" + top + "\n10\n" + std::to_string(20 * i)
                + "\n20\n0\n30\n0\n210\n0\n220\n0\n230\n-1\n";
    text += "0\nINSERT\n8\n0\n2\n" + top
            + "\n10\n0\n20\n1000\n30\n0\n70\n1000\n71\n1000\n44\n20\n45\n100\n";
    return text + "0\nENDSEC\n0\nEOF\n";
}

// Drawings of one kind of entity, `count` of its parts: bare lines (records with no group), arcs
// of 340 degrees, a hatch whose one boundary has `count` half-circle bulges, a hatch of `count`
// arc edges of 350 degrees, an old-style polyline of `count` vertices, a text of `count` bytes, a
// multiline text of `count` bytes in one group or in pieces of 250 (as CAD programs write long
// ones), an attribute definition and its attribute on a reference each of `count` bytes, `count`
// references of a block nesting six levels (10^6 lines) and `count` arrays of 1000 x 1000 cells of
// a block nesting three. Small files (each part a few groups) that a reader could turn into many
// times their size.
enum class ManyOf {
    BareLines,
    Arcs,
    BulgedHatch,
    ArcEdgedHatch,
    Vertices,
    LongText,
    LongMText,
    LongMTextPieces,
    LongAttributes,
    NestedReferences,
    BlockArrays,
    SplinePoints,        // a spline of count control points
    TextOfManyGroups,    // a text of count groups the host does not hold (kept with it)
    LineOfXData,         // a line of count groups of extended data (strings of 15 bytes)
    LightweightVertices, // a lightweight polyline of count vertices
    TextOnLongNames,     // a text of count bytes (at most 15) on a layer and style of 15
};

// count objects kept as read (XRECORDs of groupsEach groups, a short string and a handle in
// turn, under the root dictionary), in a drawing of no entities.
inline std::string keptObjectsText(int count, int groupsEach)
{
    std::string text = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1021\n0\nENDSEC\n"
                       "0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n5\nC\n330\n0\n100\nAcDbDictionary\n";
    char handle[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(handle, sizeof handle, "%X", 0x100 + i);
        text += std::string("0\nXRECORD\n5\n") + handle + "\n330\nC\n100\nAcDbXrecord\n280\n1\n";
        for (int k = 4; k < groupsEach; ++k)
            text += k % 2 ? "1\nvalue of a record\n" : "340\nC\n";
    }
    return text + "0\nENDSEC\n0\nEOF\n";
}

// count block records (a table of symbols the drawing makes) in a drawing of no entities.
inline std::string blockRecordsText(int count)
{
    std::string text = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1021\n0\nENDSEC\n0\nSECTION\n2\n"
                       "TABLES\n0\nTABLE\n2\nBLOCK_RECORD\n";
    for (int i = 0; i < count; ++i)
        text += "0\nBLOCK_RECORD\n5\n" + std::to_string(1000 + i) + "\n2\nN" + std::to_string(i)
                + "\n70\n0\n";
    return text + "0\nENDTAB\n0\nENDSEC\n0\nEOF\n";
}

inline std::string manyOfText(ManyOf kind, int count)
{
    std::string text = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1021\n0\nENDSEC\n"
                       "0\nSECTION\n2\nENTITIES\n";
    const auto withBlocks = [](std::string blocks) {
        return blocks + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    };
    const std::string hatchHead = "0\nHATCH\n100\nAcDbEntity\n8\n0\n100\nAcDbHatch\n10\n0\n20\n0\n"
                                  "30\n0\n210\n0\n220\n0\n230\n1\n2\nSOLID\n70\n1\n71\n0\n91\n1\n";
    const std::string hatchTail = "97\n0\n75\n0\n76\n1\n98\n0\n";
    switch (kind) {
    case ManyOf::BareLines:
        for (int i = 0; i < count; ++i)
            text += "0\nLINE\n";
        break;
    case ManyOf::Arcs:
        for (int i = 0; i < count; ++i)
            text += "0\nARC\n8\n0\n10\n" + std::to_string(i)
                    + "\n20\n0\n30\n0\n40\n1.5\n50\n10\n51\n350\n";
        break;
    case ManyOf::BulgedHatch:
        text += hatchHead + "92\n3\n72\n1\n73\n1\n93\n" + std::to_string(count) + "\n";
        for (int i = 0; i < count; ++i)
            text += "10\n" + std::to_string(i) + "\n20\n" + std::to_string(i % 2) + "\n42\n1\n";
        text += hatchTail;
        break;
    case ManyOf::ArcEdgedHatch:
        text += hatchHead + "92\n1\n93\n" + std::to_string(count) + "\n";
        for (int i = 0; i < count; ++i)
            text += "72\n2\n10\n" + std::to_string(i) + "\n20\n0\n40\n1\n50\n0\n51\n350\n73\n1\n";
        text += hatchTail;
        break;
    case ManyOf::Vertices:
        text += "0\nPOLYLINE\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n70\n0\n";
        for (int i = 0; i < count; ++i)
            text += "0\nVERTEX\n8\n0\n10\n" + std::to_string(i) + "\n20\n" + std::to_string(i % 2)
                    + "\n30\n0\n";
        text += "0\nSEQEND\n8\n0\n";
        break;
    case ManyOf::LongText:
        text += "0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n1\n" + std::string(count, 'A') + "\n";
        break;
    case ManyOf::LongMText:
    case ManyOf::LongMTextPieces:
        text += "0\nMTEXT\n100\nAcDbEntity\n8\n0\n100\nAcDbMText\n10\n0\n20\n0\n40\n1\n";
        if (kind == ManyOf::LongMTextPieces)
            for (int i = 0; i + 250 <= count; i += 250)
                text += "3\n" + std::string(250, 'A') + "\n";
        text += "1\n" + std::string(kind == ManyOf::LongMText ? count : count % 250, 'A') + "\n";
        break;
    case ManyOf::LongAttributes:
        text = withBlocks(nestedBlocksText(0)
                          + "0\nBLOCK\n8\n0\n2\nB\n70\n2\n10\n0\n20\n0\n30\n0\n3\nB\n1\n\n"
                            "0\nATTDEF\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n1\n"
                          + std::string(count, 'A') + "\n3\nP\n2\nTAG\n70\n0\n0\nENDBLK\n8\n0\n")
               + "0\nINSERT\n8\n0\n66\n1\n2\nB\n10\n0\n20\n0\n30\n0\n"
                 "0\nATTRIB\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n1\n"
               + std::string(count, 'B') + "\n2\nTAG\n70\n0\n0\nSEQEND\n8\n0\n";
        break;
    case ManyOf::NestedReferences:
        text = withBlocks(nestedBlocksText(6));
        for (int i = 0; i < count; ++i)
            text += "0\nINSERT\n8\n0\n2\nNEST5\n10\n" + std::to_string(20 * i) + "\n20\n0\n30\n0\n";
        break;
    case ManyOf::SplinePoints:
        text += "0\nSPLINE\n100\nAcDbEntity\n8\n0\n100\nAcDbSpline\n70\n8\n71\n3\n72\n"
                + std::to_string(count + 4) + "\n73\n" + std::to_string(count) + "\n74\n0\n";
        for (int i = 0; i < count + 4; ++i)
            text += "40\n" + std::to_string(std::clamp(i - 3, 0, count - 3)) + "\n";
        for (int i = 0; i < count; ++i)
            text += "10\n" + std::to_string(i) + "\n20\n" + std::to_string(i % 7) + "\n30\n0\n";
        break;
    case ManyOf::TextOfManyGroups:
        text += "0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n1\nA\n";
        for (int i = 5; i < count; ++i)
            text += "3\nvalue of a group\n";
        break;
    case ManyOf::LineOfXData:
        text += "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n1001\nZENTA\n";
        for (int i = 1; i < count; ++i)
            text += "1000\nfifteen letters\n";
        break;
    case ManyOf::LightweightVertices:
        text += "0\nLWPOLYLINE\n8\n0\n90\n" + std::to_string(count) + "\n";
        for (int i = 0; i < count; ++i)
            text += "10\n" + std::to_string(i) + "\n20\n" + std::to_string(i % 3) + "\n";
        break;
    case ManyOf::TextOnLongNames:
        text += "0\nTEXT\n8\nABCDEFGHIJKLMNO\n10\n1\n20\n2\n40\n3\n1\n"
                + std::string(static_cast<size_t>(std::min(count, 15)), 'a')
                + "\n7\nSTANDARDSTYLEXY\n";
        break;
    case ManyOf::BlockArrays:
        text = withBlocks(nestedBlocksText(3));
        for (int i = 0; i < count; ++i)
            text += "0\nINSERT\n8\n0\n2\nNEST2\n10\n" + std::to_string(30000 * i)
                    + "\n20\n1000\n30\n0\n70\n1000\n71\n1000\n44\n20\n45\n100\n";
        break;
    }
    return text + "0\nENDSEC\n0\nEOF\n";
}

// records entities of a kind that holds no blocks, each as manyOfText(kind, each) holds it (a
// file of many records just under the mark of many groups, kDxfManyGroups).
inline std::string repeatedText(ManyOf kind, int each, int records)
{
    const std::string one = manyOfText(kind, each);
    const std::string head = "2\nENTITIES\n";
    const size_t from = one.find(head) + head.size();
    const size_t to = one.rfind("0\nENDSEC\n");
    std::string text = one.substr(0, from);
    text.reserve(one.size() + (to - from) * static_cast<size_t>(records));
    for (int i = 0; i < records; ++i)
        text.append(one, from, to - from);
    return text + one.substr(to);
}

// What the walk sees of an entity: whether it has extents and which, its own segments and the
// block definitions' outlines it shows.
using OutlineVisit =
    std::function<void(const AcDbEntity* entity, bool measured, const AcDbExtents& extents,
                       const zhost::Segments& own, const std::vector<zhost::ShownOutline>& shown)>;

// Opens the drawing text and measures and outlines each entity of model space once, as a
// selection does. False, with the reason in `error`, when the drawing does not open.
inline bool outlineEachEntity(const std::string& text, const OutlineVisit& see,
                              std::string* error = nullptr)
{
    std::string reason;
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &reason));
    if (!db) {
        if (error)
            *error = reason;
        return false;
    }
    zhost::forEachReadableEntity(zhost::blockRecordId(db.get(), ACDB_MODEL_SPACE),
                                 [&](AcDbObjectId, const AcDbEntity* entity) {
                                     AcDbExtents extents;
                                     const bool measured =
                                         entity->getGeomExtents(extents) == Acad::eOk;
                                     zhost::Segments own;
                                     std::vector<zhost::ShownOutline> shown;
                                     zhost::entityOutline(entity, own, shown);
                                     see(entity, measured, extents, own, shown);
                                 });
    return true;
}

} // namespace zentatest
