// Drawings of other programs saved again: what the host models goes back as it was read, group
// by group (the colour index beside a true colour, the space, layer and flags of a block's
// records, a SEQEND's own properties, texts as they were spelled), and changes only where the
// plug-in changed it.
#include "dxf_kept_support.h"

#include "drawingprobe.h"

using namespace dxfkept;

namespace {

// A drawing of AutoCAD 2013 with the given sections' records (tables, blocks, entities) and the
// block records of model space (1F), a paper layout (2F) and a block BOX (3F).
std::string drawing(const std::string& tables, const std::string& blocks,
                    const std::string& entities)
{
    std::string records = "0\nTABLE\n2\nBLOCK_RECORD\n5\n1\n330\n0\n100\nAcDbSymbolTable\n70\n3\n";
    for (const auto& [h, name] : {std::pair{"1F", "*Model_Space"}, std::pair{"2F", "*Paper_Space0"},
                                  std::pair{"3F", "BOX"}})
        records += std::string("0\nBLOCK_RECORD\n5\n") + h
                   + "\n330\n1\n100\nAcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n2\n" + name
                   + "\n";
    return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1027\n9\n$HANDSEED\n5\n1000\n0\nENDSEC\n"
           "0\nSECTION\n2\nTABLES\n"
           + tables + records + "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n" + blocks
           + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

// The values of code in the record of handle h of saved text ("-" for a record not there).
std::vector<std::string> valuesOf(const std::string& saved, const std::string& h, int code)
{
    const std::vector<DxfRecord> records = dxfRecords(saved);
    const DxfRecord* r = recordOf(records, h);
    return r ? r->values(code) : std::vector<std::string>{"-"};
}

// The one entity of model space (the first of its kind when there are more), open for write.
template <class T>
struct OnlyEntity
{
    explicit OnlyEntity(AcDbDatabase* db)
    {
        zhost::forEachReadableEntity(zhost::blockRecordId(db, ACDB_MODEL_SPACE),
                                     [&](AcDbObjectId id, const AcDbEntity* e) {
                                         if (T::cast(e) && found.isNull())
                                             found = id;
                                     });
        EXPECT_EQ(acdbOpenObject(p, found, AcDb::kForWrite), Acad::eOk);
    }
    ~OnlyEntity()
    {
        if (p)
            p->close();
    }
    AcDbObjectId found;
    T* p = nullptr;
};

} // namespace

// A true colour keeps the index the file gave beside it (an index of its own, 0, none); a layer's
// too, off or on. Where the plug-in sets a true colour, the index is the nearest colour's (as
// ezdxf's table of index colours gives it), and an index set alone goes without a true colour.
TEST_F(DxfKept, TrueColoursKeepTheIndexBesideThem)
{
    const std::string layers = "0\nTABLE\n2\nLAYER\n5\n2\n330\n0\n100\nAcDbSymbolTable\n70\n2\n"
                               "0\nLAYER\n5\n10\n330\n2\n100\nAcDbSymbolTableRecord\n100\n"
                               "AcDbLayerTableRecord\n2\nON\n70\n0\n62\n173\n420\n10506797\n6\n"
                               "Continuous\n"
                               "0\nLAYER\n5\n11\n330\n2\n100\nAcDbSymbolTableRecord\n100\n"
                               "AcDbLayerTableRecord\n2\nOFF\n70\n0\n62\n-40\n420\n255\n6\n"
                               "Continuous\n0\nENDTAB\n";
    const auto line = [](const std::string& h, const std::string& colour) {
        return "0\nLINE\n5\n" + h + "\n330\n1F\n100\nAcDbEntity\n8\n0\n" + colour
               + "100\nAcDbLine\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n";
    };
    const std::string text =
        drawing(layers, "",
                line("20", "62\n18\n420\n1056816\n") + line("21", "420\n4214880\n")
                    + line("22", "62\n0\n420\n7372944\n") + line("23", "62\n5\n")
                    + "0\nARC\n5\n24\n330\n1F\n100\nAcDbEntity\n8\n0\n62\n165\n420\n16744448\n"
                      "100\nAcDbCircle\n10\n0\n20\n0\n30\n0\n40\n1\n100\nAcDbArc\n50\n0\n51\n90\n");
    std::vector<std::string> leftOut;
    std::unique_ptr<AcDbDatabase> db = opened(text, &leftOut);
    ASSERT_NE(db, nullptr);
    const std::string saved = zhost::dxfText(db.get());
    const struct
    {
        const char* handle;
        std::vector<std::string> index, rgb;
    } read[] = {
        {"20", {"18"}, {"1056816"}}, {"21", {}, {"4214880"}},       {"22", {"0"}, {"7372944"}},
        {"23", {"5"}, {}},           {"24", {"165"}, {"16744448"}}, {"10", {"173"}, {"10506797"}},
        {"11", {"-40"}, {"255"}},
    };
    for (const auto& r : read) {
        SCOPED_TRACE(r.handle);
        EXPECT_EQ(valuesOf(saved, r.handle, 62), r.index);
        EXPECT_EQ(valuesOf(saved, r.handle, 420), r.rgb);
    }

    // Set by the plug-in: the index of the nearest colour of the table (exact ones first, then
    // near ones, then between two), or the index alone.
    const struct
    {
        int red, green, blue;
        const char* index;
    } set[] = {{255, 0, 0, "1"},       {0, 0, 255, "5"},   {128, 128, 128, "8"},
               {165, 82, 82, "13"},    {0, 76, 76, "136"}, {255, 255, 255, "7"},
               {250, 6, 3, "1"},       {70, 35, 35, "17"}, {120, 255, 130, "91"},
               {214, 214, 214, "254"}, {200, 100, 0, "32"}};
    for (const auto& s : set) {
        SCOPED_TRACE(s.index);
        {
            OnlyEntity<AcDbLine> first(db.get());
            ASSERT_NE(first.p, nullptr);
            AcCmColor colour;
            colour.setRGB(static_cast<Adesk::UInt8>(s.red), static_cast<Adesk::UInt8>(s.green),
                          static_cast<Adesk::UInt8>(s.blue));
            first.p->setColor(colour);
        }
        const std::string again = zhost::dxfText(db.get());
        EXPECT_EQ(valuesOf(again, "20", 62), std::vector<std::string>{s.index});
        EXPECT_EQ(valuesOf(again, "20", 420), std::vector<std::string>{std::to_string(
                                                  (s.red << 16) | (s.green << 8) | s.blue)});
    }
    {
        OnlyEntity<AcDbLine> first(db.get());
        first.p->setColorIndex(3);
    }
    const std::string indexed = zhost::dxfText(db.get());
    EXPECT_EQ(valuesOf(indexed, "20", 62), std::vector<std::string>{"3"});
    EXPECT_EQ(valuesOf(indexed, "20", 420), std::vector<std::string>{});
}

// An index colour has the red, green and blue of the table of index colours (as ezdxf's table
// gives them), and a true colour set takes the index of the nearest of them; by layer and by
// block stay without a colour of their own.
TEST(IndexColours, HaveTheColoursOfTheTableAndTrueColoursTheNearestIndex)
{
    const struct
    {
        int index, red, green, blue;
    } table[] = {{1, 255, 0, 0},      {5, 0, 0, 255},      {7, 255, 255, 255},   {8, 128, 128, 128},
                 {9, 192, 192, 192},  {10, 255, 0, 0},     {11, 255, 127, 127},  {12, 165, 0, 0},
                 {21, 255, 159, 127}, {30, 255, 127, 0},   {44, 127, 95, 0},     {57, 76, 76, 38},
                 {95, 63, 127, 63},   {130, 0, 255, 255},  {171, 127, 127, 255}, {198, 19, 0, 38},
                 {248, 38, 0, 9},     {255, 255, 255, 255}};
    for (const auto& t : table) {
        SCOPED_TRACE(t.index);
        AcCmColor colour;
        ASSERT_EQ(colour.setColorIndex(static_cast<Adesk::UInt16>(t.index)), Acad::eOk);
        EXPECT_EQ(colour.red(), t.red);
        EXPECT_EQ(colour.green(), t.green);
        EXPECT_EQ(colour.blue(), t.blue);
        // The colour itself as a true colour: its own index, or an earlier one of that colour.
        colour.setRGB(static_cast<Adesk::UInt8>(t.red), static_cast<Adesk::UInt8>(t.green),
                      static_cast<Adesk::UInt8>(t.blue));
        EXPECT_LE(colour.colorIndex(), t.index);
        const std::array<Adesk::UInt8, 3> rgb = zhost::colourIndexRgb(colour.colorIndex());
        EXPECT_EQ(rgb, (std::array<Adesk::UInt8, 3>{static_cast<Adesk::UInt8>(t.red),
                                                    static_cast<Adesk::UInt8>(t.green),
                                                    static_cast<Adesk::UInt8>(t.blue)}));
    }
    AcCmColor byLayer, byBlock;
    byBlock.setByBlock();
    for (const AcCmColor& c : {byLayer, byBlock})
        EXPECT_EQ(c.red() + c.green() + c.blue(), 0);
}

// The records around what the host models come back whole: a paper layout's BLOCK and ENDBLK in
// paper space, a block's records on a layer of their own with their extended data, a SEQEND with
// a colour, a linetype, a lineweight and a layer of its own. A SEQEND on the layer of its
// polyline follows the polyline to another layer; one on a layer of its own keeps it.
TEST_F(DxfKept, BlockAndSequenceRecordsKeepTheirGroups)
{
    const std::string blocks =
        "0\nBLOCK\n5\n30\n330\n2F\n100\nAcDbEntity\n67\n1\n8\n0\n100\nAcDbBlockBegin\n2\n"
        "*Paper_Space0\n70\n0\n10\n0\n20\n0\n30\n0\n3\n*Paper_Space0\n1\n\n"
        "0\nENDBLK\n5\n31\n330\n2F\n100\nAcDbEntity\n67\n1\n8\n0\n100\nAcDbBlockEnd\n"
        "0\nBLOCK\n5\n40\n330\n3F\n100\nAcDbEntity\n8\nWALLS\n62\n3\n100\nAcDbBlockBegin\n2\n"
        "BOX\n70\n0\n10\n0\n20\n0\n30\n0\n3\nBOX\n1\n\n"
        "0\nLINE\n5\n41\n330\n3F\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n0\n20\n0\n30\n0\n"
        "11\n1\n21\n1\n31\n0\n"
        "0\nENDBLK\n5\n42\n330\n3F\n100\nAcDbEntity\n8\nWALLS\n100\nAcDbBlockEnd\n1001\nACAD\n"
        "1000\nend of the box\n";
    const auto polyline = [](const std::string& h, const std::string& layer,
                             const std::string& seqEnd) {
        return "0\nPOLYLINE\n5\n" + h + "\n330\n1F\n100\nAcDbEntity\n8\n" + layer
               + "\n100\nAcDb2dPolyline\n66\n1\n10\n0\n20\n0\n30\n0\n70\n0\n"
                 "0\nVERTEX\n5\n"
               + h + "1\n330\n" + h
               + "\n100\nAcDbEntity\n8\n0\n100\nAcDbVertex\n100\nAcDb2dVertex\n10\n0\n20\n0\n30\n"
                 "0\n0\nSEQEND\n5\n"
               + h + "2\n330\n" + h + "\n100\nAcDbEntity\n" + seqEnd;
    };
    const std::string text = drawing(
        "", blocks,
        polyline("50", "WALLS", "8\nWALLS\n62\n20\n6\nByBlock\n370\n25\n")
            + polyline("60", "WALLS", "8\nDOORS\n")
            + "0\nINSERT\n5\n70\n330\n1F\n100\nAcDbEntity\n8\nWALLS\n100\nAcDbBlockReference\n"
              "66\n1\n2\nBOX\n10\n0\n20\n0\n30\n0\n"
              "0\nATTRIB\n5\n71\n330\n70\n100\nAcDbEntity\n8\n0\n100\nAcDbText\n10\n0\n20\n0\n30\n"
              "0\n40\n1\n1\nv\n100\nAcDbAttribute\n2\nT\n70\n0\n"
              "0\nSEQEND\n5\n72\n330\n70\n100\nAcDbEntity\n8\nWALLS\n420\n255\n");
    std::vector<std::string> leftOut;
    std::unique_ptr<AcDbDatabase> db = opened(text, &leftOut);
    ASSERT_NE(db, nullptr);
    EXPECT_TRUE(leftOut.empty()) << leftOut.front();
    const std::string saved = zhost::dxfText(db.get());
    const std::vector<DxfRecord> read = dxfRecords(text), written = dxfRecords(saved);
    for (const char* h : {"30", "31", "40", "42", "502", "602", "72"}) {
        SCOPED_TRACE(h);
        const DxfRecord* before = recordOf(read, h);
        const DxfRecord* after = recordOf(written, h);
        ASSERT_NE(before, nullptr);
        ASSERT_NE(after, nullptr);
        for (int code : {67, 8, 62, 6, 370, 420, 1001, 1000})
            EXPECT_EQ(after->values(code), before->values(code)) << code;
    }

    // Everything moves to layer "0": a SEQEND that stood on its polyline's or reference's layer
    // follows it, one on a layer of its own keeps it.
    zhost::forEachReadableEntity(zhost::blockRecordId(db.get(), ACDB_MODEL_SPACE),
                                 [&](AcDbObjectId id, const AcDbEntity*) {
                                     AcDbEntity* e = nullptr;
                                     ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForWrite), Acad::eOk);
                                     EXPECT_EQ(e->setLayer(L"0"), Acad::eOk);
                                     e->close();
                                 });
    const std::string moved = zhost::dxfText(db.get());
    EXPECT_EQ(valuesOf(moved, "502", 8), std::vector<std::string>{"0"});
    EXPECT_EQ(valuesOf(moved, "602", 8), std::vector<std::string>{"DOORS"});
    EXPECT_EQ(valuesOf(moved, "72", 8), std::vector<std::string>{"0"});
    EXPECT_EQ(valuesOf(moved, "502", 62), std::vector<std::string>{"20"});
}

