// The equipment and cable workbooks, written by the export and read back by openpyxl.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Classes/Excel/ExcelExport.h"
#include "GUI/autocad_create.h"
#include "export_support.h"
#include "modalanswer.h"
#include "sealedpath.h"
#include "workbookreader.h"
#include "workingfolder.h"
#include "zentatest.h"

using exporttest::cable;
using exporttest::device;
using workbooks::ReadSheet;
using workbooks::ReadWorkbook;

namespace {

// Converts UTF-8 literals into the vector form that sheetNames() is compared with.
std::vector<QString> texts(std::initializer_list<const char*> values)
{
    std::vector<QString> out;
    for (const char* v : values)
        out.push_back(QString::fromUtf8(v));
    return out;
}

// Returns the thirteen values in the order of CableColumns(), which SheetColumns checks.
// expectSheet compares position by position, so a change to one order must be made in the other
// too.
std::vector<QString> cableValues(const CableItem& c)
{
    return {c.CableNumber, c.SysnameOut, c.ConnectorOut, c.PortOut, c.LocationOut,
            c.ModelOut,    c.SysnameIn,  c.ConnectorIn,  c.PortIn,  c.LocationIn,
            c.ModelIn,     c.CableType,  c.CableLength};
}

// Returns the ten fixed equipment values in EquipmentColumns() order. Looked-up values come after
// them in the sheet.
std::vector<QString> fixedValues(const EquipmentItem& e)
{
    return {e.Type,        e.Number,   e.Sysname, e.Manufacturer, e.Model,
            e.Description, e.Quantity, e.Power,   e.Location,     e.IP};
}

// The expected width of each column: its longest text in UTF-16 units, plus 2.
std::vector<int> expectedWidths(const std::vector<std::vector<QString>>& rows)
{
    std::vector<int> widths;
    for (const auto& row : rows) {
        // Rows may differ in length, so the vector grows to the longest row, and a missing cell
        // counts as width 0. Example: a header row of {"Sysname"} alone gives 7 + 2 = 9.
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], static_cast<int>(row[c].size()));
    }
    for (int& w : widths)
        w += 2;
    return widths;
}

// Every cell of the sheet: the header row formatted as a header, every other cell a bordered
// text cell (or a bordered blank), and the column widths from the texts.
void expectSheet(const ReadSheet& sheet, const std::vector<std::vector<QString>>& rows)
{
    // An ASSERT here ends only this helper, not the calling test. rows must hold at least the
    // header row, since front() is read.
    ASSERT_EQ(sheet.rows, static_cast<int>(rows.size()));
    ASSERT_EQ(sheet.columns, static_cast<int>(rows.front().size()));
    for (int r = 0; r < sheet.rows; ++r) {
        for (int c = 0; c < sheet.columns; ++c) {
            // Each failure names the row and column where it happened.
            SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(c));
            const workbooks::ReadCell& cell = sheet.cell(r, c);
            const QString& expected = rows[static_cast<size_t>(r)][static_cast<size_t>(c)];
            EXPECT_EQ(cell.value, expected);
            if (!expected.isEmpty()) {
                EXPECT_EQ(cell.dataType, "s"); // text, also where it looks like a number
            }
            EXPECT_EQ(cell.borderLeft, "thin");
            EXPECT_EQ(cell.borderRight, "thin");
            EXPECT_EQ(cell.borderTop, "thin");
            EXPECT_EQ(cell.borderBottom, "thin");
            // Row 0 is the header: bold black text on a solid fill of one fixed colour.
            if (r == 0) {
                EXPECT_TRUE(cell.bold);
                EXPECT_EQ(cell.fontColor, "FF000000");
                EXPECT_EQ(cell.fillType, "solid");
                EXPECT_EQ(cell.fillColor, "FF87CEEB");
            } else {
                // Body cells are plain and have no fill at all.
                EXPECT_FALSE(cell.bold);
                EXPECT_EQ(cell.fillType, "");
            }
        }
    }
    const std::vector<int> widths = expectedWidths(rows);
    for (size_t c = 0; c < widths.size(); ++c) {
        SCOPED_TRACE("width of column " + std::to_string(c));
        // Each column needs exactly one width entry. The stored width is passed through
        // workbooks::setColumnWidth before it is compared with the computed one.
        ASSERT_EQ(sheet.widths.count(static_cast<int>(c)), 1u);
        EXPECT_EQ(workbooks::setColumnWidth(sheet.widths.at(static_cast<int>(c))), widths[c]);
    }
}

