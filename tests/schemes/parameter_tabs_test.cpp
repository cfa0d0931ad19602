// The Schemes Manager's parameter and project attribute tabs and its two export buttons.
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>
#include <memory>

#include "GUI/ProjectAttributes.h"
#include "GUI/ProjectDatabase.h"
#include "GUI/SchemesManager.h"
#include "GUI/SqliteMethods.h"
#include "modalanswer.h"
#include "schemes_drawing_support.h"
#include "schemes_support.h"
#include "workbookreader.h"
#include "zentatest.h"

namespace {

// Opens the Schemes Manager window directly in the test process on the plant drawing and checks
// its parameter and project attribute tabs and its equipment and cable exports. The document is
// given a path inside a project folder. Helpers find widgets by object name, click device rows by
// system name, and answer the next modal dialog through a callback. That callback must be set up
// before the click that opens the dialog. Library parameter values come from a database the test
// fills in the test home; project attribute values live in ZentaParameters.sqlite3 in the project
// folder.
class SchemesTabsTest : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        m_folder = tempDir() + "/project";
        QDir().mkpath(m_folder);
        // The document's path is placed in m_folder, the same folder the window is opened on in
        // open().
        zhost::setDocumentFileName(document(), (m_folder + "/plan.dwg").toStdWString());
        smdraw::buildPlant();
    }
    void TearDown() override
    {
        // The window is destroyed before the base class tears down the test environment.
        m_window.reset();
        ZentaTest::TearDown();
    }
    // Each call builds a new window, and replacing the unique_ptr destroys the previous one. Tests
    // fill their databases before calling this.
    void open() { m_window = std::make_unique<SchemesManager>(m_folder + "/", nullptr); }

    template <typename T>
    T* child(const char* name)
    {
        return zentatest::namedChild<T>(m_window.get(), name);
    }
    QString projectPath() const { return m_folder + "/ZentaParameters.sqlite3"; }

    // The library database in the test's home with one parameter value per (model, value).
    static void makeLibrary(const std::vector<std::pair<std::string, std::string>>& names)
    {
        // The databases folder is made first, so the library file can be created in a fresh test
        // home.
        QDir().mkpath(SqliteMethods::GetDatabasesFolder());
        const std::string path = SqliteMethods::GetLibraryDatabasePath();
        ProjectDatabase::CreateTables(QString::fromStdString(path));
        // Each pair inserts one Parameters row, then one Devices row for Altrivox AX-CAM20. That
        // row points at the new parameter through max(id), so each device insert must follow its
        // own parameter insert. For example, {"Weight", "2 kg"} gives the parameter Weight with
        // the value 2 kg.
        for (const auto& [name, value] : names) {
            SqliteMethods::RunQuery(path, "INSERT INTO Parameters(parameter) VALUES (?1)", {name});
            SqliteMethods::RunQuery(path,
                                    "INSERT INTO Devices(sysname, manufacturer, model, value, "
                                    "parameter) VALUES ('', 'Altrivox', 'AX-CAM20', ?1, "
                                    "(SELECT max(id) FROM Parameters))",
                                    {value});
        }
    }

    // Clicks the device row whose system name is sysname in a device list.
    void clickDevice(const char* list, const QString& sysname)
    {
        auto* view = child<QTableView>(list);
        // Only column 0 is compared, and the first match wins. setCurrentIndex alone emits no
        // clicked signal, so the signal is emitted by hand, as a mouse click would.
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QModelIndex index = view->model()->index(row, 0);
            if (index.data().toString() == sysname) {
                view->setCurrentIndex(index);
                emit view->clicked(index);
                return;
            }
        }
        // A missing device records a failure but lets the test go on.
        ADD_FAILURE() << "no device " << sysname.toStdString();
    }

    QStringList valueColumn(const char* table, int column)
    {
        QStringList out;
        auto* view = child<QTableView>(table);
        for (int row = 0; row < view->model()->rowCount(); ++row)
            out << view->model()->index(row, column).data().toString();
        return out;
    }

    // Answers the next save dialog with the file name.
    static std::shared_ptr<const zentatest::ModalAnswerState> saveAs(const QString& path)
    {
        // The returned state's answered flag tells whether the callback ran, that is, whether a
        // dialog was actually opened.
        return zentatest::answerNextModal([path](QWidget* dialog) {
            auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
            ASSERT_NE(fileDialog, nullptr);
            // Typed into the name box, as a person would; the folder listing loads later.
            auto* name = fileDialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(path);
            static_cast<QDialog*>(fileDialog)->accept();
        });
    }

    QString m_folder;
    std::unique_ptr<SchemesManager> m_window;
};

} // namespace

