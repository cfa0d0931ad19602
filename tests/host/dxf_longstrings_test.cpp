// Long strings of a drawing file (texts, attribute definitions and attributes, multiline texts):
// decoded into UTF-8 from every code page as the wide decoder reads them, opened from a file as
// from text in memory although the file's pages inside them are given back as they are read, and
// held once, so that opening takes about the file's size.
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>

#include "memorybound.h"
#include "zentatest.h"
#include "zhost_db.h"
#include "zhost_dxf.h"

namespace {

using zhost::DxfCodepage;

// Bytes a value can hold, with the parts of escapes (each end of both surrogate ranges among
// them), surrogate pairs and carets that the pieces of a multiline text may cut apart.
const std::vector<std::string> kValueParts = {"a",        "Z",        " ",
                                              "^",        "^ ",       "^J",
                                              "^@",       "^_",       "^`",
                                              "^a",       "\\",       "\\U+",
                                              "\\u+00e9", "\\U+0410", "\\U+D83D",
                                              "\\U+DE00", "\\U+D800", "\\U+DBFF",
                                              "\\U+DC00", "\\U+DFFF", "\\U+12",
                                              "+",        "00FC",     "\\U+00",
                                              "\x80",     "\x9F",     "\xA0",
                                              "\xC0",     "\xFF",     "\xE2\x82\xAC",
                                              "\xC3\xBC", "\xF0\x9F", std::string(1, '\0'),
                                              "\n"};

std::string randomValue(std::mt19937& random, size_t length)
{
    std::string value;
    while (value.size() < length)
        value += kValueParts[random() % kValueParts.size()];
    return value;
}

// value cut into pieces at random places (some empty, some of one byte).
std::vector<std::string> randomPieces(std::mt19937& random, const std::string& value)
{
    std::vector<std::string> pieces;
    size_t at = 0;
    while (at < value.size() || random() % 4 == 0) {
        const size_t length =
            std::min<size_t>(value.size() - at, random() % 3 == 0 ? random() % 3 : random() % 300);
        pieces.push_back(value.substr(at, length));
        at += length;
        if (at == value.size() && random() % 2 == 0)
            break;
    }
    return pieces;
}

std::vector<std::string_view> views(const std::vector<std::string>& pieces)
{
    return std::vector<std::string_view>(pieces.begin(), pieces.end());
}

const char* name(DxfCodepage codepage)
{
    return codepage == DxfCodepage::kUtf8       ? "UTF-8"
           : codepage == DxfCodepage::kAnsi1252 ? "ANSI_1252"
                                                : "ANSI_1251";
}

} // namespace

// The pieces of a value decoded into UTF-8 are, made wide, what the wide decoder gives on them
// joined (an older code page's are its UTF-8 byte for byte), for values empty to thousands of
// bytes cut anywhere, even inside an escape or a caret.
TEST(DxfCodec, DecodesPiecesIntoUtf8AsTheWideDecoderDoesTheJoinedValue)
{
    std::mt19937 random(11);
    for (DxfCodepage codepage :
         {DxfCodepage::kUtf8, DxfCodepage::kAnsi1252, DxfCodepage::kAnsi1251}) {
        SCOPED_TRACE(name(codepage));
        for (int round = 0; round < 1500; ++round) {
            const std::string value =
                randomValue(random, round < 500 ? round % 50 : random() % 6000);
            const std::vector<std::string> pieces =
                round % 3 == 0 ? std::vector<std::string>{value} : randomPieces(random, value);
            const std::string utf8 = zhost::dxfDecodeToUtf8(views(pieces), codepage);
            const std::wstring wide = zhost::dxfDecodeString(value, codepage);
            ASSERT_EQ(zhost::utf8ToWide(utf8), wide) << round;
            if (codepage != DxfCodepage::kUtf8) {
                ASSERT_EQ(utf8, zhost::wideToUtf8(wide)) << round;
            }
        }
        EXPECT_EQ(zhost::dxfDecodeToUtf8({}, codepage), "");
    }
}

