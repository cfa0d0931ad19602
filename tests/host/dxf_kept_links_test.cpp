// Drawings of other programs saved again: records keep their links save after save, links to
// what is gone are no links, what the file cannot hold is named and left out, and generated
// drawings read back as they were written.
#include "dxf_kept_support.h"

using namespace dxfkept;

// What is read is what is written and read back, over generated drawings from empty to
// thousands of entities: the drawing, every record under its handle with its links, the next
// free handle; and a second save is the first.
TEST_F(DxfKept, GeneratedDrawingsReadBackAsWritten)
{
    for (const size_t n : {0u, 1u, 2u, 7u, 60u, 500u, 3000u}) {
        SCOPED_TRACE(n);
        const std::string input = generatedDrawing(n, static_cast<unsigned>(n) + 1);
        std::vector<std::string> leftOut;
        std::unique_ptr<AcDbDatabase> db = opened(input, &leftOut);
        ASSERT_NE(db, nullptr);
        EXPECT_TRUE(leftOut.empty()) << leftOut.front();
        const std::string saved = zhost::dxfText(db.get());

        const std::vector<DxfRecord> read = dxfRecords(input), written = dxfRecords(saved);
        EXPECT_EQ(sharedHandle(written), "");
        EXPECT_EQ(headerValue(written, "$HANDSEED"), headerValue(read, "$HANDSEED"));
        // Read as no extents: still none while nothing is drawn, else what is drawn.
        if (n == 0) {
            EXPECT_EQ(headerValue(written, "$EXTMIN"), "1e+20");
            EXPECT_EQ(headerValue(written, "$EXTMAX"), "-1e+20");
        } else {
            EXPECT_LT(std::stod(headerValue(written, "$EXTMIN")),
                      std::stod(headerValue(written, "$EXTMAX")));
            EXPECT_GT(std::stod(headerValue(written, "$EXTMIN")), -1001.0);
        }
        size_t checked = 0;
        for (const DxfRecord& r : read) {
            const std::string h = r.handle();
            if (r.section == "HEADER" || h.empty())
                continue;
            const DxfRecord* out = recordOf(written, h);
            ASSERT_NE(out, nullptr) << r.type << " " << h << " is not written";
            EXPECT_EQ(out->type, r.type) << h;
            for (int code : {102, 320, 330, 340, 350, 360})
                EXPECT_EQ(out->values(code), r.values(code)) << r.type << " " << h << " " << code;
            ++checked;
        }
        EXPECT_GT(checked, n);
        // The solids' bodies name their solids.
        std::vector<std::string> before, after;
        for (const DxfRecord& r : read)
            if (r.section == "ACDSDATA")
                before.push_back(r.values(320).empty() ? "" : r.values(320).front());
        for (const DxfRecord& r : written)
            if (r.section == "ACDSDATA")
                after.push_back(r.values(320).empty() ? "" : r.values(320).front());
        EXPECT_EQ(after, before);

        std::unique_ptr<AcDbDatabase> again = opened(saved, &leftOut);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(leftOut.empty()) << leftOut.front();
        EXPECT_EQ(zhost::dumpDatabase(again.get()), zhost::dumpDatabase(db.get()));
        EXPECT_TRUE(zhost::dxfText(again.get()) == saved) << "the second save differs";
    }
}

