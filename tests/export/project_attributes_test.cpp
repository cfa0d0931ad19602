// Project attribute names and values in the drawing's project database, and the two dialogs
// that manage the names.
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

#include "GUI/AddParameter.h"
#include "GUI/FileKind.h"
#include "GUI/ProjectAttributes.h"
#include "GUI/ProjectDatabase.h"
#include "GUI/SqliteMethods.h"
#include "export_support.h"
#include "modalanswer.h"
#include "zentatest.h"

namespace {

using Values = QList<QPair<QString, QString>>;

class ProjectValues : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        // The project database is created before every test because each test at once adds names
        // and saves values, which need its Parameters and Devices tables to exist.
        m_path = tempDir() + "/ZentaParameters.sqlite3";
        ProjectDatabase::CreateTables(m_path);
    }

    std::string file() const { return m_path.toStdString(); }

    // Reads back a stored value the way the program does: every attribute of the device's
    // manufacturer, model and system name, then the name is turned into its id and the id into its
    // value. The result is empty when the name or its value is absent.
    QString valueOf(const ProjectDatabase::DeviceKey& device, const QString& name) const
    {
        const AllParametersResult r = SqliteMethods::GetAllProjectAttributes(
            m_path, device.manufacturer, device.model, device.sysname);
        return FindValueForParameter(r.values, name, r.ids);
    }

    std::vector<std::string> column(const std::string& sql, const std::string& name) const
    {
        return SqliteMethods::ReturnList(file(), sql, name);
    }

    // Counts the rows of Devices for every device together, so a test can tell whether a save
    // updated rows or added new ones. std::stoi throws if the query gives no number.
    int deviceRows() const
    {
        return std::stoi(SqliteMethods::ReturnValue(file(), "SELECT count(*) FROM Devices"));
    }

    QString m_path;
};

} // namespace

// The first save writes a row for each name even when its value is empty. The second save must
// update those rows rather than delete and insert them, which is why the ids are compared.
TEST_F(ProjectValues, SavedValuesReadBackAndASecondSaveReplacesInPlace)
{
    ProjectDatabase::AddName(m_path, "Room");
    ProjectDatabase::AddName(m_path, "Owner");
    const ProjectDatabase::DeviceKey cam{"CAM1", "Orbilon", "X1"};
    ProjectDatabase::SaveValues(m_path, cam, {{"Room", ""}, {"Owner", ""}});
    EXPECT_EQ(deviceRows(), 2); // every name gets a row, also an empty one
    // The ids are taken after the first save so that a delete-and-insert, which would give new
    // ids, shows up as a difference.
    const auto ids = column("SELECT id FROM Devices ORDER BY id", "id");

    ProjectDatabase::SaveValues(m_path, cam,
                                {{"Room", QString::fromUtf8("Büro 3 — Ost")}, {"Owner", "IT"}});
    EXPECT_EQ(column("SELECT id FROM Devices ORDER BY id", "id"), ids);
    EXPECT_EQ(valueOf(cam, "Room"), QString::fromUtf8("Büro 3 — Ost"));
    EXPECT_EQ(valueOf(cam, "Owner"), "IT");
}

// Quotes in the device key and statement-looking text must reach the database as bound values. The
// other device's row survives, so 1 row for MON1 plus 2 rows for the rack gives 3.
TEST_F(ProjectValues, QuotesAndStatementTextAreStoredVerbatim)
{
    ProjectDatabase::AddName(m_path, "Note");
    ProjectDatabase::AddName(m_path, "It's");
    const ProjectDatabase::DeviceKey other{"MON1", "Orbilon", "M2"};
    ProjectDatabase::SaveValues(m_path, other, {{"Note", "keep me"}});
    const ProjectDatabase::DeviceKey rack{"RACK'1", "O'Brien", "19' Rack"};
    const QString hostile = "x'); DELETE FROM Devices; --";
    ProjectDatabase::SaveValues(m_path, rack, {{"Note", hostile}, {"It's", "=1+1"}});

    EXPECT_EQ(valueOf(rack, "Note"), hostile);
    EXPECT_EQ(valueOf(rack, "It's"), "=1+1");
    EXPECT_EQ(valueOf(other, "Note"), "keep me");
    // The count of 3 is 1 Note row for MON1 plus the Note and It's rows of the rack. This proves
    // the DELETE text was stored and not run.
    EXPECT_EQ(deviceRows(), 3);
}