// A block's flags go back as read while the block holds what it held when read (another program
// may leave the attribute flag off, or set it on model space); where the plug-in changes that,
// the flags say what it holds now, the others kept as read (an external reference's).
TEST_F(DxfKept, BlockFlagsGoBackAsReadWhileTheBlockHoldsTheSame)
{
    enum class Change { None, AddDefinition, EraseDefinitions };
    const struct
    {
        const char* name;
        const char* flags;
        bool definition; // the block holds an attribute definition as read
        Change change;
        const char* written;
    } cases[] = {
        {"definitions flagged as none", "0", true, Change::None, "0"},
        {"none flagged as definitions", "2", false, Change::None, "2"},
        {"a reference's flag and no more", "4", false, Change::None, "4"},
        {"a definition added", "0", false, Change::AddDefinition, "2"},
        {"a definition added to a reference", "4", false, Change::AddDefinition, "6"},
        {"the definitions erased", "2", true, Change::EraseDefinitions, "0"},
        {"erased where none was flagged", "0", true, Change::EraseDefinitions, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string definition =
            "0\nATTDEF\n5\n41\n330\n3F\n100\nAcDbEntity\n8\n0\n100\nAcDbText\n10\n0\n20\n0\n30\n"
            "0\n40\n1\n1\n\n100\nAcDbAttributeDefinition\n3\nP\n2\nT\n70\n0\n";
        const std::string text = drawing(
            "",
            "0\nBLOCK\n5\n20\n330\n1F\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockBegin\n2\n"
            "*Model_Space\n70\n2\n10\n0\n20\n0\n30\n0\n3\n*Model_Space\n1\n\n"
            "0\nENDBLK\n5\n21\n330\n1F\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockEnd\n"
            "0\nBLOCK\n5\n40\n330\n3F\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockBegin\n2\nBOX\n70\n"
                + std::string(c.flags) + "\n10\n0\n20\n0\n30\n0\n3\nBOX\n1\n\n"
                + (c.definition ? definition : std::string())
                + "0\nENDBLK\n5\n42\n330\n3F\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockEnd\n",
            "");
        std::vector<std::string> leftOut;
        std::unique_ptr<AcDbDatabase> db = opened(text, &leftOut);
        ASSERT_NE(db, nullptr);
        const AcDbObjectId boxId = zhost::blockRecordId(db.get(), L"BOX");
        if (c.change == Change::AddDefinition) {
            AcDbBlockTableRecord* box = nullptr;
            ASSERT_EQ(acdbOpenObject(box, boxId, AcDb::kForWrite), Acad::eOk);
            auto* def = new AcDbAttributeDefinition(AcGePoint3d::kOrigin, L"", L"NEW", L"New?");
            EXPECT_EQ(box->appendAcDbEntity(def), Acad::eOk);
            def->close();
            box->close();
        }
        std::vector<AcDbObjectId> held;
        zhost::forEachReadableEntity(
            boxId, [&](AcDbObjectId id, const AcDbEntity*) { held.push_back(id); });
        for (AcDbObjectId id :
             c.change == Change::EraseDefinitions ? held : std::vector<AcDbObjectId>()) {
            AcDbEntity* e = nullptr;
            ASSERT_EQ(acdbOpenObject(e, id, AcDb::kForWrite), Acad::eOk);
            e->erase();
            e->close();
        }
        const std::string saved = zhost::dxfText(db.get());
        EXPECT_EQ(valuesOf(saved, "40", 70), std::vector<std::string>{c.written});
        EXPECT_EQ(valuesOf(saved, "20", 70), std::vector<std::string>{"2"}); // model space
    }
}

// Texts go back as the file spelled them, a caret standing alone and a control character as it
// is, in a text, an attribute and its definition (value, tag and prompt) and a multiline text's
// pieces; an older file's too, in its code page. A text the plug-in changes is written as the
// host writes every text. Kept groups (a dimension's text) go back as read.
TEST_F(DxfKept, TextsGoBackAsSpelled)
{
    const auto text = [](const std::string& h, const std::string& value) {
        return "0\nTEXT\n5\n" + h
               + "\n330\n1F\n100\nAcDbEntity\n8\n0\n100\nAcDbText\n10\n0\n20\n0\n"
                 "30\n0\n40\n1\n1\n"
               + value + "\n100\nAcDbText\n";
    };
    // A caret standing alone at a piece's end: the next piece's first character follows it.
    const std::string pieces = "3\n" + std::string(240, 'y') + "^x and^\n1\nx the end ^z\n";
    const std::string entities =
        text("20", "^x and ^y") + text("21", "a\tb") + text("22", "^ spelled ^J twice^")
        + text("23", "plain")
        + "0\nMTEXT\n5\n24\n330\n1F\n100\nAcDbEntity\n8\n0\n100\nAcDbMText\n10\n0\n20\n0\n30\n0\n"
          "40\n1\n71\n1\n"
        + pieces
        + "0\nDIMENSION\n5\n25\n330\n1F\n100\nAcDbEntity\n8\n0\n100\nAcDbDimension\n10\n0\n20\n0\n"
          "30\n0\n11\n0\n21\n0\n31\n0\n70\n0\n1\n^x of ^ a dimension\n"
          "100\nAcDbAlignedDimension\n13\n0\n23\n0\n33\n0\n14\n1\n24\n0\n34\n0\n";
    const std::string file = drawing("", "", entities);
    std::vector<std::string> leftOut;
    std::unique_ptr<AcDbDatabase> db = opened(file, &leftOut);
    ASSERT_NE(db, nullptr);
    const std::string saved = zhost::dxfText(db.get());
    const std::vector<DxfRecord> read = dxfRecords(file), written = dxfRecords(saved);
    for (const char* h : {"20", "21", "22", "23", "24", "25"})
        for (int code : {1, 3}) {
            const std::string value = recordOf(written, h) ? "" : "-";
            EXPECT_EQ(recordOf(written, h)->values(code), recordOf(read, h)->values(code))
                << h << " " << code << value;
        }
    // What the host reads of them is as before.
    std::unique_ptr<AcDbDatabase> again = opened(saved, &leftOut);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(zhost::dumpDatabase(again.get()), zhost::dumpDatabase(db.get()));

    // Changed, a text is spelled as the host spells every text.
    {
        OnlyEntity<AcDbText> first(db.get());
        first.p->setTextString(L"^x changed");
    }
    EXPECT_EQ(valuesOf(zhost::dxfText(db.get()), "20", 1), std::vector<std::string>{"^ x changed"});

    // An older file: in its code page, a caret escaped (\U+005E) and one standing alone.
    const std::string old = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\n"
                            "ANSI_1252\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                            + text("30", "caf\xE9 ^x \\U+005EJ") + "0\nENDSEC\n0\nEOF\n";
    std::unique_ptr<AcDbDatabase> older = opened(old, &leftOut);
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(valuesOf(zhost::dxfText(older.get()), "30", 1),
              std::vector<std::string>{"caf\xC3\xA9 ^x ^ J"});
}

// A handle that cannot be one (0, not hexadecimal, more than 16 digits) is named on opening with
// its count, whatever the record: an entity, an attribute, a vertex and its SEQEND, a block's
// ENDBLK, a table's head and records, an object. The record is saved under a handle of its own,
// and a link spelled as its handle follows it: a group keeps the renumbered line in its place.
TEST_F(DxfKept, HandlesThatCannotBeHandlesAreNamedAndTheirRecordsRenumbered)
{
    for (const std::string spelled : {"0", "G", "1000000000000000", "1234567890123456789"}) {
        SCOPED_TRACE(spelled);
        // The k-th odd handle (all of them 0 for 0): each record its own, as links name one.
        int next = 0;
        const auto odd = [&] {
            return spelled == "0" ? spelled : spelled + std::to_string(++next);
        };
        const std::string lineOdd = odd();
        // A name only this record has, to find it after the save.
        const auto line = [](const std::string& h, const std::string& x) {
            return "0\nLINE\n5\n" + h + "\n330\n1F\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n" + x
                   + "\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n";
        };
        const std::string xrecord = odd();
        const std::string text =
            "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1027\n9\n$HANDSEED\n5\n1000\n0\nENDSEC\n"
            "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLTYPE\n5\n"
            + odd() + "\n330\n0\n100\nAcDbSymbolTable\n70\n1\n0\nLTYPE\n5\n" + odd()
            + "\n330\n5\n100\nAcDbSymbolTableRecord\n100\nAcDbLinetypeTableRecord\n2\nDOTS\n70\n0\n"
              "3\n\n72\n65\n73\n0\n40\n0\n0\nENDTAB\n0\nTABLE\n2\nLAYER\n5\n2\n330\n0\n100\n"
              "AcDbSymbolTable\n70\n1\n0\nLAYER\n5\n"
            + odd()
            + "\n330\n2\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n2\nODD\n70\n0\n62\n"
              "1\n6\nContinuous\n0\nENDTAB\n0\nENDSEC\n"
              "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n5\n40\n330\n3F\n100\nAcDbEntity\n8\n0\n100\n"
              "AcDbBlockBegin\n2\nB\n70\n0\n10\n0\n20\n0\n30\n0\n3\nB\n1\n\n0\nENDBLK\n5\n"
            + odd()
            + "\n330\n3F\n100\nAcDbEntity\n8\n0\n100\nAcDbBlockEnd\n0\nENDSEC\n"
              "0\nSECTION\n2\nENTITIES\n"
            + line("30", "0") + line(lineOdd, "7") + line("32", "9")
            + "0\nPOLYLINE\n5\n50\n330\n1F\n100\nAcDbEntity\n8\n0\n100\nAcDb2dPolyline\n66\n1\n10\n"
              "0\n20\n0\n30\n0\n70\n0\n0\nVERTEX\n5\n"
            + odd()
            + "\n330\n50\n100\nAcDbEntity\n8\n0\n100\nAcDbVertex\n100\nAcDb2dVertex\n10\n0\n20\n0\n"
              "30\n0\n0\nSEQEND\n5\n"
            + odd()
            + "\n330\n50\n100\nAcDbEntity\n8\n0\n"
              "0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n"
              "0\nDICTIONARY\n5\nC\n330\n0\n100\nAcDbDictionary\n3\nACAD_"
              "GROUP\n350\nD\n3\nODD\n350\n"
            + xrecord
            + "\n0\nDICTIONARY\n5\nD\n330\nC\n100\nAcDbDictionary\n3\nG\n350\nE\n"
              "0\nGROUP\n5\nE\n330\nD\n100\nAcDbGroup\n300\n\n70\n0\n71\n1\n340\n30\n340\n"
            + lineOdd + "\n340\n32\n0\nXRECORD\n5\n" + xrecord
            + "\n330\nC\n100\nAcDbXrecord\n280\n1\n1\nodd\n0\nENDSEC\n0\nEOF\n";
        std::vector<std::string> leftOut;
        std::unique_ptr<AcDbDatabase> db = opened(text, &leftOut);
        ASSERT_NE(db, nullptr);
        std::string named;
        for (const std::string& l : leftOut)
            if (l.find("its handle cannot be a handle") != std::string::npos)
                named += l.substr(0, l.find(' ')) + " ";
        // One line a kind: LINE, TABLE, LTYPE, LAYER, ENDBLK, VERTEX, SEQEND, XRECORD.
        for (const char* kind :
             {"LINE", "TABLE", "LTYPE", "LAYER", "ENDBLK", "VERTEX", "SEQEND", "XRECORD"})
            EXPECT_NE(named.find(std::string(kind) + " "), std::string::npos)
                << kind << ": " << named;
        const std::string saved = zhost::dxfText(db.get());
        const std::vector<DxfRecord> written = dxfRecords(saved);
        EXPECT_EQ(sharedHandle(written), "");
        std::string lineHandle, groupMembers;
        for (const DxfRecord& r : written) {
            const std::string h = r.handle();
            if (r.section == "HEADER" || r.section == "CLASSES" || r.type == "ENDTAB")
                continue;
            unsigned long long value = 0;
            EXPECT_TRUE(!h.empty() && h.size() <= 16 && std::all_of(h.begin(), h.end(), ::isxdigit)
                        && (value = std::stoull(h, nullptr, 16)) != 0)
                << r.type << " " << h;
            if (r.type == "LINE" && r.values(10) == std::vector<std::string>{"7.0"})
                lineHandle = h;
            if (r.type == "GROUP")
                for (const std::string& member : r.values(340))
                    groupMembers += member + " ";
        }
        ASSERT_FALSE(lineHandle.empty());
        // The renumbered line keeps its place in the group (a member of handle 0 names none).
        EXPECT_EQ(groupMembers, spelled == "0" ? "30 0 32 " : "30 " + lineHandle + " 32 ");
        // The saved drawing opens with nothing to name.
        leftOut.clear();
        std::unique_ptr<AcDbDatabase> again = opened(saved, &leftOut);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(leftOut.empty()) << leftOut.front();
    }
}

// A link to a handle the file does not hold is named on opening, with its count, whatever its
// kind and wherever it stands: in a section of bare groups (a solid's body), a reactor, an
// object's links, a dictionary's entry, an entity's dictionary, extended data of an entity and of
// an object, the header, a table's head, a record kept as read, an entity kept as read. It goes
// out as no link; a link to a record the file holds says nothing.
TEST_F(DxfKept, LinksToNothingTheFileHoldsAreNamedWhateverTheirKind)
{
    const struct
    {
        const char* name;
        const char* code;
        const char* where; // the start of the line naming it
    } kinds[] = {
        {"a solid's body", "320", "ACDSDATA section"},
        {"a reactor of an object", "330", "XRECORD (line"},
        {"an object's link", "340", "XRECORD (line"},
        {"a dictionary's entry", "350", "DICTIONARY (line"},
        {"an entity's dictionary", "360", "LINE (line"},
        {"an entity's extended data", "1005", "LINE (line"},
        {"an object's extended data", "1005x", "XRECORD (line"},
        {"the header", "347", "header variable $CMATERIAL"},
        {"a table's head", "360t", "TABLE (line"},
        {"a linetype kept as read", "340l", "LTYPE \"DOTS\" (line"},
        {"an arc kept as read", "330a", "ARC (line"},
    };
    for (const bool missing : {true, false}) {
        for (const auto& k : kinds) {
            SCOPED_TRACE(std::string(k.name) + (missing ? " to nothing" : " to a record"));
            const std::string to = missing ? "FFFF1" : "30";
            const std::string kind = k.code;
            const auto at = [&](const std::string& place) { return kind == place; };
            const std::string text =
                "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1027\n9\n$HANDSEED\n5\n1000\n"
                + (at("347") ? "9\n$CMATERIAL\n347\n" + to + "\n" : std::string())
                + "0\nENDSEC\n0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLTYPE\n5\n5\n"
                + (at("360t") ? "102\n{ACAD_XDICTIONARY\n360\n" + to + "\n102\n}\n" : std::string())
                + "330\n0\n100\nAcDbSymbolTable\n70\n1\n0\nLTYPE\n5\n14\n330\n5\n100\n"
                  "AcDbSymbolTableRecord\n100\nAcDbLinetypeTableRecord\n2\nDOTS\n70\n0\n3\n\n72\n"
                  "65\n73\n1\n40\n1\n49\n1\n74\n2\n75\n0\n"
                + (at("340l") ? "340\n" + to + "\n" : "340\n0\n")
                + "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n30\n"
                + (at("360") ? "102\n{ACAD_XDICTIONARY\n360\n" + to + "\n102\n}\n" : std::string())
                + "330\n1F\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n0\n20\n0\n30\n0\n11\n1\n21\n"
                  "1\n31\n0\n"
                + (at("1005") ? "1001\nACAD\n1005\n" + to + "\n" : std::string())
                + "0\nARC\n5\n31\n"
                + (at("330a") ? "102\n{ACAD_REACTORS\n330\n" + to + "\n102\n}\n" : std::string())
                + "330\n1F\n100\nAcDbEntity\n8\n0\n100\nAcDbCircle\n10\n0\n20\n0\n30\n0\n40\n1\n"
                  "100\nAcDbArc\n50\n0\n51\n90\n0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n"
                  "0\nDICTIONARY\n5\nC\n330\n0\n100\nAcDbDictionary\n3\nDATA\n350\nE\n"
                + (at("350") ? "3\nGONE\n350\n" + to + "\n" : std::string()) + "0\nXRECORD\n5\nE\n"
                + (at("330") ? "102\n{ACAD_REACTORS\n330\n" + to + "\n102\n}\n" : std::string())
                + "330\nC\n100\nAcDbXrecord\n280\n1\n"
                + (at("340") ? "340\n" + to + "\n" : std::string())
                + (at("1005x") ? "1001\nACAD\n1005\n" + to + "\n" : std::string()) + "0\nENDSEC\n"
                + (at("320") ? "0\nSECTION\n2\nACDSDATA\n70\n2\n71\n1\n0\nACDSRECORD\n90\n0\n2\n"
                               "AcDbDs::ID\n280\n10\n320\n"
                                   + to + "\n0\nENDSEC\n"
                             : std::string())
                + "0\nEOF\n";
            std::vector<std::string> leftOut;
            std::unique_ptr<AcDbDatabase> db = opened(text, &leftOut);
            ASSERT_NE(db, nullptr);
            if (!missing) {
                EXPECT_TRUE(leftOut.empty()) << leftOut.front();
                continue;
            }
            ASSERT_EQ(leftOut.size(), 1u) << leftOut.front() << " | " << leftOut.back();
            EXPECT_EQ(leftOut.front().rfind(k.where, 0), 0u) << leftOut.front();
            EXPECT_NE(leftOut.front().find(", link to handle FFFF1: a link to an object the host "
                                           "does not keep is written as no link"),
                      std::string::npos)
                << leftOut.front();
            const std::string saved = zhost::dxfText(db.get());
            EXPECT_EQ(saved.find("FFFF1"), std::string::npos);
        }
    }
}

// Two links to nothing of one kind are one line with their count.
TEST_F(DxfKept, LinksToNothingAreCountedOnOneLine)
{
    const std::string text =
        drawing("", "",
                "0\nLINE\n5\n30\n330\n1F\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n0\n20\n0\n30\n0"
                "\n11\n1\n"
                "21\n1\n31\n0\n1001\nACAD\n1005\nFFFF1\n1005\nFFFF2\n1005\n30\n");
    std::vector<std::string> leftOut;
    std::unique_ptr<AcDbDatabase> db = opened(text, &leftOut);
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(leftOut.size(), 1u);
    EXPECT_EQ(leftOut.front().rfind("LINE (line ", 0), 0u) << leftOut.front();
    EXPECT_NE(leftOut.front().find(", handle 30), link to handle FFFF1: "), std::string::npos)
        << leftOut.front();
    EXPECT_NE(leftOut.front().find("(2 like it in all)"), std::string::npos) << leftOut.front();
}
