// DXF files that are missing, cut short or broken give an error, never a crash; string coding;
// files of older releases.
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <sys/resource.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "zentatest.h"
#include "zhost.h"
#include "zhost_db.h"
#include "zhost_dxf.h"

namespace {

class DxfFile : public ZentaTest
{
protected:
    // A small drawing: a block with an attribute definition, a reference with its attribute.
    std::string sampleText()
    {
        acdbRegApp(L"ZENTA");
        AcDbBlockTable* table = nullptr;
        EXPECT_EQ(database()->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
        auto* block = new AcDbBlockTableRecord;
        block->setName(L"Box");
        AcDbObjectId blockId;
        EXPECT_EQ(table->add(blockId, block), Acad::eOk);
        auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
        block->appendAcDbEntity(line);
        line->close();
        auto* def = new AcDbAttributeDefinition(AcGePoint3d(0, 0, 0), L"x", L"TAG", L"Tag?");
        block->appendAcDbEntity(def);
        AcDbBlockTableRecord* model = nullptr;
        EXPECT_EQ(table->getAt(ACDB_MODEL_SPACE, model, AcDb::kForWrite), Acad::eOk);
        auto* ref = new AcDbBlockReference(AcGePoint3d(5, 5, 0), blockId);
        model->appendAcDbEntity(ref);
        auto* att = new AcDbAttribute;
        att->setAttributeFromBlock(def, ref->blockTransform());
        att->setTextString(L"value");
        ref->appendAttribute(att);
        resbuf* xd = acutBuildList(1001, L"ZENTA", 1000, L"data", 1070, 3, RTNONE);
        ref->setXData(xd);
        acutRelRb(xd);
        att->close();
        ref->close();
        def->close();
        model->close();
        block->close();
        table->close();
        return zhost::dxfText(database());
    }

    // Loads text that must be refused; the error names the source.
    std::string refusal(const std::string& text)
    {
        std::string error;
        std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error, "sample.dxf"));
        EXPECT_EQ(db, nullptr) << "accepted:\n" << text.substr(0, 300);
        EXPECT_EQ(error.rfind("sample.dxf", 0), 0u) << error;
        return error;
    }

    static std::string replaced(std::string text, const std::string& from, const std::string& to)
    {
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    }
};

// A drawing written out by dxfText and read back must dump exactly as the database it came from,
// so the sample's block, attribute and extended data all survive a round trip.
TEST_F(DxfFile, SampleLoads)
{
    std::string error;
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(sampleText(), &error));
    ASSERT_NE(db, nullptr) << error;
    EXPECT_EQ(zhost::dumpDatabase(db.get()), zhost::dumpDatabase(database()));
}

TEST_F(DxfFile, MissingFileIsAnError)
{
    // The path names a file inside the per-test temporary folder that nothing creates, so opening
    // it must fail.
    const std::string path = (tempDir() + "/no-such-drawing.dxf").toStdString();
    std::string error;
    // Besides a null result, the message must name the file and say why it failed, so a user can
    // tell a mistyped path from a broken drawing.
    EXPECT_EQ(zhost::loadDxf(path, &error), nullptr);
    EXPECT_NE(error.find("no-such-drawing.dxf"), std::string::npos) << error;
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
    // A null error pointer is accepted: the load still fails with nullptr rather than writing
    // through the pointer.
    EXPECT_EQ(zhost::loadDxf(path, nullptr), nullptr);
}