// What the decoder says it has read for the last time is never read again: wiped as soon as it is
// told (as the reader gives those pages back), the value still decodes as it reads, and every
// byte of a long value is told.
// Both decoders give each code page's characters at the edges of its tables, and a surrogate
// pair only of two escapes; they share the tables and the escape reader, so comparing them with
// each other would not see a byte read from the wrong row or an escape read where there is none.
TEST(DxfCodec, CodePageBytesAndEscapesReadAsTheirCharacters)
{
    struct Case
    {
        DxfCodepage codepage;
        std::string bytes;
        std::wstring text;
    };
    const Case cases[] = {
        {DxfCodepage::kAnsi1252, "\x7F\x80\x9F\xA0\xFF", L"\x7F\x20AC\x0178\xA0\xFF"},
        {DxfCodepage::kAnsi1251, "\x7F\x80\xBF\xC0\xFF", L"\x7F\x0402\x0457\x0410\x044F"},
        {DxfCodepage::kAnsi1252, "\\U+D83D\\U+DE00", L"\U0001F600"},
        {DxfCodepage::kAnsi1252, "\\U+D83DxU+DE00", L"\xFFFDxU+DE00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zhost::dxfDecodeString(c.bytes, c.codepage), c.text);
        const std::string utf8 = zhost::dxfDecodeToUtf8({c.bytes}, c.codepage, nullptr);
        EXPECT_EQ(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())),
                  QString::fromStdWString(c.text));
    }
}

TEST(DxfCodec, NeverReadsAgainWhatItToldItHadRead)
{
    std::mt19937 random(5);
    const std::string unit = randomValue(random, 5000);
    std::string value;
    while (value.size() < (size_t{3} << 20))
        value += unit;
    for (DxfCodepage codepage :
         {DxfCodepage::kUtf8, DxfCodepage::kAnsi1252, DxfCodepage::kAnsi1251}) {
        SCOPED_TRACE(name(codepage));
        for (const size_t cut : {value.size(), (size_t{1} << 20) + 5, size_t{7}}) {
            std::vector<std::string> pieces = {value.substr(0, cut)};
            if (cut < value.size())
                pieces.push_back(value.substr(cut));
            pieces.push_back("^J\\U+0410");
            const std::string expected =
                zhost::dxfDecodeToUtf8(views(pieces), codepage); // nothing wiped
            size_t told = 0;
            const std::string read =
                zhost::dxfDecodeToUtf8(views(pieces), codepage, [&](std::string_view bytes) {
                    bool within = false;
                    for (const std::string& p : pieces)
                        within = within || (bytes.data() == p.data() && bytes.size() <= p.size());
                    ASSERT_TRUE(within) << "told of bytes that are not a piece's start";
                    std::fill_n(const_cast<char*>(bytes.data()), bytes.size(), '\0');
                    told += bytes.size();
                });
            EXPECT_TRUE(read == expected) << "cut at " << cut;
            for (const std::string& p : pieces)
                EXPECT_EQ(p.find_first_not_of('\0'), std::string::npos) << "cut at " << cut;
            EXPECT_GE(told, value.size());
            pieces.clear();
        }
    }
}

