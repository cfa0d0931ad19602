// Drawings of other programs saved again: records keep their handles and links save after save,
// links to what is gone are no links, what a file version cannot hold is named, and generated
// drawings read back as they were written.
#include <QRegularExpression>
#include <QStringList>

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

namespace {

// Builds DXF text, loads it with zhost::loadDxfText, saves it with zhost::dxfText and checks the
// saved text record by record. DxfText appends code and value line pairs to build input.
// dxfRecords splits input or saved text into DxfRecord entries tagged with their section.
// recordOf, headerValue and sharedHandle then find a record by handle, find a header variable by
// name, or find a handle given twice. generatedDrawing and drawingWithHandles make whole drawings,
// opened loads one, and eraseRead finds an entity by the handle it had in the file, so each test
// opens text, optionally edits the database, saves, and compares records against the input or a
// table of expectations.
struct DxfRecord
{
    // Name from the 2 group that followed the last 0/SECTION; empty for records read before any
    // section.
    std::string section;
    // Value of the 0 group that opened the record, or the variable name such as "$HANDSEED" for a
    // header record.
    std::string type;
    // Every later code/value pair up to the next record, in file order with values trimmed; codes
    // repeat, so this is a list rather than a map.
    std::vector<std::pair<int, std::string>> groups;

    // Returns the first 5 or 105 group, so a record carrying two handle groups is known by the
    // first; 105 is where a DIMSTYLE record puts its handle. The result is empty when there is
    // none, which recordOf and sharedHandle treat as no handle.
    std::string handle() const
    {
        for (const auto& [code, value] : groups)
            if (code == 5 || code == 105)
                return value;
        return std::string();
    }
    // Collects every value with this code in file order, such as a group's 340 links; empty when
    // there is none, so callers check before calling front().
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
std::vector<DxfRecord> dxfRecords(const std::string& text)
{
    std::vector<DxfRecord> out;
    // Splitting on \r?\n reads either line ending; the trailing newline leaves one empty last
    // element, which the pair loop never reaches because it needs both a code and a value.
    const QStringList lines = QString::fromStdString(text).split(QRegularExpression("\r?\n"));
    std::string section;
    bool named = false;
    // Walks the lines two at a time as code/value pairs, so one missing line shifts every later
    // pair; an odd last line is dropped.
    for (int i = 0; i + 1 < lines.size(); i += 2) {
        // Trimming accepts codes padded like "  0", as the literal test strings write them, and
        // unpadded ones, as DxfText writes them; a code line that is no number reads as 0 under
        // QString::toInt and so opens a record.
        const int code = lines[i].trimmed().toInt();
        const std::string value = lines[i + 1].trimmed().toStdString();
        // 0/SECTION opens no record; it only arms the next 2 group as the section's name, so that
        // name never lands in the previous record's groups.
        if (code == 0 && value == "SECTION") {
            named = true;
            continue;
        }
        if (named && code == 2) {
            section = value;
            named = false;
            continue;
        }
        // ENDSEC and EOF are markers, not records; they are skipped without opening anything.
        if (code == 0 && (value == "ENDSEC" || value == "EOF"))
            continue;
        // Inside HEADER each 9 group opens a record named after the variable, with its value
        // groups following; e.g. "9 $EXTMIN, 10 1e+20, 20 1e+20, 30 1e+20" gives record $EXTMIN
        // with three groups. Groups met before any record are dropped by the !out.empty() test.
        if (code == 0 || (code == 9 && section == "HEADER"))
            out.push_back({section, value, {}});
        else if (!out.empty())
            out.back().groups.emplace_back(code, value);
    }
    return out;
}

const DxfRecord* recordOf(const std::vector<DxfRecord>& records, const std::string& handle)
{
    // Header records are skipped because $HANDSEED's value sits in a 5 group and would read as a
    // handle. The first match wins, so with a duplicated handle only the earlier record is found,
    // and the pointer stays valid only while the vector lives.
    for (const DxfRecord& r : records)
        if (r.section != "HEADER" && r.handle() == handle)
            return &r;
    return nullptr;
}

std::string headerValue(const std::vector<DxfRecord>& records, const std::string& name)
{
    // Gives the first group's value, which for a point variable is its x; e.g. $EXTMIN written as
    // 10 -100.0, 20 -100.0 gives "-100.0". Both an absent variable and one with no groups give
    // empty, so two absent variables compare equal.
    for (const DxfRecord& r : records)
        if (r.section == "HEADER" && r.type == name && !r.groups.empty())
            return r.groups.front().second;
    return std::string();
}

// The handles of the records, none twice; a record given twice is named.
std::string sharedHandle(const std::vector<DxfRecord>& records)
{
    std::set<std::string> seen;
    for (const DxfRecord& r : records) {
        const std::string h = r.handle();
        // insert's second member is false on a repeat, so the result names the second record of
        // the pair; e.g. two XRECORDs under 2B give "XRECORD 2B". An empty result means every
        // handle appears once.
        if (r.section != "HEADER" && !h.empty() && !seen.insert(h).second)
            return r.type + " " + h;
    }
    return std::string();
}

// DXF text of a drawing another program wrote (AutoCAD 2013, with subclass markers).
class DxfText
{
public:
    // Writes the code and the value each on its own line without padding; dxfRecords trims, so
    // this form and the padded literal strings parse alike.
    void g(int code, const std::string& value)
    {
        m_text += std::to_string(code) + "\n" + value + "\n";
    }
    // Writes the 0, 5 and 330 groups in that order: the record's type, its handle and its owner's
    // handle.
    void head(const char* type, const std::string& handle, const std::string& owner)
    {
        g(0, type);
        g(5, handle);
        g(330, owner);
    }
    // After head, adds the AcDbEntity marker, layer "0" and the entity's own subclass marker, so
    // the caller continues with that subclass's groups.
    void entity(const char* type, const std::string& handle, const std::string& owner,
                const char* subclass)
    {
        head(type, handle, owner);
        g(100, "AcDbEntity");
        g(8, "0");
        g(100, subclass);
    }
    // Returned by non-const reference so callers can read or append in place; generatedDrawing
    // concatenates two of these.
    std::string& text() { return m_text; }

private:
    std::string m_text;
};

std::string hex(unsigned long long h)
{
    char buf[32];
    // Prints upper-case hex without leading zeros, as handles are written: 0x100 gives "100", and
    // the largest 64-bit value gives sixteen F's, well within the buffer.
    std::snprintf(buf, sizeof buf, "%llX", h);
    return buf;
}

// A drawing with every table a writer adds (so a save adds no handle), n entities of the kinds
// the host models and keeps as read (references with attributes, old-style polylines, solids
// with their ACDSDATA body), groups and records linking random entities, and the layer table's
// dictionary of layer states.
std::string generatedDrawing(size_t n, unsigned seed)
{
    // Seeded per call, so each n gives the same drawing on every run and a failure can be
    // reproduced.
    std::mt19937 rng(seed);
    // Generated handles start at 0x100, above every fixed handle written below, the largest being
    // E1, so no generated handle meets a table, block or dictionary handle.
    unsigned long long next = 0x100;
    // Each call takes the current value and advances it, so next ends one above the last handle
    // given, which is what $HANDSEED is written as.
    const auto newHandle = [&] { return hex(next++); };
    DxfText body;
    // Writes a table head; only the LAYER table gets an extension dictionary, E0, which the
    // OBJECTS section later defines as owned by the layer table's handle 2.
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
    // Writes a symbol table record with both subclass markers, its name and flags 0; the caller
    // appends that record's own groups after it.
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
    table("DIMSTYLE", "A");
    body.g(100, "AcDbDimStyleTable");
    body.g(71, "0");
    // The dimension style record is written by hand because its handle goes in a 105 group rather
    // than 5; DxfRecord::handle reads both, so the test still checks it under 27.
    body.g(0, "DIMSTYLE");
    body.g(105, "27");
    body.g(330, "A");
    body.g(100, "AcDbSymbolTableRecord");
    body.g(100, "AcDbDimStyleTableRecord");
    body.g(2, "Standard");
    body.g(70, "0");
    body.g(0, "ENDTAB");
    // 1F and 1B are the two spaces and 30 is BOX; these are the owners that the BLOCK and ENDBLK
    // pairs below name.
    table("BLOCK_RECORD", "1");
    for (const auto& [h, name] : {std::pair{"1F", "*Model_Space"}, std::pair{"1B", "*Paper_Space"},
                                  std::pair{"30", "BOX"}}) {
        record("BLOCK_RECORD", h, "1", "AcDbBlockTableRecord", name);
    }
    body.g(0, "ENDTAB");
    body.g(0, "ENDSEC");

    body.g(0, "SECTION");
    body.g(2, "BLOCKS");
    // Each tuple holds the owning block record, the BLOCK's handle, the ENDBLK's handle and the
    // block's name.
    for (const auto& [owner, begin, end, name] :
         {std::tuple{"1F", "20", "21", "*Model_Space"},
          std::tuple{"1B", "1C", "1D", "*Paper_Space"}, std::tuple{"30", "31", "32", "BOX"}}) {
        body.entity("BLOCK", begin, owner, "AcDbBlockBegin");
        body.g(2, name);
        // BOX has an attribute definition, so it gets block flag 2, the DXF flag for that; the
        // INSERTs below fill its TAG attribute.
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

    // entities keeps each top-level entity's handle for the groups and the record to link; solids
    // keeps the 3DSOLIDs' handles for the ACDSDATA section.
    std::vector<std::string> entities, solids;
    // There are eight equally likely outcomes and seven named cases, so kind 7 falls to the
    // default and about one entity in eight is a 3DSOLID.
    std::uniform_int_distribution<int> kind(0, 7);
    std::uniform_real_distribution<double> coordinate(-1000.0, 1000.0);
    // Writes a point at code, code+10 and code+20 with z 0; e.g. point(11) writes groups 11, 21
    // and 31.
    const auto point = [&](int code) {
        body.g(code, std::to_string(coordinate(rng)));
        body.g(code + 10, std::to_string(coordinate(rng)));
        body.g(code + 20, "0.0");
    };
    body.g(0, "SECTION");
    body.g(2, "ENTITIES");
    // One draw of kind per entity; INSERT and POLYLINE take extra handles for their sub-entities,
    // so top-level handles are not always consecutive.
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
            // 66 1 says sub-entities follow: the ATTRIB and the SEQEND below, both owned by the
            // INSERT's handle h, each with a handle of its own.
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
            // The SEQEND is written with head and only the AcDbEntity marker, as no subclass
            // follows it.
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
            // Two vertices owned by the polyline; with its SEQEND and its own handle, a POLYLINE
            // takes four handles.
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
            // Kept so that the ACDSDATA section can write a record naming each solid by handle.
            solids.push_back(h);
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
    // any is built as 0..0 for an empty drawing; with n=0 there are no groups, and the record
    // takes min(0,20)=0 links, so entities is never indexed while empty.
    std::vector<std::pair<std::string, std::string>> groups; // name, handle
    // (n+9)/10 rounds up: n=7 gives one group, n=60 gives six and n=0 gives none, so an empty
    // drawing writes an empty group dictionary.
    for (size_t i = 0; i < (n + 9) / 10; ++i)
        groups.emplace_back("G" + std::to_string(i), newHandle());
    // Taken after the groups' handles, this is the highest handle before $HANDSEED; for n=0 it is
    // 100 and the seed is 101.
    const std::string records = newHandle();
    body.g(0, "SECTION");
    body.g(2, "OBJECTS");
    // Root dictionary C, owned by 0, names the group dictionary D and the linking record, and both
    // name C as their owner.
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
        // Three random members per group, so a group may list one entity twice and an entity may
        // be in several groups.
        for (int k = 0; k < 3; ++k)
            body.g(340, entities[any(rng)]);
    }
    body.head("XRECORD", records, "C");
    body.g(100, "AcDbXrecord");
    body.g(280, "1");
    // At most 20 links, with 330 on even k and 340 on odd k, so the record links entities through
    // both codes the test compares.
    for (size_t k = 0; k < std::min<size_t>(entities.size(), 20); ++k)
        body.g(k % 2 ? 340 : 330, entities[any(rng)]);
    // E0 is the layer table's extension dictionary, owned by 2; it holds the layer states
    // dictionary E1 through a 360 link.
    body.head("DICTIONARY", "E0", "2");
    body.g(100, "AcDbDictionary");
    body.g(281, "1");
    body.g(3, "ACAD_LAYERSTATES");
    body.g(360, "E1");
    body.head("DICTIONARY", "E1", "E0");
    body.g(100, "AcDbDictionary");
    body.g(281, "1");
    body.g(0, "ENDSEC");

    // The section is written only when there is a solid; each record names its solid through 320.
    if (!solids.empty()) {
        body.g(0, "SECTION");
        body.g(2, "ACDSDATA");
        body.g(70, "2");
        body.g(71, "2");
        // One ACDSRECORD per solid in the order the solids were made, which is the order in which
        // the test's before and after lists compare them.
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

    // The header is built last because $HANDSEED depends on every handle the body took; it is then
    // placed in front of the body.
    DxfText file;
    file.g(0, "SECTION");
    file.g(2, "HEADER");
    file.g(9, "$ACADVER");
    file.g(1, "AC1027");
    file.g(9, "$HANDSEED");
    file.g(5, hex(next));
    file.g(9, "$EXTMIN");
    // $EXTMIN above $EXTMAX is the no-extents pair, which the test expects back unchanged when n
    // is 0.
    for (int code : {10, 20, 30})
        file.g(code, "1e+20");
    file.g(9, "$EXTMAX");
    for (int code : {10, 20, 30})
        file.g(code, "-1e+20");
    file.g(0, "ENDSEC");
    return file.text() + body.text();
}

std::unique_ptr<AcDbDatabase> opened(const std::string& text, std::vector<std::string>* leftOut)
{
    std::string error;
    // leftOut receives one message per kind of record the load did not keep, in the form the tests
    // compare.
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error, "plan.dxf", leftOut));
    // EXPECT rather than ASSERT lets the helper return null with the error shown, and each caller
    // then stops with ASSERT_NE on that null.
    EXPECT_NE(db, nullptr) << error;
    return db;
}

class DxfKept : public ZentaTest
{
};

} // namespace

