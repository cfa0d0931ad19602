// Shared by the tests of drawings of other programs saved again: DXF text cut into records, a
// writer of DXF text, and generated drawings of every kind the host keeps as read.
#pragma once

#include <QRegularExpression>
#include <QStringList>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "drawingbuilder.h"
#include "zentatest.h"
#include "zhost.h"
#include "zhost_db.h"
#include "zhost_dxf.h"
#include "zhost_foreign.h"

namespace dxfkept {

// One record of DXF text: either a code-0 object or entity, or a header variable. Its groups are
// every pair after the type group, in file order, up to the next record.
struct DxfRecord
{
    // Name given by the code-2 group after the last SECTION; empty for records read before any
    // section is named.
    std::string section;
    // Value of the code-0 group, or for a header record the variable's name such as "$ACADVER".
    std::string type;
    std::vector<std::pair<int, std::string>> groups;

    // Value of the first group with code 5 or 105 (a DIMSTYLE record writes its handle in 105);
    // empty when there is none. Header records such as $HANDSEED also carry a group 5, which is
    // why the callers below skip the HEADER section.
    std::string handle() const
    {
        for (const auto& [code, value] : groups)
            if (code == 5 || code == 105)
                return value;
        return std::string();
    }
    // Values of every group with this code, in order and with duplicates kept; for example, code
    // 100 gives a record's subclass markers in turn.
    std::vector<std::string> values(int code) const
    {
        std::vector<std::string> out;
        for (const auto& [c, value] : groups)
            if (c == code)
                out.push_back(value);
        return out;
    }
};

// Every record of DXF text with its section (the header's variables as records "$NAME").
inline std::vector<DxfRecord> dxfRecords(const std::string& text)
{
    std::vector<DxfRecord> out;
    // Splitting on LF or CRLF reads files saved either way alike. Text ending in a newline leaves
    // one empty last line, which the pairing loop never reaches: "0\nEOF\n" splits into three
    // lines and gives one pair.
    const QStringList lines = QString::fromStdString(text).split(QRegularExpression("\r?\n"));
    std::string section;
    bool named = false;
    // Lines are read strictly two at a time, as code then value, so one extra or missing line
    // shifts every pair after it.
    for (int i = 0; i + 1 < lines.size(); i += 2) {
        // QString::toInt gives 0 for a line that is not a number, so such a code line starts a new
        // record.
        const int code = lines[i].trimmed().toInt();
        const std::string value = lines[i + 1].trimmed().toStdString();
        // Remembering SECTION makes the next code-2 group name the section instead of being kept
        // as a group of the previous record.
        if (code == 0 && value == "SECTION") {
            named = true;
            continue;
        }
        if (named && code == 2) {
            section = value;
            named = false;
            continue;
        }
        // ENDSEC and EOF start no record.
        if (code == 0 && (value == "ENDSEC" || value == "EOF"))
            continue;
        // In the header, each code-9 group starts a record named by the variable, and the value
        // groups that follow become its groups. Groups seen before any record are dropped.
        if (code == 0 || (code == 9 && section == "HEADER"))
            out.push_back({section, value, {}});
        else if (!out.empty())
            out.back().groups.emplace_back(code, value);
    }
    return out;
}

// Returns the first record outside the header whose handle matches exactly as a string, so "1f" or
// "0030" does not find "1F" or "30". The pointer points into records and stays valid only while
// that vector is unchanged; the result is nullptr when no record matches.
inline const DxfRecord* recordOf(const std::vector<DxfRecord>& records, const std::string& handle)
{
    for (const DxfRecord& r : records)
        if (r.section != "HEADER" && r.handle() == handle)
            return &r;
    return nullptr;
}

// Returns the first value group of the named variable, for example the handle under $HANDSEED. An
// absent variable and one with an empty value both give an empty string.
inline std::string headerValue(const std::vector<DxfRecord>& records, const std::string& name)
{
    for (const DxfRecord& r : records)
        if (r.section == "HEADER" && r.type == name && !r.groups.empty())
            return r.groups.front().second;
    return std::string();
}

// The handles of the records, none twice; a record given twice is named.
inline std::string sharedHandle(const std::vector<DxfRecord>& records)
{
    // Returns "TYPE handle" for the first record whose handle was already seen, and an empty
    // string when all are distinct. Header records and records without a handle are not counted.
    std::set<std::string> seen;
    for (const DxfRecord& r : records) {
        const std::string h = r.handle();
        if (r.section != "HEADER" && !h.empty() && !seen.insert(h).second)
            return r.type + " " + h;
    }
    return std::string();
}

// DXF text of a drawing another program wrote (AutoCAD 2013, with subclass markers).
class DxfText
{
public:
    // Writes the code and the value on lines of their own, each ended by "\n", with no padding of
    // the code.
    void g(int code, const std::string& value)
    {
        m_text += std::to_string(code) + "\n" + value + "\n";
    }
    // Writes the start of an object: its type, its handle in group 5 and its owner in 330. It does
    // not fit a DIMSTYLE record, whose handle goes in 105.
    void head(const char* type, const std::string& handle, const std::string& owner)
    {
        g(0, type);
        g(5, handle);
        g(330, owner);
    }
    // Adds the common entity subclass on layer "0", then the entity's own subclass marker; the
    // caller writes that subclass's groups next.
    void entity(const char* type, const std::string& handle, const std::string& owner,
                const char* subclass)
    {
        head(type, handle, owner);
        g(100, "AcDbEntity");
        g(8, "0");
        g(100, subclass);
    }
    // A table's head (of one record, as far as a reader cares).
    void table(const char* name, const std::string& handle)
    {
        // The owner is always "0", and the count in group 70 is always 1, whatever follows.
        g(0, "TABLE");
        g(2, name);
        g(5, handle);
        g(330, "0");
        g(100, "AcDbSymbolTable");
        g(70, "1");
    }
    // Returns a reference, so a caller may edit the text in place or join two writers' texts.
    std::string& text() { return m_text; }

private:
    std::string m_text;
};

// Upper-case hexadecimal without leading zeros, the way handles are spelled here: 0x100 gives
// "100" and 255 gives "FF".
inline std::string hex(unsigned long long h)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llX", h);
    return buf;
}

