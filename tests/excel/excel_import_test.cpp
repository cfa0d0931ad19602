// The spreadsheet device import: workbooks of several writers, the header row, the rows kept,
// the active sheet, cells as stored, and workbooks that cannot be read.
#include "workbooks.h"
#include "zipwriter.h"

#include "Classes/Excel/ExcelImport.h"
#include "Classes/Excel/XlsxReader.h"
#include "Classes/Excel/ZipReader.h"
#include "GUI/autocad_get.h"
#include "workingfolder.h"
#include "zentatest.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

using workbooks::Rows;
using workbooks::Sheet;
using workbooks::Value;
using workbooks::Writer;

namespace {

// The three imported fields. Quantity is kept as text, so "2.5" and "3" compare exactly as read.
struct Device
{
    std::string manufacturer, model, quantity;
    bool operator==(const Device& o) const
    {
        return manufacturer == o.manufacturer && model == o.model && quantity == o.quantity;
    }
};

// Gives googletest a readable form of a Device in failure messages.
std::ostream& operator<<(std::ostream& out, const Device& d)
{
    return out << "{\"" << d.manufacturer << "\", \"" << d.model << "\", \"" << d.quantity << "\"}";
}

// For each row, checks that the import leaves id, kit_id and state empty and placed at zero, then
// keeps only the three fields that were read.
std::vector<Device> devicesOf(const std::vector<KitDevice>& rows)
{
    std::vector<Device> devices;
    for (const KitDevice& row : rows) {
        EXPECT_EQ(row.id, "");
        EXPECT_EQ(row.kit_id, "");
        EXPECT_EQ(row.state, "");
        EXPECT_EQ(row.placed, 0);
        devices.push_back({row.manufacturer, row.model, row.quantity});
    }
    return devices;
}

// The error both reader and facade must give when the header row lacks one of the three names.
const char* const kHeaderError = "Excel must contain Manufacturer, Model and Quantity columns";

class ExcelImportTest : public ZentaTest
{
protected:
    // Files go into the test's temporary folder.
    std::string path(const char* name) const { return (tempDir() + "/" + name).toStdString(); }

    // Writes with xlsxwriter using shared strings (false). The default name is list.xlsx,
    // overwritten by each call.
    std::string write(const std::vector<Sheet>& sheets, const char* name = "list.xlsx")
    {
        const std::string file = path(name);
        workbooks::writeWithXlsxwriter(file, sheets, false);
        return file;
    }

    // The facade's list for a file, with whether it could be read.
    static std::pair<std::vector<Device>, bool> facade(const std::string& file)
    {
        // Starts true so the test can see the facade clear it on failure.
        bool ok = true;
        const std::vector<KitDevice> rows = AutoCAD_Get::GetExcelItemsFromDm(file, &ok);
        return {devicesOf(rows), ok};
    }