// What is read is what is written and read back, over generated drawings from empty to
// thousands of entities: the drawing, every record under its handle with its links, the next
// free handle; and a second save is the first.
TEST_F(DxfKept, GeneratedDrawingsReadBackAsWritten)
{
    // Sizes run from empty, which still writes every table, block and dictionary, up to thousands
    // of entities with hundreds of groups.
    for (const size_t n : {0u, 1u, 2u, 7u, 60u, 500u, 3000u}) {
        SCOPED_TRACE(n);
        // Seed n+1 keeps each size's drawing fixed from run to run.
        const std::string input = generatedDrawing(n, static_cast<unsigned>(n) + 1);
        std::vector<std::string> leftOut;
        std::unique_ptr<AcDbDatabase> db = opened(input, &leftOut);
        ASSERT_NE(db, nullptr);
        // gtest streams the message only when the expectation fails, so front() is read only when
        // leftOut holds something.
        EXPECT_TRUE(leftOut.empty()) << leftOut.front();
        const std::string saved = zhost::dxfText(db.get());

        // read is the parsed input and written is the first save; the checks below compare them
        // handle by handle.
        const std::vector<DxfRecord> read = dxfRecords(input), written = dxfRecords(saved);
        EXPECT_EQ(sharedHandle(written), "");
        // The input already holds every table a writer adds, so the save takes no new handle and
        // the seed must come back unchanged.
        EXPECT_EQ(headerValue(written, "$HANDSEED"), headerValue(read, "$HANDSEED"));
        // Read as no extents: still none while nothing is drawn, else what is drawn.
        if (n == 0) {
            EXPECT_EQ(headerValue(written, "$EXTMIN"), "1e+20");
            EXPECT_EQ(headerValue(written, "$EXTMAX"), "-1e+20");
        } else {
            // These compare x only, since headerValue gives the first group. Coordinates lie in
            // -1000..1000, so a min of 1e+20 kept from the input, or one of -1e+20, would fail one
            // of the two checks.
            EXPECT_LT(std::stod(headerValue(written, "$EXTMIN")),
                      std::stod(headerValue(written, "$EXTMAX")));
            EXPECT_GT(std::stod(headerValue(written, "$EXTMIN")), -1001.0);
        }
        // Counts the checked records that carry handles; tables, block records and dictionaries
        // count too, so even n=0 exceeds n.
        size_t checked = 0;
        for (const DxfRecord& r : read) {
            const std::string h = r.handle();
            if (r.section == "HEADER" || h.empty())
                continue;
            const DxfRecord* out = recordOf(written, h);
            ASSERT_NE(out, nullptr) << r.type << " " << h << " is not written";
            EXPECT_EQ(out->type, r.type) << h;
            // The link codes compared are 102 brackets, 320, 330 owners and reactors, and the 340,
            // 350 and 360 links; vector equality also requires their order within each code.
            for (int code : {102, 320, 330, 340, 350, 360})
                EXPECT_EQ(out->values(code), r.values(code)) << r.type << " " << h << " " << code;
            ++checked;
        }
        EXPECT_GT(checked, n);
        // The solids' bodies name their solids.
        std::vector<std::string> before, after;
        // Takes the first 320 of each ACDSDATA record, with "" for a record that has none, so the
        // lists line up record by record.
        for (const DxfRecord& r : read)
            if (r.section == "ACDSDATA")
                before.push_back(r.values(320).empty() ? "" : r.values(320).front());
        for (const DxfRecord& r : written)
            if (r.section == "ACDSDATA")
                after.push_back(r.values(320).empty() ? "" : r.values(320).front());
        EXPECT_EQ(after, before);

        // The saved text must open with nothing left out, and its dump must match the first
        // database's.
        std::unique_ptr<AcDbDatabase> again = opened(saved, &leftOut);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(leftOut.empty()) << leftOut.front();
        EXPECT_EQ(zhost::dumpDatabase(again.get()), zhost::dumpDatabase(db.get()));
        // Compared with == inside EXPECT_TRUE, so a failure prints the short message rather than
        // both texts.
        EXPECT_TRUE(zhost::dxfText(again.get()) == saved) << "the second save differs";
    }
}