// A drawing with every table a writer adds (so a save adds no handle), n entities of the kinds
// the host models and keeps as read (references with attributes, old-style polylines, solids
// with their ACDSDATA body), groups and records linking random entities, and the layer table's
// dictionary of layer states.
inline std::string generatedDrawing(size_t n, unsigned seed)
{
    // A fixed seed makes the same n and seed give the same drawing every time.
    std::mt19937 rng(seed);
    // Generated handles start at 0x100, above every fixed handle the drawing spells (the largest
    // is E1). After the last call, next is one past the highest handle used, and the header writes
    // it as $HANDSEED.
    unsigned long long next = 0x100;
    const auto newHandle = [&] { return hex(next++); };
    DxfText body;
    // Only the LAYER table's head carries an extension dictionary, E0; the object E0 further down
    // names the layer table "2" as its owner.
    const auto table = [&](const char* name, const std::string& h) {
        body.g(0, "TABLE");
        body.g(2, name);
        body.g(5, h);
        if (std::string(name) == "LAYER") {
            body.g(102, "{ACAD_XDICTIONARY");
            body.g(360, "E0");
            body.g(102, "}");
        }
        body.g(330, "0");
        body.g(100, "AcDbSymbolTable");
        body.g(70, "1");
    };
    // Always writes flag 70 as 0 after the name; the caller appends the table's own groups after
    // that.
    const auto record = [&](const char* type, const std::string& h, const std::string& owner,
                            const char* subclass, const std::string& name) {
        body.head(type, h, owner);
        body.g(100, "AcDbSymbolTableRecord");
        body.g(100, subclass);
        body.g(2, name);
        body.g(70, "0");
    };
    body.g(0, "SECTION");
    body.g(2, "TABLES");
    table("VPORT", "8");
    record("VPORT", "29", "8", "AcDbViewportTableRecord", "*Active");
    body.g(0, "ENDTAB");
    // Three line types with no dashes: a dash count of 0 and a total length of 0.
    table("LTYPE", "5");
    for (const auto& [h, name] :
         {std::pair{"14", "ByBlock"}, std::pair{"15", "ByLayer"}, std::pair{"16", "Continuous"}}) {
        record("LTYPE", h, "5", "AcDbLinetypeTableRecord", name);
        body.g(3, "");
        body.g(72, "65");
        body.g(73, "0");
        body.g(40, "0.0");
    }
    body.g(0, "ENDTAB");
    table("LAYER", "2");
    record("LAYER", "10", "2", "AcDbLayerTableRecord", "0");
    body.g(62, "7");
    body.g(6, "Continuous");
    body.g(0, "ENDTAB");
    table("STYLE", "3");
    record("STYLE", "11", "3", "AcDbTextStyleTableRecord", "Standard");
    body.g(40, "0.0");
    body.g(41, "1.0");
    body.g(3, "txt");
    body.g(0, "ENDTAB");
    table("VIEW", "6");
    body.g(0, "ENDTAB");
    table("UCS", "7");
    body.g(0, "ENDTAB");
    table("APPID", "9");
    record("APPID", "12", "9", "AcDbRegAppTableRecord", "ACAD");
    body.g(0, "ENDTAB");
    // The DIMSTYLE table has its own subclass and count, and its record puts its handle in 105, so
    // it is written by hand instead of through record().
    table("DIMSTYLE", "A");
    body.g(100, "AcDbDimStyleTable");
    body.g(71, "0");
    body.g(0, "DIMSTYLE");
    body.g(105, "27");
    body.g(330, "A");
    body.g(100, "AcDbSymbolTableRecord");
    body.g(100, "AcDbDimStyleTableRecord");
    body.g(2, "Standard");
    body.g(70, "0");
    body.g(0, "ENDTAB");
    table("BLOCK_RECORD", "1");
    // The BLOCK and ENDBLK pairs of these three block records follow in the BLOCKS section,
    // matched through their owner.
    for (const auto& [h, name] : {std::pair{"1F", "*Model_Space"}, std::pair{"1B", "*Paper_Space"},
                                  std::pair{"30", "BOX"}}) {
        record("BLOCK_RECORD", h, "1", "AcDbBlockTableRecord", name);
    }
    body.g(0, "ENDTAB");
    body.g(0, "ENDSEC");

    body.g(0, "SECTION");
    body.g(2, "BLOCKS");
    for (const auto& [owner, begin, end, name] :
         {std::tuple{"1F", "20", "21", "*Model_Space"},
          std::tuple{"1B", "1C", "1D", "*Paper_Space"}, std::tuple{"30", "31", "32", "BOX"}}) {
        body.entity("BLOCK", begin, owner, "AcDbBlockBegin");
        body.g(2, name);
        body.g(70, std::string(name) == "BOX" ? "2" : "0");
        body.g(10, "0.0");
        body.g(20, "0.0");
        body.g(30, "0.0");
        body.g(3, name);
        body.g(1, "");
        if (std::string(name) == "BOX") {
            body.entity("LINE", "33", owner, "AcDbLine");
            for (int code : {10, 20, 30, 11, 21, 31})
                body.g(code, code == 11 ? "10.0" : "0.0");
            body.entity("ATTDEF", "34", owner, "AcDbText");
            for (int code : {10, 20, 30})
                body.g(code, "0.0");
            body.g(40, "2.5");
            body.g(1, "");
            body.g(100, "AcDbAttributeDefinition");
            body.g(3, "Tag?");
            body.g(2, "TAG");
            body.g(70, "0");
        }
        body.entity("ENDBLK", end, owner, "AcDbBlockEnd");
    }
    body.g(0, "ENDSEC");

    std::vector<std::string> entities, solids;
    // Kinds 0 to 6 each have a case, and 7 falls to default as a 3DSOLID, so each kind is drawn
    // about one time in eight.
    std::uniform_int_distribution<int> kind(0, 7);
    std::uniform_real_distribution<double> coordinate(-1000.0, 1000.0);
    // Writes x under code, y under code + 10 and z = 0 under code + 20; point(10) writes groups
    // 10, 20 and 30.
    const auto point = [&](int code) {
        body.g(code, std::to_string(coordinate(rng)));
        body.g(code + 10, std::to_string(coordinate(rng)));
        body.g(code + 20, "0.0");
    };
    body.g(0, "SECTION");
    body.g(2, "ENTITIES");
    // Each top-level entity takes its handle before its attributes, vertices and SEQEND take
    // theirs, so entities holds only handles owned by model space, and those are the ones groups
    // and records link to.
    for (size_t i = 0; i < n; ++i) {
        const std::string h = newHandle();
        entities.push_back(h);
        switch (kind(rng)) {
        case 0:
            body.entity("LINE", h, "1F", "AcDbLine");
            point(10);
            point(11);
            break;
        case 1:
            body.entity("CIRCLE", h, "1F", "AcDbCircle");
            point(10);
            body.g(40, "5.0");
            break;
        case 2:
            body.entity("ARC", h, "1F", "AcDbCircle");
            point(10);
            body.g(40, "5.0");
            body.g(100, "AcDbArc");
            body.g(50, "10.0");
            body.g(51, "80.0");
            break;
        case 3:
            body.entity("TEXT", h, "1F", "AcDbText");
            point(10);
            body.g(40, "2.5");
            body.g(1, "T" + std::to_string(i));
            body.g(100, "AcDbText");
            break;
        case 4:
            body.entity("LWPOLYLINE", h, "1F", "AcDbPolyline");
            body.g(90, "3");
            body.g(70, "0");
            for (int k = 0; k < 3; ++k) {
                body.g(10, std::to_string(coordinate(rng)));
                body.g(20, std::to_string(coordinate(rng)));
            }
            break;
        case 5: {
            body.entity("INSERT", h, "1F", "AcDbBlockReference");
            body.g(66, "1");
            body.g(2, "BOX");
            point(10);
            body.entity("ATTRIB", newHandle(), h, "AcDbText");
            point(10);
            body.g(40, "2.5");
            body.g(1, "V" + std::to_string(i));
            body.g(100, "AcDbAttribute");
            body.g(2, "TAG");
            body.g(70, "0");
            body.head("SEQEND", newHandle(), h);
            body.g(100, "AcDbEntity");
            body.g(8, "0");
            break;
        }
        case 6:
            body.entity("POLYLINE", h, "1F", "AcDb2dPolyline");
            body.g(66, "1");
            body.g(10, "0.0");
            body.g(20, "0.0");
            body.g(30, "0.0");
            body.g(70, "0");
            for (int k = 0; k < 2; ++k) {
                body.entity("VERTEX", newHandle(), h, "AcDbVertex");
                body.g(100, "AcDb2dVertex");
                point(10);
                body.g(70, "0");
                // A vertex that links an object: its link follows the polyline's.
                if (k == 1)
                    body.g(340, h);
            }
            body.head("SEQEND", newHandle(), h);
            body.g(100, "AcDbEntity");
            body.g(8, "0");
            break;
        default:
            solids.push_back(h);
            // The solid's body is kept in the ACDSDATA section, so its handle is collected here
            // for the record that links back to it by group 320.
            body.entity("3DSOLID", h, "1F", "AcDbModelerGeometry");
            body.g(70, "1");
            body.g(100, "AcDb3dSolid");
            body.g(350, "0");
            break;
        }
    }
    body.g(0, "ENDSEC");

    // The root dictionary, the groups' dictionary with a group per ten entities, records
    // linking entities, and the layer table's layer states.
    std::uniform_int_distribution<size_t> any(0, entities.empty() ? 0 : entities.size() - 1);
    std::vector<std::pair<std::string, std::string>> groups; // name, handle
    // One group for every ten entities, rounded up: n = 1 gives 1 group, 60 gives 6 and 500 gives
    // 50.
    for (size_t i = 0; i < (n + 9) / 10; ++i)
        groups.emplace_back("G" + std::to_string(i), newHandle());
    const std::string records = newHandle();
    body.g(0, "SECTION");
    body.g(2, "OBJECTS");
    body.head("DICTIONARY", "C", "0");
    body.g(100, "AcDbDictionary");
    body.g(281, "1");
    body.g(3, "ACAD_GROUP");
    body.g(350, "D");
    body.g(3, "LINKS");
    body.g(350, records);
    body.head("DICTIONARY", "D", "C");
    body.g(100, "AcDbDictionary");
    body.g(281, "1");
    for (const auto& [name, h] : groups) {
        body.g(3, name);
        body.g(350, h);
    }
    for (const auto& [name, h] : groups) {
        body.head("GROUP", h, "D");
        body.g(100, "AcDbGroup");
        body.g(300, "");
        body.g(70, "0");
        body.g(71, "1");
        // Three random entities per group; the same entity may be drawn more than once.
        for (int k = 0; k < 3; ++k)
            body.g(340, entities[any(rng)]);
    }
    body.head("XRECORD", records, "C");
    body.g(100, "AcDbXrecord");
    body.g(280, "1");
    // Up to 20 links to random entities, alternating 330 for even k and 340 for odd k; with n = 1
    // there is a single 330 group.
    for (size_t k = 0; k < std::min<size_t>(entities.size(), 20); ++k)
        body.g(k % 2 ? 340 : 330, entities[any(rng)]);
    // E0 is owned by the layer table 2 and names E1, the layer-states dictionary, which holds no
    // entries.
    body.head("DICTIONARY", "E0", "2");
    body.g(100, "AcDbDictionary");
    body.g(281, "1");
    body.g(3, "ACAD_LAYERSTATES");
    body.g(360, "E1");
    body.head("DICTIONARY", "E1", "E0");
    body.g(100, "AcDbDictionary");
    body.g(281, "1");
    body.g(0, "ENDSEC");

    // The ACDSDATA section is written only when at least one solid was drawn, with one record per
    // solid linking it through group 320 and carrying the same fixed body data.
    if (!solids.empty()) {
        body.g(0, "SECTION");
        body.g(2, "ACDSDATA");
        body.g(70, "2");
        body.g(71, "2");
        for (const std::string& h : solids) {
            body.g(0, "ACDSRECORD");
            body.g(90, "1");
            body.g(2, "AcDbDs::ID");
            body.g(280, "10");
            body.g(320, h);
            body.g(2, "ASM_Data");
            body.g(280, "15");
            body.g(94, "4");
            body.g(310, "41434953");
        }
        body.g(0, "ENDSEC");
    }
    body.g(0, "EOF");

    // The header is written last because $HANDSEED needs the final value of next, and its text is
    // then placed before the body's text.
    DxfText file;
    file.g(0, "SECTION");
    file.g(2, "HEADER");
    file.g(9, "$ACADVER");
    file.g(1, "AC1027");
    file.g(9, "$HANDSEED");
    file.g(5, hex(next));
    // The extents are written inverted, with the minimum above the maximum.
    file.g(9, "$EXTMIN");
    for (int code : {10, 20, 30})
        file.g(code, "1e+20");
    file.g(9, "$EXTMAX");
    for (int code : {10, 20, 30})
        file.g(code, "-1e+20");
    file.g(0, "ENDSEC");
    return file.text() + body.text();
}