// Each test writes into its own temporary folder, given by tempDir().
class Workbooks : public ZentaTest
{
protected:
    QString path(const QString& name) const { return tempDir() + "/" + name; }

    // A reader error fails the calling test, but the workbook is still returned, so later checks
    // report whatever could be read.
    static ReadWorkbook read(const QString& file)
    {
        ReadWorkbook workbook = workbooks::readWorkbook(file);
        EXPECT_EQ(workbook.error, "");
        return workbook;
    }

    // No temporary file of a write is left in the folder.
    void expectOnlyFiles(const QStringList& names) const
    {
        // Hidden files are listed too, so a dot-named temporary file left by a write is caught.
        // Both lists are sorted, so only the names count, not their order.
        QStringList present =
            QDir(tempDir()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        present.sort();
        QStringList expected = names;
        expected.sort();
        EXPECT_EQ(present, expected);
    }
};

} // namespace

TEST_F(Workbooks, CableSheetHoldsEveryCellWithHeaderFormatAndWidths)
{
    // One ordinary cable, and one with quotes, a text that starts with an equals sign, non-Latin
    // characters, an empty length and a leading zero.
    CableItem awkward = cable("C-0002", "O'Brien \"Main\"", "=1+1");
    awkward.PortIn = QString::fromUtf8("Eingang Ü 東京 🎥");
    awkward.CableLength = "";
    awkward.ModelOut = "007";
    const QList<CableItem> items{cable("C-0001", "CAM1", "MON1"), awkward};
    ASSERT_TRUE(ExcelExport::WriteCableWorkbook(path("cables.xlsx"), items));

    const ReadWorkbook workbook = read(path("cables.xlsx"));
    EXPECT_EQ(workbook.sheetNames(), texts({"Cables"}));
    ASSERT_EQ(workbook.sheets.size(), 1u);
    // Builds the expected sheet: the header row from CableColumns(), then one row per item.
    std::vector<std::vector<QString>> rows{std::vector<QString>(ExcelExport::CableColumns().begin(),
                                                                ExcelExport::CableColumns().end())};
    for (const CableItem& item : items)
        rows.push_back(cableValues(item));
    expectSheet(workbook.sheets[0], rows);

    const ReadSheet& sheet = workbook.sheets[0];
    // Row 2, column 6 is the awkward cable's SysnameIn.
    EXPECT_EQ(sheet.cell(2, 6).value, "=1+1");
    EXPECT_EQ(sheet.cell(2, 6).dataType, "s"); // a text, never a formula
    // Column 5 is ModelOut; the leading zeros survive because the cell is text.
    EXPECT_EQ(sheet.cell(2, 5).value, "007");
    // Column 12 is CableLength.
    EXPECT_TRUE(sheet.cell(2, 12).isEmpty); // an empty length is a blank, bordered cell
    // "Eingang Ü 東京 🎥" is 15 UTF-16 units (the camera is two), so the column is 17 wide.
    EXPECT_EQ(workbooks::setColumnWidth(sheet.widths.at(8)), 17);
    // The write leaves no temporary file beside the workbook.
    expectOnlyFiles({"cables.xlsx"});
}