TEST_F(DxfFile, FolderIsNotADrawing)
{
    std::string error;
    // tempDir() is a folder that exists, so the existence check passes and the refusal must come
    // from its kind; only a non-empty message is required.
    EXPECT_EQ(zhost::loadDxf(tempDir().toStdString(), &error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST_F(DxfFile, DeviceAndOversizedFilesAreRefusedBeforeReading)
{
    std::string error;
    // /dev/zero is a character device that never ends, so it must be turned away by its file type
    // before any read; a reader that tried would never finish.
    EXPECT_EQ(zhost::loadDxf("/dev/zero", &error), nullptr);
    EXPECT_NE(error.find("is not a drawing file"), std::string::npos) << error;

    // A sparse file just over the limit: refused by its size, not read.
    const QString big = tempDir() + QStringLiteral("/huge.dxf");
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // resize extends the file to kMaxDxfFileSize + 1 bytes without writing them, so the disk holds
    // almost nothing, yet the size check alone must refuse it.
    ASSERT_TRUE(file.resize(zhost::kMaxDxfFileSize + 1));
    file.close();
    EXPECT_EQ(zhost::loadDxf(big.toStdString(), &error), nullptr);
    EXPECT_NE(error.find("is too large to open"), std::string::npos) << error;
}

TEST_F(DxfFile, DrawingsLargerThanTheOldLimitOpen)
{
    // What the host saves at 100,000 devices (about 171 MB) must open again.
    static_assert(zhost::kMaxDxfFileSize >= 256LL * 1024 * 1024);
    // The sample behind a 70 MB comment: over the former 64 MB limit, read without parsing
    // 70 MB of groups.
    const QString path = tempDir() + QStringLiteral("/large.dxf");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Group 999 is a DXF comment, so the reader may skip it. 70u << 20 is 73,400,320 bytes of
        // 'x', framed by "999\n" and a newline; the sample follows, so the drawing read is the one
        // SampleLoads reads.
        const std::string comment = "999\n" + std::string(70u << 20, 'x') + "\n";
        ASSERT_EQ(file.write(comment.data(), static_cast<qint64>(comment.size())),
                  static_cast<qint64>(comment.size()));
        const std::string text = sampleText();
        ASSERT_EQ(file.write(text.data(), static_cast<qint64>(text.size())),
                  static_cast<qint64>(text.size()));
    }
    // 64LL << 20 is 67,108,864 bytes, which proves the file passes 64 MB before its drawing is
    // compared.
    ASSERT_GT(QFileInfo(path).size(), 64LL << 20);
    std::string error;
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxf(path.toStdString(), &error));
    ASSERT_NE(db, nullptr) << error;
    // The dump must equal the fixture database's, which shows the long comment added nothing and
    // the drawing after it was read whole.
    EXPECT_EQ(zhost::dumpDatabase(db.get()), zhost::dumpDatabase(database()));
}

TEST_F(DxfFile, SaveToAFolderThatDoesNotExistFails)
{
    std::string error;
    // The folders "missing/dir" do not exist under the temporary folder, so the write must fail
    // and report "cannot write".
    EXPECT_FALSE(
        zhost::saveDxf(database(), (tempDir() + "/missing/dir/a.dxf").toStdString(), &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    // A null database is refused as well; only the false result is checked, not the message.
    EXPECT_FALSE(zhost::saveDxf(nullptr, (tempDir() + "/a.dxf").toStdString(), &error));
}

TEST_F(DxfFile, TruncatedFileIsAnErrorWhereverItIsCut)
{
    const std::string text = sampleText();
    // The cuts are an empty text, one byte, five bytes, a third, a half, and eight and five bytes
    // short of the end. Each prefix must be refused with a message, never loaded as a partial
    // drawing.
    for (size_t cut : {size_t(0), size_t(1), size_t(5), text.size() / 3, text.size() / 2,
                       text.size() - 8, text.size() - 5}) {
        std::string error;
        std::unique_ptr<AcDbDatabase> db(
            zhost::loadDxfText(text.substr(0, cut), &error, "cut.dxf"));
        // The cut position is streamed into each failure message, so a failing prefix can be
        // rebuilt from sampleText().
        EXPECT_EQ(db, nullptr) << "cut at " << cut;
        EXPECT_FALSE(error.empty()) << "cut at " << cut;
    }
    // And as a file on disk.
    const std::string path = (tempDir() + "/truncated.dxf").toStdString();
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Only the first half of the sample reaches the disk, so the file path through loadDxf is held
    // to the same rule and must also say "cut short".
    file.write(text.data(), static_cast<qint64>(text.size() / 2));
    file.close();
    std::string error;
    EXPECT_EQ(zhost::loadDxf(path, &error), nullptr);
    EXPECT_NE(error.find("truncated.dxf"), std::string::npos) << error;
    EXPECT_NE(error.find("cut short"), std::string::npos) << error;
}

// One broken variant of the sample: name labels it through SCOPED_TRACE, change turns the intact
// text into the broken one, and message is a fragment the refusal error must contain.
struct Corruption
{
    const char* name;
    std::function<std::string(const std::string&)> change;
    const char* message;
};

TEST_F(DxfFile, BrokenFilesAreRefusedWithAClearMessage)
{
    const std::string text = sampleText();
    // The patterns use "\r\n" because dxfText writes CRLF line ends. "other text" has well-formed
    // groups but no SECTION. "binary" starts with the binary DXF sentinel. The out-of-range case
    // turns the first "  5" code line, a handle code, into 99999.
    const std::vector<Corruption> cases = {
        {"empty", [](const std::string&) { return std::string(); }, "empty"},
        {"not DXF", [](const std::string&) { return std::string("hello\nworld\n"); },
         "not a DXF group code"},
        {"other text",
         [](const std::string&) { return std::string("  0\nLINE\n  8\n0\n  0\nEOF\n"); },
         "not a DXF file"},
        {"binary", [](const std::string&) { return std::string("AutoCAD Binary DXF\r\n\x1a"); },
         "binary"},
        {"bad group code",
         [&](const std::string& t) { return replaced(t, "100\r\nAcDbLine", "1x0\r\nAcDbLine"); },
         "not a DXF group code"},
        {"bad number",
         [&](const std::string& t) { return replaced(t, " 40\r\n2.5", " 40\r\nabc"); },
         "not a number"},
        {"no EOF", [&](const std::string& t) { return replaced(t, "  0\r\nEOF\r\n", ""); },
         "without EOF"},
        {"no ENDSEC",
         [&](const std::string& t) {
             // Removing the ENDSEC before the BLOCKS section leaves the section before it open
             // when the next SECTION starts, which must be reported as not closed by ENDSEC.
             return replaced(t, "  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nBLOCKS",
                             "  0\r\nSECTION\r\n  2\r\nBLOCKS");
         },
         "not closed by ENDSEC"},
        {"no ENDBLK",
         [&](const std::string& t) {
             // ENDBLKX is a record type the reader does not know, so the block "Box" runs on
             // without its ENDBLK.
             return replaced(t, "  0\r\nENDBLK\r\n", "  0\r\nENDBLKX\r\n");
         },
         "ENDBLK"},
        {"no SEQEND",
         [&](const std::string& t) {
             // In the sample the SEQEND closes the attributes that follow the reference, which its
             // 66 = 1 flag announces; renaming it leaves that sequence open.
             return replaced(t, "  0\r\nSEQEND\r\n", "  0\r\nSEQENDX\r\n");
         },
         "SEQEND"},
        {"undefined block",
         [&](const std::string& t) {
             // Only the reference's block name changes and "Box" stays defined, so the error must
             // name the block that cannot be found, not just report a broken file.
             return replaced(t, "AcDbBlockReference\r\n 66\r\n1\r\n  2\r\nBox",
                             "AcDbBlockReference\r\n 66\r\n1\r\n  2\r\nNoSuchBlock");
         },
         "NoSuchBlock"},
        {"group code out of range",
         [&](const std::string& t) { return replaced(t, "  5\r\n", "99999\r\n"); },
         "not a DXF group code"},
    };
    // refusal() already checks that no database comes back and that the error starts with
    // "sample.dxf"; the loop adds the fragment that tells the cases apart.
    for (const Corruption& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error = refusal(c.change(text));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(DxfFile, DrawingRefusedInsideItsExtendedDataLeaksNothing)
{
    const std::string text = sampleText();
    // liveResultBufferCount gives the result buffers alive now. A load refused part way through an
    // xdata chain must free the buffers it built for that chain, so the count after equals the
    // count before.
    const long before = zhost::liveResultBufferCount();
    // The 1070 value of the reference's data is no number: refused after the chain was begun.
    const std::string error = refusal(replaced(text, "1070\r\n3\r\n", "1070\r\nthree\r\n"));
    EXPECT_NE(error.find("not a number"), std::string::npos) << error;
    EXPECT_EQ(zhost::liveResultBufferCount(), before);
}

TEST_F(DxfFile, ExtendedDataTheHostCannotKeepIsNamedOnOpening)
{
    // One LINE with the given extended data, in a file of its own.
    auto lineWith = [](const std::string& xdata) {
        return "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  5\n2F\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n"
               " 21\n1\n"
               + xdata + "  0\nENDSEC\n  0\nEOF\n";
    };
    // Seventy 1000 groups of 250 letters, the letter moving on each group, hold 17,500 bytes of
    // strings alone, past the 16,383-byte limit the report quotes.
    std::string big = "1001\nZENTA\n";
    for (int i = 0; i < 70; ++i)
        big += "1000\n" + std::string(250, 'a' + i % 26) + "\n";
    // kept tells whether the ZENTA data survives; a null said means nothing may be reported. An
    // oversized chain loses all of its data, while a 1004 chunk or the data of an application
    // named "A|B" is dropped alone and ZENTA's stays.
    const struct
    {
        const char* name;
        std::string xdata;
        const char* said; // in the line naming the loss
        bool kept;        // the ZENTA data stays on the line
    } cases[] = {
        {"over the host's size limit", big, "over the host's limit of 16,383 bytes", false},
        {"a binary chunk", "1001\nZENTA\n1000\nx\n1004\n0A0B\n", "group 1004 left out", true},
        {"an application the host cannot name", "1001\nA|B\n1000\nx\n1001\nZENTA\n1000\nx\n",
         "application \"A|B\": its extended data is left out: the host cannot register", true},
        {"nothing lost", "1001\nZENTA\n1000\nx\n", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        std::vector<std::string> leftOut;
        std::unique_ptr<AcDbDatabase> db(
            zhost::loadDxfText(lineWith(c.xdata), &error, "plan.dxf", &leftOut));
        ASSERT_NE(db, nullptr) << error;
        const std::string dump = zhost::dumpDatabase(db.get());
        // The dump names each kept chain as xdata "<application>", so finding "xdata \"ZENTA\""
        // tells whether ZENTA's chain stayed on the line.
        EXPECT_EQ(dump.find("xdata \"ZENTA\"") != std::string::npos, c.kept) << dump;
        if (!c.said) {
            EXPECT_TRUE(leftOut.empty()) << leftOut.front();
            continue;
        }
        // Exactly one report per file, naming the record, the text line of its 0 group and its
        // handle, then what was dropped.
        ASSERT_EQ(leftOut.size(), 1u);
        EXPECT_NE(leftOut.front().find("LINE (line 5, handle 2F)"), std::string::npos)
            << leftOut.front();
        EXPECT_NE(leftOut.front().find(c.said), std::string::npos) << leftOut.front();
    }
}

// Two objects of one handle: the save cannot keep both, and the opening says so, once for all of
// them; the saved file gives each a handle of its own.
TEST_F(DxfFile, AHandleHeldTwiceIsNamedOnOpening)
{
    // Builds a LINE with the given handle and start x, so the duplicate-handle lines are separate
    // objects.
    const auto line = [](const char* handle, int x) {
        return "  0\nLINE\n  5\n" + std::string(handle) + "\n  8\n0\n 10\n" + std::to_string(x)
               + "\n 20\n0\n 11\n1\n 21\n1\n";
    };
    const std::string text = "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n1\n"
                             "  0\nLAYER\n  5\n2A\n  2\nWalls\n 70\n0\n 62\n7\n  6\nCONTINUOUS\n"
                             "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n"
                             + line("2B", 0) + line("2A", 1) + line("2B", 2) + line("2C", 3)
                             + "  0\nENDSEC\n  0\nEOF\n";
    std::string error;
    std::vector<std::string> leftOut;
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error, "plan.dxf", &leftOut));
    ASSERT_NE(db, nullptr) << error;
    ASSERT_EQ(leftOut.size(), 1u);
    // rfind(prefix, 0) == 0 means the report begins with the record type and its text line.
    EXPECT_EQ(leftOut.front().rfind("LINE (line ", 0), 0u) << leftOut.front();
    EXPECT_NE(leftOut.front().find(", handle 2A): its handle is an earlier object's too; one of "
                                   "the two is saved with a new handle (2 like it in all)"),
              std::string::npos)
        << leftOut.front();
    // Every handle of the saved text is its own.
    const std::string saved = zhost::dxfText(db.get());
    std::set<std::string> handles;
    std::istringstream lines(saved);
    std::string code, value;
    // The saved text is read as code and value line pairs. getline drops only the '\n' of each
    // CRLF, so the value loses its '\r' by hand. The code keeps its '\r' and is matched as "5\r"
    // after its leading spaces, so "  5" matches while "105" gives "10" and does not.
    while (std::getline(lines, code) && std::getline(lines, value)) {
        if (!value.empty() && value.back() == '\r')
            value.pop_back();
        const size_t at = code.find_first_not_of(' ');
        if (at != std::string::npos && code.substr(at, 2) == "5\r") {
            // insert().second is false when the handle was already seen, which flags any handle
            // written twice.
            EXPECT_TRUE(handles.insert(value).second) << "handle " << value << " twice";
        }
    }
    // At least the five handles of the layer and four lines must be found, so the check cannot
    // pass on a text that has no handle groups at all.
    EXPECT_GE(handles.size(), 5u);
    // A file of handles each its own says nothing.
    leftOut.clear();
    std::unique_ptr<AcDbDatabase> again(zhost::loadDxfText(saved, &error, "again.dxf", &leftOut));
    ASSERT_NE(again, nullptr) << error;
    EXPECT_TRUE(leftOut.empty()) << leftOut.front();
}

TEST_F(DxfFile, SectionsObjectsAndViewsAreKeptAsRead)
{
    // The VIEW record, the LINE's link to extension dictionary 99, the DICTIONARY and LAYOUT
    // objects, the XRECORD owned by the line (330 2A) and the THUMBNAILIMAGE section all have to
    // be written back, some of them without being held in the model.
    const std::string text =
        "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nVIEW\n 70\n1\n"
        "  0\nVIEW\n  5\n21\n  2\nEntrance\n 70\n0\n  0\nENDTAB\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nENTITIES\n"
        "  0\nLINE\n  5\n2A\n102\n{ACAD_XDICTIONARY\n360\n99\n102\n}\n  8\n0\n 10\n0\n 20\n0\n"
        " 11\n1\n 21\n1\n"
        "  0\nENDSEC\n"
        "  0\nSECTION\n  2\nOBJECTS\n  0\nDICTIONARY\n  5\nC\n  0\nLAYOUT\n  5\n1E\n"
        "  0\nLAYOUT\n  5\n1F\n  0\nXRECORD\n  5\n99\n330\n2A\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nTHUMBNAILIMAGE\n 90\n0\n  0\nENDSEC\n  0\nEOF\n";
    std::string error;
    std::vector<std::string> leftOut;
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error, "plan.dxf", &leftOut));
    ASSERT_NE(db, nullptr) << error;
    EXPECT_TRUE(leftOut.empty()) << leftOut.front();
    // The line itself is kept.
    EXPECT_NE(zhost::dumpDatabase(db.get()).find("LINE layer=\"0\""), std::string::npos);

    // Written back under their own handles, the line with its link to its dictionary.
    const std::string saved = zhost::dxfText(db.get());
    // The fragments include the handles, so each record must keep its own handle. In the saved
    // LINE an owner group 330 follows the dictionary link.
    for (const char* kept :
         {"VIEW\r\n  5\r\n21\r\n", "  2\r\nEntrance\r\n",
          "LINE\r\n  5\r\n2A\r\n102\r\n{ACAD_XDICTIONARY\r\n360\r\n99\r\n102\r\n}\r\n330\r\n",
          "OBJECTS\r\n  0\r\nDICTIONARY\r\n  5\r\nC\r\n  0\r\nLAYOUT\r\n  5\r\n1E\r\n",
          "  0\r\nXRECORD\r\n  5\r\n99\r\n330\r\n2A\r\n",
          "  2\r\nTHUMBNAILIMAGE\r\n 90\r\n0\r\n  0\r\nENDSEC\r\n"})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept << "\n" << saved;
    // New objects take handles above every handle of the file.
    std::unique_ptr<AcDbDatabase> again(zhost::loadDxfText(saved, &error, "again.dxf", &leftOut));
    // A second load of the saved text must succeed and report nothing, so the handles written back
    // collide neither with each other nor with objects the host makes.
    ASSERT_NE(again, nullptr) << error;
    EXPECT_TRUE(leftOut.empty()) << leftOut.front();
}

TEST_F(DxfFile, OpeningNamesWhatIsLeftOutOnTheCommandLine)
{
    std::string big = "1001\nZENTA\n";
    for (int i = 0; i < 70; ++i)
        big += "1000\n" + std::string(250, 'x') + "\n";
    const std::string line = "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n";
    const std::string text = "  0\nSECTION\n  2\nENTITIES\n" + line + big + line + big + line
                             + "  0\nENDSEC\n  0\nEOF\n";
    const QString path = tempDir() + QStringLiteral("/cables.dxf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.close();
    // The transcript is recorded before opening, so only what openDocument adds is searched.
    const size_t before = zhost::transcript().size();
    std::string error;
    // openDocument reads the file from disk and writes what it could not keep to the transcript
    // under "Not kept from <path>", which the next three checks look for.
    ASSERT_NE(zhost::openDocument(path.toStdWString(), &error), nullptr) << error;
    const std::string said = zhost::transcript().substr(before);
    EXPECT_NE(said.find("Not kept from " + path.toStdString()), std::string::npos) << said;
    EXPECT_NE(said.find("LINE (line 5): its extended data is left out: over the host's limit"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("(2 like it in all)"), std::string::npos) << said;
}

namespace {

// The records of a section of DXF text: type and groups (code, trimmed value).
std::vector<std::pair<std::string, std::vector<std::pair<int, std::string>>>>
sectionRecords(const std::string& text, const std::string& section = "ENTITIES")
{
    // Splits on LF or CRLF and reads code and value pairs. Collection starts at the group 2 whose
    // value is the wanted section (inEntities serves any section). Each 0 group opens a record and
    // later groups join it, until the first ENDSEC. Groups before the first record are dropped.
    std::vector<std::pair<std::string, std::vector<std::pair<int, std::string>>>> out;
    QStringList lines = QString::fromStdString(text).split(QRegularExpression("\r?\n"));
    bool inEntities = false;
    // A text ending in a newline splits into an odd count with an empty last element; i + 1 < size
    // keeps that element from being read as a code without a value.
    for (int i = 0; i + 1 < lines.size(); i += 2) {
        const int code = lines[i].trimmed().toInt();
        const std::string value = lines[i + 1].trimmed().toStdString();
        if (code == 2 && value == section)
            inEntities = true;
        if (!inEntities)
            continue;
        if (code == 0) {
            if (value == "ENDSEC")
                break;
            out.push_back({value, {}});
        } else if (!out.empty()) {
            out.back().second.emplace_back(code, value);
        }
    }
    return out;
}

} // namespace

// A door block, a mirrored reference, a 2 x 2 array reference, a mirrored text and a line with
// thickness and transparency must load without reports and be placed where the file puts them.
TEST_F(DxfFile, EntitiesTheModelCannotPlaceStandWhereTheyWere)
{
    // A door block referenced seen from below (world x = -OCS x), a 2 x 2 array of it, a text
    // seen from below and a line with thickness and transparency.
    const std::string text =
        "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\nDOOR\n 70\n0\n 10\n0\n 20\n0\n"
        "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n900\n 21\n0\n  0\nENDBLK\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nENTITIES\n"
        "  0\nINSERT\n  5\n40\n  8\n0\n  2\nDOOR\n 10\n-1000\n 20\n0\n210\n0\n220\n0\n230\n-1\n"
        "  0\nINSERT\n  5\n41\n  8\n0\n  2\nDOOR\n 10\n0\n 20\n5000\n 70\n2\n 71\n2\n 44\n1000\n"
        " 45\n2000\n"
        "  0\nTEXT\n  5\n42\n  8\n0\n 10\n-2000\n 20\n500\n 40\n100\n  1\nEXIT\n210\n0\n220\n0\n"
        "230\n-1\n"
        "  0\nLINE\n  5\n43\n100\nAcDbEntity\n  8\n0\n440\n33554559\n100\nAcDbLine\n 39\n250\n"
        " 10\n0\n 20\n0\n 11\n1\n 21\n0\n"
        "  0\nENDSEC\n  0\nEOF\n";
    std::string error;
    std::vector<std::string> leftOut;
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error, "mirror.dxf", &leftOut));
    ASSERT_NE(db, nullptr) << error;
    // None of these entities may be reported as left out, though the model cannot place all of
    // them itself.
    EXPECT_TRUE(leftOut.empty()) << leftOut.front();
    const std::string dump = zhost::dumpDatabase(db.get());
    // Extrusion (0,0,-1) sends world x to minus OCS x. INSERT 40 at OCS (-1000,0) puts the door's
    // 0 to 900 line at world x 1000 down to 100. INSERT 41 at (0,5000) spaces 2 columns by 1000
    // and 2 rows by 2000, so its extents run (0,5000)-(1900,7000). The text's OCS (-2000,500)
    // becomes world (2000,500).
    for (const char* placed : {"extents (100.0000,0.0000,0.0000)-(1000.0000,0.0000,0.0000)",
                               "extents (0.0000,5000.0000,0.0000)-(1900.0000,7000.0000,0.0000)",
                               "TEXT layer=\"0\" kept as read (7 groups) extents "
                               "(2000.0000,500.0000,0.0000)-(2000.0000,500.0000,0.0000)"})
        EXPECT_NE(dump.find(placed), std::string::npos) << placed << "\n" << dump;
    // The references show the door's own outline, shared, placed for each: mirrored, each cell.
    std::vector<std::pair<AcGePoint3d, AcGePoint3d>> doors;
    // Each entity of model space is visited. entityOutline fills its own segments and the outlines
    // it shows, each with a placement, and the door's single segment is carried through that
    // placement to world points.
    zhost::forEachReadableEntity(
        zhost::blockRecordId(db.get(), L"*Model_Space"), [&](AcDbObjectId, const AcDbEntity* e) {
            zhost::Segments own;
            std::vector<zhost::ShownOutline> shown;
            zhost::entityOutline(e, own, shown);
            for (const zhost::ShownOutline& door : shown) {
                // The door block holds one LINE, so each shown outline must have exactly one
                // segment; ASSERT stops the visit before front() is used on a shape that does not
                // match.
                ASSERT_EQ(door.segments->size(), 1u);
                doors.emplace_back(door.placement * door.segments->front().first,
                                   door.placement * door.segments->front().second);
            }
        });
    // The mirrored reference turns the door around: its start (0,0) lands at (1000,0) and its end
    // (900,0) at (100,0). The array cells follow at (0,5000), (1000,5000), (0,7000) and
    // (1000,7000).
    const std::vector<std::pair<AcGePoint3d, AcGePoint3d>> placedDoors = {
        {{1000, 0, 0}, {100, 0, 0}},
        {{0, 5000, 0}, {900, 5000, 0}},
        {{1000, 5000, 0}, {1900, 5000, 0}},
        {{0, 7000, 0}, {900, 7000, 0}},
        {{1000, 7000, 0}, {1900, 7000, 0}}};
    ASSERT_EQ(doors.size(), placedDoors.size());
    for (size_t i = 0; i < doors.size(); ++i)
        EXPECT_TRUE(doors[i].first.isEqualTo(placedDoors[i].first)
                    && doors[i].second.isEqualTo(placedDoors[i].second))
            << "door " << i << " at " << doors[i].first.x << "," << doors[i].first.y << " to "
            << doors[i].second.x << "," << doors[i].second.y;

    // Written back as read, under their handles; the line keeps what the model does not hold.
    const std::string saved = zhost::dxfText(db.get());
    // The extrusion and array groups are written as read under handles 40 to 43. The line keeps
    // its 440 transparency before the AcDbLine marker, and its 39 thickness follows its end
    // point's z.
    for (const char* kept :
         {"INSERT\r\n  5\r\n40\r\n", "210\r\n0\r\n220\r\n0\r\n230\r\n-1\r\n",
          " 70\r\n2\r\n 71\r\n2\r\n 44\r\n1000\r\n 45\r\n2000\r\n", "TEXT\r\n  5\r\n42\r\n",
          "LINE\r\n  5\r\n43\r\n", "440\r\n33554559\r\n100\r\nAcDbLine\r\n",
          " 31\r\n0.0\r\n 39\r\n250\r\n"})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept << "\n" << saved;
}

TEST_F(DxfFile, KeptEntitiesKeepTheirLinksUnderTheNewHandles)
{
    // A leader (a kind the host keeps as read) on a locked layer, linked to two lines and to an
    // object the file does not hold, with extended data linking a line and nothing.
    const std::string text =
        "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n1\n"
        "  0\nLAYER\n  2\nNOTES\n 70\n4\n 62\n7\n  6\nContinuous\n  0\nENDTAB\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nENTITIES\n"
        "  0\nLINE\n  5\n1A\n  8\n0\n 10\n0\n 20\n0\n 11\n10\n 21\n0\n"
        "  0\nLINE\n  5\n1B\n  8\n0\n 10\n0\n 20\n5\n 11\n10\n 21\n5\n"
        "  0\nLEADER\n  5\n2A\n330\n1F\n100\nAcDbEntity\n  8\nNOTES\n100\nAcDbLeader\n  3\n"
        "Standard\n 76\n2\n 10\n0\n 20\n0\n 30\n0\n 10\n5\n 20\n5\n 30\n0\n340\n1A\n330\n1B\n"
        "340\n77\n1001\nZENTA\n1000\nnote\n1005\n1A\n1005\n88\n"
        "  0\nENDSEC\n  0\nEOF\n";
    std::string error;
    std::vector<std::string> leftOut;
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error, "leader.dxf", &leftOut));
    ASSERT_NE(db, nullptr) << error;
    ASSERT_EQ(leftOut.size(), 1u);
    // The LEADER's 0 group is the 57th text line. The two links to missing objects, 77 and 88,
    // make one report counting "2 like it in all".
    EXPECT_EQ(leftOut.front(), "LEADER (line 57, handle 2A), link to handle 77: a link to an "
                               "object the host does not keep is written as no link (2 like "
                               "it in all)");
    const std::string dump = zhost::dumpDatabase(db.get());
    EXPECT_NE(dump.find("LEADER layer=\"NOTES\" kept as read (12 groups) extents "
                        "(0.0000,0.0000,0.0000)-(5.0000,5.0000,0.0000)\n"
                        "    xdata \"ZENTA\": 1000=\"note\" 1005=->AcDbLine 1005=->none\n"),
              std::string::npos)
        << dump;

    // Takes apart the saved ENTITIES section: the LINE handles (group 5), the leader's owner (its
    // second group, right after the handle), the leader's 340 and 330 link groups after that, and
    // its 1005 xdata links.
    auto links = [](const std::string& saved) {
        const auto records = sectionRecords(saved);
        std::vector<std::string> lineHandles, leaderLinks, xdataLinks;
        std::string leaderOwner;
        for (const auto& [type, groups] : records)
            for (size_t i = 0; i < groups.size(); ++i) {
                if (type == "LINE" && groups[i].first == 5)
                    lineHandles.push_back(groups[i].second);
                if (type == "LEADER" && i == 1)
                    leaderOwner = groups[i].second; // the owner, right after the handle
                else if (type == "LEADER" && (groups[i].first == 340 || groups[i].first == 330))
                    leaderLinks.push_back(groups[i].second);
                else if (type == "LEADER" && groups[i].first == 1005)
                    xdataLinks.push_back(groups[i].second);
            }
        return std::make_tuple(lineHandles, leaderLinks, leaderOwner, xdataLinks);
    };
    EXPECT_NE(dump.find("LAYER \"NOTES\" color=7 linetype=\"Continuous\" lineweight=-3 on "
                        "thawed locked"),
              std::string::npos)
        << dump;
    const std::string saved = zhost::dxfText(db.get());
    // The structured binding unpacks the tuple from links in order: line handles, leader links,
    // owner, xdata links.
    auto [lines, leader, owner, xlinks] = links(saved);
    ASSERT_EQ(lines.size(), 2u) << saved;
    // Links are rewritten to the saved handles of their targets. Handle 1A becomes the first
    // line's saved handle, and a link to an object the file did not hold, 88 here and 77 below, is
    // written as "0".
    EXPECT_EQ(xlinks, (std::vector<std::string>{lines[0], "0"})) << saved;
    EXPECT_EQ(leader, (std::vector<std::string>{lines[0], lines[1], "0"})) << saved;
    // The owner 1F named no object of the file. It is replaced by the handle of a BLOCK_RECORD
    // that the saved text really contains.
    EXPECT_NE(owner, "1F");
    EXPECT_NE(saved.find("BLOCK_RECORD\r\n  5\r\n" + owner + "\r\n"), std::string::npos) << saved;

    // A link to an entity erased since goes out as no link.
    AcDbObjectId secondLine;
    // secondLine is set on each line visited, so it ends as the last AcDbLine met. The expected
    // links below take that line to be the one 1B named.
    zhost::forEachReadableEntity(zhost::blockRecordId(db.get(), L"*Model_Space"),
                                 [&](AcDbObjectId id, const AcDbEntity* e) {
                                     if (AcDbLine::cast(e))
                                         secondLine = id;
                                 });
    AcDbEntity* line = nullptr;
    // Erasing the line after the load lets the save meet a link to an object that no longer lives,
    // which must go out as "0" like a link to a missing one.
    ASSERT_EQ(acdbOpenObject(line, secondLine, AcDb::kForWrite), Acad::eOk);
    line->erase();
    line->close();
    auto [linesAfter, leaderAfter, ownerAfter, xlinksAfter] = links(zhost::dxfText(db.get()));
    ASSERT_EQ(linesAfter.size(), 1u);
    EXPECT_EQ(leaderAfter, (std::vector<std::string>{linesAfter[0], "0", "0"}));
}

