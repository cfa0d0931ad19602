// Records of every table kept as read, each owning an object through its extension dictionary,
// linked from extended data, from another object and (through the line it owns) from a draw
// order table: every link names the same record after open-save-open, however the file spelled
// the handles of its links.
#include "dxf_kept_support.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include <QFile>

#include "pythonscript.h"

using namespace dxfkept;

namespace {

struct KeptRecord
{
    const char* type;
    const char* subclass;
    const char* name;
    std::vector<std::pair<int, std::string>> own; // groups of the record's own subclass
};

// A handle as another program may write a link: lower case, or with leading zeros.
using Spelling = std::function<std::string(const std::string&)>;

// The drawing: the record (handle 20, its table head 10; model space 1F) with its dictionary 21
// holding the record 22 that links it back; the root dictionary C names record 23 (linking 20 and
// 22) and the draw order table 24 of lines 30 and 31, the first of which links 20 and 22 from
// extended data. Links are spelled by spell.
std::string drawingOf(const KeptRecord& r, const Spelling& spell)
{
    const bool dimStyle = std::string(r.type) == "DIMSTYLE";
    DxfText t;
    t.g(0, "SECTION");
    t.g(2, "HEADER");
    t.g(9, "$ACADVER");
    t.g(1, "AC1027");
    t.g(9, "$HANDSEED");
    t.g(5, "100");
    t.g(0, "ENDSEC");
    t.g(0, "SECTION");
    t.g(2, "TABLES");
    const bool app = std::string(r.type) == "APPID";
    const auto record = [&] {
        t.g(0, r.type);
        t.g(dimStyle ? 105 : 5, "20");
        t.g(102, "{ACAD_XDICTIONARY");
        t.g(360, spell("21"));
        t.g(102, "}");
        t.g(330, spell(app ? "40" : "10"));
        t.g(100, "AcDbSymbolTableRecord");
        t.g(100, r.subclass);
        t.g(2, r.name);
        for (const auto& [code, value] : r.own)
            t.g(code, value);
    };
    t.table("APPID", "40");
    t.head("APPID", "41", "40");
    t.g(100, "AcDbSymbolTableRecord");
    t.g(100, "AcDbRegAppTableRecord");
    t.g(2, "OTHERAPP");
    t.g(70, "0");
    if (app)
        record();
    t.g(0, "ENDTAB");
    t.table("BLOCK_RECORD", "50");
    t.head("BLOCK_RECORD", "1F", "50");
    t.g(100, "AcDbSymbolTableRecord");
    t.g(100, "AcDbBlockTableRecord");
    t.g(2, "*Model_Space");
    t.g(0, "ENDTAB");
    if (!app) {
        t.table(r.type, "10");
        record();
        t.g(0, "ENDTAB");
    }
    t.g(0, "ENDSEC");
    t.g(0, "SECTION");
    t.g(2, "ENTITIES");
    for (const char* h : {"30", "31"}) {
        t.entity("LINE", h, "1F", "AcDbLine");
        for (int code : {10, 20, 30, 11, 21, 31})
            t.g(code, code == 11 ? "1.0" : "0.0");
    }
    t.g(1001, "OTHERAPP");
    t.g(1000, "links");
    t.g(1005, spell("20"));
    t.g(1005, spell("22"));
    t.g(0, "ENDSEC");
    t.g(0, "SECTION");
    t.g(2, "OBJECTS");
    t.head("DICTIONARY", "C", "0");
    t.g(100, "AcDbDictionary");
    t.g(3, "OTHER");
    t.g(350, spell("23"));
    t.g(3, "ORDER");
    t.g(350, spell("24"));
    t.head("DICTIONARY", "21", spell("20"));
    t.g(100, "AcDbDictionary");
    t.g(3, "DATA");
    t.g(360, spell("22"));
    t.head("XRECORD", "22", spell("21"));
    t.g(100, "AcDbXrecord");
    t.g(340, spell("20"));
    t.head("XRECORD", "23", spell("C"));
    t.g(100, "AcDbXrecord");
    t.g(340, spell("20"));
    t.g(350, spell("22"));
    t.g(331, spell("30"));
    t.head("SORTENTSTABLE", "24", spell("C"));
    t.g(100, "AcDbSortentsTable");
    t.g(330, spell("1F"));
    t.g(331, spell("30"));
    t.g(5, spell("31"));
    t.g(331, spell("31"));
    t.g(5, spell("30"));
    t.g(0, "ENDSEC");
    t.g(0, "EOF");
    return t.text();
}

// A record of each table, as another program writes it.
std::vector<KeptRecord> keptRecords()
{
    return {
        {"VPORT", "AcDbViewportTableRecord", "*Active", {{70, "0"}, {40, "10.0"}}},
        {"LTYPE",
         "AcDbLinetypeTableRecord",
         "DASHED",
         {{70, "0"},
          {3, "__ __"},
          {72, "65"},
          {73, "2"},
          {40, "0.75"},
          {49, "0.5"},
          {74, "0"},
          {49, "-0.25"},
          {74, "0"}}},
        {"VIEW", "AcDbViewTableRecord", "FRONT", {{70, "0"}, {40, "10.0"}}},
        {"UCS", "AcDbUCSTableRecord", "TILTED", {{70, "0"}, {10, "0.0"}, {20, "0.0"}}},
        {"DIMSTYLE", "AcDbDimStyleTableRecord", "NARROW", {{70, "0"}, {41, "2.5"}}},
        {"STYLE", "AcDbTextStyleTableRecord", "", {{70, "1"}, {40, "0.0"}, {3, "ltypeshp.shx"}}},
        {"LAYER", "AcDbLayerTableRecord", "WALLS", {{70, "0"}, {62, "3"}, {6, "CONTINUOUS"}}},
        {"APPID", "AcDbRegAppTableRecord", "MYAPP", {{70, "0"}}},
    };
}

// The links of each record of the drawing by its handle: groups of link codes, the sort handles
// after a record's own handle, handles in extended data; values as handles compare.
std::map<std::string, std::vector<std::pair<int, std::string>>> linksOf(const std::string& text)
{
    std::map<std::string, std::vector<std::pair<int, std::string>>> out;
    for (const DxfRecord& r : dxfRecords(text)) {
        if (r.section == "HEADER" || r.handle().empty())
            continue;
        auto& links = out[r.handle()];
        bool own = true;
        for (const auto& [code, value] : r.groups) {
            if ((code == 5 || code == 105) && own) {
                own = false;
                continue;
            }
            const bool link = code == 5 || code == 1005 || (code >= 330 && code <= 369);
            if (!link)
                continue;
            std::string key;
            for (char c : value)
                if (!(key.empty() && c == '0'))
                    key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            links.emplace_back(code, key.empty() ? "0" : key);
        }
    }
    return out;
}

} // namespace