namespace {

// Erases the entity of the drawing read with handle h (its handle in the file).
void eraseRead(AcDbDatabase* db, const std::string& h)
{
    AcDbObjectId found;
    // File handles are hex text, so "2A" becomes 42 to match the numbers kept from the read.
    const unsigned long long want = std::stoull(h, nullptr, 16);
    // Both spaces are searched because the entity could be in either; the last match wins.
    for (const wchar_t* space : {L"*Model_Space", L"*Paper_Space"})
        zhost::forEachReadableEntity(zhost::blockRecordId(db, space),
                                     [&](AcDbObjectId id, const AcDbEntity*) {
                                         // keptDrawing(db).handles maps object ids to the handle
                                         // each had in the file.
                                         const auto& handles = zhost::keptDrawing(db).handles;
                                         const auto it = handles.find(id);
                                         if (it != handles.end() && it->second == want)
                                             found = id;
                                     });
    AcDbEntity* e = nullptr;
    // When no entity had handle h, found stays a null id and the open is expected to fail; ASSERT
    // here returns only from this helper, and the message names h.
    ASSERT_EQ(acdbOpenObject(e, found, AcDb::kForWrite), Acad::eOk) << h;
    e->erase();
    e->close();
}

} // namespace

// Kept objects and sections name the entities they named when read, and lose their links to
// entities erased since: a group no longer lists them, a record's link is no link, an erased
// entity's dictionary goes with it (and the entry naming it), a solid's body names no solid.
TEST_F(DxfKept, KeptObjectsLoseTheirLinksToErasedEntities)
{
    DxfText t;
    t.g(0, "SECTION");
    t.g(2, "ENTITIES");
    // Two lines: 2A carries the reactor to group 40 and the extension dictionary 50, written by
    // hand so its 102 groups come before the owner 330; 2B is plain.
    for (const char* h : {"2A", "2B"}) {
        t.g(0, "LINE");
        t.g(5, h);
        if (std::string(h) == "2A") {
            t.g(102, "{ACAD_REACTORS");
            t.g(330, "40");
            t.g(102, "}");
            t.g(102, "{ACAD_XDICTIONARY");
            t.g(360, "50");
            t.g(102, "}");
        }
        t.g(330, "1F");
        t.g(100, "AcDbEntity");
        t.g(8, "0");
        t.g(100, "AcDbLine");
        for (int code : {10, 20, 30, 11, 21, 31})
            t.g(code, code == 11 ? "1.0" : "0.0");
    }
    // The solid has no body groups; the ACDSDATA record below names it through 320 only.
    t.entity("3DSOLID", "2C", "1F", "AcDbModelerGeometry");
    t.g(70, "1");
    t.g(0, "ENDSEC");
    t.g(0, "SECTION");
    t.g(2, "OBJECTS");
    t.head("DICTIONARY", "C", "0");
    t.g(100, "AcDbDictionary");
    // The root names the group dictionary, the note XRECORD 51 (owned by 50) and the record 60, so
    // erasing 2A must take the NOTES entry as well.
    for (const auto& [name, h] :
         {std::pair{"ACAD_GROUP", "D"}, std::pair{"NOTES", "51"}, std::pair{"LINKS", "60"}}) {
        t.g(3, name);
        t.g(350, h);
    }
    t.head("DICTIONARY", "D", "C");
    t.g(100, "AcDbDictionary");
    t.g(3, "CABLE");
    t.g(350, "40");
    t.head("GROUP", "40", "D");
    t.g(100, "AcDbGroup");
    t.g(300, "");
    t.g(70, "0");
    t.g(71, "1");
    t.g(340, "2A");
    t.g(340, "2B");
    t.head("DICTIONARY", "50", "2A"); // the first line's own dictionary
    t.g(100, "AcDbDictionary");
    t.g(3, "NOTE");
    t.g(360, "51");
    t.head("XRECORD", "51", "50");
    t.g(100, "AcDbXrecord");
    t.g(1, "a note");
    // Record 60 lists reactors 2A and C before its owner C, then the data links 330 2A, 340 2B and
    // 340 2A, so the table below can tell a dropped reactor from a nulled link.
    t.g(0, "XRECORD");
    t.g(5, "60");
    t.g(102, "{ACAD_REACTORS");
    t.g(330, "2A");
    t.g(330, "C");
    t.g(102, "}");
    t.g(330, "C");
    t.g(100, "AcDbXrecord");
    t.g(280, "1");
    t.g(330, "2A");
    t.g(340, "2B");
    t.g(340, "2A");
    t.g(0, "ENDSEC");
    t.g(0, "SECTION");
    t.g(2, "ACDSDATA");
    t.g(0, "ACDSRECORD");
    t.g(2, "AcDbDs::ID");
    t.g(280, "10");
    t.g(320, "2C");
    t.g(0, "ENDSEC");
    t.g(0, "EOF");

    std::vector<std::string> leftOut;
    std::unique_ptr<AcDbDatabase> db = opened(t.text(), &leftOut);
    ASSERT_NE(db, nullptr);
    EXPECT_TRUE(leftOut.empty()) << leftOut.front();

    struct Expected
    {
        const char* handle;
        int code;
        std::vector<std::string> before, after; // after: with 2A and 2C erased, null: gone
        // When gone is set, the record must be absent after the erase and after is unused.
        bool gone;
    };
    // Each row gives a handle, a code, and that code's values before and after erasing 2A and 2C.
    // Record 60's 330 row shows both rules: the reactor 2A is removed while the data link 2A
    // becomes 0, so {2A, C, C, 2A} turns into {C, C, 0}.
    const std::vector<Expected> table = {
        {"40", 340, {"2A", "2B"}, {"2B"}, false},                    // the group
        {"60", 330, {"2A", "C", "C", "2A"}, {"C", "C", "0"}, false}, // a reactor goes
        {"60", 340, {"2B", "2A"}, {"2B", "0"}, false},
        {"50", 360, {"51"}, {}, true}, // the erased line's dictionary and what it holds
        {"51", 330, {"50"}, {}, true},
        {"C", 350, {"D", "51", "60"}, {"D", "60"}, false}, // its entry in the root
        {"C", 3, {"ACAD_GROUP", "NOTES", "LINKS"}, {"ACAD_GROUP", "LINKS"}, false},
    };
    // Saved before any erase, to check that the load kept every link as given.
    const std::vector<DxfRecord> before = dxfRecords(zhost::dxfText(db.get()));
    for (const Expected& e : table) {
        const DxfRecord* r = recordOf(before, e.handle);
        ASSERT_NE(r, nullptr) << e.handle;
        EXPECT_EQ(r->values(e.code), e.before) << e.handle << " " << e.code;
    }
    // Returns the first 320 value of an ACDSDATA record, or empty when there is none.
    const auto solidLink = [](const std::vector<DxfRecord>& records) {
        for (const DxfRecord& r : records)
            if (r.section == "ACDSDATA" && !r.values(320).empty())
                return r.values(320).front();
        return std::string();
    };
    EXPECT_EQ(solidLink(before), "2C");

    // Both erases go through the database, so only the next save can show them.
    eraseRead(db.get(), "2A");
    eraseRead(db.get(), "2C");
    const std::string saved = zhost::dxfText(db.get());
    const std::vector<DxfRecord> after = dxfRecords(saved);
    for (const Expected& e : table) {
        const DxfRecord* r = recordOf(after, e.handle);
        if (e.gone) {
            EXPECT_EQ(r, nullptr) << e.handle << " is still written";
            continue;
        }
        ASSERT_NE(r, nullptr) << e.handle;
        EXPECT_EQ(r->values(e.code), e.after) << e.handle << " " << e.code;
    }
    // The body record is still written, but its link is now 0 instead of 2C.
    EXPECT_EQ(solidLink(after), "0");
    EXPECT_EQ(sharedHandle(after), "");
    std::unique_ptr<AcDbDatabase> again = opened(saved, &leftOut);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(leftOut.empty()) << leftOut.front();
}