// "01" and "1" are told apart as different system names, and "007", "1.10" and "1e3" come back as
// typed, not as numbers. The third save replaces the row of device "1", so the count stays at 2.
TEST_F(ProjectValues, NumberLikeValuesAndSystemNamesStayAsTyped)
{
    ProjectDatabase::AddName(m_path, "Code");
    const ProjectDatabase::DeviceKey zeroOne{"01", "Orbilon", "X1"};
    const ProjectDatabase::DeviceKey one{"1", "Orbilon", "X1"};
    ProjectDatabase::SaveValues(m_path, zeroOne, {{"Code", "007"}});
    ProjectDatabase::SaveValues(m_path, one, {{"Code", "1.10"}});
    EXPECT_EQ(valueOf(zeroOne, "Code"), "007");
    EXPECT_EQ(valueOf(one, "Code"), "1.10");
    ProjectDatabase::SaveValues(m_path, one, {{"Code", "1e3"}});
    EXPECT_EQ(valueOf(one, "Code"), "1e3");
    EXPECT_EQ(valueOf(zeroOne, "Code"), "007");
    EXPECT_EQ(deviceRows(), 2);
}

// The device key is system name, manufacturer and model together. Two devices that differ only in
// model keep one row each.
TEST_F(ProjectValues, DevicesSharingASystemNameKeepTheirOwnValues)
{
    ProjectDatabase::AddName(m_path, "Room");
    const ProjectDatabase::DeviceKey a{"CAM1", "Orbilon", "A"};
    const ProjectDatabase::DeviceKey b{"CAM1", "Orbilon", "B"};
    ProjectDatabase::SaveValues(m_path, a, {{"Room", "North"}});
    ProjectDatabase::SaveValues(m_path, b, {{"Room", "South"}});
    EXPECT_EQ(valueOf(a, "Room"), "North");
    EXPECT_EQ(valueOf(b, "Room"), "South");
    EXPECT_EQ(deviceRows(), 2);
}

// The rename changes only the name in Parameters. Values are stored against the name's id, so
// "North" follows the new name.
TEST_F(ProjectValues, RenamedNameKeepsItsValues)
{
    ProjectDatabase::AddName(m_path, "Room");
    const ProjectDatabase::DeviceKey cam{"CAM1", "Orbilon", "X1"};
    ProjectDatabase::SaveValues(m_path, cam, {{"Room", "North"}});
    ProjectDatabase::RenameName(m_path, "Room", "Space's name");
    EXPECT_EQ(ProjectDatabase::Names(m_path), QList<QString>{"Space's name"});
    EXPECT_EQ(valueOf(cam, "Space's name"), "North");
}

// A name that is already present is not added a second time, while insertion order is kept. So the
// list reads Room, Rack, then the empty name.
TEST_F(ProjectValues, AddingAnExistingNameChangesNothing)
{
    ProjectDatabase::AddName(m_path, "Room");
    ProjectDatabase::AddName(m_path, "Rack");
    ProjectDatabase::AddName(m_path, "Room");
    ProjectDatabase::AddName(m_path, ""); // an empty name is stored as typed
    EXPECT_EQ(ProjectDatabase::Names(m_path), (QList<QString>{"Room", "Rack", ""}));
}

// Deleting a name also deletes the Devices rows that carry its id. A later save that still lists
// the deleted name must not bring a row back for it, so the count stays at 1.
TEST_F(ProjectValues, DeletedNameTakesItsValuesAndSaveSkipsIt)
{
    ProjectDatabase::AddName(m_path, "Room");
    ProjectDatabase::AddName(m_path, "Owner");
    const ProjectDatabase::DeviceKey cam{"CAM1", "Orbilon", "X1"};
    ProjectDatabase::SaveValues(m_path, cam, {{"Room", "North"}, {"Owner", "IT"}});
    ProjectDatabase::DeleteName(m_path, "Room");
    EXPECT_EQ(ProjectDatabase::Names(m_path), QList<QString>{"Owner"});
    EXPECT_EQ(deviceRows(), 1);

    // The table still showed "Room" when the name went: its value belongs to nothing now.
    ProjectDatabase::SaveValues(m_path, cam, {{"Room", "South"}, {"Owner", "AV"}});
    EXPECT_EQ(deviceRows(), 1);
    EXPECT_EQ(valueOf(cam, "Owner"), "AV");
}