TEST_F(DxfKept, RecordsOfEveryTableKeepEveryLinkInEverySpelling)
{
    const std::vector<KeptRecord> records = keptRecords();
    const std::vector<std::pair<const char*, Spelling>> spellings = {
        {"as AutoCAD writes them", [](const std::string& h) { return h; }},
        {"in lower case",
         [](std::string h) {
             for (char& c : h)
                 c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
             return h;
         }},
        {"with leading zeros", [](const std::string& h) { return "000" + h; }},
    };
    const auto canonical = spellings.front().second;
    for (const KeptRecord& r : records)
        for (const auto& [spelled, spell] : spellings) {
            SCOPED_TRACE(std::string(r.type) + ", links " + spelled);
            const auto expected = linksOf(drawingOf(r, canonical));
            std::vector<std::string> leftOut;
            std::unique_ptr<AcDbDatabase> db = opened(drawingOf(r, spell), &leftOut);
            ASSERT_NE(db, nullptr);
            EXPECT_EQ(leftOut, std::vector<std::string>());
            const std::string saved = zhost::dxfText(db.get());
            std::unique_ptr<AcDbDatabase> again = opened(saved, &leftOut);
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(leftOut, std::vector<std::string>());
            const std::string savedAgain = zhost::dxfText(again.get());
            EXPECT_EQ(savedAgain, saved);
            const auto links = linksOf(saved);
            for (const char* h : {"20", "21", "22", "23", "24", "30", "31"}) {
                ASSERT_TRUE(links.count(h)) << h << "\n" << saved;
                EXPECT_EQ(links.at(h), expected.at(h)) << "record " << h << "\n" << saved;
            }
        }
}