TEST_F(Workbooks, EmptyListsGiveTheHeaderRowOnly)
{
    // Empty item lists still produce a workbook with one sheet.
    ASSERT_TRUE(ExcelExport::WriteCableWorkbook(path("c.xlsx"), {}));
    // The two name lists become parameter columns and then attribute columns after the fixed ones,
    // even with no rows to fill them.
    ASSERT_TRUE(ExcelExport::WriteEquipmentWorkbook(path("e.xlsx"), {}, {"Weight"}, {"Floor"}));

    const ReadWorkbook cables = read(path("c.xlsx"));
    ASSERT_EQ(cables.sheets.size(), 1u);
    expectSheet(cables.sheets[0], {std::vector<QString>(ExcelExport::CableColumns().begin(),
                                                        ExcelExport::CableColumns().end())});

    const ReadWorkbook equipment = read(path("e.xlsx"));
    EXPECT_EQ(equipment.sheetNames(), texts({"Equipment"}));
    std::vector<QString> headers(ExcelExport::EquipmentColumns().begin(),
                                 ExcelExport::EquipmentColumns().end());
    headers.push_back("Weight");
    headers.push_back("Floor");
    expectSheet(equipment.sheets[0], {headers});
    // "Sysname" is 7 characters: 9 wide.
    EXPECT_EQ(workbooks::setColumnWidth(equipment.sheets[0].widths.at(2)), 9);
}

TEST_F(Workbooks, EquipmentSheetFillsParameterAndAttributeColumns)
{
    EquipmentItem cam = device("CAM1", "Orbilon", "X1");
    cam.Quantity = "2";
    // Parameters are matched by manufacturer and model. Of the two Weight rows, only the first
    // counts, and the lower-case manufacturer keeps Colour empty.
    cam.parameters = {{"Orbilon", "X1", "2.5 kg", "Weight"},
                      {"Orbilon", "X1", "3 kg", "Weight"}, // a second row: the first counts
                      {"orbilon", "X1", "wrong case", "Colour"},
                      {"Orbilon", "X1", "both", "Floor"}};
    // Floor is both a parameter and an attribute, so it gets two columns: the parameter's "both"
    // first, then the attribute's formula-like text.
    cam.projectAttributes = {{"CAM1", "Orbilon", "X1", "=SUM(A1)", "Floor"},
                             {"CAM1", "Orbilon", "X1", "Ärger \"x\"", "Owner"}};
    EquipmentItem assignment;
    assignment.Type = "Cabling";
    assignment.Number = "00002.0";
    assignment.Description = "Cable tray";
    assignment.Quantity = "4";
    // A row with no manufacturer or model still takes a parameter whose keys are empty too, so its
    // Weight shows "none".
    assignment.parameters = {{"", "", "none", "Weight"}};
    const QList<EquipmentItem> items{cam, assignment};

    ASSERT_TRUE(ExcelExport::WriteEquipmentWorkbook(
        path("equipment.xlsx"), items, {"Weight", "Colour", "Floor"}, {"Floor", "Owner"}));
    const ReadWorkbook workbook = read(path("equipment.xlsx"));
    ASSERT_EQ(workbook.sheetNames(), texts({"Equipment"}));

    std::vector<QString> headers(ExcelExport::EquipmentColumns().begin(),
                                 ExcelExport::EquipmentColumns().end());
    // Columns 10 to 14 hold the parameters Weight, Colour and Floor, then the attributes Floor and
    // Owner.
    for (const char* name : {"Weight", "Colour", "Floor", "Floor", "Owner"})
        headers.push_back(name);
    std::vector<QString> camRow = fixedValues(cam);
    for (const char* value : {"2.5 kg", "", "both", "=SUM(A1)", "Ärger \"x\""})
        camRow.push_back(QString::fromUtf8(value));
    std::vector<QString> assignmentRow = fixedValues(assignment);
    for (const char* value : {"none", "", "", "", ""})
        assignmentRow.push_back(value);
    expectSheet(workbook.sheets[0], {headers, camRow, assignmentRow});
    EXPECT_EQ(workbook.sheets[0].cell(1, 6).dataType, "s"); // Quantity "2" stays text
    // Column 13 is the attribute Floor holding "=SUM(A1)", which must stay text.
    EXPECT_EQ(workbook.sheets[0].cell(1, 13).dataType, "s");
}