// Objects a file's version cannot hold (an R12 file's), and objects whose owner or block the
// file does not hold, are not carried into the file saved; each kind is named on opening.
TEST_F(DxfKept, ObjectsTheFileCannotHoldAreNamedAndLeftOut)
{
    // The only inputs are the version and the layout's 330 block link. The root C names the layout
    // dictionary D and an entry ORPHAN naming E, which is owned by 77, a handle no record carries.
    const auto drawing = [](const char* version, const char* layoutBlock) {
        DxfText t;
        t.g(0, "SECTION");
        t.g(2, "HEADER");
        t.g(9, "$ACADVER");
        t.g(1, version);
        t.g(0, "ENDSEC");
        t.g(0, "SECTION");
        t.g(2, "TABLES");
        t.g(0, "TABLE");
        t.g(2, "BLOCK_RECORD");
        t.head("BLOCK_RECORD", "1F", "0");
        t.g(2, "*Model_Space");
        t.g(0, "ENDTAB");
        t.g(0, "ENDSEC");
        t.g(0, "SECTION");
        t.g(2, "ENTITIES");
        t.entity("LINE", "2A", "1F", "AcDbLine");
        for (int code : {10, 20, 30, 11, 21, 31})
            t.g(code, "0.0");
        t.g(0, "ENDSEC");
        t.g(0, "SECTION");
        t.g(2, "OBJECTS");
        t.head("DICTIONARY", "C", "0");
        t.g(100, "AcDbDictionary");
        t.g(3, "ACAD_LAYOUT");
        t.g(350, "D");
        t.g(3, "ORPHAN");
        t.g(350, "E");
        t.g(0, "DICTIONARY");
        t.g(5, "D");
        t.g(102, "{ACAD_REACTORS"); // a reactor the file does not hold is no owner
        t.g(330, "99");
        t.g(102, "}");
        t.g(330, "C");
        t.g(100, "AcDbDictionary");
        t.g(3, "Layout1");
        t.g(350, "F");
        t.head("LAYOUT", "F", "D");
        t.g(100, "AcDbPlotSettings");
        t.g(100, "AcDbLayout");
        t.g(1, "Layout1");
        // 1F is the model space record above; BAD names no record.
        t.g(330, layoutBlock);
        t.head("XRECORD", "E", "77"); // owned by nothing the file holds
        t.g(100, "AcDbXrecord");
        t.head("XRECORD", "E1", "E"); // owned by that
        t.g(100, "AcDbXrecord");
        t.g(0, "ENDSEC");
        t.g(0, "EOF");
        return t.text();
    };
    struct Case
    {
        const char* name;
        const char* version;
        const char* layoutBlock;
        std::vector<std::string> leftOut;
        std::vector<std::string> kept, notKept;
    };
    const std::vector<Case> cases = {
        {"an R12 file's objects",
         "AC1009",
         "1F",
         {"DICTIONARY (line 65): left out: a drawing of version AC1009 holds no objects (2 like "
          "it in all)",
          "LAYOUT (line 99): left out: a drawing of version AC1009 holds no objects",
          "XRECORD (line 113): left out: a drawing of version AC1009 holds no objects (2 like it "
          "in all)"},
         {},
         {"D", "E", "E1", "F"}},
        {"objects owned by nothing, a layout of no block",
         "AC1015",
         "BAD",
         {"LAYOUT (line 99, handle F), link to handle BAD: left out: it belongs to an object the "
          "file does not hold",
          "XRECORD (line 113, handle E), link to handle 77: left out: it belongs to an object the "
          "file does not hold (2 like it in all)"},
         {"C", "D"},
         {"E", "E1", "F"}},
        {"an R13 file's objects",
         "AC1012",
         "1F",
         {"XRECORD (line 113, handle E), link to handle "
          "77: left out: it belongs to an object the file "
          "does not hold (2 like it in all)"},
         {"C", "D", "F"},
         {"E", "E1"}},
        {"a layout of the model",
         "AC1015",
         "1F",
         {"XRECORD (line 113, handle E), link to handle "
          "77: left out: it belongs to an object the file "
          "does not hold (2 like it in all)"},
         {"C", "D", "F"},
         {"E", "E1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> leftOut;
        std::unique_ptr<AcDbDatabase> db = opened(drawing(c.version, c.layoutBlock), &leftOut);
        ASSERT_NE(db, nullptr);
        // Compared exactly, so an extra message or a different count fails.
        EXPECT_EQ(leftOut, c.leftOut);
        const std::string saved = zhost::dxfText(db.get());
        const std::vector<DxfRecord> records = dxfRecords(saved);
        for (const std::string& h : c.kept)
            EXPECT_NE(recordOf(records, h), nullptr) << h;
        for (const std::string& h : c.notKept)
            EXPECT_EQ(recordOf(records, h), nullptr) << h;
        // The root's entry naming what is gone goes with it.
        for (const DxfRecord& r : records) {
            if (r.section == "OBJECTS" && r.type == "DICTIONARY") {
                for (const std::string& name : r.values(3))
                    EXPECT_NE(name, "ORPHAN");
            }
        }
        // The saved text must open with nothing more left out.
        std::unique_ptr<AcDbDatabase> again = opened(saved, &leftOut);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(leftOut.empty()) << leftOut.front();
    }
}

namespace {

// A drawing whose records have the handles given, in turn: a table head, a linetype, a line, an
// arc, a polyline with two vertices and its SEQEND, the root dictionary, a record linking the
// line, a block's BLOCK and ENDBLK.
std::string drawingWithHandles(const std::vector<std::string>& h, const std::string& handseed)
{
    DxfText t;
    t.g(0, "SECTION");
    t.g(2, "HEADER");
    t.g(9, "$ACADVER");
    t.g(1, "AC1027");
    // An empty handseed writes no $HANDSEED, so new handles are chosen without a seed from the
    // file.
    if (!handseed.empty()) {
        t.g(9, "$HANDSEED");
        t.g(5, handseed);
    }
    t.g(0, "ENDSEC");
    t.g(0, "SECTION");
    t.g(2, "TABLES");
    t.g(0, "TABLE");
    t.g(2, "LTYPE");
    t.g(5, h[0]);
    t.g(330, "0");
    t.g(100, "AcDbSymbolTable");
    t.head("LTYPE", h[1], h[0]);
    t.g(100, "AcDbSymbolTableRecord");
    t.g(100, "AcDbLinetypeTableRecord");
    t.g(2, "DASHED");
    t.g(70, "0");
    t.g(0, "ENDTAB");
    t.g(0, "ENDSEC");
    t.g(0, "SECTION");
    t.g(2, "ENTITIES");
    t.entity("LINE", h[2], "1F", "AcDbLine");
    for (int code : {10, 20, 30, 11, 21, 31})
        t.g(code, code == 11 ? "1.0" : "0.0");
    t.entity("ARC", h[3], "1F", "AcDbCircle");
    for (int code : {10, 20, 30})
        t.g(code, "0.0");
    t.g(40, "1.0");
    t.g(100, "AcDbArc");
    t.g(50, "0.0");
    t.g(51, "90.0");
    t.entity("POLYLINE", h[4], "1F", "AcDb2dPolyline");
    t.g(66, "1");
    t.g(70, "0");
    for (int k = 0; k < 2; ++k) {
        t.entity("VERTEX", h[5 + k], h[4], "AcDbVertex");
        t.g(100, "AcDb2dVertex");
        t.g(10, std::to_string(k));
        t.g(20, "0.0");
    }
    t.entity("SEQEND", h[7], h[4], "AcDbEntity");
    t.g(0, "ENDSEC");
    t.g(0, "SECTION");
    t.g(2, "BLOCKS");
    // BLOCK and ENDBLK are written without owner or subclass markers, and no BLOCK_RECORD table is
    // written.
    t.g(0, "BLOCK");
    t.g(5, h[10]);
    t.g(8, "0");
    t.g(2, "BOX");
    t.g(70, "0");
    t.g(10, "0.0");
    t.g(20, "0.0");
    t.g(0, "ENDBLK");
    t.g(5, h[11]);
    t.g(8, "0");
    t.g(0, "ENDSEC");
    t.g(0, "SECTION");
    t.g(2, "OBJECTS");
    t.head("DICTIONARY", h[8], "0");
    t.g(100, "AcDbDictionary");
    t.g(3, "LINK");
    t.g(350, h[9]);
    t.head("XRECORD", h[9], h[8]);
    t.g(100, "AcDbXrecord");
    // The record links the line h[2]; the test checks that the link still names the line in every
    // save.
    t.g(340, h[2]);
    t.g(0, "ENDSEC");
    t.g(0, "EOF");
    return t.text();
}

} // namespace

// Handles at or near the top of the range, or next to where new handles start: every record of
// the saved drawing has a handle of its own, also with lines added, and the record's link
// still names the line.
TEST_F(DxfKept, HandlesAtTheTopOfTheRangeAreNeverShared)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> handles;
        std::string handseed;
    };
    // Sixteen F's, the largest 64-bit handle.
    const std::string top = "FFFFFFFFFFFFFFFF";
    // Each list has twelve handles, h[0] to h[11], in the order drawingWithHandles uses them.
    const std::vector<Case> cases = {
        {"the last handles",
         {top, "FFFFFFFFFFFFFFFE", "FFFFFFFFFFFFFFFD", "FFFFFFFFFFFFFFFC", "FFFFFFFFFFFFFFFB",
          "FFFFFFFFFFFFFFFA", "FFFFFFFFFFFFFFF9", "FFFFFFFFFFFFFFF8", "FFFFFFFFFFFFFFF7",
          "FFFFFFFFFFFFFFF6", "FFFFFFFFFFFFFFF5", "FFFFFFFFFFFFFFF4"},
         top},
        {"the last handle among small ones, no seed",
         {"1", top, "3", "4", "5", "6", "7", "8", "9", "A", "B", "C"},
         ""},
        {"where new handles start",
         {"3FFFFFFFFFFFFFFE", "3FFFFFFFFFFFFFFF", "4000000000000000", "4000000000000001",
          "4000000000000002", "3FFFFFFFFFFFFFFD", "4000000000000003", "3FFFFFFFFFFFFFFC",
          "4000000000000004", "4000000000000005", "3FFFFFFFFFFFFFFB", "4000000000000006"},
         "4000000000000007"},
        {"small handles, a seed at the top",
         {"10", "11", "12", "13", "14", "15", "16", "17", "18", "19", "1A", "1B"},
         top},
    };
    // Small handles and no seed, each kind of record the highest in turn: new handles start
    // above it.
    std::vector<Case> all = cases;
    // Each pair names a record and its index in the handle list; e.g. {"a SEQEND", 7} gives
    // handles 10 to 16, then 100, then 18 to 1B, so the SEQEND holds the highest handle.
    for (const auto& [name, at] :
         {std::pair{"a table head", 0}, std::pair{"a SEQEND", 7}, std::pair{"an object", 9},
          std::pair{"a BLOCK", 10}, std::pair{"an ENDBLK", 11}}) {
        Case c{name, {}, ""};
        for (int i = 0; i < 12; ++i)
            c.handles.push_back(i == at ? "100" : hex(0x10 + i));
        all.push_back(c);
    }
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> leftOut;
        std::unique_ptr<AcDbDatabase> db =
            opened(drawingWithHandles(c.handles, c.handseed), &leftOut);
        ASSERT_NE(db, nullptr);
        EXPECT_TRUE(leftOut.empty()) << leftOut.front();
        // The three lines added after the load take new handles, which must not meet any read one.
        for (int i = 0; i < 3; ++i)
            zentatest::appendEntity(db.get(),
                                    new AcDbLine(AcGePoint3d(i, 5, 0), AcGePoint3d(i, 6, 0)));
        // The second round saves the database opened from the first save, so the handles chosen
        // once must stay unique when read back.
        for (int save = 0; save < 2; ++save) {
            const std::string saved = zhost::dxfText(db.get());
            const std::vector<DxfRecord> records = dxfRecords(saved);
            EXPECT_EQ(sharedHandle(records), "") << saved;
            std::string lineHandle, link;
            size_t lines = 0;
            for (const DxfRecord& r : records) {
                if (r.section != "HEADER" && r.type != "CLASS") {
                    // A record written with handle 0 fails here; records without a 5 or 105 give
                    // empty and pass.
                    EXPECT_NE(r.handle(), "0") << r.type;
                }
                // Counts every line and takes the first one's handle, which must be the read line
                // that the record links.
                if (r.type == "LINE" && lines++ == 0)
                    lineHandle = r.handle();
                if (r.type == "XRECORD" && !r.values(340).empty())
                    link = r.values(340).front();
            }
            // One line read plus the three added.
            EXPECT_EQ(lines, 4u);
            EXPECT_EQ(link, lineHandle);
            // Below the top, every record keeps its handle.
            static const char* const types[] = {"TABLE",      "LTYPE",   "LINE",         "ARC",
                                                "POLYLINE",   "VERTEX",  "VERTEX",       "SEQEND",
                                                "DICTIONARY", "XRECORD", "BLOCK_RECORD", "ENDBLK"};
            // Stops at the first 16-digit handle: the last-handles and straddling cases check
            // none, the small-with-no-seed case checks only h[0], and the remaining cases check
            // all twelve.
            for (size_t i = 0; i < c.handles.size() && c.handles[i].size() < 16; ++i) {
                const DxfRecord* r = recordOf(records, c.handles[i]);
                EXPECT_TRUE(r && r->type == types[i]) << types[i] << " " << c.handles[i];
            }
            std::unique_ptr<AcDbDatabase> again = opened(saved, &leftOut);
            ASSERT_NE(again, nullptr);
            // The reopened database replaces db, so the second round saves what was read back.
            db = std::move(again);
        }
    }
}