// The generated drawings and the drawings of every table's record above, saved, read with ezdxf
// (a reader that is not ours): each reads, its audit needs nothing the original did not, and
// every record comes back with its groups.
TEST_F(DxfKept, SavedDrawingsReadInEzdxfAsTheyWereRead)
{
    if (!zentatest::havePython())
        GTEST_SKIP() << "no " << zentatest::kPython;
    std::vector<std::string> inputs;
    for (const size_t n : {1u, 60u, 500u})
        inputs.push_back(generatedDrawing(n, static_cast<unsigned>(n) + 7));
    for (const KeptRecord& r : keptRecords())
        inputs.push_back(drawingOf(r, [](const std::string& h) { return h; }));
    QString list;
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::unique_ptr<AcDbDatabase> db = opened(inputs[i], nullptr);
        ASSERT_NE(db, nullptr);
        const QString original = tempDir() + QStringLiteral("/drawing-%1.dxf").arg(i);
        const QString saved = tempDir() + QStringLiteral("/drawing-%1-saved.dxf").arg(i);
        std::string error;
        ASSERT_TRUE(zhost::saveDxf(db.get(), saved.toStdString(), &error)) << error;
        QFile file(original);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(inputs[i].data(), static_cast<qint64>(inputs[i].size()));
        list += original + QStringLiteral("\n") + saved + QStringLiteral("\n");
    }
    const QString listPath = tempDir() + QStringLiteral("/pairs.txt");
    QFile file(listPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(list.toUtf8());
    file.close();
    int code = 0;
    const std::string report =
        zentatest::runPython(QStringLiteral(ZENTA_SOURCE_DIR "/tests/commands/ezdxf_oracle.py"),
                             {QStringLiteral("check"), listPath}, &code);
    EXPECT_EQ(code, 0) << report;
    EXPECT_NE(report.find("read back " + std::to_string(inputs.size()) + " of "), std::string::npos)
        << report;
}

// Objects owned by nothing the file holds are left out wherever they stand in the file, and so is
// what they own, before or after them; each is named.
TEST_F(DxfKept, OrphanChainsAreLeftOutInEitherOrder)
{
    const auto drawing = [](bool ownersFirst) {
        std::vector<std::string> objects;
        objects.push_back("0\nXRECORD\n5\nE\n330\n77\n100\nAcDbXrecord\n");
        for (int i = 1; i < 4; ++i)
            objects.push_back("0\nXRECORD\n5\nE" + std::to_string(i) + "\n330\nE"
                              + (i == 1 ? std::string() : std::to_string(i - 1))
                              + "\n100\nAcDbXrecord\n");
        if (!ownersFirst)
            std::reverse(objects.begin(), objects.end());
        // The root first, naming a record the file does not hold.
        std::string text = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1027\n0\nENDSEC\n"
                           "0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n5\nC\n330\n0\n100\n"
                           "AcDbDictionary\n3\nX\n350\n99\n";
        for (const std::string& o : objects)
            text += o;
        return text + "0\nENDSEC\n0\nEOF\n";
    };
    for (const bool ownersFirst : {true, false}) {
        SCOPED_TRACE(ownersFirst ? "owners first" : "owners last");
        std::vector<std::string> leftOut;
        std::unique_ptr<AcDbDatabase> db = opened(drawing(ownersFirst), &leftOut);
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(leftOut.size(), 3u);
        EXPECT_EQ(leftOut[2], "DICTIONARY (line 15, handle C), link to handle 99: a link to an "
                              "object the host does not keep is written as no link");
        EXPECT_NE(leftOut[0].find("link to handle 77: left out: it belongs to an object the file "
                                  "does not hold"),
                  std::string::npos)
            << leftOut[0];
        EXPECT_NE(leftOut[1].find("left out: it belongs to an object left out (3 like it in all)"),
                  std::string::npos)
            << leftOut[1];
        const std::vector<DxfRecord> saved = dxfRecords(zhost::dxfText(db.get()));
        EXPECT_EQ(std::count_if(saved.begin(), saved.end(),
                                [](const DxfRecord& r) { return r.type == "XRECORD"; }),
                  0);
        EXPECT_NE(recordOf(saved, "C"), nullptr);
    }
}

