// Drawings of other programs saved again: handles are never shared, also at the top of the
// range or in a damaged file; old entities get their subclasses; read extents go back.
#include "dxf_kept_support.h"

using namespace dxfkept;

namespace {

// A drawing whose records have the handles given, in turn: a table head, a linetype, a line, an
// arc, a polyline with two vertices and its SEQEND, the root dictionary, a record linking the
// line, a block's BLOCK and ENDBLK.
std::string drawingWithHandles(const std::vector<std::string>& h, const std::string& handseed)
{
    // The caller must pass at least twelve handles, since indices 0 to 11 are read; the argument
    // order follows the records' order in the comment above, but h[8] to h[11] are written out of
    // order: the BLOCK and ENDBLK (h[10], h[11]) go in BLOCKS before the dictionary and record
    // (h[8], h[9]) in OBJECTS.
    DxfText t;
    t.g(0, "SECTION");
    t.g(2, "HEADER");
    t.g(9, "$ACADVER");
    t.g(1, "AC1027");
    // An empty seed leaves the $HANDSEED variable out altogether, which the "no seed" cases rely
    // on.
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
    // The linetype is linked to the table head's handle h[0], so a renumbered table head must
    // carry this link along.
    t.head("LTYPE", h[1], h[0]);
    t.g(100, "AcDbSymbolTableRecord");
    t.g(100, "AcDbLinetypeTableRecord");
    t.g(2, "DASHED");
    t.g(70, "0");
    t.g(0, "ENDTAB");
    t.g(0, "ENDSEC");
    t.g(0, "SECTION");
    t.g(2, "ENTITIES");
    // Top-level entities pass "1F" in the third argument, while the vertices and SEQEND below pass
    // the polyline's h[4] instead.
    t.entity("LINE", h[2], "1F", "AcDbLine");
    // Only group 11 gets "1.0", so the line runs from 0,0,0 to 1,0,0.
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
    // std::to_string gives "0" and "1", so the two vertices sit at x 0 and x 1.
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
    t.g(0, "BLOCK");
    // The handle read on BLOCK is expected back on a BLOCK_RECORD in the saved text; see the types
    // table in the test.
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
    // This 340 group is the link the test follows: after every save it must still equal the first
    // LINE's handle.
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
    // One drawing to open: the twelve handles passed to drawingWithHandles and the $HANDSEED text,
    // empty for none.
    struct Case
    {
        const char* name;
        std::vector<std::string> handles;
        std::string handseed;
    };
    // Sixteen hex digits, all F: the largest value a 64-bit handle can hold, so nothing can be
    // allocated above it.
    const std::string top = "FFFFFFFFFFFFFFFF";
    // The third case places handles just below and just above 4000000000000000, interleaved, with
    // the seed right after the highest of them.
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
    // Here `at` picks the record that gets "100" (0x100); the others get hex(0x10 + i), values
    // 0x10 to 0x1B, all below 0x100. For example, at = 7 makes the SEQEND the highest handle.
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
        // gtest evaluates the streamed message only when the expectation fails, so front() is
        // reached only on a non-empty list.
        EXPECT_TRUE(leftOut.empty()) << leftOut.front();
        // Three lines are added after opening, so the save must find new handles that clash with
        // none of the read ones, even when a read handle is at the top.
        for (int i = 0; i < 3; ++i)
            zentatest::appendEntity(db.get(),
                                    new AcDbLine(AcGePoint3d(i, 5, 0), AcGePoint3d(i, 6, 0)));
        // The second pass saves the drawing re-read from the first pass's text (db is replaced at
        // the end of each pass), so handles must stay unshared across a round trip too.
        for (int save = 0; save < 2; ++save) {
            const std::string saved = zhost::dxfText(db.get());
            const std::vector<DxfRecord> records = dxfRecords(saved);
            EXPECT_EQ(sharedHandle(records), "") << saved;
            std::string lineHandle, link;
            size_t lines = 0;
            for (const DxfRecord& r : records) {
                // HEADER and CLASS records are exempt; every other record must carry a handle
                // other than "0".
                if (r.section != "HEADER" && r.type != "CLASS") {
                    EXPECT_NE(r.handle(), "0") << r.type;
                }
                // The post-increment stores only the first LINE's handle, taken to be the read
                // line that the record's 340 group names.
                if (r.type == "LINE" && lines++ == 0)
                    lineHandle = r.handle();
                if (r.type == "XRECORD" && !r.values(340).empty())
                    link = r.values(340).front();
            }
            // Four lines: the one read and the three appended.
            EXPECT_EQ(lines, 4u);
            EXPECT_EQ(link, lineHandle);
            // Below the top, every record keeps its handle.
            static const char* const types[] = {"TABLE",      "LTYPE",   "LINE",         "ARC",
                                                "POLYLINE",   "VERTEX",  "VERTEX",       "SEQEND",
                                                "DICTIONARY", "XRECORD", "BLOCK_RECORD", "ENDBLK"};
            // The size test sits in the loop condition, so checking stops at the first
            // sixteen-digit handle rather than skipping it. For example, the case {"1", top, ...}
            // checks only index 0, and the fully top-range cases check none.
            for (size_t i = 0; i < c.handles.size() && c.handles[i].size() < 16; ++i) {
                const DxfRecord* r = recordOf(records, c.handles[i]);
                EXPECT_TRUE(r && r->type == types[i]) << types[i] << " " << c.handles[i];
            }
            std::unique_ptr<AcDbDatabase> again = opened(saved, &leftOut);
            ASSERT_NE(again, nullptr);
            // Replacing db lets the next pass save the drawing as read back.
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
        // The expected group codes under each subclass marker, in the order they must appear.
        std::map<std::string, std::vector<int>> bySubclass;
    };
    // The third ARC lists its angles before its centre and has no 30 group, so the regrouping
    // cannot depend on input order; the SOLID's groups are expected under AcDbTrace.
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
        // AC1009 is the version written for R12 files, so the input carries no subclass markers.
        t.g(1, "AC1009");
        t.g(0, "ENDSEC");
        t.g(0, "SECTION");
        t.g(2, "ENTITIES");
        t.g(0, c.type);
        // A fixed handle lets recordOf find the entity again in the saved text.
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
        // Each 100 group sets the current subclass. Codes seen before the first marker, or under
        // AcDbEntity, are ignored. The first ARC thus gives AcDbCircle [10, 20, 30, 40] and
        // AcDbArc [50, 51].
        std::map<std::string, std::vector<int>> bySubclass;
        std::string subclass;
        for (const auto& [code, value] : r->groups) {
            if (code == 100)
                subclass = value;
            else if (subclass != "AcDbEntity" && !subclass.empty())
                bySubclass[subclass].push_back(code);
        }
        // Map equality also compares the order of codes within each subclass; the message shows
        // only the saved text from ENTITIES on.
        EXPECT_EQ(bySubclass, c.bySubclass) << saved.substr(saved.find("ENTITIES"));
    }
}

