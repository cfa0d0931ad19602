// DXF strings: UTF-8 with caret notation, older code pages, long strings held until asked for;
// a file of an older release.
#include "dxf_file_fixture.h"

using dxffile::DxfFile;

namespace {

// ---- strings -------------------------------------------------------------------------------

TEST(DxfCodec, EncodesUtf8WithCaretNotation)
{
    struct Case
    {
        std::wstring text;
        std::string written;
    };
    const std::vector<Case> cases = {
        {L"", ""},
        {L"plain", "plain"},
        {L"\u0410\u0443\u0434\u0438\u043e", "\xD0\x90\xD1\x83\xD0\xB4\xD0\xB8\xD0\xBE"},
        {L"M\u00fcller", "M\xC3\xBCller"},
        {L"\U0001F600", "\xF0\x9F\x98\x80"},
        {L"a^b", "a^ b"},
        {L"^", "^ "},
        {L"line\nnext\r\t", "line^Jnext^M^I"},
        {std::wstring(1, L'\0') + L"x", "^@x"},
        {L"\\P and \\U+0041", "\\P and \\U+0041"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zhost::dxfEncodeString(c.text), c.written);
        EXPECT_EQ(zhost::dxfDecodeString(c.written, zhost::DxfCodepage::kUtf8), c.text);
    }
}

TEST(DxfCodec, DecodesOlderCodePagesAndEscapes)
{
    struct Case
    {
        std::string written;
        zhost::DxfCodepage codepage;
        std::wstring text;
    };
    const std::vector<Case> cases = {
        {"M\xFCller \x80", zhost::DxfCodepage::kAnsi1252, L"M\u00fcller \u20ac"},
        {"\xC0\xF3\xE4\xE8\xEE", zhost::DxfCodepage::kAnsi1251, L"\u0410\u0443\u0434\u0438\u043e"},
        {"\\U+0410\\U+0443dio", zhost::DxfCodepage::kAnsi1252, L"\u0410\u0443dio"},
        {"\\u+00fc", zhost::DxfCodepage::kAnsi1252, L"\u00fc"},
        {"\\U+D83D\\U+DE00!", zhost::DxfCodepage::kAnsi1252, L"\U0001F600!"},
        {"\\U+D83D", zhost::DxfCodepage::kAnsi1252, L"\uFFFD"},
        // The ends of the surrogates' ranges: a pair joined, a low one alone no character.
        {"\\U+D800\\U+DC00\\U+DBFF\\U+DFFF", zhost::DxfCodepage::kAnsi1252,
         L"\U00010000\U0010FFFF"},
        {"\\U+DC00\\U+DFFF\\U+D7FF\\U+E000", zhost::DxfCodepage::kAnsi1252,
         L"\uFFFD\uFFFD\uD7FF\uE000"},
        {"\\U+12", zhost::DxfCodepage::kAnsi1252, L"\\U+12"},
        {"a^ b^J", zhost::DxfCodepage::kAnsi1252, L"a^b\n"},
        // UTF-8 files take escapes literally; bad bytes become U+FFFD.
        {"\\U+0410", zhost::DxfCodepage::kUtf8, L"\\U+0410"},
        {"ok\xFF", zhost::DxfCodepage::kUtf8, L"ok\uFFFD"},
        {"^x^", zhost::DxfCodepage::kUtf8, L"^x^"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zhost::dxfDecodeString(c.written, c.codepage), c.text) << c.written;
}

// A long string of a UTF-8 file is held as UTF-8 with its carets undone until it is asked for:
// made wide it must be what the wide decoder gives, whatever bytes the value holds (carets before
// control characters, the caret itself, characters of several bytes, bad and cut bytes).
TEST(DxfCodec, DecodesUtf8AsTheWideDecoderDoes)
{
    const std::vector<std::string> pieces = {"^",
                                             "J",
                                             "@",
                                             " ",
                                             "_",
                                             "`",
                                             "?",
                                             "a",
                                             "^J",
                                             "^ ",
                                             "^@",
                                             "\xC3",
                                             "\xBC",
                                             "\xE2\x82\xAC",
                                             "\xE2\x82",
                                             "\xFF",
                                             "\xF0\x9F\x98\x80",
                                             "\xF0\x9F",
                                             "\x80",
                                             "\xEF\xBC\x81",
                                             "\xED\xA0\xBD",
                                             "\xF4\x90\x80\x80",
                                             "\xC0\xAF",
                                             "\n",
                                             std::string(1, '\0')};
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::string value;
        const size_t length = round < 1000 ? round % 40 : random() % 5000;
        while (value.size() < length)
            value += pieces[random() % pieces.size()];
        EXPECT_EQ(zhost::utf8ToWide(zhost::dxfDecodeUtf8(value)),
                  zhost::dxfDecodeString(value, zhost::DxfCodepage::kUtf8))
            << round;
    }
}

// Texts, attribute definitions and multiline texts (one group, and pieces of 250) of strings
// long enough to be held as UTF-8 until asked for: asked for, each is the text the wide decoder
// gives (cut at a NUL character, as setTextString takes it), and a save writes it as it would
// have written that text.
TEST(DxfLongStrings, OpenAsTheyReadAndSaveAsTheyWouldHave)
{
    std::string unit = "M\xC3\xBCller ^J caret^ \xE2\x82\xAC \xFF 20%%d %%%%c cut\xE2\x82^Jend ";
    std::string raw;
    while (raw.size() < 9000)
        raw += unit;
    const std::string withNul = raw + "^@after the end";
    const auto expected = [](const std::string& value) {
        const std::wstring wide = zhost::dxfDecodeString(value, zhost::DxfCodepage::kUtf8);
        return wide.substr(0, wide.find(L'\0'));
    };
    std::string pieces;
    for (size_t at = 0; at + 250 <= raw.size(); at += 250)
        pieces += "3\n" + raw.substr(at, 250) + "\n";
    const std::string text =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1021\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
        "0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n1\n"
        + raw + "\n0\nTEXT\n8\n0\n10\n0\n20\n10\n40\n1\n1\n" + withNul
        + "\n0\nATTDEF\n8\n0\n10\n0\n20\n20\n40\n1\n1\n" + raw
        + "\n3\nP\n2\nTAG\n70\n0\n0\nMTEXT\n100\nAcDbEntity\n8\n0\n100\nAcDbMText\n10\n0\n20\n30\n4"
          "0\n1\n1\n"
        + raw + "\n0\nMTEXT\n100\nAcDbEntity\n8\n0\n100\nAcDbMText\n10\n0\n20\n40\n40\n1\n" + pieces
        + "1\n" + raw.substr(raw.size() / 250 * 250) + "\n0\nENDSEC\n0\nEOF\n";
    const std::vector<std::wstring> wanted = {expected(raw), expected(withNul), expected(raw),
                                              expected(raw), expected(raw)};
    std::string error;
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error));
    ASSERT_TRUE(db) << error;
    const std::string saved = zhost::dxfText(db.get(), &error);
    // Measured as held and again once made wide: the same extents.
    const auto extents = [&] {
        std::vector<std::pair<AcGePoint3d, AcGePoint3d>> out;
        zhost::forEachReadableEntity(zhost::blockRecordId(db.get(), ACDB_MODEL_SPACE),
                                     [&](AcDbObjectId, const AcDbEntity* entity) {
                                         AcDbExtents box;
                                         if (entity->getGeomExtents(box) == Acad::eOk)
                                             out.emplace_back(box.minPoint(), box.maxPoint());
                                     });
        return out;
    };
    const auto measuredAsHeld = extents();
    std::vector<std::wstring> read;
    zhost::forEachReadableEntity(zhost::blockRecordId(db.get(), ACDB_MODEL_SPACE),
                                 [&](AcDbObjectId, const AcDbEntity* entity) {
                                     if (auto* t = AcDbText::cast(entity))
                                         read.push_back(t->textStringConst());
                                     else if (auto* m = AcDbMText::cast(entity))
                                         read.push_back(m->contentsConst());
                                 });
    ASSERT_EQ(read.size(), wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i], wanted[i]);
        if (i < 3) { // the multiline texts' contents are written in pieces
            EXPECT_NE(saved.find("\r\n" + zhost::dxfEncodeString(wanted[i]) + "\r\n"),
                      std::string::npos);
        }
    }
    // The multiline texts' pieces: each of 250 characters, or 249 before a caret pair (as the
    // host counts them, a pair two).
    size_t longPieces = 0;
    for (size_t at = saved.find("\r\n  3\r\n"); at != std::string::npos;
         at = saved.find("\r\n  3\r\n", at + 1)) {
        const size_t from = at + 7, to = saved.find("\r\n", from);
        if (to - from < 200)
            continue; // another record's 3 group (a prompt)
        ++longPieces;
        size_t width = 0;
        for (const wchar_t c :
             zhost::dxfDecodeString(saved.substr(from, to - from), zhost::DxfCodepage::kUtf8))
            width += c == L'^' || static_cast<unsigned>(c) < 0x20 ? 2 : 1;
        EXPECT_TRUE(width == 249 || width == 250) << width;
    }
    EXPECT_GT(longPieces, 60u);
    // Saved again after the texts were asked for: the same file.
    EXPECT_EQ(zhost::dxfText(db.get(), &error), saved);
    EXPECT_EQ(extents(), measuredAsHeld);
}