// Kept objects and sections name the entities they named when read, and lose their links to
// entities erased since: a group no longer lists them, a record's link is no link, an erased
// entity's dictionary goes with it (and the entry naming it), a solid's body names no solid.
TEST_F(DxfKept, KeptObjectsLoseTheirLinksToErasedEntities)
{
    DxfText t;
    t.g(0, "SECTION");
    t.g(2, "ENTITIES");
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
    t.entity("3DSOLID", "2C", "1F", "AcDbModelerGeometry");
    t.g(70, "1");
    t.g(0, "ENDSEC");
    t.g(0, "SECTION");
    t.g(2, "OBJECTS");
    t.head("DICTIONARY", "C", "0");
    t.g(100, "AcDbDictionary");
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
        bool gone;
    };
    const std::vector<Expected> table = {
        {"40", 340, {"2A", "2B"}, {"2B"}, false},                    // the group
        {"60", 330, {"2A", "C", "C", "2A"}, {"C", "C", "0"}, false}, // a reactor goes
        {"60", 340, {"2B", "2A"}, {"2B", "0"}, false},
        {"50", 360, {"51"}, {}, true}, // the erased line's dictionary and what it holds
        {"51", 330, {"50"}, {}, true},
        {"C", 350, {"D", "51", "60"}, {"D", "60"}, false}, // its entry in the root
        {"C", 3, {"ACAD_GROUP", "NOTES", "LINKS"}, {"ACAD_GROUP", "LINKS"}, false},
    };
    const std::vector<DxfRecord> before = dxfRecords(zhost::dxfText(db.get()));
    for (const Expected& e : table) {
        const DxfRecord* r = recordOf(before, e.handle);
        ASSERT_NE(r, nullptr) << e.handle;
        EXPECT_EQ(r->values(e.code), e.before) << e.handle << " " << e.code;
    }
    const auto solidLink = [](const std::vector<DxfRecord>& records) {
        for (const DxfRecord& r : records)
            if (r.section == "ACDSDATA" && !r.values(320).empty())
                return r.values(320).front();
        return std::string();
    };
    EXPECT_EQ(solidLink(before), "2C");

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
          "file does not hold",
          "XRECORD (line 121, handle E1), link to handle E: left out: it belongs to an object "
          "left out",
          "DICTIONARY (line 81, handle D), link to handle 99: a link to an object the host does "
          "not keep is written as no link"},
         {"C", "D"},
         {"E", "E1", "F"}},
        {"an R13 file's objects",
         "AC1012",
         "1F",
         {"XRECORD (line 113, handle E), link to handle 77: left out: it belongs to an object the "
          "file does not hold",
          "XRECORD (line 121, handle E1), link to handle E: left out: it belongs to an object "
          "left out",
          "DICTIONARY (line 81, handle D), link to handle 99: a link to an object the host does "
          "not keep is written as no link"},
         {"C", "D", "F"},
         {"E", "E1"}},
        {"a layout of the model",
         "AC1015",
         "1F",
         {"XRECORD (line 113, handle E), link to handle 77: left out: it belongs to an object the "
          "file does not hold",
          "XRECORD (line 121, handle E1), link to handle E: left out: it belongs to an object "
          "left out",
          "DICTIONARY (line 81, handle D), link to handle 99: a link to an object the host does "
          "not keep is written as no link"},
         {"C", "D", "F"},
         {"E", "E1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> leftOut;
        std::unique_ptr<AcDbDatabase> db = opened(drawing(c.version, c.layoutBlock), &leftOut);
        ASSERT_NE(db, nullptr);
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
        std::unique_ptr<AcDbDatabase> again = opened(saved, &leftOut);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(leftOut.empty()) << leftOut.front();
    }
}

// An erase through the host's database calls shows in the next save whichever object it takes:
// the first, a middle or the last added, in model space or a block, in a new drawing or one
// read from a file, also the last added after a save.
TEST_F(DxfKept, AnErasedEntityIsGoneFromTheNextSave)
{
    const auto linesOf = [](AcDbDatabase* db) {
        std::vector<std::string> out;
        for (const DxfRecord& r : dxfRecords(zhost::dxfText(db)))
            if (r.type == "LINE")
                out.push_back(r.values(11).front());
        return out;
    };
    for (const bool fromFile : {false, true}) {
        for (const bool inBlock : {false, true}) {
            for (const int erased : {0, 1, 2}) {
                SCOPED_TRACE(std::string(fromFile ? "read" : "new")
                             + (inBlock ? " block" : " model") + " erasing "
                             + std::to_string(erased));
                std::unique_ptr<AcDbDatabase> db(new AcDbDatabase);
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
                const ACHAR* where = inBlock ? L"BOX" : ACDB_MODEL_SPACE;
                for (int i = 0; i < 3; ++i)
                    zentatest::appendEntity(
                        db.get(), new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(i + 1, 0, 0)),
                        where);
                if (fromFile) {
                    std::vector<std::string> leftOut;
                    db = opened(zhost::dxfText(db.get()), &leftOut);
                    ASSERT_NE(db, nullptr);
                }
                std::vector<AcDbObjectId> ids;
                zhost::forEachReadableEntity(
                    zhost::blockRecordId(db.get(), where),
                    [&](AcDbObjectId id, const AcDbEntity*) { ids.push_back(id); });
                ASSERT_EQ(ids.size(), 3u);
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