TEST_F(ProjectValues, DeletingANameStoredTwiceLeavesNoOrphanValues)
{
    ProjectDatabase::AddName(m_path, "Room");
    ProjectDatabase::AddName(m_path, "Place");
    const ProjectDatabase::DeviceKey cam{"CAM1", "Orbilon", "X1"};
    ProjectDatabase::SaveValues(m_path, cam, {{"Room", "North"}, {"Place", "Hall"}});
    // A rename does not refuse a name that is already taken. The next step therefore tests
    // deletion when two ids share one name.
    ProjectDatabase::RenameName(m_path, "Place", "Room"); // two rows now carry "Room"
    EXPECT_EQ(ProjectDatabase::Names(m_path), (QList<QString>{"Room", "Room"}));

    ProjectDatabase::DeleteName(m_path, "Room");
    EXPECT_TRUE(ProjectDatabase::Names(m_path).isEmpty());
    // Any Devices row whose parameter id is no longer in Parameters would be an orphan value.
    // Deleting by name must remove the values of both "Room" ids.
    EXPECT_EQ(
        column("SELECT id FROM Devices WHERE parameter NOT IN (SELECT id FROM Parameters)", "id"),
        std::vector<std::string>{});
    EXPECT_EQ(deviceRows(), 0);
}

// The name is mapped to its id through ids, then the id to its value through values. "Owner" has
// id 2 but no value, and "Missing" has no id, so both give an empty string. The size checks show
// that neither look-up adds an entry to either map.
TEST(FindValueForParameter, GivesTheValueOfTheNamesIdAndInsertsNothing)
{
    const QMap<QString, QString> values{{"1", "North"}, {"3", ""}};
    const QMap<QString, QString> ids{{"Room", "1"}, {"Owner", "2"}, {"Empty", "3"}};
    EXPECT_EQ(FindValueForParameter(values, "Room", ids), "North");
    EXPECT_EQ(FindValueForParameter(values, "Owner", ids), "");
    EXPECT_EQ(FindValueForParameter(values, "Empty", ids), "");
    EXPECT_EQ(FindValueForParameter(values, "Missing", ids), "");
    EXPECT_EQ(values.size(), 2);
    EXPECT_EQ(ids.size(), 3);
}

// Rows follow the names list, the repeated "Weight" included. Both "Weight" rows show the value of
// id 5, "2 kg", and "Colour" (id 2) has no value, so it shows empty. Only the value column follows
// the editable flag, and the model is owned by the caller here because its parent is null.
TEST(ValueTable, NamesInOrderWithOnlyValuesEditable)
{
    AllParametersResult r;
    r.names = {"Weight", "Colour", "Weight"};
    r.ids = {{"Weight", "5"}, {"Colour", "2"}};
    r.values = {{"5", "2 kg"}};
    for (bool editable : {false, true}) {
        std::unique_ptr<QStandardItemModel> model(
            ProjectDatabase::BuildValueModel(r, editable, nullptr));
        ASSERT_EQ(model->rowCount(), 3);
        ASSERT_EQ(model->columnCount(), 3);
        EXPECT_EQ(model->horizontalHeaderItem(0)->text(), "Name");
        EXPECT_EQ(model->horizontalHeaderItem(1)->text(), "Value");
        EXPECT_EQ(model->horizontalHeaderItem(2)->text(), "Action");
        const char* names[] = {"Weight", "Colour", "Weight"};
        const char* shown[] = {"2 kg", "", "2 kg"};
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(model->item(row, 0)->text(), names[row]);
            EXPECT_EQ(model->item(row, 1)->text(), shown[row]);
            EXPECT_EQ(model->item(row, 2)->text(), "");
            EXPECT_FALSE(model->item(row, 0)->isEditable());
            EXPECT_EQ(model->item(row, 1)->isEditable(), editable);
            EXPECT_FALSE(model->item(row, 2)->isEditable());
        }
    }
}