// A file of AutoCAD 2004 as another program writes it: code page, escapes, no subclass markers
// where they are optional, entities the host does not have.
TEST_F(DxfFile, ReadsAnAutoCad2004File)
{
    const std::string text =
        "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1018\n  9\n$DWGCODEPAGE\n  3\nANSI_1252\n"
        "  9\n$CLAYER\n  8\n\\U+0410udio\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n1\n"
        "  0\nLAYER\n  2\n\\U+0410udio\n 70\n0\n 62\n5\n  6\nCONTINUOUS\n  0\nENDTAB\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nBLOCKS\n"
        "  0\nBLOCK\n  8\n0\n  2\n*Model_Space\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  "
        "3\n*Model_Space\n  0\nENDBLK\n"
        "  0\nBLOCK\n  8\n0\n  2\n*U1\n 70\n1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
        "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n  0\nENDBLK\n"
        "  0\nBLOCK\n  8\n0\n  2\nTag\n 70\n2\n 10\n1.0\n 20\n1.0\n 30\n0.0\n"
        "  0\nATTDEF\n  8\n0\n 10\n0\n 20\n0\n 40\n2.5\n  1\nM\xFCller\n  2\nNAME\n  3\nName\n "
        "70\n0\n  0\nENDBLK\n"
        "  0\nENDSEC\n"
        "  0\nSECTION\n  2\nENTITIES\n"
        "  0\nARC\n  8\n0\n 10\n0\n 20\n0\n 40\n1\n 50\n0\n 51\n90\n"
        "  0\nINSERT\n  8\n\\U+0410udio\n  2\n*U1\n 10\n0\n 20\n0\n"
        "  0\nINSERT\n  8\nNewLayer\n 66\n1\n  2\nTag\n 10\n5\n 20\n5\n 30\n0\n"
        "  0\nATTRIB\n  8\n0\n 10\n4\n 20\n4\n 40\n2.5\n  1\nGr\\U+00FC\\U+00DFe ^ \n  2\nNAME\n "
        "70\n0\n"
        "1001\nOTHERAPP\n1000\nfrom elsewhere\n"
        "  0\nSEQEND\n  8\n0\n"
        "  0\nPOLYLINE\n  8\n0\n 66\n1\n 10\n0\n 20\n0\n  0\nVERTEX\n  8\n0\n 10\n1\n 20\n1\n  "
        "0\nSEQEND\n  8\n0\n"
        "  0\nTEXT\n  8\n0\n 10\n1\n 20\n2\n 40\n3\n  1\n100%%d\n 72\n1\n 11\n7\n 21\n2\n"
        "  0\nMTEXT\n  8\n0\n 10\n3\n 20\n3\n 40\n2.5\n  3\nFirst piece, \n  1\nlast f\xFCr "
        "\\U+0410\n"
        "  0\nENDSEC\n  0\nEOF\n";
    std::string error;
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error));
    ASSERT_NE(db, nullptr) << error;
    const std::string dump = zhost::dumpDatabase(db.get());
    // A multiline text of that code page: its pieces, then its last, decoded.
    EXPECT_NE(dump.find("contents=\"First piece, last f\xC3\xBCr \xD0\x90\""), std::string::npos)
        << dump;
    // "Аudio" with a Cyrillic A, blue and current; the new layer made for the reference.
    EXPECT_NE(dump.find("LAYER \"\xD0\x90udio\" color=5 linetype=\"CONTINUOUS\" lineweight=-3 on "
                        "thawed unlocked current"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("LAYER \"NewLayer\" color=7"), std::string::npos) << dump;
    EXPECT_NE(dump.find("BLOCK \"Tag\" origin=(1.0000,1.0000,0.0000)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("ATTDEF tag=\"NAME\" layer=\"0\" text=\"M\xC3\xBCller\""),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("INSERT block=\"Tag\" layer=\"NewLayer\" at (5.0000,5.0000,0.0000)"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("ATTRIB \"NAME\"=\"Gr\xC3\xBC\xC3\x9F"
                        "e ^\""),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("xdata \"OTHERAPP\": 1000=\"from elsewhere\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("TEXT layer=\"0\" text=\"100%%d\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("just=center align=(7.0000,2.0000,0.0000)"), std::string::npos) << dump;
    // Arcs, old polylines and anonymous blocks are kept as read, with the subclass markers of
    // the version they are written in (two for an arc, one for a polyline).
    EXPECT_NE(dump.find("ARC layer=\"0\" kept as read (7 groups) extents "
                        "(0.0000,0.0000,0.0000)-(1.0000,1.0000,0.0000)"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("INSERT block=\"*U1\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("POLYLINE layer=\"0\" kept as read (4 groups, 1 VERTEX records)"),
              std::string::npos)
        << dump;
}

} // namespace