TEST_F(SchemesTabsTest, ParametersTabShowsTheLibraryValuesOfTheClickedDevice)
{
    // Both parameters belong to the AX-CAM20 model, and they are listed in the order they were
    // inserted.
    makeLibrary({{"Weight", "2 kg"}, {"Lens", "4-12 mm"}});
    open();
    clickDevice("ParametersTableView", "CAM2");
    EXPECT_EQ(child<QLabel>("ParameterSysname")->text(), "CAM2");
    EXPECT_EQ(child<QLabel>("ParameterFullModel")->text(), "Altrivox AX-CAM20");
    EXPECT_EQ(valueColumn("parametersFromSqliteTableView", 0), QStringList({"Weight", "Lens"}));
    EXPECT_EQ(valueColumn("parametersFromSqliteTableView", 1), QStringList({"2 kg", "4-12 mm"}));

    clickDevice("ParametersTableView", "DISP1");
    // DISP1 still lists both parameter rows, but with no values.
    EXPECT_EQ(valueColumn("parametersFromSqliteTableView", 1), QStringList({"", ""}));
}

TEST_F(SchemesTabsTest, ProjectAttributesAreNamedInTheDialogAndSavedPerDevice)
{
    open();
    child<QPushButton>("PasBtn")->click();
    auto* dialog = m_window->findChild<ProjectAttributes*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // The dialog is non-modal, so the test keeps working with the window while it is open. The
    // answer for the name box is set up before AddPaBtn opens it.
    EXPECT_FALSE(dialog->isModal());
    auto add = zentatest::answerNextModal([](QWidget* box) {
        box->findChild<QLineEdit*>("lineEdit")->setText("Room");
        box->findChild<QPushButton*>("AddBtn")->click();
    });
    dialog->findChild<QPushButton*>("AddPaBtn")->click();
    EXPECT_TRUE(add->answered);

    clickDevice("ProjectAttributesTableView", "CAM1");
    EXPECT_EQ(child<QLabel>("ProjectAttributeSysname")->text(), "CAM1");
    EXPECT_EQ(valueColumn("pasFromSqliteTableView", 0), QStringList{"Room"});
    auto* values = child<QTableView>("pasFromSqliteTableView");
    // This edits the value cell through the model, as a user typing into the table would.
    values->model()->setData(values->model()->index(0, 1), "Stage left");
    // The current row moves on without a click: "Save" still stores CAM1's values.
    auto* devices = child<QTableView>("ProjectAttributesTableView");
    devices->setCurrentIndex(devices->model()->index(2, 0));
    child<QPushButton>("SavePaBtn")->click();

    clickDevice("ProjectAttributesTableView", "CAM2");
    // CAM2 has no saved value, while CAM1 keeps the one just saved.
    EXPECT_EQ(valueColumn("pasFromSqliteTableView", 1), QStringList{""});
    clickDevice("ProjectAttributesTableView", "CAM1");
    EXPECT_EQ(valueColumn("pasFromSqliteTableView", 1), QStringList{"Stage left"});
}