// Reads the text under the name "plan.dxf". A failure is reported as a non-fatal expectation with
// the reader's error, and the result is then null, so callers still need their own ASSERT. leftOut
// may be null.
inline std::unique_ptr<AcDbDatabase> opened(const std::string& text,
                                            std::vector<std::string>* leftOut)
{
    std::string error;
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error, "plan.dxf", leftOut));
    EXPECT_NE(db, nullptr) << error;
    return db;
}

// Erases the entity of the drawing read with handle h (its handle in the file).
inline void eraseRead(AcDbDatabase* db, const std::string& h)
{
    // found keeps its default id when no entity of model or paper space bears h, and the open
    // below then fails the assertion.
    AcDbObjectId found;
    // h is read as hexadecimal ("30" gives 48) and compared with the handle kept when the file was
    // read, so the way the file spelled it does not matter.
    const unsigned long long want = std::stoull(h, nullptr, 16);
    for (const wchar_t* space : {L"*Model_Space", L"*Paper_Space"})
        zhost::forEachReadableEntity(zhost::blockRecordId(db, space),
                                     [&](AcDbObjectId id, const AcDbEntity*) {
                                         // The kept drawing maps each object id to the handle it
                                         // had in the file; if several match, the last one visited
                                         // wins.
                                         const auto& handles = zhost::keptDrawing(db).handles;
                                         const auto it = handles.find(id);
                                         if (it != handles.end() && it->second == want)
                                             found = id;
                                     });
    AcDbEntity* e = nullptr;
    // ASSERT_EQ in a void function returns from it on failure, so erase() is never called on a
    // null entity.
    ASSERT_EQ(acdbOpenObject(e, found, AcDb::kForWrite), Acad::eOk) << h;
    e->erase();
    e->close();
}

// The fixture adds nothing to ZentaTest; it gives these tests a common name.
class DxfKept : public ZentaTest
{
};

} // namespace dxfkept