// An R12 file's entities kept as read get the subclass markers of the version written, each
// group under its own subclass: an arc's angles under AcDbArc, its centre, radius, thickness
// and extrusion under AcDbCircle; a point's and a solid's groups under theirs.
TEST_F(DxfKept, OldEntitiesGetEachGroupUnderItsSubclass)
{
    struct Case
    {
        const char* type;
        std::vector<std::pair<int, std::string>> groups; // as R12 wrote them
        // For each subclass marker, the codes expected under it in the order written.
        std::map<std::string, std::vector<int>> bySubclass;
    };
    const std::vector<Case> cases = {
        {"ARC",
         {{10, "1.0"}, {20, "2.0"}, {30, "0.0"}, {40, "5.0"}, {50, "10.0"}, {51, "80.0"}},
         {{"AcDbCircle", {10, 20, 30, 40}}, {"AcDbArc", {50, 51}}}},
        {"ARC",
         {{39, "2.0"},
          {10, "1.0"},
          {20, "2.0"},
          {30, "0.0"},
          {40, "5.0"},
          {50, "10.0"},
          {51, "80.0"},
          {210, "0.0"},
          {220, "0.0"},
          {230, "-1.0"}},
         {{"AcDbCircle", {39, 10, 20, 30, 40, 210, 220, 230}}, {"AcDbArc", {50, 51}}}},
        {"ARC",
         {{50, "10.0"}, {51, "80.0"}, {10, "1.0"}, {20, "2.0"}, {40, "5.0"}},
         {{"AcDbCircle", {10, 20, 40}}, {"AcDbArc", {50, 51}}}},
        {"POINT", {{10, "1.0"}, {20, "2.0"}, {30, "0.0"}}, {{"AcDbPoint", {10, 20, 30}}}},
        {"SOLID",
         {{10, "0.0"},
          {20, "0.0"},
          {11, "1.0"},
          {21, "0.0"},
          {12, "0.0"},
          {22, "1.0"},
          {13, "1.0"},
          {23, "1.0"}},
         {{"AcDbTrace", {10, 20, 11, 21, 12, 22, 13, 23}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " with " + std::to_string(c.groups.size()) + " groups");
        DxfText t;
        t.g(0, "SECTION");
        t.g(2, "HEADER");
        t.g(9, "$ACADVER");
        t.g(1, "AC1009");
        t.g(0, "ENDSEC");
        t.g(0, "SECTION");
        t.g(2, "ENTITIES");
        // No subclass markers, as R12 text has none; the handle and the layer come first.
        t.g(0, c.type);
        t.g(5, "2A");
        t.g(8, "0");
        for (const auto& [code, value] : c.groups)
            t.g(code, value);
        t.g(0, "ENDSEC");
        t.g(0, "EOF");
        std::vector<std::string> leftOut;
        std::unique_ptr<AcDbDatabase> db = opened(t.text(), &leftOut);
        ASSERT_NE(db, nullptr);
        const std::string saved = zhost::dxfText(db.get());
        const std::vector<DxfRecord> records = dxfRecords(saved);
        const DxfRecord* r = recordOf(records, "2A");
        ASSERT_NE(r, nullptr) << saved;
        std::map<std::string, std::vector<int>> bySubclass;
        std::string subclass;
        // Groups before the first marker and under AcDbEntity are skipped; every other group
        // counts under the last marker seen. In the third ARC case the angles, read first, must
        // come out under AcDbArc after the centre and radius under AcDbCircle.
        for (const auto& [code, value] : r->groups) {
            if (code == 100)
                subclass = value;
            else if (subclass != "AcDbEntity" && !subclass.empty())
                bySubclass[subclass].push_back(code);
        }
        // On failure, prints the saved text from the ENTITIES section on.
        EXPECT_EQ(bySubclass, c.bySubclass) << saved.substr(saved.find("ENTITIES"));
    }
}

// An erase through the host's database calls shows in the next save whichever object it takes:
// the first, a middle or the last added, in model space or a block, in a new drawing or one
// read from a file, also the last added after a save.
TEST_F(DxfKept, AnErasedEntityIsGoneFromTheNextSave)
{
    // Saves and collects the first 11 group of each LINE, the end x set by the test, so each line
    // is known by text such as "2.0".
    const auto linesOf = [](AcDbDatabase* db) {
        std::vector<std::string> out;
        for (const DxfRecord& r : dxfRecords(zhost::dxfText(db)))
            if (r.type == "LINE")
                out.push_back(r.values(11).front());
        return out;
    };
    for (const bool fromFile : {false, true}) {
        for (const bool inBlock : {false, true}) {
            // Erases the first, the middle or the last of the three lines.
            for (const int erased : {0, 1, 2}) {
                SCOPED_TRACE(std::string(fromFile ? "read" : "new")
                             + (inBlock ? " block" : " model") + " erasing "
                             + std::to_string(erased));
                std::unique_ptr<AcDbDatabase> db(new AcDbDatabase);
                // BOX is added first so that appendEntity can put the lines into it.
                if (inBlock) {
                    AcDbBlockTable* table = nullptr;
                    ASSERT_EQ(db->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
                    auto* block = new AcDbBlockTableRecord;
                    block->setName(L"BOX");
                    AcDbObjectId blockId;
                    ASSERT_EQ(table->add(blockId, block), Acad::eOk);
                    block->close();
                    table->close();
                }
                // ACDB_MODEL_SPACE or BOX, used both to add the lines and to find them again.
                const ACHAR* where = inBlock ? L"BOX" : ACDB_MODEL_SPACE;
                for (int i = 0; i < 3; ++i)
                    zentatest::appendEntity(
                        db.get(), new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(i + 1, 0, 0)),
                        where);
                // Replaces the new database with one opened from its own save, so the erase acts
                // on entities read from a file.
                if (fromFile) {
                    std::vector<std::string> leftOut;
                    db = opened(zhost::dxfText(db.get()), &leftOut);
                    ASSERT_NE(db, nullptr);
                }
                // ids[erased] and expected.erase use the same index, so the ids are taken to come
                // in the order the lines were added.
                std::vector<AcDbObjectId> ids;
                zhost::forEachReadableEntity(
                    zhost::blockRecordId(db.get(), where),
                    [&](AcDbObjectId id, const AcDbEntity*) { ids.push_back(id); });
                ASSERT_EQ(ids.size(), 3u);
                // The lines end at x 1, 2 and 3 in order; erasing index 1 leaves {"1.0", "3.0"}.
                std::vector<std::string> expected{"1.0", "2.0", "3.0"};
                EXPECT_EQ(linesOf(db.get()), expected);
                AcDbEntity* e = nullptr;
                ASSERT_EQ(acdbOpenObject(e, ids[erased], AcDb::kForWrite), Acad::eOk);
                ASSERT_EQ(e->erase(), Acad::eOk);
                e->close();
                expected.erase(expected.begin() + erased);
                EXPECT_EQ(linesOf(db.get()), expected);
                // One more added and erased after that save.
                const AcDbObjectId last = zentatest::appendEntity(
                    db.get(), new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(9, 0, 0)), where);
                // The line added after that save ends at x 9; once it is erased, the list goes
                // back to the lines left before.
                expected.push_back("9.0");
                EXPECT_EQ(linesOf(db.get()), expected);
                ASSERT_EQ(acdbOpenObject(e, last, AcDb::kForWrite), Acad::eOk);
                ASSERT_EQ(e->erase(), Acad::eOk);
                e->close();
                expected.pop_back();
                EXPECT_EQ(linesOf(db.get()), expected);
            }
        }
    }
}

// A damaged file never has the drawing saved with one handle for two records, and the text
// saved opens again: two objects under one handle, a record with a second handle, a 105 group
// where no dimension style is, a handle in a section of bare groups; a block record without a
// name is named and left out.
TEST_F(DxfKept, DamagedFilesNeverGiveOneHandleToTwoRecords)
{
    const std::string line = "  0\nLINE\n  5\n2A\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n";
    // Root dictionary C, the owner that the cases' objects name.
    const std::string dictionary = "  0\nDICTIONARY\n  5\nC\n330\n0\n100\nAcDbDictionary\n";
    struct Case
    {
        const char* name;
        std::string entities, objects, other;
        std::vector<std::string> leftOut;
        // Only two cases need a TABLES section, so it defaults to empty.
        std::string tables = {};
    };
    // Each case puts one kind of damage into otherwise valid text; e.g. in the dimension case the
    // POINT's 105 2A and the LINE's 5 2A give both records one handle. Only the unnamed block
    // record case expects a message.
    const std::vector<Case> cases = {
        {"two objects under one handle",
         line,
         dictionary + "  0\nXRECORD\n  5\n2B\n330\nC\n  0\nXRECORD\n  5\n2B\n330\nC\n",
         "",
         {}},
        {"an object with a second handle",
         line,
         dictionary + "  0\nXRECORD\n  5\n2B\n330\nC\n  5\n2A\n",
         "",
         {}},
        {"an entity with a second handle",
         "  0\nARC\n  5\n2B\n  8\n0\n 10\n0\n 20\n0\n 40\n1\n  5\n2A\n 50\n0\n 51\n90\n" + line,
         "",
         "",
         {}},
        {"a dimension with a dimension style's handle",
         "  0\nPOINT\n  5\n2B\n105\n2A\n  8\n0\n 10\n0\n 20\n0\n" + line,
         "",
         "",
         {}},
        {"a handle in a section of bare groups",
         line,
         "",
         "  0\nSECTION\n  2\nACDSDATA\n 70\n2\n  0\nACDSRECORD\n  5\n2A\n 90\n1\n  0\nENDSEC\n",
         {}},
        {"a block record without a name",
         line,
         "",
         "",
         {"BLOCK_RECORD \"\" (line 19, handle 1F): left out: a block record without a name"}},
        {"an object under a table head's handle",
         line,
         dictionary + "  0\nTABLE\n  2\nDIMSTYLE\n  5\n4\n330\nC\n",
         "",
         {},
         "  0\nTABLE\n  2\nDIMSTYLE\n  5\n4\n330\n0\n100\nAcDbSymbolTable\n 70\n0\n"
         "  0\nENDTAB\n"},
        {"the host's own application under a handle that is no number",
         "  0\nLINE\n  5\n1\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n",
         "",
         "",
         {},
         "  0\nTABLE\n  2\nAPPID\n  0\nAPPID\n  5\nZZ\n  2\nACAD\n 70\n0\n  0\nENDTAB\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1027\n  0\nENDSEC\n";
        if (c.leftOut.size() == 1)
            text += "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nBLOCK_RECORD\n"
                    "  0\nBLOCK_RECORD\n  5\n1F\n  2\n\n  0\nENDTAB\n  0\nENDSEC\n";
        if (!c.tables.empty())
            text += "  0\nSECTION\n  2\nTABLES\n" + c.tables + "  0\nENDSEC\n";
        text += "  0\nSECTION\n  2\nENTITIES\n" + c.entities + "  0\nENDSEC\n";
        if (!c.objects.empty())
            text += "  0\nSECTION\n  2\nOBJECTS\n" + c.objects + "  0\nENDSEC\n";
        text += c.other + "  0\nEOF\n";
        std::vector<std::string> leftOut;
        std::unique_ptr<AcDbDatabase> db = opened(text, &leftOut);
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(leftOut, c.leftOut);
        const std::string saved = zhost::dxfText(db.get());
        // Whatever the damage, the save must give each handle only once.
        EXPECT_EQ(sharedHandle(dxfRecords(saved)), "") << saved;
        std::unique_ptr<AcDbDatabase> again = opened(saved, &leftOut);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(leftOut.empty()) << leftOut.front();
        // The second save must equal the first, so the handles chosen to resolve the damage are
        // kept when read back.
        EXPECT_TRUE(zhost::dxfText(again.get()) == saved) << "the second save differs";
    }
}

// The extents a file gives go back with what was drawn since; the "no extents" pair (1e20 /
// -1e20) is no extents, never a box from -1e20 to 1e20.
TEST_F(DxfKept, ReadExtentsGoBackWithWhatWasDrawn)
{
    struct Case
    {
        const char* name;
        const char* min;
        const char* max;
        bool line; // a line from 0,0 to 10,5
        const char* minX;
        const char* maxY;
    };
    const Case cases[] = {
        {"no extents, nothing drawn", "1e+20", "-1e+20", false, "1e+20", "-1e+20"},
        {"no extents, a line", "1e+20", "-1e+20", true, "0.0", "5.0"},
        {"wider than the line", "-100.0", "100.0", true, "-100.0", "100.0"},
        {"beside the line", "20.0", "30.0", true, "0.0", "30.0"},
        {"extents, nothing drawn", "20.0", "30.0", false, "20.0", "30.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1027\n";
        // Each variable gets the same value for x, y and z.
        for (const auto& [name, value] : {std::pair{"$EXTMIN", c.min}, std::pair{"$EXTMAX", c.max}})
            text += std::string("  9\n") + name + "\n 10\n" + value + "\n 20\n" + value + "\n 30\n"
                    + value + "\n";
        text += "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n";
        if (c.line)
            text += "  0\nLINE\n  5\n2A\n  8\n0\n 10\n0\n 20\n0\n 11\n10\n 21\n5\n";
        text += "  0\nENDSEC\n  0\nEOF\n";
        std::vector<std::string> leftOut;
        std::unique_ptr<AcDbDatabase> db = opened(text, &leftOut);
        ASSERT_NE(db, nullptr);
        const std::vector<DxfRecord> records = dxfRecords(zhost::dxfText(db.get()));
        // Looks a header variable's group up by code, so x and y can be read apart, where
        // headerValue gives only the first group.
        const auto value = [&](const char* name, int code) {
            for (const DxfRecord& r : records)
                if (r.section == "HEADER" && r.type == name && !r.values(code).empty())
                    return r.values(code).front();
            return std::string();
        };
        EXPECT_EQ(value("$EXTMIN", 10), c.minX);
        EXPECT_EQ(value("$EXTMAX", 20), c.maxY);
    }
}

// Packed groups copied and assigned hold what they were made of, links and long values alike.
TEST(ForeignGroupsCopy, HoldsTheGroupsItWasMadeOf)
{
    std::vector<zhost::ForeignGroup> made;
    for (int i = 0; i < 300; ++i) {
        zhost::ForeignGroup g;
        // Every third group is a 340 link; the others get codes from 1001 up, e.g. i=1 gives 1001.
        g.code = i % 3 == 0 ? 340 : 1000 + i;
        // Six values, at i = 0, 50, ..., 250, are 70000 characters long; the rest are short text.
        g.value = i % 50 == 0 ? std::string(70000, 'x') : "value " + std::to_string(i);
        g.isHandle = i % 3 == 0;
        made.push_back(g);
    }
    const auto texts = [](const zhost::ForeignGroups& groups) {
        // The type comes first, then one line per group with "link" marking handle groups, so the
        // comparison covers the type, codes, values and link flags together.
        std::vector<std::string> out{std::string(groups.type())};
        for (const zhost::ForeignGroupView g : groups)
            out.push_back(std::to_string(g.code) + (g.isHandle ? " link " : " ")
                          + std::string(g.value));
        return out;
    };
    const zhost::ForeignGroups original("ARC", made);
    const std::vector<std::string> expected = texts(original);
    ASSERT_EQ(expected.size(), made.size() + 1);
    // expected[0] is the type, so expected[2] is the group for i=1: code 1001 and no link.
    EXPECT_EQ(expected[2], "1001 value 1");

    // Copy construction, assignment over a different one-group LINE value, and self-assignment
    // through a reference must each keep the same texts.
    const zhost::ForeignGroups copied(original);
    EXPECT_EQ(texts(copied), expected);
    zhost::ForeignGroups assigned("LINE", {made[1]});
    assigned = original;
    EXPECT_EQ(texts(assigned), expected);
    const zhost::ForeignGroups& same = assigned;
    assigned = same;
    EXPECT_EQ(texts(assigned), expected);
    // Assigning a default-constructed value leaves it empty.
    assigned = zhost::ForeignGroups();
    EXPECT_TRUE(assigned.empty());
}