TEST_F(DxfFile, LinetypesAndDimensionStylesAreKeptWithTheirLinks)
{
    // The LTYPE has handle 30 and a two-element dash pattern of 0.5 and -0.25. The DIMSTYLE
    // carries its handle in group 105 instead of 5 and links to the linetype through 345 30, and
    // the LINE uses DASHED.
    const std::string text =
        "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLTYPE\n 70\n1\n"
        "  0\nLTYPE\n  5\n30\n330\n5\n100\nAcDbSymbolTableRecord\n100\nAcDbLinetypeTableRecord\n"
        "  2\nDASHED\n 70\n0\n  3\nDashed __ __\n 72\n65\n 73\n2\n 40\n0.75\n 49\n0.5\n 74\n0\n"
        " 49\n-0.25\n 74\n0\n  0\nENDTAB\n"
        "  0\nTABLE\n  2\nDIMSTYLE\n 70\n1\n"
        "  0\nDIMSTYLE\n105\n40\n330\nA\n100\nAcDbSymbolTableRecord\n100\nAcDbDimStyleTableRecord\n"
        "  2\nPLAN\n 70\n0\n 41\n2.5\n345\n30\n  0\nENDTAB\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n  6\nDASHED\n 10\n0\n 20\n0\n 11\n1\n "
        "21\n0\n"
        "  0\nENDSEC\n  0\nEOF\n";
    std::string error;
    std::vector<std::string> leftOut;
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error, "styles.dxf", &leftOut));
    ASSERT_NE(db, nullptr) << error;
    EXPECT_TRUE(leftOut.empty()) << leftOut.front();

    const std::string saved = zhost::dxfText(db.get());
    std::string dashedHandle, planLink;
    std::vector<std::string> dimStyles;
    int dashedRecords = 0;
    // byCode gathers each record's values by group code in file order, so repeated codes such as
    // the two 49 dash lengths stay a list.
    for (const auto& [type, groups] : sectionRecords(saved, "TABLES")) {
        std::map<int, std::vector<std::string>> byCode;
        for (const auto& [code, value] : groups)
            byCode[code].push_back(value);
        // The name is the record's first group 2, or empty when it has none, so unnamed records
        // fall through both checks.
        const std::string name = byCode[2].empty() ? std::string() : byCode[2].front();
        if (type == "LTYPE" && name == "DASHED") {
            ++dashedRecords;
            dashedHandle = byCode[5].front();
            EXPECT_EQ(byCode[49], (std::vector<std::string>{"0.5", "-0.25"}));
            EXPECT_EQ(byCode[3], (std::vector<std::string>{"Dashed __ __"}));
        }
        if (type == "DIMSTYLE") {
            dimStyles.push_back(name);
            if (name == "PLAN") {
                planLink = byCode[345].front();
                EXPECT_EQ(byCode[41], (std::vector<std::string>{"2.5"}));
            }
        }
    }
    EXPECT_EQ(dashedRecords, 1) << saved;
    EXPECT_FALSE(dashedHandle.empty());
    // Handle 30 stays as the file gave it, which is what keeps PLAN's 345 link pointing at DASHED.
    EXPECT_EQ(dashedHandle, "30"); // the file's own handle
    EXPECT_EQ(planLink, dashedHandle) << saved;
    // "Standard" is not in the file yet is written first, so the host's default dimension style
    // and the read one sit side by side.
    EXPECT_EQ(dimStyles, (std::vector<std::string>{"Standard", "PLAN"}));

    // And again from the file written: nothing lost, nothing doubled.
    std::unique_ptr<AcDbDatabase> again(zhost::loadDxfText(saved, &error, "again.dxf", &leftOut));
    ASSERT_NE(again, nullptr) << error;
    EXPECT_TRUE(leftOut.empty()) << leftOut.front();
    const std::string savedAgain = zhost::dxfText(again.get());
    // Each pattern must occur exactly once after a second round trip: records the host makes
    // itself (Standard, Continuous) and records read from the file are not doubled.
    for (const char* once : {"AcDbLinetypeTableRecord\r\n  2\r\nDASHED\r\n",
                             "AcDbDimStyleTableRecord\r\n  2\r\nPLAN\r\n",
                             "AcDbDimStyleTableRecord\r\n  2\r\nStandard\r\n",
                             "AcDbLinetypeTableRecord\r\n  2\r\nContinuous\r\n"}) {
        size_t count = 0;
        // The search restarts one byte past the last match, so overlapping matches are counted
        // too.
        for (size_t at = savedAgain.find(once); at != std::string::npos;
             at = savedAgain.find(once, at + 1))
            ++count;
        EXPECT_EQ(count, 1u) << once << savedAgain;
    }
}