TEST_F(SchemesTabsTest, EquipmentExportWritesEveryRowWithParametersDespiteAFilter)
{
    makeLibrary({{"Weight", "2 kg"}});
    // The project database gives only CAM2 a Room value, and that value is text that looks like a
    // formula.
    ProjectDatabase::CreateTables(projectPath());
    ProjectDatabase::AddName(projectPath(), "Room");
    ProjectDatabase::SaveValues(projectPath(), {"CAM2", "Altrivox", "AX-CAM20"},
                                {{"Room", "=1+1"}});
    open();
    auto* equipment = child<ZentaTableWidget>("EquipmentListTable");
    // The filter "cam" narrows the shown rows to CAM1 and CAM2, but the export must still write
    // every row.
    equipment->GetFilterEdits()[smtest::columnOf(equipment, "Sysname")]->setText("cam");
    ASSERT_EQ(smtest::texts(equipment, "Sysname"), QStringList({"CAM1", "CAM2"}));

    const QString file = tempDir() + "/equipment.xlsx";
    auto answer = saveAs(file);
    child<QPushButton>("ExportEquip_BTN")->click();
    EXPECT_TRUE(answer->answered);

    const workbooks::ReadWorkbook workbook = workbooks::readWorkbook(file);
    ASSERT_EQ(workbook.error.toStdString(), "");
    ASSERT_EQ(workbook.sheets.size(), 1u);
    const workbooks::ReadSheet& sheet = workbook.sheets[0];
    EXPECT_EQ(sheet.name, "Equipment");
    ASSERT_EQ(sheet.rows, 12); // the header and all eleven rows, hidden ones included
    EXPECT_EQ(sheet.columns, 12);
    // Column 10 holds the library parameter and column 11 the project attribute.
    EXPECT_EQ(sheet.cell(0, 10).value, "Weight");
    EXPECT_EQ(sheet.cell(0, 11).value, "Room");
    QStringList sysnames;
    for (int row = 1; row < sheet.rows; ++row)
        sysnames << sheet.cell(row, 2).value;
    // Column 2 holds the system name; the last four rows have none.
    EXPECT_EQ(sysnames,
              QStringList({"CAM1", "CAM2", "DISP1", "PP1", "R1", "SW1", "TP1", "", "", "", ""}));
    EXPECT_EQ(sheet.cell(1, 10).value, "2 kg");
    EXPECT_EQ(sheet.cell(2, 10).value, "2 kg");
    EXPECT_TRUE(sheet.cell(1, 11).isEmpty);
    EXPECT_EQ(sheet.cell(2, 11).value, "=1+1");
    // "=1+1" is written as a string cell (type "s"), not as a formula.
    EXPECT_EQ(sheet.cell(2, 11).dataType, "s");
    // Row 3 is DISP1, which has no Weight value.
    EXPECT_TRUE(sheet.cell(3, 10).isEmpty);
}

TEST_F(SchemesTabsTest, CableExportWritesTheCableSheet)
{
    open();
    const QString file = tempDir() + "/cables.xlsx";
    auto answer = saveAs(file);
    child<QPushButton>("ExportCable_BTN")->click();
    EXPECT_TRUE(answer->answered);
    const workbooks::ReadWorkbook workbook = workbooks::readWorkbook(file);
    ASSERT_EQ(workbook.error.toStdString(), "");
    ASSERT_EQ(workbook.sheets.size(), 1u);
    const workbooks::ReadSheet& sheet = workbook.sheets[0];
    EXPECT_EQ(sheet.name, "Cables");
    // The header plus the four cables of the plant drawing.
    ASSERT_EQ(sheet.rows, 5);
    EXPECT_EQ(sheet.cell(0, 0).value, "CableNumber");
    QStringList numbers;
    for (int row = 1; row < sheet.rows; ++row)
        numbers << sheet.cell(row, 0).value;
    EXPECT_EQ(numbers, QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(sheet.cell(1, 6).value, "SW1");
}

TEST_F(SchemesTabsTest, CancelledExportWritesNothing)
{
    open();
    // The save dialog is cancelled, so nothing is exported, and no CableList.xlsx may appear in
    // the home folder.
    auto cancel = zentatest::rejectNextModal();
    child<QPushButton>("ExportCable_BTN")->click();
    EXPECT_TRUE(cancel->answered);
    EXPECT_FALSE(QFile::exists(QDir::homePath() + "/CableList.xlsx"));
}