// The dialogs, driven through their buttons.
class AttributeDialogs : public ProjectValues
{
protected:
    // Two names are added before the dialog is built so its list starts with them. The table is
    // found by its object name, and ASSERT_NE stops the test early if it is absent.
    void SetUp() override
    {
        ProjectValues::SetUp();
        ProjectDatabase::AddName(m_path, "Room");
        ProjectDatabase::AddName(m_path, "Owner");
        m_dialog = std::make_unique<ProjectAttributes>(m_path, nullptr);
        m_dialog->show();
        m_table = m_dialog->findChild<QTableView*>("tableView");
        ASSERT_NE(m_table, nullptr);
    }
    void TearDown() override
    {
        // The dialog is destroyed before the base fixture's teardown runs.
        m_dialog.reset();
        ProjectValues::TearDown();
    }

    QStringList shownNames() const
    {
        // Reads column 0 of the table's model in row order, which is what the user sees listed.
        QStringList names;
        for (int row = 0; row < m_table->model()->rowCount(); ++row)
            names << m_table->model()->index(row, 0).data().toString();
        return names;
    }
    void click(const char* button) { m_dialog->findChild<QPushButton*>(button)->click(); }

    // Types the name into the next AddParameter dialog and presses one of its buttons.
    static std::shared_ptr<const zentatest::ModalAnswerState>
    answerName(const QString& name, const char* button, QString* shown = nullptr)
    {
        // answerNextModal has to be set up before the click that opens the AddParameter dialog,
        // because that dialog blocks while it waits. The lambda copies the shown pointer, so the
        // QString it points to must still exist while the modal is open.
        return zentatest::answerNextModal([=](QWidget* dialog) {
            auto* edit = dialog->findChild<QLineEdit*>("lineEdit");
            if (shown)
                *shown = edit->text();
            edit->setText(name);
            dialog->findChild<QPushButton*>(button)->click();
        });
    }

    std::unique_ptr<ProjectAttributes> m_dialog;
    QTableView* m_table = nullptr;
};

