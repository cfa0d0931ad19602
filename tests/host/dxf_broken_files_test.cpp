// DXF files that are missing, cut short, broken or damaged at random give an error, never a
// crash; what the host cannot keep is named on opening.
#include "dxf_file_fixture.h"

using dxffile::DxfFile;

namespace {

TEST_F(DxfFile, SampleLoads)
{
    std::string error;
    // The sample text, read from memory, must give the same dump as the fixture's database, so
    // every damage below starts from a text that loads.
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(sampleText(), &error));
    ASSERT_NE(db, nullptr) << error;
    EXPECT_EQ(zhost::dumpDatabase(db.get()), zhost::dumpDatabase(database()));
}

TEST_F(DxfFile, MissingFileIsAnError)
{
    const std::string path = (tempDir() + "/no-such-drawing.dxf").toStdString();
    std::string error;
    EXPECT_EQ(zhost::loadDxf(path, &error), nullptr);
    EXPECT_NE(error.find("no-such-drawing.dxf"), std::string::npos) << error;
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
    // A null error pointer is accepted, and the load still gives null.
    EXPECT_EQ(zhost::loadDxf(path, nullptr), nullptr);
}

TEST_F(DxfFile, FolderIsNotADrawing)
{
    std::string error;
    // A directory gives null and some error text; only that the text is not empty is required.
    EXPECT_EQ(zhost::loadDxf(tempDir().toStdString(), &error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST_F(DxfFile, DeviceAndOversizedFilesAreRefusedBeforeReading)
{
    std::string error;
    // /dev/zero is not a regular file and never ends. The refusal must come from the kind of file,
    // named as "is not a drawing file".
    EXPECT_EQ(zhost::loadDxf("/dev/zero", &error), nullptr);
    EXPECT_NE(error.find("is not a drawing file"), std::string::npos) << error;

    // A sparse file just over the limit: refused by its size, not read.
    const QString big = tempDir() + QStringLiteral("/huge.dxf");
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // resize makes a sparse file one byte over kMaxDxfFileSize without writing data. The refusal
    // must therefore come from its size, "is too large to open".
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
        // A 999 comment group of 70 << 20 = 73,400,320 bytes of 'x' goes before the sample. 64 <<
        // 20 is 67,108,864, so the file passes the older bound while the drawing in it is only the
        // sample.
        const std::string comment = "999\n" + std::string(70u << 20, 'x') + "\n";
        ASSERT_EQ(file.write(comment.data(), static_cast<qint64>(comment.size())),
                  static_cast<qint64>(comment.size()));
        const std::string text = sampleText();
        ASSERT_EQ(file.write(text.data(), static_cast<qint64>(text.size())),
                  static_cast<qint64>(text.size()));
    }
    // Checks that the file on disk really passes 64 MiB, so the test covers what its name says.
    ASSERT_GT(QFileInfo(path).size(), 64LL << 20);
    std::string error;
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxf(path.toStdString(), &error));
    ASSERT_NE(db, nullptr) << error;
    EXPECT_EQ(zhost::dumpDatabase(db.get()), zhost::dumpDatabase(database()));
}

TEST_F(DxfFile, SaveToAFolderThatDoesNotExistFails)
{
    std::string error;
    EXPECT_FALSE(
        zhost::saveDxf(database(), (tempDir() + "/missing/dir/a.dxf").toStdString(), &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_FALSE(zhost::saveDxf(nullptr, (tempDir() + "/a.dxf").toStdString(), &error));
}

TEST_F(DxfFile, TruncatedFileIsAnErrorWhereverItIsCut)
{
    const std::string text = sampleText();
    // Cuts at the very start, inside the first group, a third and a half of the way in, and a few
    // bytes from the end. Each prefix must be refused with some error text.
    for (size_t cut : {size_t(0), size_t(1), size_t(5), text.size() / 3, text.size() / 2,
                       text.size() - 8, text.size() - 5}) {
        std::string error;
        std::unique_ptr<AcDbDatabase> db(
            zhost::loadDxfText(text.substr(0, cut), &error, "cut.dxf"));
        EXPECT_EQ(db, nullptr) << "cut at " << cut;
        EXPECT_FALSE(error.empty()) << "cut at " << cut;
    }
    // And as a file on disk.
    const std::string path = (tempDir() + "/truncated.dxf").toStdString();
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Half the sample is written as a file, and the error must name the file and say "cut short".
    file.write(text.data(), static_cast<qint64>(text.size() / 2));
    file.close();
    std::string error;
    EXPECT_EQ(zhost::loadDxf(path, &error), nullptr);
    EXPECT_NE(error.find("truncated.dxf"), std::string::npos) << error;
    EXPECT_NE(error.find("cut short"), std::string::npos) << error;
}

// One kind of damage: a name for SCOPED_TRACE, a function that makes the damaged text from the
// sample, and a piece of the error text expected.
struct Corruption
{
    const char* name;
    std::function<std::string(const std::string&)> change;
    const char* message;
};

TEST_F(DxfFile, BrokenFilesAreRefusedWithAClearMessage)
{
    const std::string text = sampleText();
    // The sample's lines end in \r\n, so the replacement patterns spell \r\n too. The DWG case
    // passes length 15 so that the string holds its NUL bytes instead of ending at "AC1032".
    const std::vector<Corruption> cases = {
        {"empty", [](const std::string&) { return std::string(); }, "empty"},
        {"not DXF", [](const std::string&) { return std::string("hello\nworld\n"); },
         "not a DXF group code"},
        {"other text",
         [](const std::string&) { return std::string("  0\nLINE\n  8\n0\n  0\nEOF\n"); },
         "not a DXF file"},
        {"binary", [](const std::string&) { return std::string("AutoCAD Binary DXF\r\n\x1a"); },
         "binary"},
        // A DWG drawing renamed: its version first, then binary data.
        {"DWG", [](const std::string&) { return std::string("AC1032\0\0\0\0\0\x0f\x01\n0\n", 15); },
         "this is a DWG drawing, which the host cannot open: it opens DXF files; save the "
         "drawing as DXF"},
        {"an old DWG", [](const std::string&) { return std::string("AC1015\r\n\x80\x02"); },
         "DWG drawing"},
        {"a DWG of the first versions", [](const std::string&) { return std::string("AC2.10"); },
         "DWG drawing"},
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
             // Drops the ENDSEC before the BLOCKS section, so the section before it runs into the
             // next SECTION.
             return replaced(t, "  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nBLOCKS",
                             "  0\r\nSECTION\r\n  2\r\nBLOCKS");
         },
         "not closed by ENDSEC"},
        {"no ENDBLK",
         [&](const std::string& t) {
             // Renames the block end so the block is never closed.
             return replaced(t, "  0\r\nENDBLK\r\n", "  0\r\nENDBLKX\r\n");
         },
         "ENDBLK"},
        {"no SEQEND",
         [&](const std::string& t) {
             // Renames the SEQEND so the attributes after the reference are never closed.
             return replaced(t, "  0\r\nSEQEND\r\n", "  0\r\nSEQENDX\r\n");
         },
         "SEQEND"},
        {"undefined block",
         [&](const std::string& t) {
             // Points the reference at a block the file does not define, and the error must name
             // that block.
             return replaced(t, "AcDbBlockReference\r\n 66\r\n1\r\n  2\r\nBox",
                             "AcDbBlockReference\r\n 66\r\n1\r\n  2\r\nNoSuchBlock");
         },
         "NoSuchBlock"},
        {"group code out of range",
         [&](const std::string& t) { return replaced(t, "  5\r\n", "99999\r\n"); },
         "not a DXF group code"},
    };
    for (const Corruption& c : cases) {
        SCOPED_TRACE(c.name);
        // refusal gives the error text of the damaged load, and only the expected words need to
        // appear in it.
        std::string error = refusal(c.change(text));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(DxfFile, DrawingRefusedInsideItsExtendedDataLeaksNothing)
{
    const std::string text = sampleText();
    // Counts the live result buffers first, so a chain begun for the data and not released at the
    // refusal would show as a rise.
    const long before = zhost::liveResultBufferCount();
    // The 1070 value of the reference's data is no number: refused after the chain was begun.
    const std::string error = refusal(replaced(text, "1070\r\n3\r\n", "1070\r\nthree\r\n"));
    EXPECT_NE(error.find("not a number"), std::string::npos) << error;
    // Equal counts mean the partly read chain was released along with the refusal.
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
    // 70 texts of 250 letters make 4 + 70 × (2 + 250 + 1) = 17714 bytes, counting 4 for the name
    // and 2 + length + 1 per text. That is over 16383.
    std::string big = "1001\nZENTA\n";
    for (int i = 0; i < 70; ++i)
        big += "1000\n" + std::string(250, 'a' + i % 26) + "\n";
    // A null said means no loss may be reported. kept tells whether ZENTA's record must survive
    // the load.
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
        // Over the limit, the whole record goes. For a binary chunk only group 1004 is dropped,
        // and for an unregisterable name only that application's records are dropped.
        EXPECT_EQ(dump.find("xdata \"ZENTA\"") != std::string::npos, c.kept) << dump;
        if (!c.said) {
            EXPECT_TRUE(leftOut.empty()) << leftOut.front();
            continue;
        }
        // Each load must name its single loss in exactly one line.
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
    // Builds a LINE with the given handle. x only sets its start and keeps the lines apart.
    const auto line = [](const char* handle, int x) {
        return "  0\nLINE\n  5\n" + std::string(handle) + "\n  8\n0\n 10\n" + std::to_string(x)
               + "\n 20\n0\n 11\n1\n 21\n1\n";
    };
    // Layer Walls holds 2A, and the lines hold 2B, 2A, 2B and 2C. So two handles are repeated: 2A
    // by the second line and 2B by the third.
    const std::string text = "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n1\n"
                             "  0\nLAYER\n  5\n2A\n  2\nWalls\n 70\n0\n 62\n7\n  6\nCONTINUOUS\n"
                             "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n"
                             + line("2B", 0) + line("2A", 1) + line("2B", 2) + line("2C", 3)
                             + "  0\nENDSEC\n  0\nEOF\n";
    std::string error;
    std::vector<std::string> leftOut;
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error, "plan.dxf", &leftOut));
    ASSERT_NE(db, nullptr) << error;
    // Both repeats are reported in one line, led by the line holding 2A and ending with the count
    // "(2 like it in all)".
    ASSERT_EQ(leftOut.size(), 1u);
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
    // Reads the saved text two lines at a time, a group code then its value. getline leaves the \r
    // of each \r\n.
    while (std::getline(lines, code) && std::getline(lines, value)) {
        if (!value.empty() && value.back() == '\r')
            value.pop_back();
        const size_t at = code.find_first_not_of(' ');
        // Matching "5\r" after the leading spaces picks code 5 alone, since "105" would give "10".
        if (at != std::string::npos && code.substr(at, 2) == "5\r") {
            EXPECT_TRUE(handles.insert(value).second) << "handle " << value << " twice";
        }
    }
    // One layer and four lines, each with a handle of its own, make at least five distinct
    // handles.
    EXPECT_GE(handles.size(), 5u);
    // A file of handles each its own says nothing.
    leftOut.clear();
    std::unique_ptr<AcDbDatabase> again(zhost::loadDxfText(saved, &error, "again.dxf", &leftOut));
    ASSERT_NE(again, nullptr) << error;
    EXPECT_TRUE(leftOut.empty()) << leftOut.front();
}

TEST_F(DxfFile, SectionsObjectsAndViewsAreKeptAsRead)
{
    // A VIEW table, a LINE linked to extension dictionary 99, an OBJECTS section whose XRECORD 99
    // names 2A as owner, and a THUMBNAILIMAGE section. Loading must report none of them as left
    // out.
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
    // Each piece must appear in the saved text with its handles unchanged. The LINE also gains a
    // 330 group after its dictionary link.
    for (const char* kept :
         {"VIEW\r\n  5\r\n21\r\n", "  2\r\nEntrance\r\n",
          "LINE\r\n  5\r\n2A\r\n102\r\n{ACAD_XDICTIONARY\r\n360\r\n99\r\n102\r\n}\r\n330\r\n",
          "OBJECTS\r\n  0\r\nDICTIONARY\r\n  5\r\nC\r\n  0\r\nLAYOUT\r\n  5\r\n1E\r\n",
          "  0\r\nXRECORD\r\n  5\r\n99\r\n330\r\n2A\r\n",
          "  2\r\nTHUMBNAILIMAGE\r\n 90\r\n0\r\n  0\r\nENDSEC\r\n"})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept << "\n" << saved;
    // New objects take handles above every handle of the file.
    std::unique_ptr<AcDbDatabase> again(zhost::loadDxfText(saved, &error, "again.dxf", &leftOut));
    ASSERT_NE(again, nullptr) << error;
    // Reloading the saved text must report nothing, so no handle was given out twice.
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
    const size_t before = zhost::transcript().size();
    std::string error;
    // openDocument writes the losses to the command line, and only the transcript text added after
    // the recorded length is examined.
    ASSERT_NE(zhost::openDocument(path.toStdWString(), &error), nullptr) << error;
    const std::string said = zhost::transcript().substr(before);
    EXPECT_NE(said.find("Not kept from " + path.toStdString()), std::string::npos) << said;
    EXPECT_NE(said.find("LINE (line 5): its extended data is left out: over the host's limit"),
              std::string::npos)
        << said;
    // The second over-limit record is not listed again but counted, as "(2 like it in all)".
    EXPECT_NE(said.find("(2 like it in all)"), std::string::npos) << said;
}

TEST_F(DxfFile, RandomDamageNeverCrashes)
{
    const std::string text = sampleText();
    // A fixed seed makes each run damage the sample in the same 300 ways, so a failure can be
    // repeated.
    std::mt19937 random(20240611u);
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        std::string damaged = text;
        // Makes one to six changes. Each either overwrites a byte with any value, erases 1 to 20
        // bytes, or inserts 1 to 3 copies of one of the eight characters in the string.
        int hits = 1 + static_cast<int>(random() % 6);
        for (int k = 0; k < hits; ++k) {
            size_t at = random() % damaged.size();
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
            // Keeps the text non-empty, because the next position is taken modulo its size.
            if (damaged.empty())
                damaged = "x";
        }
        std::string error;
        std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(damaged, &error));
        if (!db) {
            ++refused;
            EXPECT_FALSE(error.empty());
        } else {
            // A text that still loads is dumped, so reading every object it holds is exercised
            // too.
            zhost::dumpDatabase(db.get());
        }
        // No object may stay open after a load, refused or not. The description lists what was
        // left open.
        ASSERT_EQ(zhost::openObjectCount(), 0) << zhost::openObjectsDescription();
    }
    // At least one of the 300 damaged texts must be refused, so the damage does reach the loader's
    // checks.
    EXPECT_GT(refused, 0);
}

} // namespace