// An entity erased before the save takes what it owns with it, down a chain of any length and
// order, and its place in the draw order: the table keeps its other pairs whole.
TEST_F(DxfKept, AnErasedEntityTakesItsObjectsAndItsPlaceInTheDrawOrder)
{
    for (const bool ownersFirst : {true, false}) {
        SCOPED_TRACE(ownersFirst ? "owners first" : "owners last");
        std::string text = drawingOf(keptRecords().front(), [](const std::string& h) { return h; });
        // Line 30 owns dictionary 60, which owns 61, ... 64.
        text.replace(text.find("LINE\n5\n30\n"), std::string("LINE\n5\n30\n").size(),
                     "LINE\n5\n30\n102\n{ACAD_XDICTIONARY\n360\n60\n102\n}\n");
        std::vector<std::string> chain;
        for (int i = 0; i < 5; ++i)
            chain.push_back("0\nDICTIONARY\n5\n6" + std::to_string(i) + "\n330\n"
                            + (i == 0 ? std::string("30") : "6" + std::to_string(i - 1))
                            + "\n100\nAcDbDictionary\n"
                            + (i < 4 ? "3\nNEXT\n360\n6" + std::to_string(i + 1) + "\n" : ""));
        if (!ownersFirst)
            std::reverse(chain.begin(), chain.end());
        std::string objects;
        for (const std::string& o : chain)
            objects += o;
        text.insert(text.rfind("0\nENDSEC\n"), objects);
        std::vector<std::string> leftOut;
        std::unique_ptr<AcDbDatabase> db = opened(text, &leftOut);
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(leftOut, std::vector<std::string>());
        eraseRead(db.get(), "30");
        const std::string saved = zhost::dxfText(db.get());
        const std::vector<DxfRecord> records = dxfRecords(saved);
        for (const char* h : {"60", "61", "62", "63", "64"})
            EXPECT_EQ(recordOf(records, h), nullptr) << h;
        const auto links = linksOf(saved);
        const std::vector<std::pair<int, std::string>> order = {
            {330, "C"}, {330, "1F"}, {331, "31"}, {5, "30"}};
        EXPECT_EQ(links.at("24"), order);
    }
}

// A record of each table kept as read, from a file of R12 (no subclass markers), is written with
// the common marker and its own, in turn.
TEST_F(DxfKept, OldTableRecordsGetTheirSubclassMarkers)
{
    for (const KeptRecord& r : keptRecords()) {
        if (std::string(r.type) == "LAYER" || std::string(r.type) == "APPID")
            continue; // the model's own
        SCOPED_TRACE(r.type);
        const bool dimStyle = std::string(r.type) == "DIMSTYLE";
        DxfText t;
        t.g(0, "SECTION");
        t.g(2, "HEADER");
        t.g(9, "$ACADVER");
        t.g(1, "AC1009");
        t.g(0, "ENDSEC");
        t.g(0, "SECTION");
        t.g(2, "TABLES");
        t.g(0, "TABLE");
        t.g(2, r.type);
        t.g(70, "1");
        t.g(0, r.type);
        t.g(dimStyle ? 105 : 5, "20");
        t.g(2, r.name);
        for (const auto& [code, value] : r.own)
            t.g(code, value);
        t.g(0, "ENDTAB");
        t.g(0, "ENDSEC");
        t.g(0, "EOF");
        std::unique_ptr<AcDbDatabase> db = opened(t.text(), nullptr);
        ASSERT_NE(db, nullptr);
        const std::string saved = zhost::dxfText(db.get());
        const std::vector<DxfRecord> records = dxfRecords(saved);
        const DxfRecord* written = recordOf(records, "20");
        ASSERT_NE(written, nullptr) << saved;
        EXPECT_EQ(written->values(100),
                  (std::vector<std::string>{"AcDbSymbolTableRecord", r.subclass}));
    }
}