    // The reader's error message, or "" when it returned.
    static std::string readerError(const std::string& file)
    {
        // Tells a runtime_error, whose message is returned, apart from any other exception.
        try {
            ExcelImport::ReadDevicesFromExcel(file);
        } catch (const std::runtime_error& e) {
            return e.what();
        } catch (...) {
            return "<not a runtime_error>";
        }
        return "";
    }
};

// ---- One device list, written by every writer ---------------------------------------------

class EveryWriter : public ExcelImportTest, public ::testing::WithParamInterface<Writer>
{
};

// The same two sheets are written by each writer. The inactive sheet comes first and has a valid
// header, so reading it by mistake would give a Wrong row.
TEST_P(EveryWriter, ReadsTheActiveSheetWithShuffledHeaders)
{
    std::string file = path("devices.xlsx");
    // The header order is shuffled and Notes is ignored. Traced through the expected list: the
    // rich cell joins to "OB-AMP2" and 2.5 gives "2.5". The empty row and the notes-only row are
    // dropped, while the row with only a quantity and the row whose model is a single blank are
    // kept. The non-ASCII manufacturer comes through unchanged.
    const std::vector<Sheet> sheets = {
        // Not active: its rows must not be read.
        {"Other", Rows{{"Manufacturer", "Model", "Quantity"}, {"Wrong", "Sheet", 1}}, false},
        {"Devices",
         Rows{
             {"Model", "Notes", "Quantity", "Manufacturer"},
             {"AX-D55", {}, 2, "Altrivox"},
             {Value::rich({"OB-", "AMP2"}), "x", 2.5, "Orbilon"},
             {},
             {{}, "only notes", {}, {}},
             {{}, {}, "3", {}},
             {" ", {}, {}, {}},
             {"SV-RX2", {}, 1, "Søndervik"},
         },
         true},
    };
    // The bool picks inline strings for XlsxWriterInline and shared strings for XlsxWriterShared.
    switch (GetParam()) {
    case Writer::XlsxWriterShared:
        workbooks::writeWithXlsxwriter(file, sheets, false);
        break;
    case Writer::XlsxWriterInline:
        workbooks::writeWithXlsxwriter(file, sheets, true);
        break;
    case Writer::Openpyxl: {
        const QString python = workbooks::pythonWithOpenpyxl();
        // Without python3 and openpyxl this writer is skipped rather than failed.
        if (python.isEmpty())
            GTEST_SKIP() << "python3 with openpyxl is not installed";
        workbooks::writeWithOpenpyxl(python, file, sheets);
        break;
    }
    }
    // A writer failure recorded as fatal stops the test before anything is read.
    ASSERT_FALSE(HasFatalFailure());

    const std::vector<Device> expected = {
        {"Altrivox", "AX-D55", "2"},  {"Orbilon", "OB-AMP2", "2.5"}, {"", "", "3"}, {"", " ", ""},
        {"Søndervik", "SV-RX2", "1"},
    };
    EXPECT_EQ(devicesOf(ExcelImport::ReadDevicesFromExcel(file)), expected);
    // The facade must give the same list as the reader and report success.
    const auto [rows, ok] = facade(file);
    EXPECT_TRUE(ok);
    EXPECT_EQ(rows, expected);
}

INSTANTIATE_TEST_SUITE_P(Writers, EveryWriter,
                         ::testing::Values(Writer::XlsxWriterShared, Writer::XlsxWriterInline,
                                           Writer::Openpyxl),
                         [](const ::testing::TestParamInfo<Writer>& paramInfo) {
                             // Parameter names come from the writer's name.
                             return std::string(workbooks::writerName(paramInfo.param));
                         });

// ---- The header row ----------------------------------------------------------------------

TEST_F(ExcelImportTest, HeaderRowDecidesTheColumns)
{
    // expected is read only when error is false.
    struct Case
    {
        const char* name;
        Rows rows;
        std::vector<Device> expected; // when error is empty
        bool error;
    };
    // The header must be in row 1 but may start in any column. With two Model columns the
    // rightmost wins, and names must match exactly in case and spacing. A header-only sheet is an
    // empty list, while an empty sheet is an error. In the third case, the row starting with 2 is
    // dropped because its three device columns are empty.
    const std::vector<Case> cases = {
        {"headers in columns C to E",
         Rows{{{}, {}, "Manufacturer", "Model", "Quantity"}, {"a", "b", "Orbilon", "OB-IC4", 1}},
         {{"Orbilon", "OB-IC4", "1"}},
         false},
        {"two Model columns: the rightmost",
         Rows{{"Model", "Manufacturer", "Quantity", "Model"}, {"left", "Orbilon", 1, "right"}},
         {{"Orbilon", "right", "1"}},
         false},
        {"headers among other columns",
         Rows{{"Pos", "Manufacturer", "Room", "Model", "Quantity", "Note"},
              {1, "Orbilon", "R1", "OB-IC4", 4, "n"},
              {2, {}, "R2", {}, {}, "n"}},
         {{"Orbilon", "OB-IC4", "4"}},
         false},
        {"only the header row", Rows{{"Manufacturer", "Model", "Quantity"}}, {}, false},
        {"header row and empty rows",
         Rows{{"Manufacturer", "Model", "Quantity"}, {}, {}},
         {},
         false},
        {"Quantity missing", Rows{{"Manufacturer", "Model"}, {"Orbilon", "OB-IC4"}}, {}, true},
        {"manufacturer in lower case",
         Rows{{"manufacturer", "Model", "Quantity"}, {"Orbilon", "OB-IC4", 1}},
         {},
         true},
        {"a blank around Model",
         Rows{{"Manufacturer", "Model ", "Quantity"}, {"Orbilon", "OB-IC4", 1}},
         {},
         true},
        {"headers in row 3",
         Rows{{}, {}, {"Manufacturer", "Model", "Quantity"}, {"Orbilon", "OB-IC4", 1}},
         {},
         true},
        {"an empty sheet", Rows{}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites list.xlsx with a single sheet not marked active, which is still the
        // one read.
        const std::string file = write({{"Sheet1", c.rows, false}});
        ASSERT_FALSE(HasFatalFailure());
        const auto [rows, ok] = facade(file);
        // On error the reader throws exactly the header message, and the facade reports failure
        // with no rows.
        if (c.error) {
            EXPECT_EQ(readerError(file), kHeaderError);
            EXPECT_FALSE(ok);
            EXPECT_TRUE(rows.empty());
        } else {
            EXPECT_EQ(readerError(file), "");
            EXPECT_TRUE(ok);
            EXPECT_EQ(rows, c.expected);
        }
    }
}

// ---- Files that are no workbook ----------------------------------------------------------

TEST_F(ExcelImportTest, UnreadableFilesAreReportedAsFailures)
{
    // A text file with an .xlsx name, not an archive.
    const std::string text = path("notes.xlsx");
    {
        QFile file(QString::fromStdString(text));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Manufacturer;Model;Quantity\nOrbilon;OB-IC4;1\n");
    }
    const std::string noWorkbook = path("empty-archive.xlsx");
    // An archive with no workbook part.
    zipwriter::write(noWorkbook, {{"readme.txt", "hello"}});
    const std::string brokenSheet = path("broken.xlsx");
    // A sheet part that ends in the middle of a cell element.
    zipwriter::write(
        brokenSheet,
        {{"xl/workbook.xml",
          R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
         {"xl/_rels/workbook.xml.rels",
          R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)"},
         {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row r=\"1\"><c r=\"A1\""}});
    const std::string badIndex = path("bad-index.xlsx");
    // A shared-string cell with index 7 in a workbook that has no shared-string part.
    zipwriter::write(
        badIndex,
        {{"xl/workbook.xml",
          R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
         {"xl/_rels/workbook.xml.rels",
          R"(<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)"},
         {"xl/worksheets/sheet1.xml",
          R"(<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>7</v></c></row></sheetData></worksheet>)"}});
    // A workbook where the system would find the name of one of the program's pictures, which
    // Qt takes for that resource: neither is read.
    const QString work = tempDir() + "/work";
    const zentatest::WorkingFolder folder(work);
    // Starts with ":/", so Qt takes it for a resource path, although a file of that relative name
    // exists on disk under work.
    const std::string resource = ":/pictures/pictures/1_1.png";
    QDir().mkpath(work + "/:/pictures/pictures");
    zipwriter::write(
        (work + "/").toStdString() + resource,
        {{"xl/workbook.xml",
          R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
         {"xl/_rels/workbook.xml.rels",
          R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)"},
         {"xl/worksheets/sheet1.xml",
          R"(<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>x</t></is></c></row></sheetData></worksheet>)"}});
    ASSERT_FALSE(HasFatalFailure());

    // Also a missing file and a directory.
    for (const std::string& file : {text, path("missing.xlsx"), tempDir().toStdString(), noWorkbook,
                                    brokenSheet, badIndex, resource}) {
        SCOPED_TRACE(file);
        // The sheet reader and the device reader both throw a runtime_error, and the message is
        // not the header one.
        EXPECT_THROW(XlsxReader::ReadActiveSheet(file), std::runtime_error);
        const std::string error = readerError(file);
        EXPECT_NE(error, "");
        EXPECT_NE(error, kHeaderError);
        EXPECT_NE(error, "<not a runtime_error>");
        const auto [rows, ok] = facade(file);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(rows.empty());
        // The flag is optional.
        EXPECT_TRUE(AutoCAD_Get::GetExcelItemsFromDm(file).empty());
    }
}

// A header in shuffled order with no rows below is an empty list and still a success.
TEST_F(ExcelImportTest, WorkbookWithoutDataRowsIsAnEmptyListAndNoFailure)
{
    const std::string file =
        write({{"Sheet1", Rows{{"Quantity", "Model", "Manufacturer"}}, false}});
    ASSERT_FALSE(HasFatalFailure());
    const auto [rows, ok] = facade(file);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(rows.empty());
}

// ---- The reader: the rectangle from A1 and cells as stored -------------------------------

TEST_F(ExcelImportTest, ReaderGivesTheRectangleFromA1WithCellsAsStored)
{
    // A workbook part in an unusual place, prefixed element names, the second sheet active,
    // cells without references, rich and phonetic text, escapes, and a row with settings only.
    const std::string file = path("parts.xlsx");
    // The package relation points to book/main.xml. The first workbookView says activeTab 1 and
    // the second 0, and the expected "Second" shows that the first one is used. s1 is reached
    // relative to the workbook part, s2 by an absolute target.
    zipwriter::write(
        file,
        {{"_rels/.rels",
          R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="book/main.xml"/></Relationships>)"},
         {"book/main.xml",
          R"(<?xml version="1.0"?><x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><x:bookViews><x:workbookView activeTab="1"/><x:workbookView activeTab="0"/></x:bookViews><x:sheets><x:sheet name="First" sheetId="1" r:id="rId1"/><x:sheet name="Second" sheetId="2" r:id="rId2"/></x:sheets></x:workbook>)"},
         {"book/_rels/main.xml.rels",
          R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="s1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/book/sheets/s2.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="strings.xml"/></Relationships>)"},
         {"book/strings.xml",
          R"(<?xml version="1.0"?><x:sst xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:si><x:t>Ab_x000D_c_x005F_x0041_</x:t><x:rPh sb="0" eb="1"><x:t>PHONETIC</x:t></x:rPh></x:si><x:si><x:r><x:t xml:space="preserve">Rich </x:t></x:r><x:r><x:rPr><x:b/></x:rPr><x:t>text</x:t></x:r></x:si></x:sst>)"},
         {"book/s1.xml",
          R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData><x:row r="1"><x:c r="A1" t="inlineStr"><x:is><x:t>first sheet</x:t></x:is></x:c></x:row></x:sheetData></x:worksheet>)"},
         {"book/sheets/s2.xml",
          R"(<?xml version="1.0"?><x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:dimension ref="A1:B2"/><x:sheetData>
<x:row r="1"><x:c r="B1" t="s"><x:v>0</x:v></x:c><x:c t="s"><x:v>1</x:v></x:c><x:c t="inlineStr"><x:is><x:r><x:t>in</x:t></x:r><x:r><x:t>line</x:t></x:r></x:is></x:c></x:row>
<x:row r="3"><x:c r="A3"><x:v>2</x:v></x:c><x:c r="B3" s="2"><x:v>2.50</x:v></x:c><x:c r="C3" t="b"><x:v>1</x:v></x:c><x:c r="D3" t="b"><x:v>0</x:v></x:c><x:c r="E3" t="e"><x:v>#DIV/0!</x:v></x:c><x:c r="F3" t="str"><x:f>A1</x:f><x:v>calc</x:v></x:c><x:c r="G3" s="4"/></x:row>
<x:row r="5" ht="20" customHeight="1"/>
</x:sheetData><x:mergeCells count="0"/></x:worksheet>)"}});
    ASSERT_FALSE(HasFatalFailure());

    // Five rows because row 5 exists with settings only, and seven columns because G3 is the
    // rightmost cell; the dimension A1:B2 is not used for the size.
    const XlsxSheet sheet = XlsxReader::ReadActiveSheet(file);
    EXPECT_EQ(sheet.name(), "Second");
    EXPECT_EQ(sheet.rowCount(), 5);
    EXPECT_EQ(sheet.columnCount(), 7);

    struct Expected
    {
        int row, column;
        XlsxCell::Type type;
        std::string text;
    };
    using T = XlsxCell::Type;
    // Traced from the parts: row 1 starts at B, so A1 is empty and the two cells without
    // references follow as C1 and D1. The first shared string decodes its escapes and drops the
    // phonetic run. Numbers keep their stored text, so "2.50" stays. The formula cell gives its
    // cached value, and G3 has a style only. The cell at 9,9 lies outside the rectangle and still
    // reads as empty.
    const Expected cells[] = {
        {0, 0, T::Empty, ""},           {0, 1, T::String, "Ab\rc_x0041_"},
        {0, 2, T::String, "Rich text"}, {0, 3, T::String, "inline"},
        {0, 4, T::Empty, ""},           {1, 0, T::Empty, ""},
        {2, 0, T::Number, "2"},         {2, 1, T::Number, "2.50"},
        {2, 2, T::Boolean, "TRUE"},     {2, 3, T::Boolean, "FALSE"},
        {2, 4, T::Error, "#DIV/0!"},    {2, 5, T::String, "calc"},
        {2, 6, T::Empty, ""},           {4, 6, T::Empty, ""},
        {9, 9, T::Empty, ""},
    };
    for (const Expected& e : cells) {
        SCOPED_TRACE(std::to_string(e.row) + "," + std::to_string(e.column));
        const XlsxCell& cell = sheet.cell(e.row, e.column);
        EXPECT_EQ(cell.type, e.type);
        EXPECT_EQ(cell.has_value(), e.type != T::Empty);
        EXPECT_EQ(cell.to_string(), e.text);
        // CellToString must agree with the cell's own to_string.
        EXPECT_EQ(CellToString(cell), e.text);
    }

    // Every row of the rectangle has every cell, empty ones included.
    for (int r = 0; r < sheet.rowCount(); ++r)
        EXPECT_EQ(sheet.row(r).size(), 7u) << r;
    // A row index past the rectangle gives an empty row, not an error.
    EXPECT_TRUE(sheet.row(5).empty());
}

TEST_F(ExcelImportTest, NoActiveTabMeansTheFirstSheet)
{
    // No bookViews, a view without activeTab, and an activeTab past the last sheet all give sheet
    // A. The relationships list rId2 first, so the sheet order comes from the sheets element.
    for (const char* view : {"", R"(<bookViews><workbookView/></bookViews>)",
                             R"(<bookViews><workbookView activeTab="9"/></bookViews>)"}) {
        SCOPED_TRACE(view);
        const std::string file = path("first.xlsx");
        // Deleted first so each variant is written to a new file.
        QFile::remove(QString::fromStdString(file));
        zipwriter::write(
            file,
            {{"xl/workbook.xml",
              std::string(
                  R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)")
                  + view
                  + R"(<sheets><sheet name="A" sheetId="1" r:id="rId1"/><sheet name="B" sheetId="2" r:id="rId2"/></sheets></workbook>)"},
             {"xl/_rels/workbook.xml.rels",
              R"(<Relationships><Relationship Id="rId2" Type="x/worksheet" Target="worksheets/b.xml"/><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/a.xml"/></Relationships>)"},
             {"xl/worksheets/a.xml", R"(<worksheet><sheetData/></worksheet>)"},
             {"xl/worksheets/b.xml", R"(<worksheet><sheetData/></worksheet>)"}});
        ASSERT_FALSE(HasFatalFailure());
        const XlsxSheet sheet = XlsxReader::ReadActiveSheet(file);
        EXPECT_EQ(sheet.name(), "A");
        EXPECT_EQ(sheet.rowCount(), 0);
        EXPECT_EQ(sheet.columnCount(), 0);
    }
}

// The smallest workbook: one sheet with a device list in inline strings.
std::vector<zipwriter::Part> minimalWorkbook()
{
    // No shared strings, no styles, and relationship types of the short form "x/worksheet".
    // parts[2] is the sheet, which the size test below replaces.
    return {
        {"xl/workbook.xml",
         R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)"},
        {"xl/worksheets/sheet1.xml",
         R"(<worksheet><sheetData><row r="1"><c t="inlineStr"><is><t>Manufacturer</t></is></c><c t="inlineStr"><is><t>Model</t></is></c><c t="inlineStr"><is><t>Quantity</t></is></c></row><row r="2"><c t="inlineStr"><is><t>Orbilon</t></is></c><c t="inlineStr"><is><t>OB-IC4</t></is></c><c><v>3</v></c></row></sheetData></worksheet>)"},
    };
}

TEST_F(ExcelImportTest, ArchivesWithZip64RecordsAreReadAndDamagedOnesRefused)
{
    const std::vector<Device> expected = {{"Orbilon", "OB-IC4", "3"}};
    // The same workbook is written without and with ZIP64 records and must read the same either
    // way.
    for (bool zip64 : {false, true}) {
        SCOPED_TRACE(zip64 ? "ZIP64" : "plain");
        const std::string file = path(zip64 ? "zip64.xlsx" : "plain.xlsx");
        zipwriter::write(file, minimalWorkbook(), zipwriter::Method::Stored, zip64);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(devicesOf(ExcelImport::ReadDevicesFromExcel(file)), expected);

        const ZipReader zip(file);
        EXPECT_TRUE(zip.contains("XL/Workbook.xml")); // names compare without letter case
        // styles.xml is absent: contains is false and read returns false.
        EXPECT_FALSE(zip.contains("xl/styles.xml"));
        QByteArray data;
        EXPECT_FALSE(zip.read("xl/styles.xml", data));
    }

    // A changed byte fails the checksum; a cut-off archive has no directory.
    QFile source(QString::fromStdString(path("plain.xlsx")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    QByteArray changed = bytes;
    // The archive is stored uncompressed, so the model name appears literally in the bytes and one
    // letter of it can be changed.
    const qsizetype at = changed.indexOf("OB-IC4");
    ASSERT_GT(at, 0);
    changed[at] = 'X';
    // Dropping the last 30 bytes removes the end of the archive, where its directory is located.
    const QByteArray cut = bytes.left(bytes.size() - 30);
    for (const auto& [name, content] : std::vector<std::pair<const char*, QByteArray>>{
             {"changed.xlsx", changed}, {"cut.xlsx", cut}}) {
        SCOPED_TRACE(name);
        QFile file(QString::fromStdString(path(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        EXPECT_THROW(ExcelImport::ReadDevicesFromExcel(path(name)), std::runtime_error);
        // ok starts true so the facade has to report the failure itself.
        bool ok = true;
        EXPECT_TRUE(AutoCAD_Get::GetExcelItemsFromDm(path(name), &ok).empty());
        EXPECT_FALSE(ok);
    }
}

TEST_F(ExcelImportTest, ZipBombsAndEndlessStringTablesAreRefused)
{
    std::vector<zipwriter::Part> parts = minimalWorkbook();
    // A sheet part that inflates past the limit (it packs to a few dozen kilobytes).
    std::string blank = "<worksheet><sheetData><row r=\"1\">";
    // The same empty cell is repeated until the text passes kDefaultMaxEntrySize. It compresses
    // well, so only the inflated size can trip the limit, reported with "is too large".
    while (blank.size() <= ZipReader::kDefaultMaxEntrySize)
        blank += "<c r=\"A1\"/>";
    parts[2].head = blank;
    const std::string bomb = path("bomb.xlsx");
    zipwriter::write(bomb, parts, zipwriter::Method::Deflated);
    ASSERT_FALSE(HasFatalFailure());
    const std::string bombError = readerError(bomb);
    EXPECT_NE(bombError.find("is too large"), std::string::npos) << bombError;

    // More shared strings than any device list holds.
    std::string strings = "<sst>";
    // One more empty entry than kMaxSharedStrings, so the table is exactly one over the limit.
    for (size_t i = 0; i <= XlsxReader::kMaxSharedStrings; ++i)
        strings += "<si><t/></si>";
    strings += "</sst>";
    parts = minimalWorkbook();
    parts.push_back({"xl/sharedStrings.xml", strings});
    const std::string table = path("strings.xlsx");
    zipwriter::write(table, parts, zipwriter::Method::Deflated);
    ASSERT_FALSE(HasFatalFailure());
    const std::string tableError = readerError(table);
    EXPECT_NE(tableError.find("holds more than"), std::string::npos) << tableError;
    // rfind at position 0 checks that the message begins with "Cannot read the workbook ".
    EXPECT_EQ(tableError.rfind("Cannot read the workbook ", 0), 0u) << tableError;
}

TEST(XlsxCellReference, ParsesReferencesInsideTheLargestSheet)
{
    struct Case
    {
        const char* text;
        bool ok;
        int row, column;
    };
    // Letters then digits, zero-based, letters in any case. "AA1" is column 26 since "Z" is 25,
    // and "XFD1048576" is the last cell, 16383 and 1048575. One past either limit, row 0, digits
    // first, trailing or signed text, four letters, and a row number too long for int are all
    // refused.
    const Case cases[] = {
        {"A1", true, 0, 0},
        {"C5", true, 4, 2},
        {"Z10", true, 9, 25},
        {"AA1", true, 0, 26},
        {"c5", true, 4, 2},
        {"XFD1048576", true, 1048575, 16383},
        {"", false, 0, 0},
        {"A", false, 0, 0},
        {"5", false, 0, 0},
        {"A0", false, 0, 0},
        {"1A", false, 0, 0},
        {"XFE1", false, 0, 0},
        {"A1048577", false, 0, 0},
        {"A1B", false, 0, 0},
        {"A-1", false, 0, 0},
        {"AAAA1", false, 0, 0},
        {"A99999999999", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Start at -1 and are checked only when parsing succeeds.
        int row = -1;
        int column = -1;
        EXPECT_EQ(XlsxReader::ParseCellReference(c.text, row, column), c.ok);
        if (c.ok) {
            EXPECT_EQ(row, c.row);
            EXPECT_EQ(column, c.column);
        }
    }
}

} // namespace