TEST_F(Workbooks, LookUpsUseBoundValuesAndTheSystemName)
{
    const std::string library = exporttest::makeLibrary();
    const std::string weight = exporttest::addName(library, "Weight");
    // The library value has an empty system name, so it reaches both racks through manufacturer
    // and model alone.
    exporttest::addValue(library, "", "O'Brien", "19' Rack", weight, "40 kg");
    const QString projectPath = tempDir() + "/ZentaParameters.sqlite3";
    ProjectDatabase::CreateTables(projectPath);
    const std::string project = projectPath.toStdString();
    const std::string room = exporttest::addName(project, "Room");
    exporttest::addValue(project, "RACK1", "O'Brien", "19' Rack", room, "Server room");
    // Project values carry the system name, so RACK1 gets "Server room" and RACK3 gets nothing.
    exporttest::addValue(project, "RACK2", "O'Brien", "19' Rack", room, "Basement");

    QList<EquipmentItem> items{device("RACK1", "O'Brien", "19' Rack"),
                               device("RACK3", "O'Brien", "19' Rack")};
    ExcelExport::AttachParameters(items, library, project);
    ASSERT_EQ(items[0].parameters.size(), 1u);
    EXPECT_EQ(items[0].parameters[0].value, "40 kg");
    EXPECT_EQ(items[0].parameters[0].parameter, "Weight");
    ASSERT_EQ(items[0].projectAttributes.size(), 1u);
    EXPECT_EQ(items[0].projectAttributes[0].value, "Server room");
    EXPECT_EQ(items[1].parameters.size(), 1u);
    EXPECT_TRUE(items[1].projectAttributes.empty()); // RACK2's value is not RACK3's

    // The sheet's looked-up headers are the names from the two databases: Weight in column 10 and
    // Room in column 11.
    ASSERT_TRUE(ExcelExport::SaveEquipmentList(path("racks.xlsx"), items, projectPath, nullptr));
    const ReadWorkbook workbook = read(path("racks.xlsx"));
    ASSERT_EQ(workbook.sheets.size(), 1u);
    const ReadSheet& sheet = workbook.sheets[0];
    EXPECT_EQ(sheet.cell(0, 10).value, "Weight");
    EXPECT_EQ(sheet.cell(0, 11).value, "Room");
    EXPECT_EQ(sheet.cell(1, 10).value, "40 kg");
    EXPECT_EQ(sheet.cell(1, 11).value, "Server room");
    EXPECT_EQ(sheet.cell(2, 10).value, "40 kg");
    // RACK3 has the library weight but a blank Room cell.
    EXPECT_TRUE(sheet.cell(2, 11).isEmpty);
}

TEST_F(Workbooks, WithoutDatabasesTheEquipmentSheetHasTheFixedColumnsOnly)
{
    const QList<EquipmentItem> items{device("CAM1", "Orbilon", "X1")};
    // The project path lies in a folder that does not exist. With no database, the sheet has only
    // the ten fixed columns.
    ASSERT_TRUE(ExcelExport::SaveEquipmentList(
        path("plain.xlsx"), items, tempDir() + "/none/ZentaParameters.sqlite3", nullptr));
    const ReadWorkbook workbook = read(path("plain.xlsx"));
    ASSERT_EQ(workbook.sheets.size(), 1u);
    EXPECT_EQ(workbook.sheets[0].columns, 10);
    // The missing library is not created by the look-up.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(SqliteMethods::GetLibraryDatabasePath())));
}