TEST_F(DxfFile, BlockCyclesAndDuplicateBlocksAreRefused)
{
    // Builds a BLOCK holding one INSERT of the named block, or nothing when that name is empty.
    auto block = [](const std::string& name, const std::string& inserted) {
        return "  0\nBLOCK\n  8\n0\n  2\n" + name + "\n 10\n0\n 20\n0\n"
               + (inserted.empty() ? ""
                                   : "  0\nINSERT\n  8\n0\n  2\n" + inserted + "\n 10\n0\n 20\n0\n")
               + "  0\nENDBLK\n";
    };
    auto file = [](const std::string& blocks, const std::string& entities) {
        return "  0\nSECTION\n  2\nBLOCKS\n" + blocks + "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n"
               + entities + "  0\nENDSEC\n  0\nEOF\n";
    };
    const std::string insertA = "  0\nINSERT\n  8\n0\n  2\nA\n 10\n0\n 20\n0\n";
    // A inserting B and B inserting A is a cycle, and model space inserting A makes it reachable.
    // A inserting A is the shortest cycle. "A" and "a" count as the same name, so the block is
    // defined twice.
    EXPECT_NE(refusal(file(block("A", "B") + block("B", "A"), insertA)).find("reference to itself"),
              std::string::npos);
    EXPECT_NE(refusal(file(block("A", "A"), "")).find("reference to itself"), std::string::npos);
    EXPECT_NE(refusal(file(block("A", "") + block("a", ""), "")).find("defined twice"),
              std::string::npos);

    std::string error;
    // A chain without a cycle, A inserting B and B empty, is accepted, so the cycle check refuses
    // loops, not nesting.
    std::unique_ptr<AcDbDatabase> db(
        zhost::loadDxfText(file(block("A", "B") + block("B", ""), insertA), &error));
    ASSERT_NE(db, nullptr) << error;
    EXPECT_NE(zhost::dumpDatabase(db.get()).find("BLOCK \"A\""), std::string::npos);
}