TEST_F(AttributeDialogs, ListShowsTheNamesInOneStretchedColumn)
{
    EXPECT_EQ(m_dialog->windowTitle(), "Project Attributes");
    EXPECT_EQ(shownNames(), (QStringList{"Room", "Owner"}));
    EXPECT_EQ(m_table->model()->headerData(0, Qt::Horizontal).toString(), "Project Attribute");
    EXPECT_FALSE(m_table->model()->flags(m_table->model()->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m_table->horizontalHeader()->stretchLastSection());
    EXPECT_FALSE(m_table->verticalHeader()->isVisible());
}

TEST_F(AttributeDialogs, AddPutsTheTypedNameInTheList)
{
    // Adding works through two dialogs. AddPaBtn opens AddParameter, and answerName types the name
    // there and presses AddBtn.
    auto answer = answerName("Floor's level", "AddBtn");
    click("AddPaBtn");
    EXPECT_TRUE(answer->answered);
    EXPECT_EQ(answer->title, "Dialog");
    EXPECT_EQ(shownNames(), (QStringList{"Room", "Owner", "Floor's level"}));

    // A second "Room" leaves the list unchanged, just as AddName does with a duplicate.
    auto again = answerName("Room", "AddBtn");
    click("AddPaBtn");
    EXPECT_TRUE(again->answered);
    EXPECT_EQ(shownNames(), (QStringList{"Room", "Owner", "Floor's level"}));
}

TEST_F(AttributeDialogs, DoubleClickRenamesAndCloseWritesNothing)
{
    const ProjectDatabase::DeviceKey cam{"CAM1", "Orbilon", "X1"};
    ProjectDatabase::SaveValues(m_path, cam, {{"Owner", "IT"}});

    QString shown;
    auto closed = answerName("Nobody", "CloseBtn", &shown);
    // The signal is emitted directly, so no mouse is needed to open the rename dialog for row 1.
    emit m_table->doubleClicked(m_table->model()->index(1, 0));
    EXPECT_TRUE(closed->answered);
    // The rename dialog opens holding the current name, "Owner". Closing it through CloseBtn
    // leaves the stored names as they were.
    EXPECT_EQ(shown, "Owner");
    EXPECT_EQ(ProjectDatabase::Names(m_path), (QList<QString>{"Room", "Owner"}));

    auto renamed = answerName("Team", "AddBtn");
    emit m_table->doubleClicked(m_table->model()->index(1, 0));
    EXPECT_TRUE(renamed->answered);
    EXPECT_EQ(shownNames(), (QStringList{"Room", "Team"}));
    // After the rename the value saved under "Owner" is read under "Team", because the value is
    // tied to the id and not the name.
    EXPECT_EQ(valueOf(cam, "Team"), "IT");
}

TEST_F(AttributeDialogs, DeleteAsksAndRemovesTheNameWithItsValues)
{
    const ProjectDatabase::DeviceKey cam{"CAM1", "Orbilon", "X1"};
    ProjectDatabase::SaveValues(m_path, cam, {{"Room", "North"}, {"Owner", "IT"}});

    // DeleteBtn without a current index neither asks nor deletes.
    click("DeleteBtn"); // no current cell: no question
    EXPECT_EQ(shownNames(), (QStringList{"Room", "Owner"}));

    m_table->setCurrentIndex(m_table->model()->index(0, 0));
    // The modal is expected to carry the title "Warning" and this question. Answering "No" keeps
    // both names and both value rows.
    auto no = zentatest::clickInNextModal("No", "Warning",
                                          "Do you really want to delete this Project Attribute?");
    click("DeleteBtn");
    EXPECT_TRUE(no->answered);
    EXPECT_EQ(shownNames(), (QStringList{"Room", "Owner"}));
    EXPECT_EQ(deviceRows(), 2);

    m_table->setCurrentIndex(m_table->model()->index(0, 0));
    auto yes = zentatest::clickInNextModal("Yes", "Warning");
    // Answering "Yes" removes "Room" and its value row, taking the count from 2 to 1, while
    // Owner's value stays.
    click("DeleteBtn");
    EXPECT_TRUE(yes->answered);
    EXPECT_EQ(shownNames(), QStringList{"Owner"});
    EXPECT_EQ(deviceRows(), 1);
    EXPECT_EQ(valueOf(cam, "Owner"), "IT");
}

TEST_F(ProjectValues, ClosingTheOwnerWhileTheDialogAsksWaitsForTheSlot)
{
    ProjectDatabase::AddName(m_path, "Room");
    // As the schemes manager holds the dialog: the owner deletes itself, and the dialog with
    // it, when closed.
    QPointer<QMainWindow> owner(new QMainWindow);
    // With WA_DeleteOnClose set, closing the owner deletes it, and with it the dialog, which is
    // its child.
    owner->setAttribute(Qt::WA_DeleteOnClose);
    owner->show();
    QPointer<ProjectAttributes> dialog(new ProjectAttributes(m_path, owner));
    dialog->show();
    auto* table = dialog->findChild<QTableView*>("tableView");
    table->setCurrentIndex(table->model()->index(0, 0));

    auto answer = zentatest::answerNextModal([owner](QWidget* box) {
        // A script closes the schemes manager while the question waits.
        EXPECT_FALSE(owner->close()) << "the close waits for the running slot";
        // Flushing deferred deletes inside the nested event loop of the question box checks that
        // the owner is not deleted under the running slot.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(owner) << "not deleted under the dialog's slot";
        qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
    });
    dialog->findChild<QPushButton*>("DeleteBtn")->click();
    EXPECT_TRUE(answer->answered);
    EXPECT_TRUE(ProjectDatabase::Names(m_path).isEmpty());
    ASSERT_TRUE(dialog) << "the slot ends on a whole dialog";

    // Once the slot has returned, processing events carries out the close that was asked for, and
    // the deferred delete then destroys both windows. The QPointers are cleared as a result.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(owner) << "the close asked for is carried out";
    EXPECT_FALSE(dialog);
}

TEST_F(AttributeDialogs, CloseHidesTheDialog)
{
    // The button named SubmitBtn is labelled "Close", and it only hides the dialog.
    click("SubmitBtn");
    EXPECT_FALSE(m_dialog->isVisible());
}

// The forms as laid out.
TEST(AttributeForms, ProjectAttributesForm)
{
    // The form is built with no database path. The checks pin the geometry and object names that
    // the other tests and the dialog code look up.
    ProjectAttributes dialog(nullptr);
    EXPECT_EQ(dialog.objectName(), "ProjectAttributes");
    EXPECT_EQ(dialog.size(), QSize(350, 418));
    EXPECT_EQ(dialog.windowTitle(), "Project Attributes");
    auto* widget = dialog.findChild<QWidget*>("widget");
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), QRect(10, 12, 332, 391));
    auto* layout = dialog.findChild<QVBoxLayout*>("verticalLayout");
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(layout->itemAt(0)->widget(), dialog.findChild<QTableView*>("tableView"));
    EXPECT_EQ(layout->itemAt(1)->layout(), dialog.findChild<QHBoxLayout*>("horizontalLayout"));
    // Equal minimum and maximum sizes fix each button at 100 by 30.
    const std::pair<const char*, const char*> buttons[] = {
        {"AddPaBtn", "Add"}, {"DeleteBtn", "Delete"}, {"SubmitBtn", "Close"}};
    for (const auto& [name, text] : buttons) {
        auto* button = dialog.findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->text(), text);
        EXPECT_EQ(button->minimumSize(), QSize(100, 30));
        EXPECT_EQ(button->maximumSize(), QSize(100, 30));
    }
}