TEST_F(Workbooks, AnExistingWorkbookIsReplacedWhole)
{
    ASSERT_TRUE(ExcelExport::WriteCableWorkbook(
        path("list.xlsx"), {cable("1", "A", "B"), cable("2", "C", "D"), cable("3", "E", "F")}));
    // The second write, of one cable, replaces the three cables, so the sheet has the header plus
    // one row.
    ASSERT_TRUE(ExcelExport::WriteCableWorkbook(path("list.xlsx"), {cable("9", "X", "Y")}));
    const ReadWorkbook workbook = read(path("list.xlsx"));
    ASSERT_EQ(workbook.sheets.size(), 1u);
    EXPECT_EQ(workbook.sheets[0].rows, 2);
    EXPECT_EQ(workbook.sheets[0].cell(1, 0).value, "9");
    expectOnlyFiles({"list.xlsx"});
}

TEST_F(Workbooks, PathUnderARegularFileShowsTheBoxAndWritesNothing)
{
    // A regular file stands where the target's folder should be, so the write cannot even start.
    exporttest::writeFile(path("plain-file"), "not a folder");
    const QString target = path("plain-file/list.xlsx");

    // The answer is armed before the save opens its box. The returned record tells whether the box
    // came and what it said.
    auto box = zentatest::clickInNextModal("OK", "Error", "Cannot write file");
    EXPECT_FALSE(ExcelExport::SaveCableList(target, {cable("1", "A", "B")}, nullptr));
    EXPECT_TRUE(box->answered);
    EXPECT_EQ(box->text, "Cannot write file");

    auto second = zentatest::clickInNextModal("OK", "Error", "Cannot write file");
    EXPECT_FALSE(ExcelExport::SaveEquipmentList(target, {device("CAM1", "Orbilon", "X1")},
                                                tempDir() + "/ZentaParameters.sqlite3", nullptr));
    EXPECT_TRUE(second->answered);
    // The file in the way keeps its bytes.
    EXPECT_EQ(exporttest::fileBytes(path("plain-file")), "not a folder");
}