TEST_F(DxfFile, RandomDamageNeverCrashes)
{
    const std::string text = sampleText();
    // A fixed seed makes the same damage happen on every run, so a failing round can be repeated.
    std::mt19937 random(20240611u);
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        std::string damaged = text;
        // Each round hits the text one to six times.
        int hits = 1 + static_cast<int>(random() % 6);
        for (int k = 0; k < hits; ++k) {
            size_t at = random() % damaged.size();
            // One of three changes per hit: overwrite a byte with any of 256 values, erase 1 to 20
            // bytes (erase stops at the end of the string), or insert one to three copies of one
            // of eight characters that make new group codes, numbers and line breaks.
            switch (random() % 3) {
            case 0:
                damaged[at] = static_cast<char>(random() % 256);
                break;
            case 1:
                damaged.erase(at, 1 + random() % 20);
                break;
            default:
                damaged.insert(at, std::string(1 + random() % 3, "\n0-9.A\r "[random() % 8]));
                break;
            }
            // An emptied text is replaced by "x", since random() % damaged.size() on the next hit
            // would divide by zero.
            if (damaged.empty())
                damaged = "x";
        }
        std::string error;
        std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(damaged, &error));
        if (!db) {
            ++refused;
            EXPECT_FALSE(error.empty());
        } else {
            // An accepted damaged drawing is also dumped, so reading a half-broken database must
            // not crash either.
            zhost::dumpDatabase(db.get());
        }
        // After every round, accepted or refused, no object may be left open; objects left open by
        // a refusal path fail here.
        ASSERT_EQ(zhost::openObjectCount(), 0) << zhost::openObjectsDescription();
    }
    // At least one round must be refused, so the damage really reached the parser.
    EXPECT_GT(refused, 0);
}