TEST(AttributeForms, AddParameterForm)
{
    AddParameter dialog(nullptr);
    EXPECT_EQ(dialog.objectName(), "AddParameter");
    EXPECT_EQ(dialog.size(), QSize(410, 135));
    EXPECT_EQ(dialog.windowTitle(), "Dialog");
    auto* widget = dialog.findChild<QWidget*>("widget");
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), QRect(21, 11, 371, 111));
    auto* layout = dialog.findChild<QVBoxLayout*>("verticalLayout");
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    auto* label = dialog.findChild<QLabel*>("label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Enter the project attribute name");
    EXPECT_EQ(layout->itemAt(0)->widget(), label);
    EXPECT_EQ(layout->itemAt(0)->alignment(), Qt::AlignHCenter);
    EXPECT_EQ(layout->itemAt(1)->widget(), dialog.findChild<QLineEdit*>("lineEdit"));
    EXPECT_EQ(layout->itemAt(2)->layout(), dialog.findChild<QHBoxLayout*>("horizontalLayout"));
    for (const char* name : {"AddBtn", "CloseBtn"}) {
        auto* button = dialog.findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->maximumSize(), QSize(150, 30));
    }
    EXPECT_EQ(dialog.findChild<QPushButton*>("AddBtn")->text(), "Add");
    EXPECT_EQ(dialog.findChild<QPushButton*>("CloseBtn")->text(), "Close");

    // Built with a name and a path, the dialog opens for a rename with the name filled in.
    // Building it does not need the database file to exist.
    AddParameter changing("Room", "/nonexistent/ZentaParameters.sqlite3", nullptr);
    EXPECT_EQ(changing.findChild<QLineEdit*>("lineEdit")->text(), "Room");
    EXPECT_FALSE(changing.IsAdding());
    EXPECT_EQ(changing.windowTitle(), "Dialog");
}

// What stands where the project database goes, as it is judged: nothing (also a path under a
// regular file, which the system answers with another errno), a link (also one naming nothing),
// a regular file, a folder.
TEST(ProjectDatabaseFileKind, EachKindOfPathIsToldApart)
{
    // The cases show that links are judged without being followed, so a dangling link is still
    // Link. A path below a regular file counts as Missing, like a path that names nothing, and a
    // folder counts as Other.
    const QString folder = zentatest::testTempDir() + "/kinds";
    ASSERT_TRUE(QDir().mkpath(folder + "/folder"));
    QFile file(folder + "/file");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(folder + "/file", folder + "/link"));
    ASSERT_TRUE(QFile::link(folder + "/none", folder + "/dangling"));
    const struct
    {
        const char* path;
        FileKind kind;
    } cases[] = {
        {"/none", FileKind::Missing}, {"/file/below", FileKind::Missing},
        {"/link", FileKind::Link},    {"/dangling", FileKind::Link},
        {"/file", FileKind::Regular}, {"/folder", FileKind::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileKindOf(folder + c.path), c.kind) << c.path;
}