namespace {

class DxfLongStringFile : public ZentaTest
{
protected:
    std::string write(const std::string& file, const std::string& text) const
    {
        const std::string path =
            QDir(tempDir()).filePath(QString::fromStdString(file)).toStdString();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

// A drawing of the version (and code page) given: a block with an attribute definition of
// `definition` and, in the model, its reference with an attribute of `attribute`, a text of
// `text`, and a multiline text of `mtext`, in one group and in pieces of 250 bytes; then `more`.
std::string longStringsDrawing(const std::string& version, const std::string& codepage,
                               const std::string& definition, const std::string& attribute,
                               const std::string& text, const std::string& mtext,
                               const std::string& more = std::string())
{
    std::string pieces;
    for (size_t at = 0; at + 250 <= mtext.size(); at += 250)
        pieces += "3\n" + mtext.substr(at, 250) + "\n";
    return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n" + version
           + (codepage.empty() ? std::string() : "\n9\n$DWGCODEPAGE\n3\n" + codepage)
           + "\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n70\n2\n10\n0\n20\n0\n30\n0"
             "\n"
             "3\nB\n1\n\n0\nATTDEF\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n1\n"
           + definition
           + "\n3\nP\n2\nTAG\n70\n0\n0\nENDBLK\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
             "0\nINSERT\n8\n0\n66\n1\n2\nB\n10\n0\n20\n0\n30\n0\n"
             "0\nATTRIB\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n1\n"
           + attribute
           + "\n2\nTAG\n70\n0\n0\nSEQEND\n8\n0\n0\nTEXT\n8\n0\n10\n0\n20\n10\n40\n1\n1\n" + text
           + "\n0\nMTEXT\n100\nAcDbEntity\n8\n0\n100\nAcDbMText\n10\n0\n20\n20\n40\n1\n1\n" + mtext
           + "\n0\nMTEXT\n100\nAcDbEntity\n8\n0\n100\nAcDbMText\n10\n0\n20\n30\n40\n1\n" + pieces
           + "1\n" + mtext.substr(mtext.size() / 250 * 250) + "\n" + more + "0\nENDSEC\n0\nEOF\n";
}

// Every text of the drawing's model space and blocks, as the SDK hands it out.
std::vector<std::wstring> textsOf(AcDbDatabase* db)
{
    std::vector<std::wstring> texts;
    const auto see = [&](AcDbObjectId, const AcDbEntity* entity) {
        if (auto* reference = AcDbBlockReference::cast(entity)) {
            zhost::forEachReadableAttribute(reference, [&](const AcDbAttribute* att) {
                texts.push_back(att->textStringConst());
            });
        } else if (auto* t = AcDbText::cast(entity)) {
            texts.push_back(t->textStringConst());
        } else if (auto* m = AcDbMText::cast(entity)) {
            texts.push_back(m->contentsConst());
        }
    };
    zhost::forEachReadableEntity(zhost::blockRecordId(db, L"B"), see);
    zhost::forEachReadableEntity(zhost::blockRecordId(db, ACDB_MODEL_SPACE), see);
    return texts;
}

} // namespace

// Long strings of over a megabyte (carets, escapes, bytes of the code page) opened from a file,
// whose pages inside them the reader gives back as it copies them out: each text is what the wide
// decoder gives (cut at a NUL character), the drawing saves as the same text opened from memory
// does (where nothing is given back) and as that text would be written, and a fault after them
// names the same line.
TEST_F(DxfLongStringFile, OpensAsFromMemoryAndSavesTheSame)
{
    std::mt19937 random(3);
    std::string unit = randomValue(random, 4000);
    std::replace(unit.begin(), unit.end(), '\n', ' ');
    std::replace(unit.begin(), unit.end(), '\0', ' ');
    std::string value;
    while (value.size() < (size_t{3} << 19))
        value += unit;
    const std::string other = "other " + value.substr(0, (size_t{1} << 20) + 777);
    const std::string withNul = value.substr(0, 600000) + "^@after the end";
    struct Case
    {
        const char* version;
        const char* codepage;
        DxfCodepage decoded;
    };
    for (const Case& c : {Case{"AC1021", "", DxfCodepage::kUtf8},
                          Case{"AC1018", "ANSI_1252", DxfCodepage::kAnsi1252},
                          Case{"AC1015", "ANSI_1251", DxfCodepage::kAnsi1251}}) {
        SCOPED_TRACE(c.version);
        const std::string text =
            longStringsDrawing(c.version, c.codepage, value, other, withNul, value);
        const std::string path = write("long.dxf", text);
        std::string error;
        std::unique_ptr<AcDbDatabase> fromFile(zhost::loadDxf(path, &error));
        ASSERT_TRUE(fromFile) << error;
        std::unique_ptr<AcDbDatabase> fromMemory(zhost::loadDxfText(text, &error));
        ASSERT_TRUE(fromMemory) << error;
        const std::string saved = zhost::dxfText(fromFile.get(), &error);
        EXPECT_TRUE(saved == zhost::dxfText(fromMemory.get(), &error));

        const auto expected = [&](const std::string& raw) {
            const std::wstring wide = zhost::dxfDecodeString(raw, c.decoded);
            return wide.substr(0, wide.find(L'\0'));
        };
        const std::vector<std::wstring> wanted = {
            expected(value), expected(other), expected(withNul), expected(value), expected(value)};
        const std::vector<std::wstring> read = textsOf(fromFile.get());
        ASSERT_EQ(read.size(), wanted.size());
        for (size_t i = 0; i < wanted.size(); ++i) {
            EXPECT_TRUE(read[i] == wanted[i]) << i;
            if (i < 3) { // the multiline texts' contents are written in pieces
                EXPECT_NE(saved.find("\r\n" + zhost::dxfEncodeString(wanted[i]) + "\r\n"),
                          std::string::npos)
                    << i;
            }
        }
        // Asked for, the texts save as before.
        EXPECT_TRUE(zhost::dxfText(fromFile.get(), &error) == saved);

        const std::string faulty = longStringsDrawing(c.version, c.codepage, value, other, withNul,
                                                      value, "0\nLINE\n8\n0\n10\nnot a number\n");
        const std::string faultyPath = write("faulty.dxf", faulty);
        std::string fileError, memoryError;
        EXPECT_EQ(zhost::loadDxf(faultyPath, &fileError), nullptr);
        EXPECT_EQ(zhost::loadDxfText(faulty, &memoryError, "\"" + faultyPath + "\""), nullptr);
        EXPECT_EQ(fileError, memoryError);
        EXPECT_NE(fileError.find(" line "), std::string::npos) << fileError;
    }
}

// What opening a file of long strings may add to the process: the file, read whole, and little
// more, for one string or two, UTF-8 or of an older code page; at most the file and three
// quarters, about what ezdxf takes for two strings. Each string was held twice at the peak (in
// the file and in its text: the file's size again) and an older file's at four bytes a character
// (five times the file). The sanitizers' guard zones take a few megabytes more.
TEST_F(DxfLongStringFile, LongStringsOpenWithinTheFileAndThreeQuarters)
{
    constexpr size_t kString = size_t{16} << 20;
    struct Case
    {
        const char* name;
        const char* version;
        const char* codepage;
        bool two; // an attribute definition and its attribute, or one text
    };
    const Case cases[] = {
        {"two strings, UTF-8", "AC1021", "", true},
        {"two strings, ANSI_1252", "AC1018", "ANSI_1252", true},
        {"one string, UTF-8", "AC1021", "", false},
        {"one string, ANSI_1252", "AC1018", "ANSI_1252", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            write("long.dxf",
                  longStringsDrawing(c.version, c.codepage, std::string(c.two ? kString : 1, 'A'),
                                     std::string(c.two ? kString : 1, 'B'),
                                     std::string(c.two ? 1 : 2 * kString, 'C'), "D"));
        const auto fileSize =
            static_cast<long long>(QFileInfo(QString::fromStdString(path)).size());
        const zentatest::MemoryBoundRun run = zentatest::runWithinMemory(
            [&] {
                std::string error;
                std::unique_ptr<AcDbDatabase> db(zhost::loadDxf(path, &error));
                return db ? 0 : 2;
            },
            fileSize + fileSize * 3 / 4);
        std::printf("%s: %lld MB (file %lld MB)\n", c.name, run.peakGrowth >> 20, fileSize >> 20);
        EXPECT_TRUE(run.withinBound) << "held " << (run.peakGrowth >> 20) << " MB more";
        EXPECT_EQ(run.exitCode, 0);
    }
}