// ---- strings -------------------------------------------------------------------------------

TEST(DxfCodec, EncodesUtf8WithCaretNotation)
{
    // Written UTF-8 marks a caret as "^ " and a control character as a caret and the character 64
    // above it: '\n' (10) gives "^J", '\r' (13) "^M", '\t' (9) "^I", NUL "^@". Backslash sequences
    // go out unchanged, and decoding as kUtf8 must give each text back.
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
        // Decoding each written form as kUtf8 must give the original back exactly, so the encoding
        // is lossless for every case.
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
        {"\\U+12", zhost::DxfCodepage::kAnsi1252, L"\\U+12"},
        {"a^ b^J", zhost::DxfCodepage::kAnsi1252, L"a^b\n"},
        // UTF-8 files take escapes literally; bad bytes become U+FFFD.
        {"\\U+0410", zhost::DxfCodepage::kUtf8, L"\\U+0410"},
        {"ok\xFF", zhost::DxfCodepage::kUtf8, L"ok\uFFFD"},
        {"^x^", zhost::DxfCodepage::kUtf8, L"^x^"},
    };
    // The written bytes are streamed on failure, so the failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(zhost::dxfDecodeString(c.written, c.codepage), c.text) << c.written;
}

// A long string of a UTF-8 file is held as UTF-8 with its carets undone until it is asked for:
// made wide it must be what the wide decoder gives, whatever bytes the value holds (carets before
// control characters, the caret itself, characters of several bytes, bad and cut bytes).
TEST(DxfCodec, DecodesUtf8AsTheWideDecoderDoes)
{
    // Lone carets, letters that can follow one, caret pairs, multi-byte sequences whole and cut,
    // stray continuation and invalid bytes, a newline and a NUL, joined at random so a caret meets
    // every kind of next byte.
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
                                             "\n",
                                             std::string(1, '\0')};
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::string value;
        // The first 1000 rounds take lengths 0 to 39 (round % 40) and the rest up to 4999. The
        // loop stops only once length is reached, so a value can run past it by a piece's length
        // less one.
        const size_t length = round < 1000 ? round % 40 : random() % 5000;
        while (value.size() < length)
            value += pieces[random() % pieces.size()];
        // dxfDecodeUtf8 keeps UTF-8 with carets undone; widened by utf8ToWide, it must equal what
        // dxfDecodeString gives straight from the bytes.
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
    // A unit is 35 bytes: caret-J twice, caret-space, a whole three-byte sequence, a stray byte
    // and a three-byte sequence cut after two. Repeated until at least 9000 bytes, raw is 258
    // units, 9030 bytes.
    std::string unit = "M\xC3\xBCller ^J caret^ \xE2\x82\xAC \xFF cut\xE2\x82^Jend ";
    std::string raw;
    while (raw.size() < 9000)
        raw += unit;
    // "^@" decodes to NUL, so this value's text ends where it starts and " after the end" must be
    // dropped.
    const std::string withNul = raw + "^@after the end";
    // Decodes like the wide decoder and cuts at the first NUL; with no NUL, find gives npos and
    // substr keeps the whole string.
    const auto expected = [](const std::string& value) {
        const std::wstring wide = zhost::dxfDecodeString(value, zhost::DxfCodepage::kUtf8);
        return wide.substr(0, wide.find(L'\0'));
    };
    std::string pieces;
    // For raw's 9030 bytes this gives 36 groups 3 of 250 bytes, 9000 in all, and a final group 1
    // of the last 30. The cuts may split a caret pair or a multi-byte sequence between groups, yet
    // the joined value is raw.
    for (size_t at = 0; at + 250 <= raw.size(); at += 250)
        pieces += "3\n" + raw.substr(at, 250) + "\n";
    // Codes here have no padding and the header names AC1021. The five entities come in order: a
    // text of raw, a text of withNul, an attribute definition of raw, a multiline text in one
    // group, and one in pieces.
    const std::string text =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1021\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
        "0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n1\n"
        + raw + "\n0\nTEXT\n8\n0\n10\n0\n20\n10\n40\n1\n1\n" + withNul
        + "\n0\nATTDEF\n8\n0\n10\n0\n20\n20\n40\n1\n1\n" + raw
        + "\n3\nP\n2\nTAG\n70\n0\n0\nMTEXT\n100\nAcDbEntity\n8\n0\n100\nAcDbMText\n10\n0\n20\n30\n4"
          "0\n1\n1\n"
        + raw + "\n0\nMTEXT\n100\nAcDbEntity\n8\n0\n100\nAcDbMText\n10\n0\n20\n40\n40\n1\n" + pieces
        + "1\n" + raw.substr(raw.size() / 250 * 250) + "\n0\nENDSEC\n0\nEOF\n";
    // The wanted texts are listed in the order the file holds the five entities.
    const std::vector<std::wstring> wanted = {expected(raw), expected(withNul), expected(raw),
                                              expected(raw), expected(raw)};
    std::string error;
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error));
    ASSERT_TRUE(db) << error;
    const std::string saved = zhost::dxfText(db.get(), &error);
    std::vector<std::wstring> read;
    // An attribute definition is an AcDbText, so the first cast takes it too. The comparison
    // assumes model space is visited in file order.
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
            // The first three, both texts and the attribute definition, are written as one whole
            // group: the encoded text between two CRLFs.
            EXPECT_NE(saved.find("\r\n" + zhost::dxfEncodeString(wanted[i]) + "\r\n"),
                      std::string::npos);
        }
    }
    // Saved again after the texts were asked for: the same file.
    EXPECT_EQ(zhost::dxfText(db.get(), &error), saved);
}