// A name Qt takes for a resource is no file: the box, and nothing written into the working
// folder, where the system would put it.
TEST_F(Workbooks, AResourceNameShowsTheBoxAndWritesNothing)
{
    const QString work = path("work");
    // The working folder is empty here, so any file made under the relative name would show up in
    // it.
    const zentatest::WorkingFolder folder(work);
    auto box = zentatest::clickInNextModal("OK", "Error", "Cannot write file");
    EXPECT_FALSE(ExcelExport::SaveCableList(":Colon.xlsx", {cable("1", "A", "B")}, nullptr));
    EXPECT_TRUE(box->answered);
    auto second = zentatest::clickInNextModal("OK", "Error", "Cannot write file");
    EXPECT_FALSE(ExcelExport::SaveEquipmentList(":Colon.xlsx", {device("CAM1", "Orbilon", "X1")},
                                                tempDir() + "/ZentaParameters.sqlite3", nullptr));
    EXPECT_TRUE(second->answered);
    // The working folder is still empty afterwards.
    EXPECT_TRUE(
        QDir(work).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST_F(Workbooks, AFailedWriteLeavesTheEarlierWorkbookWhole)
{
    ASSERT_TRUE(ExcelExport::WriteCableWorkbook(path("list.xlsx"), {cable("1", "A", "B")}));
    const QByteArray before = exporttest::fileBytes(path("list.xlsx"));
    ASSERT_FALSE(before.isEmpty());

    // A file-size limit makes the big write fail part way, as a full disk would.
    QList<CableItem> many;
    // Two thousand cables make a workbook larger than the one-cable file, whose size becomes the
    // limit below.
    for (int i = 0; i < 2000; ++i)
        many.append(
            cable(QString("C-%1").arg(i), QString("SRC%1").arg(i), QString("DST%1").arg(i)));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Past the size limit the system sends SIGXFSZ, which would end the process. With the signal
    // ignored, the write fails with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = static_cast<rlim_t>(before.size());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    auto box = zentatest::clickInNextModal("OK", "Error", "Cannot write file");
    const bool written = ExcelExport::SaveCableList(path("list.xlsx"), many, nullptr);

    // The limit and the handler are restored before any check, so a failed ASSERT below cannot
    // leave them in force for later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_TRUE(box->answered);
    // The failed save leaves the earlier file unchanged byte for byte, with no temporary file
    // beside it.
    EXPECT_EQ(exporttest::fileBytes(path("list.xlsx")), before);
    expectOnlyFiles({"list.xlsx"});
    const ReadWorkbook workbook = read(path("list.xlsx"));
    ASSERT_EQ(workbook.sheets.size(), 1u);
    EXPECT_EQ(workbook.sheets[0].cell(1, 0).value, "1");
}

TEST_F(Workbooks, SaveDialogOffersTheHomeFolderAndCancelWritesNothing)
{
    // The callback gets the modal widget. Rejecting the save dialog must write nothing into the
    // home folder.
    auto cancel = zentatest::answerNextModal([](QWidget* dialog) {
        auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(fileDialog, nullptr);
        EXPECT_EQ(fileDialog->windowTitle(), "Save Excel-file");
        EXPECT_EQ(fileDialog->nameFilters(), QStringList{"Excel Files (*.xlsx)"});
        fileDialog->reject();
    });
    // Cancelling must leave no CableList.xlsx, the name this check expects a cable list to be
    // offered under.
    AutoCAD_Create::ExportCableListToExcel({cable("1", "A", "B")});
    EXPECT_TRUE(cancel->answered);
    EXPECT_FALSE(QFile::exists(QDir::homePath() + "/CableList.xlsx"));

    // Accepting the offered name writes the workbook in the home folder.
    auto accept = zentatest::answerNextModal([](QWidget* dialog) {
        auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(fileDialog, nullptr);
        static_cast<QDialog*>(fileDialog)->accept(); // QFileDialog's own accept, virtually
    });
    AutoCAD_Create::ExportEquipmentListToExcel({device("CAM1", "Orbilon", "X1")},
                                               tempDir() + "/ZentaParameters.sqlite3");
    EXPECT_TRUE(accept->answered);
    // Accepting takes the offered EquipmentList.xlsx in the home folder.
    const ReadWorkbook workbook = read(QDir::homePath() + "/EquipmentList.xlsx");
    EXPECT_EQ(workbook.sheetNames(), texts({"Equipment"}));
}

TEST(SheetColumns, FixedColumnsInOrder)
{
    // expectSheet, cableValues and fixedValues all rely on this order.
    EXPECT_EQ(ExcelExport::EquipmentColumns(),
              (QList<QString>{"Type", "Number", "Sysname", "Manufacturer", "Model", "Description",
                              "Quantity", "Power", "Location", "IP"}));
    EXPECT_EQ(ExcelExport::CableColumns(),
              (QList<QString>{"CableNumber", "SysnameOut", "ConnectorOut", "PortOut", "LocationOut",
                              "ModelOut", "SysnameIn", "ConnectorIn", "PortIn", "LocationIn",
                              "ModelIn", "CableType", "CableLength"}));
}

TEST_F(Workbooks, ALinkKeepsPointingAtTheNewWorkbook)
{
    QDir().mkpath(path("lists"));
    ASSERT_TRUE(ExcelExport::WriteCableWorkbook(path("lists/real.xlsx"), {cable("1", "A", "B")}));
    ASSERT_TRUE(QFile::link(path("lists/real.xlsx"), path("link.xlsx")));
    // Writing through the link replaces the target's contents while the link stays a link.
    ASSERT_TRUE(ExcelExport::WriteCableWorkbook(path("link.xlsx"), {cable("7", "X", "Y")}));
    EXPECT_TRUE(QFileInfo(path("link.xlsx")).isSymLink());
    const ReadWorkbook workbook = read(path("lists/real.xlsx"));
    ASSERT_EQ(workbook.sheets.size(), 1u);
    EXPECT_EQ(workbook.sheets[0].cell(1, 0).value, "7");
}

TEST_F(Workbooks, AFolderTakingNoNewFileGetsTheWorkbookWrittenInPlace)
{
    QDir().mkpath(path("sealed"));
    const QString list = path("sealed/list.xlsx");
    ASSERT_TRUE(ExcelExport::WriteCableWorkbook(list, {cable("1", "A", "B")}));
    const QByteArray before = exporttest::fileBytes(list);
    {
        // SealedPath makes the folder refuse new files for this scope. Where the machine cannot do
        // that, the test is skipped.
        zentatest::SealedPath sealed(path("sealed"));
        if (!sealed.isSealed())
            GTEST_SKIP() << "this machine cannot make a folder refuse new files";

        // A cell too long fails before anything is written: the workbook stays whole.
        CableItem tooLong = cable("2", "A", "B");
        // This is one character over the 32,767 that a cell holds.
        tooLong.CableType = QString(32768, 'x');
        QString failure;
        // The failure text goes to the out parameter. The length is rejected before anything is
        // written, so the earlier bytes stay.
        EXPECT_FALSE(ExcelExport::WriteCableWorkbook(list, {tooLong}, &failure));
        EXPECT_EQ(exporttest::fileBytes(list), before);

        // An existing file can still be rewritten in place in the sealed folder.
        EXPECT_TRUE(ExcelExport::WriteCableWorkbook(list, {cable("9", "X", "Y")}));

        // A new file cannot be made there at all: the box, nothing written.
        auto box = zentatest::clickInNextModal("OK", "Error", "Cannot write file");
        EXPECT_FALSE(
            ExcelExport::SaveCableList(path("sealed/new.xlsx"), {cable("1", "A", "B")}, nullptr));
        EXPECT_TRUE(box->answered);
    }
    const ReadWorkbook workbook = read(list);
    ASSERT_EQ(workbook.sheets.size(), 1u);
    // After the seal is lifted, the file holds the in-place write with cable 9.
    EXPECT_EQ(workbook.sheets[0].rows, 2);
    EXPECT_EQ(workbook.sheets[0].cell(1, 0).value, "9");
    // Only list.xlsx remains: neither new.xlsx nor a temporary file was made.
    EXPECT_EQ(QDir(path("sealed")).entryList(QDir::Files | QDir::Hidden), QStringList{"list.xlsx"});
}

TEST_F(Workbooks, ANewWorkbookTakesTheUmaskAndAReplacedOneKeepsItsPermissions)
{
    // Each umask is paired with the permissions a new workbook must get. Example: umask 022 takes
    // write from group and others, so 0666 & ~022 = 0644, which leaves read for group and others.
    const struct
    {
        mode_t umask;
        QFile::Permissions expected;
    } cases[] = {
        {022, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                  | QFile::ReadGroup | QFile::ReadOther},
        {077, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser},
        {002, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                  | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther},
    };
    QDir().mkpath(path("umask"));
    // The old umask is kept so it can be restored at the end.
    const mode_t old = ::umask(022);
    int n = 0;
    for (const auto& c : cases) {
        ::umask(c.umask);
        const QString file = path(QString("umask/new%1.xlsx").arg(n++));
        // Each file is named by n, so every umask case makes a fresh workbook rather than
        // replacing one.
        EXPECT_TRUE(ExcelExport::WriteCableWorkbook(file, {cable("1", "A", "B")}));
        EXPECT_EQ(QFile::permissions(file), c.expected) << "umask " << std::oct << c.umask;
    }
    // A workbook replaced keeps the permissions it had, whatever the umask.
    const QString kept = path("umask/kept.xlsx");
    ::umask(022);
    ASSERT_TRUE(ExcelExport::WriteCableWorkbook(kept, {cable("1", "A", "B")}));
    ASSERT_TRUE(QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner));
    // Written again under umask 022, the file is replaced rather than made new.
    EXPECT_TRUE(ExcelExport::WriteCableWorkbook(kept, {cable("2", "A", "B")}));
    // The mask drops Qt's Owner flags and keeps the User, Group and Other bits. The file set to
    // owner read and write must stay exactly that, though umask 022 would also give group and
    // others read.
    EXPECT_EQ(QFile::permissions(kept) & 0x0FFF, QFile::ReadUser | QFile::WriteUser);
    ::umask(old);
}

TEST_F(Workbooks, AValueTooLongForACellStopsTheExportNamingRowAndColumn)
{
    QDir().mkpath(path("long"));
    // These files live in their own folder, so the final listing checks only these writes.
    const auto file = [this](const char* name) { return path("long/") + name; };
    ASSERT_TRUE(ExcelExport::WriteCableWorkbook(file("cables.xlsx"), {cable("1", "A", "B")}));
    const QByteArray cablesBefore = exporttest::fileBytes(file("cables.xlsx"));
    EquipmentItem plain = device("CAM1", "Orbilon", "X1");
    ASSERT_TRUE(ExcelExport::WriteEquipmentWorkbook(file("equipment.xlsx"), {plain}, {}, {}));
    const QByteArray equipmentBefore = exporttest::fileBytes(file("equipment.xlsx"));

    // The most a cell holds is written as it is.
    CableItem longest = cable("2", "A", "B");
    longest.PortIn = QString(32767, 'p');
    ASSERT_TRUE(ExcelExport::WriteCableWorkbook(file("longest.xlsx"), {longest}));
    // All 32,767 characters are written and read back whole.
    EXPECT_EQ(read(file("longest.xlsx")).sheets.at(0).cell(1, 8).value.size(), 32767);

    // One more, in the second record: the sheet's row 3, column "PortIn".
    CableItem tooLong = longest;
    tooLong.PortIn += 'p';
    // The header is row 1, so the second record is row 3, and its column is named by the header
    // PortIn.
    auto box = zentatest::clickInNextModal("OK", "Error", "Row 3, column \"PortIn\"");
    EXPECT_FALSE(
        ExcelExport::SaveCableList(file("cables.xlsx"), {cable("1", "A", "B"), tooLong}, nullptr));
    EXPECT_TRUE(box->answered);
    // The limit is given with a thousands separator.
    EXPECT_TRUE(box->text.contains("32,767")) << box->text.toStdString();
    EXPECT_EQ(exporttest::fileBytes(file("cables.xlsx")), cablesBefore);

    // In a looked-up column, named by its header.
    EquipmentItem withLong = plain;
    // This puts 40,000 characters under the attribute column Notes. The failure is reported
    // through the out parameter.
    withLong.projectAttributes = {{"CAM1", "Orbilon", "X1", std::string(40000, 'v'), "Notes"}};
    QString failure;
    EXPECT_FALSE(ExcelExport::WriteEquipmentWorkbook(file("equipment.xlsx"), {plain, withLong},
                                                     {"Weight"}, {"Notes"}, &failure));
    EXPECT_TRUE(failure.startsWith("Row 3, column \"Notes\"")) << failure.toStdString();
    EXPECT_EQ(exporttest::fileBytes(file("equipment.xlsx")), equipmentBefore);
    // A looked-up column whose name is too long for its header cell: the header row.
    failure.clear();
    // A 40,000-character parameter name is too long for its header cell, so row 1 is reported,
    // with the header text itself as the column name.
    EXPECT_FALSE(ExcelExport::WriteEquipmentWorkbook(file("equipment.xlsx"), {plain},
                                                     {std::string(40000, 'h')}, {}, &failure));
    EXPECT_TRUE(failure.startsWith("Row 1, column \"hhh")) << failure.left(80).toStdString();
    EXPECT_EQ(exporttest::fileBytes(file("equipment.xlsx")), equipmentBefore);
    // No temporary file is left behind.
    EXPECT_EQ(QDir(path("long")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"cables.xlsx", "equipment.xlsx", "longest.xlsx"}));
}
