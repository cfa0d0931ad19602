// Workbooks that unpack to far more than they weigh (zip bombs of shared strings and of blank
// cells), and the archive reader's bounds on one entry and on everything it unpacks. Each is
// refused with the reader's usual error, within a budget of bytes and items read.
#include "zipwriter.h"

#include "Classes/Excel/ExcelImport.h"
#include "Classes/Excel/XlsxReader.h"
#include "Classes/Excel/ZipReader.h"
#include "GUI/autocad_get.h"
#include "zentatest.h"

#include <stdexcept>

namespace {

// Slack for how far one read step may go past a bound, so a budget of bound + kChunk with a bound
// of 1000000 allows at most 1065536 bytes unpacked.
const uint64_t kChunk = 64 * 1024; // what one read step may unpack past a bound
// Slack in the bomb budgets for the workbook file and its relationships, which are read besides
// the oversized part.
const uint64_t kSmallParts = 4096; // the workbook's parts besides the bomb

class XlsxLimits : public ZentaTest
{
protected:
    // Builds a file path inside the test's temporary folder, so each test writes its archives
    // there.
    std::string path(const char* name) const { return (tempDir() + "/" + name).toStdString(); }

    // The reader's error for the file ("" when it read), with how far it got.
    static std::string readError(const std::string& file, XlsxReadStats& stats)
    {
        // The stats are filled in by the reader even when it throws, so callers check both the
        // message and how far the read got.
        try {
            XlsxReader::ReadActiveSheet(file, &stats);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }

    // The facade the windows use reports the failure, so they show "Cannot read file".
    static void expectFacadeFails(const std::string& file)
    {
        // Starts true so the check below sees the facade itself set it to false.
        bool ok = true;
        EXPECT_TRUE(AutoCAD_Get::GetExcelItemsFromDm(file, &ok).empty());
        EXPECT_FALSE(ok);
    }

    // The parts every workbook needs besides its sheet and shared strings: one sheet "S" at
    // xl/worksheets/sheet1.xml and the shared strings at xl/sharedStrings.xml.
    static std::vector<zipwriter::Part> workbookParts()
    {
        // A part with only a head has no repeated unit, so its content is exactly the given text.
        const auto plain = [](const char* name, const char* text) {
            zipwriter::Part part;
            part.name = name;
            part.head = text;
            return part;
        };
        // The relationship targets resolve to the same paths that sheet() and strings() use, so
        // the reader finds both parts.
        return {
            plain(
                "xl/workbook.xml",
                R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)"),
            plain(
                "xl/_rels/workbook.xml.rels",
                R"(<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="x/sharedStrings" Target="sharedStrings.xml"/></Relationships>)"),
        };
    }

    // The part's content is head, then unit repeated count times, then tail; the bomb tests use a
    // 17-byte cell unit, so 4500000 copies give about 76.5 MB.
    static zipwriter::Part sheet(const std::string& unit, uint64_t count)
    {
        zipwriter::Part part;
        part.name = "xl/worksheets/sheet1.xml";
        part.head = "<worksheet><sheetData><row r=\"1\">";
        part.unit = unit;
        part.count = count;
        part.tail = "</row></sheetData></worksheet>";
        return part;
    }

    // Each shared string unit is 17 bytes, so count strings unpack to about 17 × count bytes plus
    // the head and tail.
    static zipwriter::Part strings(uint64_t count)
    {
        zipwriter::Part part;
        part.name = "xl/sharedStrings.xml";
        part.head = "<sst>";
        part.unit = "<si><t>a</t></si>";
        part.count = count;
        part.tail = "</sst>";
        return part;
    }

    // The shared strings are written before the sheet, and the count tests rely on the strings
    // being read first.
    std::string writeWorkbook(const char* name, const zipwriter::Part& sheetPart,
                              const zipwriter::Part& stringsPart)
    {
        std::vector<zipwriter::Part> parts = workbookParts();
        parts.push_back(stringsPart);
        parts.push_back(sheetPart);
        const std::string file = path(name);
        zipwriter::write(file, parts, zipwriter::Method::Deflated);
        return file;
    }
};

// ---- The archive reader's bounds -------------------------------------------------------

TEST_F(XlsxLimits, ArchiveEntriesWithinTheBoundsReadWhole)
{
    // Unpacks to 1 + 50000 × 10 + 1 = 500002 bytes, under both bounds of 1000000.
    zipwriter::Part part;
    part.name = "Data/Big.txt";
    part.head = "[";
    part.unit = "0123456789";
    part.count = 50000;
    part.tail = "]";
    const std::string file = path("fine.zip");
    zipwriter::write(file, {part}, zipwriter::Method::Deflated);
    ASSERT_FALSE(HasFatalFailure());

    const ZipReader zip(file, 1000000, 1000000);
    // The lookup ignores case: "data/big.TXT" finds the entry written as "Data/Big.txt".
    EXPECT_TRUE(zip.contains("data/big.TXT"));
    QByteArray data;
    ASSERT_TRUE(zip.read("data/big.txt", data));
    EXPECT_EQ(data.size(), 500002);
    EXPECT_TRUE(data.startsWith("[0123456789"));
    EXPECT_TRUE(data.endsWith("789]"));
    // Only the one entry was read, so the reader's running total equals its size exactly.
    EXPECT_EQ(zip.inflatedBytes(), 500002u);
}

TEST_F(XlsxLimits, ArchiveEntriesPastTheBoundsAreRefusedEarly)
{
    const uint64_t bound = 1000000;
    zipwriter::Part big;
    big.name = "big.txt";
    big.unit = "0123456789";
    // 10000000 bytes, ten times the per-entry bound.
    big.count = 1000000; // 10 MB
    zipwriter::Part liar = big;
    liar.name = "liar.txt";
    // The entry claims 100 bytes, which passes the declared-size check, so it can only be caught
    // while it is being unpacked.
    liar.lie = true;
    liar.claimedSize = 100;
    zipwriter::Part half = big;
    half.name = "half.txt";
    // Each 600000-byte entry is under the per-entry bound, but two together make 1200000, past the
    // total bound.
    half.count = 60000; // 600 KB
    zipwriter::Part other = half;
    other.name = "other.txt";
    const std::string file = path("bounds.zip");
    zipwriter::write(file, {big, liar, half, other}, zipwriter::Method::Deflated);
    ASSERT_FALSE(HasFatalFailure());

    struct Case
    {
        const char* name;
        std::vector<std::string> entries; // read in order; the last one is refused
        const char* error;
        uint64_t budget; // at most this many bytes unpacked in all
    };
    // A budget of 0 means the declared size alone must cause the refusal, before any byte is
    // unpacked.
    const Case cases[] = {
        {"declared too large", {"big.txt"}, "the entry big.txt is too large", 0},
        {"lying about its size", {"liar.txt"}, "the entry liar.txt is too large", bound + kChunk},
        {"together past the total",
         {"half.txt", "other.txt"},
         "unpacks to more than",
         bound + kChunk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new reader for each case, so its unpacked total starts from zero.
        const ZipReader zip(file, bound, bound);
        QByteArray data;
        // Every entry except the last must read, so they add to the reader's total before the last
        // one is tried.
        for (size_t i = 0; i + 1 < c.entries.size(); ++i)
            EXPECT_TRUE(zip.read(c.entries[i], data));
        try {
            zip.read(c.entries.back(), data);
            // Reached only if the read did not throw.
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("Cannot read the archive"), std::string::npos);
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
        // Checks that the refusal came within one read step of the bound, whether the entry was
        // honest or not.
        EXPECT_LE(zip.inflatedBytes(), c.budget);
    }
}

// ---- Workbooks: shared strings ---------------------------------------------------------

TEST_F(XlsxLimits, SharedStringBombIsRefusedBeforeItIsUnpacked)
{
    // About 75 MB of shared strings in a few hundred kilobytes, honest and lying about it.
    for (const bool lie : {false, true}) {
        SCOPED_TRACE(lie ? "lying size" : "declared size");
        // 4500000 × 17 bytes is about 76.5 MB of strings; it compresses to a few hundred kilobytes
        // because the unit repeats.
        zipwriter::Part bomb = strings(4500000);
        bomb.lie = lie;
        // Used only when lie is set, so the header claims 1000 bytes for a 76.5 MB part.
        bomb.claimedSize = 1000;
        const std::string file =
            writeWorkbook("strings-bomb.xlsx", sheet("<c r=\"A1\" t=\"s\"><v>0</v></c>", 1), bomb);
        ASSERT_FALSE(HasFatalFailure());

        XlsxReadStats stats;
        const std::string error = readError(file, stats);
        EXPECT_NE(error.find("Cannot read the archive"), std::string::npos) << error;
        EXPECT_NE(error.find("xl/sharedStrings.xml is too large"), std::string::npos) << error;
        // At most the per-entry bound, one read step past it, and the small parts.
        EXPECT_LE(stats.inflatedBytes, ZipReader::kDefaultMaxEntrySize + kChunk + kSmallParts);
        // Both counts are zero, so parsing never started on the oversized part.
        EXPECT_EQ(stats.sharedStrings, 0u);
        EXPECT_EQ(stats.cells, 0u);
        // The import built on the reader fails with the same kind of error.
        EXPECT_THROW(ExcelImport::ReadDevicesFromExcel(file), std::runtime_error);
        expectFacadeFails(file);
    }
}

TEST_F(XlsxLimits, TooManySharedStringsAreRefusedAtTheBound)
{
    // Small enough to unpack, but more strings than any device list holds.
    const std::string file =
        writeWorkbook("strings-count.xlsx", sheet("<c r=\"A1\" t=\"s\"><v>0</v></c>", 1),
                      strings(XlsxReader::kMaxSharedStrings + 50000));
    ASSERT_FALSE(HasFatalFailure());

    XlsxReadStats stats;
    const std::string error = readError(file, stats);
    EXPECT_NE(error.find("Cannot read the workbook"), std::string::npos) << error;
    EXPECT_NE(error.find("more than " + std::to_string(XlsxReader::kMaxSharedStrings)
                         + " shared strings"),
              std::string::npos)
        << error;
    // The parser counts exactly up to the bound and fails on the next string.
    EXPECT_EQ(stats.sharedStrings, XlsxReader::kMaxSharedStrings);
    EXPECT_EQ(stats.cells, 0u) << "the sheet is never read";
    expectFacadeFails(file);
}

// ---- Workbooks: blank cells ------------------------------------------------------------

TEST_F(XlsxLimits, BlankCellBombIsRefusedBeforeItIsUnpacked)
{
    for (const bool lie : {false, true}) {
        SCOPED_TRACE(lie ? "lying size" : "declared size");
        // 4500000 blank styled cells of 17 bytes each, about 76.5 MB.
        zipwriter::Part bomb = sheet("<c r=\"A1\" s=\"1\"/>", 4500000); // about 75 MB
        bomb.lie = lie;
        bomb.claimedSize = 1000;
        // One shared string, so only the sheet is oversized.
        const std::string file = writeWorkbook("cells-bomb.xlsx", bomb, strings(1));
        ASSERT_FALSE(HasFatalFailure());

        XlsxReadStats stats;
        const std::string error = readError(file, stats);
        EXPECT_NE(error.find("xl/worksheets/sheet1.xml is too large"), std::string::npos) << error;
        EXPECT_LE(stats.inflatedBytes, ZipReader::kDefaultMaxEntrySize + kChunk + kSmallParts);
        EXPECT_EQ(stats.cells, 0u);
        expectFacadeFails(file);
    }
}

TEST_F(XlsxLimits, TooManyCellsAreRefusedAtTheBound)
{
    const std::string file =
        writeWorkbook("cells-count.xlsx",
                      sheet("<c r=\"A1\" s=\"1\"/>", XlsxReader::kMaxCells + 50000), strings(1));
    ASSERT_FALSE(HasFatalFailure());

    XlsxReadStats stats;
    const std::string error = readError(file, stats);
    EXPECT_NE(error.find("Cannot read the workbook"), std::string::npos) << error;
    EXPECT_NE(error.find("more than " + std::to_string(XlsxReader::kMaxCells) + " cells"),
              std::string::npos)
        << error;
    // Counting stops at exactly kMaxCells.
    EXPECT_EQ(stats.cells, XlsxReader::kMaxCells);
    // The shared strings were read in full before the sheet, so their count of 1 still shows.
    EXPECT_EQ(stats.sharedStrings, 1u);
    expectFacadeFails(file);
}

TEST_F(XlsxLimits, ReadStatsCountAnOrdinaryWorkbook)
{
    // Starts from an empty repeated unit and replaces the head with the whole row data; the
    // sheet's tail is kept.
    zipwriter::Part rows = sheet("", 0);
    rows.head = "<worksheet><sheetData><row r=\"1\"><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c>"
                "<c t=\"s\"><v>2</v></c></row><row r=\"2\"><c t=\"s\"><v>3</v></c>"
                "<c t=\"s\"><v>4</v></c><c><v>2</v></c><c s=\"1\"/>";
    // Starts with no repeated strings; the head holds all five strings before the closing tail.
    zipwriter::Part texts = strings(0);
    texts.head = "<sst><si><t>Manufacturer</t></si><si><t>Model</t></si><si><t>Quantity</t></si>"
                 "<si><t>Orbilon</t></si><si><t>OB-IC4</t></si>";
    const std::string file = writeWorkbook("ordinary.xlsx", rows, texts);
    ASSERT_FALSE(HasFatalFailure());

    XlsxReadStats stats;
    EXPECT_EQ(readError(file, stats), "");
    EXPECT_EQ(stats.sharedStrings, 5u);
    // Seven cells: three in row 1, and four in row 2 including the number cell and the blank
    // styled cell.
    EXPECT_EQ(stats.cells, 7u);
    EXPECT_GT(stats.inflatedBytes, 0u);
    const std::vector<KitDevice> devices = ExcelImport::ReadDevicesFromExcel(file);
    // Row 1 holds the names Manufacturer, Model and Quantity, and row 2 yields the single device;
    // the quantity comes from the number cell, which holds 2.
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].model, "OB-IC4");
    EXPECT_EQ(devices[0].quantity, "2");
}

} // namespace