// A file of AutoCAD 2004 as another program writes it: code page, escapes, no subclass markers
// where they are optional, entities the host does not have.
TEST_F(DxfFile, ReadsAnAutoCad2004File)
{
    // The header's ANSI_1252 code page decodes single bytes and turns on "\U+" escapes, and
    // $CLAYER makes the escaped layer current. The file holds an anonymous *U1 block and an INSERT
    // on a layer absent from the table. An ATTRIB carries unregistered OTHERAPP data, a POLYLINE
    // has one VERTEX, a TEXT is centred (72 = 1) on its point 11, 21, and an MTEXT has a group 3
    // piece before group 1.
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
    // "NewLayer" has no table record, so loading makes it, with color 7.
    EXPECT_NE(dump.find("LAYER \"NewLayer\" color=7"), std::string::npos) << dump;
    EXPECT_NE(dump.find("BLOCK \"Tag\" origin=(1.0000,1.0000,0.0000)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("ATTDEF tag=\"NAME\" layer=\"0\" text=\"M\xC3\xBCller\""),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("INSERT block=\"Tag\" layer=\"NewLayer\" at (5.0000,5.0000,0.0000)"),
              std::string::npos)
        << dump;
    // The trailing "^ " of the attribute's value decodes to a lone caret.
    EXPECT_NE(dump.find("ATTRIB \"NAME\"=\"Gr\xC3\xBC\xC3\x9F"
                        "e ^\""),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("xdata \"OTHERAPP\": 1000=\"from elsewhere\""), std::string::npos) << dump;
    // "%%d" is kept as written: the reader does not turn %% control codes into characters.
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

TEST_F(DxfFile, ADrawingThatWouldTakeMoreThanTheMemoryLimitIsRefusedBeforeReading)
{
    // Bare lines, far under the file size limit, enough to pass the memory limit.
    const unsigned long long records =
        static_cast<unsigned long long>(zhost::kMaxDxfMemory) / zhost::kDxfBytesPerRecord + 1000;
    // Each bare LINE record is the 7 bytes "0\nLINE\n", and reserve sizes the string once for all
    // of them.
    std::string text = "  0\nSECTION\n  2\nENTITIES\n";
    text.reserve(text.size() + records * 7 + 32);
    for (unsigned long long i = 0; i < records; ++i)
        text += "0\nLINE\n";
    text += "  0\nENDSEC\n  0\nEOF\n";
    // The text stays under a quarter of the size limit, so the refusal has to come from the memory
    // estimate, not the file size.
    ASSERT_LT(static_cast<long long>(text.size()), zhost::kMaxDxfFileSize / 4);
    rusage before{};
    // The text is built before this reading, so its own memory is not counted. ru_maxrss is the
    // process's peak, here taken in kilobytes.
    getrusage(RUSAGE_SELF, &before);
    std::string error;
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error, "many.dxf"));
    EXPECT_EQ(db, nullptr);
    EXPECT_NE(error.find("many.dxf: the drawing would need more than 4096 MB of memory to open"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("the limit is 4096 MB"), std::string::npos) << error;
    // Refused before the groups took memory.
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // The peak may grow by less than 64 MB, which a load that held all the records before refusing
    // would go past.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64L * 1024) << "KB";
}