// A damaged file never has the drawing saved with one handle for two records, and the text
// saved opens again: two objects under one handle, a record with a second handle, a 105 group
// where no dimension style is, a handle in a section of bare groups; a block record without a
// name is named and left out.
TEST_F(DxfKept, DamagedFilesNeverGiveOneHandleToTwoRecords)
{
    // The shared LINE with handle 2A, reused by most cases; the dictionary gets handle C and owner
    // "0".
    const std::string line = "  0\nLINE\n  5\n2A\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n0\n";
    const std::string dictionary = "  0\nDICTIONARY\n  5\nC\n330\n0\n100\nAcDbDictionary\n";
    struct Case
    {
        const char* name;
        std::string entities, objects, other;
        std::vector<std::string> leftOut;
        // This defaults to empty, so the earlier cases that stop at leftOut write no TABLES
        // section of their own.
        std::string tables = {};
    };
    // The line numbers in the expected messages count lines of the text assembled in the loop
    // below, so changing that assembly or these strings shifts them.
    const std::vector<Case> cases = {
        {"two objects under one handle",
         line,
         dictionary + "  0\nXRECORD\n  5\n2B\n330\nC\n  0\nXRECORD\n  5\n2B\n330\nC\n",
         "",
         {"XRECORD (line 49, handle 2B): its handle is an earlier object's too; one of the two "
          "is saved with a new handle"}},
        {"an object under an entity's handle",
         line,
         dictionary + "  0\nXRECORD\n  5\n2A\n330\nC\n",
         "",
         {"LINE (line 15, handle 2A): its handle is an earlier object's too; one of the two is "
          "saved with a new handle"}},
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
        // rfind(..., 0) == 0 is a starts-with test. Only the nameless block record case gets a
        // BLOCK_RECORD table with handle 1F and an empty name, written before everything but the
        // header.
        if (c.leftOut.size() == 1 && c.leftOut.front().rfind("BLOCK_RECORD", 0) == 0)
            text += "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nBLOCK_RECORD\n"
                    "  0\nBLOCK_RECORD\n  5\n1F\n  2\n\n  0\nENDTAB\n  0\nENDSEC\n";
        if (!c.tables.empty())
            text += "  0\nSECTION\n  2\nTABLES\n" + c.tables + "  0\nENDSEC\n";
        text += "  0\nSECTION\n  2\nENTITIES\n" + c.entities + "  0\nENDSEC\n";
        if (!c.objects.empty())
            text += "  0\nSECTION\n  2\nOBJECTS\n" + c.objects + "  0\nENDSEC\n";
        // Sections go in a fixed order: header, the optional block record table, the case's
        // tables, entities, optional objects, then the case's other text.
        text += c.other + "  0\nEOF\n";
        std::vector<std::string> leftOut;
        std::unique_ptr<AcDbDatabase> db = opened(text, &leftOut);
        ASSERT_NE(db, nullptr);
        // The messages must match exactly, including their order and the line numbers within them.
        EXPECT_EQ(leftOut, c.leftOut);
        const std::string saved = zhost::dxfText(db.get());
        EXPECT_EQ(sharedHandle(dxfRecords(saved)), "") << saved;
        std::unique_ptr<AcDbDatabase> again = opened(saved, &leftOut);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(leftOut.empty()) << leftOut.front();
        // The re-read drawing must save to byte-identical text.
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
        // The line's end points 0,0 to 10,5 give the expected 0.0 for min x and 5.0 for max y when
        // no extents are read.
        bool line; // a line from 0,0 to 10,5
        const char* minX;
        const char* maxY;
    };
    // For "beside the line", reading 20..30 with the line drawn gives min x 0.0 from the line and
    // max y 30.0 from the read extents: a union of the two.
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
        // The same value is written for x, y and z of each variable.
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
        // This returns the first value of the given code in the named HEADER record, or an empty
        // string when it is absent.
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
    // Every third group (i = 0, 3, ...) is a 340 link; the rest use codes 1000 + i. Every fiftieth
    // value is 70000 characters long, and i = 0 and 150 make that a long link.
    for (int i = 0; i < 300; ++i) {
        zhost::ForeignGroup g;
        g.code = i % 3 == 0 ? 340 : 1000 + i;
        g.value = i % 50 == 0 ? std::string(70000, 'x') : "value " + std::to_string(i);
        g.isHandle = i % 3 == 0;
        made.push_back(g);
    }
    // The type comes first, then one text per group, with " link " marking handle groups.
    const auto texts = [](const zhost::ForeignGroups& groups) {
        std::vector<std::string> out{std::string(groups.type())};
        for (const zhost::ForeignGroupView g : groups)
            out.push_back(std::to_string(g.code) + (g.isHandle ? " link " : " ")
                          + std::string(g.value));
        return out;
    };
    const zhost::ForeignGroups original("ARC", made);
    const std::vector<std::string> expected = texts(original);
    // One more than the group count, for the type entry.
    ASSERT_EQ(expected.size(), made.size() + 1);
    // Entry 2 is group i = 1: code 1001, not a link, value "value 1".
    EXPECT_EQ(expected[2], "1001 value 1");

    const zhost::ForeignGroups copied(original);
    EXPECT_EQ(texts(copied), expected);
    // The target starts as a different, smaller object, so assignment must replace its type and
    // groups.
    zhost::ForeignGroups assigned("LINE", {made[1]});
    assigned = original;
    EXPECT_EQ(texts(assigned), expected);
    const zhost::ForeignGroups& same = assigned;
    // Self-assignment through a reference must leave the contents intact.
    assigned = same;
    EXPECT_EQ(texts(assigned), expected);
    // Assigning a default-constructed object must leave the target empty.
    assigned = zhost::ForeignGroups();
    EXPECT_TRUE(assigned.empty());
}
