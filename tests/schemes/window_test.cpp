// The Schemes Manager window: its form, the project database beside the drawing, the three
// tables and the device lists filled from the drawing, and the rescan buttons.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>

#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "Classes/Excel/ExcelExport.h"
#include "GUI/AppSettings.h"
#include "GUI/ProjectDatabase.h"
#include "GUI/SchemesManager.h"
#include "GUI/SqliteMethods.h"
#include "GUI/ZentaThemes.h"
#include "damagedcatalogues.h"
#include "modalanswer.h"
#include "schemes_drawing_support.h"
#include "schemes_support.h"
#include "sealedpath.h"
#include "watchdog.h"
#include "workbookreader.h"
#include "zentatest.h"

#include <QHeaderView>
#include <QTest>

using smtest::texts;

namespace {

// Fixture in which each case gets a fresh project folder under tempDir(), with the drawing named
// plan.dwg inside it. The window is opened on that folder, so the project database lands beside
// the drawing. The window is owned here and is replaced by each call to open().
class SchemesWindowTest : public ZentaTest
{
protected:
    // The base SetUp runs first, ahead of the calls to tempDir() and document() below. The
    // drawing's file name is then pointed into the folder, so the window and the folder agree on
    // where ZentaParameters.sqlite3 belongs.
    void SetUp() override
    {
        ZentaTest::SetUp();
        m_folder = tempDir() + "/project";
        QDir().mkpath(m_folder);
        zhost::setDocumentFileName(document(), (m_folder + "/plan.dwg").toStdWString());
    }
    void TearDown() override
    {
        // The window is destroyed before the base TearDown, so it goes while the drawing and the
        // temporary folder it was built on still exist.
        m_window.reset();
        ZentaTest::TearDown();
    }
    SchemesManager* open()
    {
        // The trailing slash is part of the folder argument, and the window has no parent.
        // Assigning to m_window destroys any window an earlier open() made in the same case.
        m_window = std::make_unique<SchemesManager>(m_folder + "/", nullptr);
        return m_window.get();
    }
    template <typename T>
    T* child(const char* name)
    {
        // The lookup searches below m_window only, so it needs open() first. A second window built
        // on the stack is never searched.
        return zentatest::namedChild<T>(m_window.get(), name);
    }
    // This is the exact path ProjectDatabasePath() must report;
    // ProjectDatabaseIsMadeBesideTheDrawingWithTextColumns compares the two.
    QString databasePath() const { return m_folder + "/ZentaParameters.sqlite3"; }
    // Opens the window on a project database it must refuse: the "Warning" box names the file
    // and `reason`, and nothing reads or writes the file afterwards.
    void openRefusingTheProjectDatabase(const char* reason)
    {
        // The box is shown while the window is being built, so the answer must be armed before
        // open(). A modal box with no armed answer would block construction.
        auto box = zentatest::clickInNextModal("OK", "Warning", reason);
        SchemesManager* w = open();
        EXPECT_TRUE(box->answered);
        EXPECT_TRUE(box->text.contains(QDir::toNativeSeparators(databasePath())));
        // After the refusal, the static ProjectDatabase calls on the same path must also leave it
        // alone. Names() stays empty even right after AddName() and SaveValues().
        ProjectDatabase::AddName(databasePath(), "Floor");
        ProjectDatabase::SaveValues(databasePath(), {"CAM1", "M", "X"}, {{"Floor", "1"}});
        EXPECT_TRUE(ProjectDatabase::Names(databasePath()).isEmpty());
        // The refusal costs only the project attributes. The drawing's rows still reach the
        // export, each with an empty attribute map.
        const QList<EquipmentItem> rows = w->EquipmentForExport();
        EXPECT_FALSE(rows.isEmpty());
        for (const EquipmentItem& row : rows)
            EXPECT_TRUE(row.projectAttributes.empty());
    }