// The count before reading takes a record's code as the reader does, however it is spelled, and
// a string by its size: a file cannot pass the limit by spelling its codes "00" or by holding its
// bulk in a few long strings.
TEST_F(DxfFile, TheMemoryCountedBeforeReadingTakesWhatTheReaderTakes)
{
    // Four records, the 0 groups SECTION, LINE, ENDSEC and EOF, and no string long enough to add
    // string bytes.
    const std::string records = "0\nSECTION\n2\nENTITIES\n0\nLINE\n0\nENDSEC\n0\nEOF\n";
    const zhost::DxfMemoryNeed plain = zhost::dxfMemoryNeed(records);
    EXPECT_EQ(plain.records, 4u);
    EXPECT_EQ(plain.groups, 6u);
    EXPECT_EQ(plain.stringBytes, 0u);
    // Each spelling, with leading zeros, spaces, a tab, a trailing CR or a minus sign, is taken as
    // code 0. The count must see a record wherever the reader sees one, and the load proves the
    // reader does.
    for (const char* spelled : {"00", " 0", "\t0", "0\t", "0\r", "  000 ", "-0"}) {
        SCOPED_TRACE(spelled);
        std::string text = records;
        text.replace(text.find("0\nLINE"), 1, spelled);
        const zhost::DxfMemoryNeed need = zhost::dxfMemoryNeed(text);
        EXPECT_EQ(need.records, 4u);
        EXPECT_GE(need.bytes, plain.bytes);
        // The reader takes it as a record too: the line opens.
        std::string error;
        std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error, "spelled.dxf"));
        ASSERT_NE(db, nullptr) << error;
    }
    // Not a record's code: a group of another code, a value.
    for (const char* other : {"10", "0.5", "O"}) {
        std::string text = records;
        text.replace(text.find("0\nLINE"), 1, other);
        EXPECT_EQ(zhost::dxfMemoryNeed(text).records, 3u) << other;
    }
    // A long string counts by its bytes past those a group holds in itself.
    const std::string text =
        "0\nSECTION\n2\nENTITIES\n0\nTEXT\n1\n" + std::string(1000, 'A') + "\n0\nENDSEC\n0\nEOF\n";
    const zhost::DxfMemoryNeed need = zhost::dxfMemoryNeed(text);
    EXPECT_EQ(need.stringBytes, 1000u - 15u);
    EXPECT_GE(need.bytes, plain.bytes + 985 * zhost::kDxfBytesPerStringByte);
    // The groups of a record of many (a hatch of many bulges) count again, a record of few not.
    for (const unsigned long long vertices : {300ull, 400ull}) {
        std::string hatch = "0\nSECTION\n2\nENTITIES\n0\nHATCH\n";
        for (unsigned long long i = 0; i < vertices; ++i)
            hatch += "10\n1\n20\n2\n42\n1\n";
        hatch += "0\nENDSEC\n0\nEOF\n";
        EXPECT_EQ(zhost::dxfMemoryNeed(hatch).groupsOfMany, vertices == 400 ? 1200u : 0u);
    }
    // A hatch of a million bulges counts each of its groups at what the reader holds for it
    // (so one of the size limit, 30 million, is refused: 17 GB).
    {
        // A million vertices make 3,000,000 groups, each charged kDxfBytesPerGroup plus
        // kDxfBytesPerGroupOfMany.
        std::string hatch = "0\nSECTION\n2\nENTITIES\n0\nHATCH\n";
        for (int i = 0; i < 1000000; ++i)
            hatch += "10\n1\n20\n2\n42\n1\n";
        hatch += "0\nENDSEC\n0\nEOF\n";
        const zhost::DxfMemoryNeed bulges = zhost::dxfMemoryNeed(hatch);
        EXPECT_EQ(bulges.groupsOfMany, 3000000u);
        EXPECT_GE(bulges.bytes,
                  3000000 * (zhost::kDxfBytesPerGroup + zhost::kDxfBytesPerGroupOfMany));
    }
    // Ten million bare lines are refused, however their codes are spelled.
    for (const char* spelled : {"0", "00"}) {
        std::string many = "0\nSECTION\n2\nENTITIES\n";
        const std::string line = std::string(spelled) + "\nLINE\n";
        many.reserve(many.size() + line.size() * 10000000 + 32);
        for (int i = 0; i < 10000000; ++i)
            many += line;
        many += "0\nENDSEC\n0\nEOF\n";
        EXPECT_GT(zhost::dxfMemoryNeed(many).bytes,
                  static_cast<unsigned long long>(zhost::kMaxDxfMemory))
            << spelled;
    }
}

// What opening a million bare lines may add to the process: a release build's zenta-host peaks
// at 445 MB on them, ezdxf at 451 MB (each about 28 MB before reading). Under the sanitizers
// every allocation carries guard zones: 787 MB there.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DXF_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(DXF_TEST_ADDRESS_SANITIZER)
// Under AddressSanitizer, found by clang's __has_feature or GCC's __SANITIZE_ADDRESS__, guard
// zones raise the bound to 900 MB; other builds must stay under 423 MB.
constexpr long kBareLinesBoundMb = 900;
#else
constexpr long kBareLinesBoundMb = 423;
#endif

TEST_F(DxfFile, AMillionBareLinesOpenWithinTheirMemoryBound)
{
    // Each group is held once while reading: a million records take what their entities need,
    // not copies of the file's text (which once took 80 times the file's size).
    std::string text = "  0\nSECTION\n  2\nENTITIES\n";
    // Each record is the 9 bytes "  0\nLINE\n", so the text is about 9 MB and well under every
    // limit.
    for (int i = 0; i < 1000000; ++i)
        text += "  0\nLINE\n";
    text += "  0\nENDSEC\n  0\nEOF\n";
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    std::string error;
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error, "lines.dxf"));
    ASSERT_NE(db, nullptr) << error;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // ru_maxrss is in kilobytes, so the growth of the process's peak is divided by 1024 to compare
    // it in MB.
    const long grownMb = (after.ru_maxrss - before.ru_maxrss) / 1024;
    // The growth is printed on each run, so the margin under the bound shows even when the check
    // passes.
    std::printf("1,000,000 lines: %ld MB\n", grownMb);
    EXPECT_LT(grownMb, kBareLinesBoundMb);
}