    // The project folder for the current case, without a trailing slash.
    QString m_folder;
    std::unique_ptr<SchemesManager> m_window;
};

// "name type" of every column of a table of the project database.
QStringList columnsOf(const QString& path, const QString& table)
{
    // The file is opened read-only so that asking about a missing file cannot create it.
    QStringList out;
    sqlite3* db = nullptr;
    const QByteArray file = path.toUtf8();
    // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is closed before
    // the empty list is returned.
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt* st = nullptr;
    // The table name goes into the SQL as written. A table that does not exist gives no rows,
    // hence an empty list rather than an error.
    const QByteArray sql = ("PRAGMA table_info(" + table + ");").toUtf8();
    // Columns 1 and 2 of table_info hold the column's name and its declared type, giving entries
    // such as "id INTEGER".
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString("%1 %2").arg(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                                        reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
    // Finalizing is harmless when preparing failed and `st` is still null.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// The bytes of a file; empty for a file that cannot be read (a folder, a link to nowhere).
QByteArray fileBytes(const QString& path)
{
    // Opening a folder for reading fails, so a folder gives the same empty result as a missing or
    // unreadable file.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads one column's display text through whatever model the view shows, top-level rows only.
// Unlike texts(), it takes a plain QTableView, such as the device views.
QStringList deviceView(QTableView* view, int column)
{
    QStringList out;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        out << view->model()->index(r, column).data().toString();
    return out;
}

} // namespace

TEST_F(SchemesWindowTest, FormHasThePartsObjectsTextsAndIcons)
{
    // The plant must exist before open(), because the window reads the drawing while it is being
    // built.
    smdraw::buildPlant();
    SchemesManager* w = open();
    EXPECT_EQ(w->objectName(), "SchemesManager");
    EXPECT_EQ(w->windowTitle(), "Schemes Manager");
    EXPECT_EQ(w->size(), QSize(1105, 713));
    auto* tabs = child<QTabWidget>("tabWidget");
    // ASSERT rather than EXPECT, because the loop below indexes five tabs.
    ASSERT_EQ(tabs->count(), 5);
    EXPECT_EQ(tabs->currentIndex(), 0);
    const QStringList tabTexts = {"Equipment List", "Cable List", "Assignments", "Parameters",
                                  "Project Attributes"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tabs->tabText(i), tabTexts[i]);
    // The five export and rescan buttons are icon-only: each has a 50×50 icon and no text.
    for (const char* name : {"ExportEquip_BTN", "ScanAgainBtn", "ExportCable_BTN",
                             "ScanAginCableListBtn", "ScanAgainEquipmentAssignmentsBtn"}) {
        auto* button = child<QPushButton>(name);
        EXPECT_FALSE(button->icon().isNull()) << name;
        EXPECT_EQ(button->iconSize(), QSize(50, 50));
        EXPECT_TRUE(button->text().isEmpty());
    }
    EXPECT_EQ(child<QPushButton>("PasBtn")->text(), "Project Attributes");
    EXPECT_EQ(child<QPushButton>("SavePaBtn")->text(), "Save");
    for (const char* name : {"ParameterSysname", "ParameterFullModel", "ProjectAttributeSysname",
                             "ProjectAttributesFullModel"})
        EXPECT_EQ(child<QLabel>(name)->alignment(), Qt::AlignCenter) << name;
    // The loop makes no expectation of its own; it relies on the lookup for both table views.
    for (const char* name : {"parametersFromSqliteTableView", "pasFromSqliteTableView"})
        child<QTableView>(name);
    // None of the three list tables offers a context menu.
    for (const char* name : {"EquipmentListTable", "CableListTable", "AssignmentsListTable"})
        EXPECT_EQ(child<ZentaTableWidget>(name)->contextMenuPolicy(), Qt::NoContextMenu);
    // The inner widgets are named after their table, for scripts.
    auto* cables = child<ZentaTableWidget>("CableListTable");
    EXPECT_EQ(cables->GetTableView()->objectName(), "CableListTableView");
    EXPECT_EQ(cables->GetFilterEdits().at(1)->objectName(), "CableListTableFilterSysnameOut");
}

TEST_F(SchemesWindowTest, SavedDrawingIsListedInTheThreeTablesAndTheDeviceViews)
{
    smdraw::buildPlant();
    open();
    auto* equipment = child<ZentaTableWidget>("EquipmentListTable");
    auto* cables = child<ZentaTableWidget>("CableListTable");
    auto* assignments = child<ZentaTableWidget>("AssignmentsListTable");

    // Main rows sorted by system name, then the panel connector and the assignment rows (equal
    // assignments merged).
    EXPECT_EQ(texts(equipment, "Sysname"),
              QStringList({"CAM1", "CAM2", "DISP1", "PP1", "R1", "SW1", "TP1", "", "", "", ""}));
    // Rows 7 to 10 are the panel connector and the three assignment rows, which follow the seven
    // device rows. Their system names are empty.
    EXPECT_EQ(texts(equipment, "Type").mid(7),
              QStringList({"Panel Connector", "Cables", "Power", "Mounts"}));
    // Only the first six types are checked; TP1, the seventh row, is left out.
    EXPECT_EQ(texts(equipment, "Type").mid(0, 6),
              QStringList({"Device", "Device", "Device", "Patch Panel", "Rack", "Device"}));
    // The first row's Number is printed with five digits and one decimal, as 00001.0.
    EXPECT_EQ(texts(equipment, "Number").first(), "00001.0");
    EXPECT_EQ(texts(cables, "CableNumber"), QStringList({"1", "2", "3", "4"}));
    // Cable 4 has no device at its in end, so its SysnameIn is empty.
    EXPECT_EQ(texts(cables, "SysnameIn"), QStringList({"SW1", "SW1", "DISP1", ""}));
    // The location joins the rack, the unit and the side with ", ".
    EXPECT_EQ(texts(cables, "LocationIn").first(), "R1, Unit 5, Front");
    EXPECT_EQ(texts(assignments, "Family"), QStringList({"Cables", "Cables", "Mounts", "Power"}));
    // Quantities pair with the families above by position: 3 and 3 for the two Cables rows, 1 for
    // Mounts and 2 for Power.
    EXPECT_EQ(texts(assignments, "Quantity"), QStringList({"3", "3", "1", "2"}));

    auto* parameters = child<QTableView>("ParametersTableView");
    auto* attributes = child<QTableView>("ProjectAttributesTableView");
    // The Parameters and Project Attributes views show one shared model: one row per device, with
    // the system name, manufacturer and model in columns 0 to 2.
    EXPECT_EQ(parameters->model(), attributes->model());
    EXPECT_EQ(deviceView(parameters, 0),
              QStringList({"CAM1", "CAM2", "DISP1", "PP1", "R1", "SW1", "TP1"}));
    EXPECT_EQ(deviceView(parameters, 1).first(), "Altrivox");
    EXPECT_EQ(deviceView(parameters, 2).first(), "AX-CAM20");
    EXPECT_EQ(parameters->model()->headerData(2, Qt::Horizontal).toString(), "Model");
    // Both device views are read-only. The attributes view selects whole rows and allows several
    // at once.
    EXPECT_EQ(parameters->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(attributes->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(attributes->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(attributes->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(SchemesWindowTest, ProjectDatabaseIsMadeBesideTheDrawingWithTextColumns)
{
    // The drawing is empty, yet opening the window still creates the database file and both
    // tables.
    SchemesManager* w = open();
    EXPECT_EQ(w->ProjectDatabasePath(), databasePath());
    ASSERT_TRUE(QFile::exists(databasePath()));
    // Parameters.parameter is declared VARCHAR(200). Devices keeps its values as TEXT and refers
    // to a parameter by its INTEGER id.
    EXPECT_EQ(columnsOf(databasePath(), "Parameters"),
              QStringList({"id INTEGER", "parameter VARCHAR(200)"}));
    EXPECT_EQ(columnsOf(databasePath(), "Devices"),
              QStringList({"id INTEGER", "sysname TEXT", "manufacturer TEXT", "model TEXT",
                           "value TEXT", "parameter INTEGER"}));

    // Values that look like numbers read back exactly as saved, and the rows survive a second
    // window and a rescan.
    const std::string path = databasePath().toStdString();
    ASSERT_TRUE(SqliteMethods::RunQuery(path, "INSERT INTO Parameters (parameter) VALUES (?);",
                                        {"Colour"}));
    // The pairs are 2 system names times 3 values, six rows in all. Under numeric affinity "007",
    // "1.10" and "1e3" would read back as 7, 1.1 and 1000, and "01" as 1. TEXT columns keep each
    // as typed.
    for (const char* sysname : {"01", "1"})
        for (const char* value : {"007", "1.10", "1e3"})
            ASSERT_TRUE(SqliteMethods::RunQuery(
                path,
                "INSERT INTO Devices (sysname, manufacturer, model, value, parameter) "
                "VALUES (?, 'M', 'X', ?, 1);",
                {sysname, value}));
    // A second window opens the same folder while the first is still alive. The rescan clicked
    // next belongs to the first window, since child() searches m_window.
    SchemesManager second(m_folder + "/", nullptr);
    child<QPushButton>("ScanAgainBtn")->click();
    // Reading back in id order gives the rows in the order they were inserted: each value for
    // "01", then each for "1".
    EXPECT_EQ(
        SqliteMethods::ReturnList(path,
                                  "SELECT sysname || ':' || value AS v FROM Devices "
                                  "ORDER BY id;",
                                  "v"),
        std::vector<std::string>({"01:007", "01:1.10", "01:1e3", "1:007", "1:1.10", "1:1e3"}));
}

TEST_F(SchemesWindowTest, EmptyDrawingGivesOnlyFilterRows)
{
    // No plant is built, so the drawing holds nothing.
    open();
    for (const char* name : {"EquipmentListTable", "CableListTable", "AssignmentsListTable"}) {
        auto* table = child<ZentaTableWidget>(name);
        // The one row left in each table, in the source model and through the proxy alike, is the
        // filter row.
        EXPECT_EQ(table->GetSourceModel()->rowCount(), 1) << name;
        EXPECT_EQ(table->GetProxy()->rowCount(), 1) << name;
    }
    // The shared device model has no rows at all, not even a filter row.
    EXPECT_EQ(child<QTableView>("ParametersTableView")->model()->rowCount(), 0);
    EXPECT_TRUE(QFile::exists(databasePath()));
}

TEST_F(SchemesWindowTest, EachRescanRefillsOnlyItsOwnTable)
{
    // `o` maps names from the plant to their drawing object ids, as in o["CAM2"] and o["line2"].
    auto o = smdraw::buildPlant();
    open();
    auto* equipment = child<ZentaTableWidget>("EquipmentListTable");
    auto* cables = child<ZentaTableWidget>("CableListTable");
    auto* assignments = child<ZentaTableWidget>("AssignmentsListTable");
    auto* parameters = child<QTableView>("ParametersTableView");

    // The drawing changes behind the window's back.
    AcDbEntity* entity = nullptr;
    // Erasing CAM2 goes through the drawing's API directly, so the window learns of it only at a
    // rescan.
    ASSERT_EQ(acdbOpenObject(entity, o["CAM2"], AcDb::kForWrite), Acad::eOk);
    entity->erase();
    entity->close();
    const smdraw::Cable& second = smdraw::plantCables()["2"];
    // Erasing both end texts of cable 2 makes it drop out of the cable list at the next cable
    // scan.
    for (AcDbObjectId id : {second.outText, second.inText}) {
        ASSERT_EQ(acdbOpenObject(entity, id, AcDb::kForWrite), Acad::eOk);
        entity->erase();
        entity->close();
    }
    smdraw::setAssignments(o["line2"], {});
    // The filter typed here would leave only CAM1 showing. The rescan must clear it, so the whole
    // list shows again.
    equipment->GetFilterEdits()[3]->setText("cam");

    child<QPushButton>("ScanAgainBtn")->click();
    // CAM2 is gone from the equipment list, and the remaining rows stay sorted by system name.
    EXPECT_EQ(texts(equipment, "Sysname").mid(0, 5),
              QStringList({"CAM1", "DISP1", "PP1", "R1", "SW1"}));
    EXPECT_TRUE(equipment->GetFilterEdits()[3]->text().isEmpty()); // a rescan resets the filters
    // The equipment rescan also refills the device views, CAM2 included, and both views keep
    // sharing one model.
    EXPECT_EQ(deviceView(parameters, 0), QStringList({"CAM1", "DISP1", "PP1", "R1", "SW1", "TP1"}));
    EXPECT_EQ(child<QTableView>("ProjectAttributesTableView")->model(), parameters->model());
    // The cable and assignment tables are untouched by the equipment rescan: cable 2 and line2's
    // assignments still show.
    EXPECT_EQ(texts(cables, "CableNumber"), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(texts(assignments, "Family").size(), 4);

    child<QPushButton>("ScanAginCableListBtn")->click();
    // Only the cable scan drops cable 2. The assignments still keep all four rows.
    EXPECT_EQ(texts(cables, "CableNumber"), QStringList({"1", "3", "4"}));
    EXPECT_EQ(texts(assignments, "Family").size(), 4);

    child<QPushButton>("ScanAgainEquipmentAssignmentsBtn")->click();
    // Only the assignment scan drops the row that line2's emptied assignments had given.
    EXPECT_EQ(texts(assignments, "Family"), QStringList({"Cables", "Cables", "Mounts"}));
}

TEST_F(SchemesWindowTest, FiltersOnSeveralColumnsAndSortingKeepTheFilterRow)
{
    smdraw::buildPlant();
    open();
    auto* equipment = child<ZentaTableWidget>("EquipmentListTable");
    const auto& edits = equipment->GetFilterEdits();
    // Filters on several columns combine: a row must contain each text, and case does not matter,
    // since "dev" matches "Device". Columns are found by header name, not by a fixed index.
    edits[smtest::columnOf(equipment, "Type")]->setText("dev");
    edits[smtest::columnOf(equipment, "Location")]->setText("stage");
    EXPECT_EQ(texts(equipment, "Sysname"), QStringList({"CAM1", "CAM2"}));
    equipment->GetTableView()->sortByColumn(smtest::columnOf(equipment, "Sysname"),
                                            Qt::DescendingOrder);
    EXPECT_EQ(texts(equipment, "Sysname"), QStringList({"CAM2", "CAM1"}));
    // After sorting, the filter row is still proxy row 0, and it still holds the same edit widget
    // in column 1.
    EXPECT_EQ(equipment->GetTableView()->indexWidget(equipment->GetProxy()->index(0, 1)), edits[1]);
    edits[smtest::columnOf(equipment, "Location")]->clear();
    // With the Type filter alone, the four rows whose type contains "dev" show, still in
    // descending order. The patch panel and the rack are left out.
    EXPECT_EQ(texts(equipment, "Sysname"), QStringList({"SW1", "DISP1", "CAM2", "CAM1"}));

    auto* cables = child<ZentaTableWidget>("CableListTable");
    // Cables 1 and 2 are the ones running out of a camera and into a switch.
    cables->GetFilterEdits()[smtest::columnOf(cables, "SysnameOut")]->setText("cam");
    cables->GetFilterEdits()[smtest::columnOf(cables, "SysnameIn")]->setText("sw");
    EXPECT_EQ(texts(cables, "CableNumber"), QStringList({"1", "2"}));
}

TEST_F(SchemesWindowTest, ThemeSettingChoosesThePalette)
{
    // Theme values with the palette each should give. The two non-zero values tried, 1 and 5, both
    // give the dark palette; 0 gives the light one.
    const struct
    {
        int theme;
        bool dark;
    } cases[] = {{1, true}, {0, false}, {5, true}};
    for (const auto& c : cases) {
        // The value is written before the window is built, because the window applies the palette
        // to the whole application as it starts.
        QSettings("QORM", "ZENTA").setValue("Theme", c.theme);
        SchemesManager window(m_folder + "/", nullptr);
        const QPalette expected =
            c.dark ? ZentaThemes::createDarkPalette() : ZentaThemes::createLightPalette();
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), expected.color(QPalette::Window))
            << c.theme;
    }
    // The setting is removed so that later cases start without a stored theme.
    QSettings("QORM", "ZENTA").remove("Theme");
}

TEST_F(SchemesWindowTest, ExportTakesTheRowsInTheOrderAHeaderClickLeft)
{
    smdraw::buildPlant();
    SchemesManager* w = open();
    // The window is shown so the header has real geometry for a mouse click to hit.
    w->show();
    auto* equipment = child<ZentaTableWidget>("EquipmentListTable");
    QHeaderView* header = equipment->GetTableView()->horizontalHeader();
    const int sysname = smtest::columnOf(equipment, "Sysname");
    for (int clicks = 1; clicks <= 2; ++clicks) {
        // The click lands 5 pixels into the Sysname section. The first click sorts one way and the
        // second click reverses it.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(sysname) + 5, 5));
        ASSERT_EQ(header->sortIndicatorSection(), sysname);
        const QStringList shown = texts(equipment, "Sysname");
        EXPECT_NE(shown.first(), shown.last()); // sorted by system name, one way or the other
        // Rows with an empty system name collect at one end of the sorted list, whichever way it
        // runs.
        EXPECT_TRUE(shown.first().isEmpty() || shown.last().isEmpty());
        const QString file = tempDir() + QString("/sorted%1.xlsx").arg(clicks);
        // The export reads the window's current row order. It also reads project attributes from
        // the database path, while no parent widget is given.
        ASSERT_TRUE(ExcelExport::SaveEquipmentList(file, w->EquipmentForExport(),
                                                   w->ProjectDatabasePath(), nullptr));
        const workbooks::ReadWorkbook book = workbooks::readWorkbook(file);
        ASSERT_EQ(book.sheets.size(), 1u);
        QStringList exported;
        // Sheet row 0 is the header, so data starts at row 1. The exported names must match the
        // shown order row for row, empty names included.
        for (int r = 1; r < book.sheets[0].rows; ++r)
            exported << book.sheets[0].cell(r, 2).value; // "Sysname", the third sheet column
        EXPECT_EQ(exported, shown) << "after click " << clicks;
    }
}

TEST_F(SchemesWindowTest, OnlyARegularFileHoldingNoOtherTablesServesAsTheProjectDatabase)
{
    smdraw::buildPlant();
    // A database left by an earlier case in the same process would hide the cases below.
    QFile::remove(databasePath()); // what earlier tests of the process left
    // Another program's database: a catalogue of the user's.
    const QString catalogue = tempDir() + "/Catalogue.sqlite3";
    QFile::remove(catalogue);
    // A table named Full_Table makes this file a foreign database. The cases below check that
    // nothing in it changes.
    ASSERT_TRUE(SqliteMethods::RunQuery(catalogue.toStdString(),
                                        "CREATE TABLE Full_Table (Model TEXT)", {}));
    const std::vector<std::string> catalogueTables{"Full_Table"};
    const auto tablesOf = [](const QString& file) {
        return SqliteMethods::ReturnList(file.toStdString(),
                                         "SELECT name FROM sqlite_master ORDER BY name", "name");
    };
    // A project database as the program makes it, with a few values.
    const QString project = tempDir() + "/Project.sqlite3";
    QFile::remove(project);
    ProjectDatabase::CreateTables(project);
    ProjectDatabase::AddName(project, "Floor");
    // 200 rows with 100-character values make the file span many pages. Cutting it in half
    // therefore leaves a malformed image, not just a short but valid file.
    for (int i = 0; i < 200; ++i)
        ProjectDatabase::SaveValues(project, {QString("CAM%1").arg(i), "M", "X"},
                                    {{"Floor", QString(100, QChar(u'1'))}});
    const QByteArray projectBytes = fileBytes(project);
    // Writes the given bytes straight to the project database path, with no database library
    // involved.
    const auto writeBytes = [this](const QByteArray& bytes) {
        QFile file(databasePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    // Holds the read-only seal for the one case that sets it. It is reset after each window, so
    // the file can be removed.
    std::unique_ptr<zentatest::SealedPath> sealed;

    const struct
    {
        const char* name;
        std::function<void()> make;
        const char* message;
    } cases[] = {
        {"a link to a catalogue", [&] { ASSERT_TRUE(QFile::link(catalogue, databasePath())); },
         "is a link"},
        {"a link to nowhere",
         [&] { ASSERT_TRUE(QFile::link(tempDir() + "/nowhere.sqlite3", databasePath())); },
         "is a link"},
        {"a copy of a catalogue", [&] { ASSERT_TRUE(QFile::copy(catalogue, databasePath())); },
         "holds other tables"},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(databasePath())); }, "is not a regular file"},
        {"a text file", [&] { writeBytes("Floor;1\n"); }, "cannot be used: file is not a database"},
        {"a file cut short", [&] { writeBytes(projectBytes.left(projectBytes.size() / 2)); },
         "cannot be used: database disk image is malformed"},
        {"a read-only file",
         [&] {
             // A sound copy of the project database, made read-only, so that only the failed write
             // can cause the refusal.
             ASSERT_TRUE(QFile::copy(project, databasePath()));
             sealed = std::make_unique<zentatest::SealedPath>(databasePath());
         },
         "cannot be used: attempt to write a readonly database"},
        {"tables without their columns",
         [&] {
             // A Parameters table without the `parameter` column is refused by name of the missing
             // column.
             ASSERT_TRUE(SqliteMethods::RunQuery(databasePath().toStdString(),
                                                 "CREATE TABLE Parameters (id INTEGER, name TEXT)",
                                                 {}));
         },
         "cannot be used: no such column: parameter"},
        {"a Devices table of another program",
         [&] {
             // A Devices table without `manufacturer` is refused the same way.
             ASSERT_TRUE(SqliteMethods::RunQuery(databasePath().toStdString(),
                                                 "CREATE TABLE Devices (id INTEGER, sysname TEXT)",
                                                 {}));
         },
         "cannot be used: no such column: manufacturer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each `make` leaves the path spoiled one way. The cleanup at the end of the loop removes
        // it before the next case.
        c.make();
        // Some accounts can still write to a file that has been made read-only. Such a case is
        // skipped after cleanup rather than failing.
        if (sealed && !sealed->isSealed()) {
            sealed.reset();
            QFile::remove(databasePath());
            continue; // this machine cannot make a file refuse writes
        }
        // The bytes are taken before the window opens, so the refused file must come out byte for
        // byte the same, or still empty for a folder or a dangling link.
        const QByteArray bytes = fileBytes(databasePath());
        openRefusingTheProjectDatabase(c.message);
        // The lookup alone is the check: the button exists even though the database was refused.
        child<QPushButton>("ScanAgainBtn"); // the window still opens whole
        // The catalogue reached through the link keeps only its own table, and the dangling link's
        // target is never created.
        EXPECT_EQ(tablesOf(catalogue), catalogueTables);
        EXPECT_FALSE(QFile::exists(tempDir() + "/nowhere.sqlite3"));
        EXPECT_EQ(fileBytes(databasePath()), bytes);

        // The window goes first, then the seal is lifted, and only then is the path removed. A
        // folder needs recursive removal.
        m_window.reset();
        sealed.reset();
        QFileInfo made(databasePath());
        if (made.isDir())
            QDir(databasePath()).removeRecursively();
        else
            QFile::remove(databasePath());
    }

    // A project database as the program makes it serves, and is found again next time.
    open();
    m_window.reset();
    EXPECT_TRUE(ProjectDatabase::IsUsable(databasePath()));
    ProjectDatabase::AddName(databasePath(), "Floor");
    // A name added between the two windows is still there for the second one, so the file is
    // reused rather than made again.
    open();
    EXPECT_EQ(ProjectDatabase::Names(databasePath()), QList<QString>{"Floor"});
}

namespace {

// Runs statements on a file as another program would, past the program's own checks.
void execOn(const QString& path, const char* sql)
{
    // sqlite3_open opens read-write and creates the file if needed. This is what lets a page size
    // or a dropped table be forced onto the file.
    sqlite3* db = nullptr;
    const QByteArray file = path.toUtf8();
    const bool opened = sqlite3_open(file.constData(), &db) == SQLITE_OK;
    char* error = nullptr;
    if (opened)
        sqlite3_exec(db, sql, nullptr, nullptr, &error);
    // The message is exec's error text when exec failed, and the connection's own message when the
    // open failed.
    EXPECT_TRUE(opened && !error) << sql << ": " << (error ? error : sqlite3_errmsg(db));
    // Freeing a null error pointer is harmless.
    sqlite3_free(error);
    sqlite3_close(db);
}

struct FilePage
{
    // Name of the tree the page belongs to, as dbstat reports it.
    QString btree; // table or index name
    QString place; // "/" for the root, "/000/001/" for a page below, "+000000" for overflow
    // Page number in the file, counting from 1.
    int number = 0;
    QString kind; // "internal", "leaf" or "overflow"
};

// Every page of the tables and indexes, in the order of their trees.
std::vector<FilePage> pagesOf(const QString& path)
{
    // Reads the dbstat virtual table, which exists only in SQLite builds that include it.
    std::vector<FilePage> pages;
    sqlite3* db = nullptr;
    const QByteArray file = path.toUtf8();
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        // Sorting by path puts a tree's root "/" before the pages below it, because each child
        // path extends its parent's.
        if (sqlite3_prepare_v2(db,
                               "SELECT name, path, pageno, pagetype FROM dbstat ORDER BY name, "
                               "path",
                               -1, &st, nullptr)
            == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) {
                const auto text = [st](int c) {
                    return QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
                };
                pages.push_back({text(0), text(1), sqlite3_column_int(st, 2), text(3)});
            }
        // A null statement means preparing failed, most likely because dbstat is missing. The case
        // then fails with SQLite's message.
        EXPECT_TRUE(st) << "this SQLite lacks the dbstat table: " << sqlite3_errmsg(db);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return pages;
}

} // namespace

TEST_F(SchemesWindowTest, APageDamagedAnywhereInTheProjectDatabaseGivesTheWarning)
{
    smdraw::buildPlant();
    // A project database as the program makes it, on small pages so that a few hundred values
    // make a tree of three levels; one value long enough for a chain of overflow pages, and
    // free pages left by a table another program dropped.
    const QString project = tempDir() + "/Project.sqlite3";
    QFile::remove(project);
    ProjectDatabase::CreateTables(project);
    // A new page size takes effect on an existing database only through VACUUM, so the two run
    // together.
    execOn(project, "PRAGMA page_size = 512; VACUUM;");
    ProjectDatabase::AddName(project, "Floor");
    ProjectDatabase::AddName(project, "Room");
    // 400 devices. Value 200 is 2000 hex characters, longer than a 512-byte page, so it spills
    // into overflow pages. Every other value is 100 characters. Parameters alternate between 1 and
    // 2.
    execOn(project, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 399) "
                    "INSERT INTO Devices (sysname, manufacturer, model, value, parameter) "
                    "SELECT 'CAM' || i, 'M', 'X', CASE i WHEN 200 THEN hex(zeroblob(1000)) "
                    "ELSE hex(zeroblob(50)) END, 1 + i % 2 FROM n;");
    // 40 rows of 400 characters fill several pages. Dropping the table puts those pages on the
    // free list.
    execOn(project, "CREATE TABLE Scrap (t TEXT); WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL "
                    "SELECT i + 1 FROM n WHERE i < 39) INSERT INTO Scrap SELECT hex(zeroblob(200)) "
                    "FROM n; DROP TABLE Scrap;");
    const QByteArray projectBytes = fileBytes(project);
    // A whole number of 512-byte pages confirms the new page size took hold.
    ASSERT_EQ(projectBytes.size() % 512, 0);

    // The same file whole serves.
    QFile::remove(databasePath());
    // The undamaged file must serve and show both names. Otherwise a refusal below would prove
    // nothing about damage.
    ASSERT_TRUE(QFile::copy(project, databasePath()));
    open();
    EXPECT_EQ(ProjectDatabase::Names(databasePath()), QList<QString>({"Floor", "Room"}));
    m_window.reset();

    const std::vector<FilePage> pages = pagesOf(project);
    // The numbers of the pages of one tree of one kind ("" for any) in the tree's order.
    const auto pagesWhere = [&](const QString& btree, const QString& kind) {
        std::vector<int> found;
        for (const FilePage& page : pages)
            if (page.btree == btree && (kind.isEmpty() || page.kind == kind))
                found.push_back(page.number);
        return found;
    };
    const std::vector<int> leaves = pagesWhere("Devices", "leaf");
    const std::vector<int> interior = pagesWhere("Devices", "internal");
    const std::vector<int> overflow = pagesWhere("Devices", "overflow");
    ASSERT_GT(leaves.size(), 50u);
    // Two or more interior pages, a root plus one below it, is what makes the tree three levels
    // deep.
    ASSERT_GE(interior.size(), 2u); // the first page and one below it
    ASSERT_FALSE(overflow.empty());
    // The first page listed for Devices is its root, so interior.front() is the root page.
    ASSERT_EQ(pagesWhere("Devices", "").front(), interior.front()); // the root comes first
    // Big-endian page number of the first trunk of the free list, from the file's header.
    const auto firstFreeTrunk = [&] {
        // The header is read from the sound file's bytes, not from a damaged copy.
        const auto* header = reinterpret_cast<const unsigned char*>(projectBytes.constData());
        return header[32] << 24 | header[33] << 16 | header[34] << 8 | header[35];
    };

    // One page per case. It is overwritten whole, and each case starts from the sound bytes again.
    const struct
    {
        const char* name;
        int page;
    } cases[] = {
        {"the first page of Devices", interior.front()},
        {"a page of Devices in the middle", leaves[leaves.size() / 2]},
        {"the last page of Devices", leaves.back()},
        {"an interior page of Devices below its first", interior.back()},
        {"the first overflow page of a long value", overflow.front()},
        {"a page of Parameters", pagesWhere("Parameters", "").front()},
        {"a page of the index of devices", pagesWhere("DevicesByDevice", "leaf").back()},
        {"the list of free pages", firstFreeTrunk()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Page 1 holds the file header and the schema, so it is kept out of these cases. The page
        // must also lie within the file.
        ASSERT_GT(c.page, 1);
        ASSERT_LE(c.page * 512, projectBytes.size());
        QByteArray damaged = projectBytes;
        // Page n starts at byte (n - 1) × 512, so page 3 covers bytes 1024 to 1535 and is replaced
        // by 512 copies of one filler byte.
        damaged.replace((c.page - 1) * 512, 512, QByteArray(512, '\xa5'));
        QFile::remove(databasePath());
        {
            QFile file(databasePath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(damaged), damaged.size());
        }

        // Whichever page is spoiled, the window must read far enough to notice and refuse. The
        // file is left exactly as written.
        openRefusingTheProjectDatabase("cannot be used: database disk image is malformed");
        EXPECT_EQ(fileBytes(databasePath()), damaged);
        m_window.reset();
    }
    QFile::remove(databasePath());
}

namespace {

// A catalogue of one device, the plant's cameras: "Altrivox AX-CAM20" described "Camera 20".
QString writeCameraCatalogue()
{
    // The catalogue goes in the folder the program searches. Any older file is removed first, so
    // CREATE TABLE does not fail on a table that already exists.
    const QString folder = SqliteMethods::GetDatabasesFolder();
    QDir().mkpath(folder);
    const QString path = folder + "/Altrivox.xml";
    QFile::remove(path);
    // The file keeps the .xml name, but its content is written through SqliteMethods::RunQuery
    // like the other databases here.
    for (const char* sql : {"CREATE TABLE Full_Table (Manufacturer TEXT, Model TEXT, Comment TEXT)",
                            "INSERT INTO Full_Table VALUES ('Altrivox', 'AX-CAM20', 'Camera 20')"})
        EXPECT_TRUE(SqliteMethods::RunQuery(path.toStdString(), sql, {}));
    return path;
}

QString descriptionOf(const ZentaTableWidget* table, const QString& sysname)
{
    // Sysname and Description are paired by row position. "<no row>" makes a missing system name
    // show up plainly in a failed comparison.
    const QStringList names = texts(table, "Sysname");
    const QStringList descriptions = texts(table, "Description");
    const qsizetype at = names.indexOf(sysname);
    return at < 0 ? QStringLiteral("<no row>") : descriptions.at(at);
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Searching resumes one character past each match, so overlapping matches count: "aa" occurs
    // twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

// Entries named "*.xml" that are no regular file (a pipe no one writes, a folder, a socket) are
// passed over without being opened: the window opens, lists the catalogue beside them, and the
// command line names each entry once, however often the list is read. A parameter library that
// is a pipe holds no export either.
TEST_F(SchemesWindowTest, CatalogueFolderEntriesThatAreNoFilesArePassedOverAndNamedOnce)
{
    // The cameras need the catalogue so that CAM1's "Camera 20" proves the sound file beside the
    // odd entries was read.
    smdraw::buildPlant();
    writeCameraCatalogue();
    const std::string folder = SqliteMethods::GetDatabasesFolder().toStdString();
    // Opening a pipe for reading blocks until something writes to it, so a window that opened it
    // would hang.
    ASSERT_EQ(::mkfifo((folder + "/Pipe.xml").c_str(), 0600), 0);
    // The parameter library of the same folder, read by the export, as a pipe too.
    ASSERT_EQ(::mkfifo(SqliteMethods::GetLibraryDatabasePath().c_str(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder + "/Folder.xml")));
    const int unixSocket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(unixSocket, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = folder + "/Socket.xml";
    // sun_path must keep a terminating zero. The address was zeroed, so a shorter path copied in
    // is already terminated.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    // Binding creates the socket entry in the folder under the .xml name.
    ASSERT_EQ(::bind(unixSocket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    {
        // If the window hangs on the pipe, the watchdog ends the run after 60 seconds with this
        // message instead of waiting forever.
        const zentatest::Watchdog watchdog(std::chrono::seconds(60),
                                           "Schemes Manager over a catalogue folder with a pipe");
        SchemesManager* w = open();
        const auto* equipment = w->findChild<ZentaTableWidget*>("EquipmentListTable");
        EXPECT_EQ(descriptionOf(equipment, "CAM1"), "Camera 20");
        // The rescan reads the folder again, and so does the export. The printed lines must still
        // name each entry only once.
        child<QPushButton>("ScanAgainBtn")->click();
        EXPECT_EQ(descriptionOf(equipment, "CAM1"), "Camera 20");
        EXPECT_FALSE(w->EquipmentForExport().isEmpty());
    }
    ::close(unixSocket);
    for (const char* name : {"Pipe.xml", "Folder.xml", "Socket.xml"})
        EXPECT_EQ(occurrences(printed(), "/" + std::string(name)
                                             + " in the catalogue folder: it "
                                               "is not a regular file."),
                  1u)
            << name;
}

// A catalogue another program holds locked past the wait: its devices read "Description" as
// before, and a box names the file once for the window, not again at a rescan.
TEST_F(SchemesWindowTest, CatalogueLockedByAnotherProgramIsNamedOncePerWindow)
{
    smdraw::buildPlant();
    const QString path = writeCameraCatalogue();
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(path.toStdString().c_str(), &writer), SQLITE_OK);
    // An exclusive transaction keeps every other connection from reading the file until it
    // commits.
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    // The box must name the locked file. It is armed before open(), because the window waits on
    // the lock while being built.
    auto box = zentatest::clickInNextModal("OK", "Warning", path + " is locked by another program");
    SchemesManager* w = open();
    EXPECT_TRUE(box->answered);
    const auto* equipment = w->findChild<ZentaTableWidget*>("EquipmentListTable");
    // Without its catalogue, CAM1 shows the column's own word "Description" in place of its text.
    EXPECT_EQ(descriptionOf(equipment, "CAM1"), "Description");
    // A second box would be an unanswered modal window: a failure of its own.
    child<QPushButton>("ScanAgainBtn")->click();
    // The rescan meets the same lock, yet it must raise no box.
    EXPECT_EQ(zentatest::takeUnexpectedModalCount(), 0);
    // The export gives the same placeholder as the table.
    for (const EquipmentItem& row : w->EquipmentForExport())
        if (row.Sysname == "CAM1") {
            EXPECT_EQ(row.Description, "Description");
        }
    // Once the writer is gone, the next read lists the description.
    sqlite3_exec(writer, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    // The lock is checked again at each scan, even though the box is not repeated, so the
    // description now appears.
    child<QPushButton>("ScanAgainBtn")->click();
    EXPECT_EQ(descriptionOf(equipment, "CAM1"), "Camera 20");
}

// Catalogue files that cannot be read as catalogues (plain text, cut short, empty, damaged inside)
// are named with their reason in one box, once per window: not again at a rescan, again in a new
// window (whose list reuses what was read). Nothing of a damaged file is listed, the devices of
// the sound catalogue keep their descriptions.
TEST_F(SchemesWindowTest, DamagedCataloguesAreNamedOncePerWindowWithTheirReason)
{
    smdraw::buildPlant();
    writeCameraCatalogue();
    const QString folder = SqliteMethods::GetDatabasesFolder();
    const QString display = folder + "/Vistar.xml";
    // A sound Vistar catalogue is the source from which the damaged variants are written.
    for (const char* sql : {"CREATE TABLE Full_Table (Manufacturer TEXT, Model TEXT, Comment TEXT)",
                            "INSERT INTO Full_Table VALUES ('Vistar', 'V55', 'Display 55')"})
        ASSERT_TRUE(SqliteMethods::RunQuery(display.toStdString(), sql, {}));
    const auto damaged = zentatest::writeDamagedCatalogues(display, folder, "Vistar");
    // The sound Vistar file is then removed, so only the damaged variants remain to be read.
    ASSERT_TRUE(QFile::remove(display));
    // Round two opens a new window, which must show the box again, with the same lines.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first window" : "second window");
        auto box = zentatest::clickInNextModal("OK", "Warning");
        SchemesManager* w = open();
        ASSERT_TRUE(box->answered);
        const QStringList lines = box->text.split('\n');
        // One line per damaged file, each with its own path and reason.
        EXPECT_EQ(lines.size(), static_cast<qsizetype>(damaged.size())) << box->text.toStdString();
        for (const auto& file : damaged)
            EXPECT_TRUE(lines.contains("The catalogue " + file.path + " cannot be read ("
                                       + QString::fromStdString(file.reason)
                                       + "): its devices are listed without their descriptions."))
                << file.kind << ": " << box->text.toStdString();
        const auto* equipment = w->findChild<ZentaTableWidget*>("EquipmentListTable");
        EXPECT_EQ(descriptionOf(equipment, "CAM1"), "Camera 20");
        // CAM1 keeps its description from the sound catalogue, while DISP1 reads the placeholder.
        EXPECT_EQ(descriptionOf(equipment, "DISP1"), "Description");
        child<QPushButton>("ScanAgainBtn")->click();
        EXPECT_EQ(descriptionOf(equipment, "CAM1"), "Camera 20");
        // The rescan in each window raises no second box.
        EXPECT_EQ(zentatest::takeUnexpectedModalCount(), 0);
    }
}
