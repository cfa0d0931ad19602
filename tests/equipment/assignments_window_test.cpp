// The assignments window: its form, the library's two assignment lists with their filters, the
// chosen rows attached to picked objects, nothing rewritten when nothing is chosen, and the
// command that opens it.
#include "Classes/Assignments/EquipmentAssignmentsMethods.h"
#include "GUI/EquipmentAssignment.h"
#include "GUI/ModuleWindows.h"
#include "GUI/SqliteMethods.h"
#include "GUI/autocad_create.h"
#include "drawingprobe.h"
#include "pluginprobe.h"
#include "zentatest.h"
#include "zhost.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <memory>

// The plugin's entry point, called directly so the command test can register and later unload the
// commands.
extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId);

using zentatest::addLine;
using zentatest::setLayerLocked;

namespace {

using Rows = std::vector<std::string>;

// The same application name the assignment data is stored under, used by rawData and setRawData.
const ACHAR* const kApp = L"ZENTAEquipmentAssignment";

// The rows of a table as "cell|cell|...".
Rows rowsOf(QTableView* view)
{
    Rows rows;
    const QAbstractItemModel* model = view->model();
    // A view with no model yields no rows instead of failing.
    if (model == nullptr)
        return rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(r, c).data().toString();
        rows.push_back(cells.join("|").toStdString());
    }
    return rows;
}

QStringList headerOf(QTableView* view)
{
    QStringList labels;
    const QAbstractItemModel* model = view->model();
    // The loop ends at once when the view has no model.
    for (int c = 0; model && c < model->columnCount(); ++c)
        labels << model->headerData(c, Qt::Horizontal).toString();
    return labels;
}

// "Family/Description/Quantity" per stored assignment.
Rows stored(const AcDbObjectId& id)
{
    Rows texts;
    for (const Assignment& a : EquipmentAssignmentsMethods::GetAssignmentsFromId(id))
        texts.push_back((a.Family + "/" + a.Description + "/" + a.Quantity).toStdString());
    return texts;
}

// The object's raw assignment data, every item a string.
Rows rawData(const AcDbObjectId& id)
{
    return zentatest::xdataItems(id, kApp);
}

void setRawData(const AcDbObjectId& id, resbuf* chain)
{
    zentatest::replaceXData(id, kApp, chain);
}

// One click on a row of the view; in the window's selection mode each click toggles it.
void clickRow(QTableView* view, int row)
{
    // Clicks the centre of the row's first cell; because the views select whole rows, the click
    // toggles the entire row.
    const QRect cell = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

QList<int> selectedRows(QTableView* view)
{
    QList<int> rows;
    // One index per fully selected row; the tests use this order as the expected order of the
    // stored assignments.
    for (const QModelIndex& index : view->selectionModel()->selectedRows(0))
        rows << index.row();
    return rows;
}

class AssignmentWindowTest : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        // Every test starts from the sample catalogue, so the tables hold exactly kLibraryRows and
        // kDeviceRows.
        zentatest::buildSampleCatalogue();
    }
    void TearDown() override
    {
        // The window is destroyed before the base tear-down runs.
        window.reset();
        ZentaTest::TearDown();
    }

    EquipmentAssignment* open()
    {
        window = std::make_unique<EquipmentAssignment>(nullptr);
        window->show();
        // The window is shown and exposed before use, so the row clicks land on laid-out cells.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window.get();
    }

    template <typename T>
    T* child(const char* name) const
    {
        return zentatest::namedChild<T>(window.get(), name);
    }

    // tableView is the library list on the first tab, and tableView_2 is the device list on the
    // second.
    QTableView* library() const { return child<QTableView>("tableView"); }
    QTableView* devices() const { return child<QTableView>("tableView_2"); }

    std::unique_ptr<EquipmentAssignment> window;
};

// The sample catalogue's library rows as family, description and quantity; the filter and attach
// tests index into this list.
const Rows kLibraryRows{"Cabling|HDMI cable 3 m|4", "Cabling|XLR cable 10 m|8",
                        "Mounting|Cable tray|1", "Labels|Cable labels (set)|2"};
// Device rows as family, manufacturer, model and description; the quote in "19'" is used by the
// filter test.
const Rows kDeviceRows{
    "Mounting|Altrivox|AX-D55|Wall bracket", "Cabling|Altrivox|AX-SW84|HDMI cable set",
    "Mounting|Orbilon|19' Rack Shelf|Cage nuts M6", "Licence|Søndervik|SV-NET24P|Layer 3 licence"};

} // namespace

TEST_F(AssignmentWindowTest, WindowHasItsForm)
{
    open();
    EXPECT_EQ(window->objectName(), "EquipmentAssignment");
    EXPECT_EQ(window->windowTitle(), "ZENTA. Assignments");
    // Size, minimum and maximum are all 800 by 450, so the window cannot be resized.
    EXPECT_EQ(window->size(), QSize(800, 450));
    EXPECT_EQ(window->minimumSize(), QSize(800, 450));
    EXPECT_EQ(window->maximumSize(), QSize(800, 450));
    ASSERT_NE(window->centralWidget(), nullptr);
    EXPECT_EQ(window->centralWidget()->objectName(), "centralwidget");
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");

    struct Item
    {
        const char* name;
        const char* className;
        const char* parent;
        QRect geometry;
        const char* text;
    };
    // For each widget: its class, the object name of its parent tab, its geometry and, for
    // buttons, its text. Line edits must start empty with no placeholder.
    const std::vector<Item> items{
        {"tabWidget", "QTabWidget", "centralwidget", {10, 0, 781, 441}, nullptr},
        {"tableView", "QTableView", "tab", {10, 40, 760, 320}, nullptr},
        {"assignBtn", "QPushButton", "tab", {670, 370, 100, 32}, "Assign"},
        {"lineEdit", "QLineEdit", "tab", {10, 10, 760, 25}, ""},
        {"lineEdit_2", "QLineEdit", "Tab2", {10, 10, 760, 25}, ""},
        {"tableView_2", "QTableView", "Tab2", {10, 40, 760, 320}, nullptr},
        {"assignDevBtn", "QPushButton", "Tab2", {670, 370, 100, 32}, "Assign"},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.name);
        auto* widget = window->findChild<QWidget*>(item.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), item.className);
        ASSERT_NE(widget->parentWidget(), nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), item.parent);
        EXPECT_EQ(widget->geometry(), item.geometry);
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), item.text);
        }
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            EXPECT_TRUE(edit->text().isEmpty());
            EXPECT_TRUE(edit->placeholderText().isEmpty());
        }
    }

    // Opens on the device tab.
    auto* tabs = child<QTabWidget>("tabWidget");
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->widget(0)->objectName(), "tab");
    EXPECT_EQ(tabs->tabText(0), "Equipment Assignment");
    EXPECT_EQ(tabs->widget(1)->objectName(), "Tab2");
    EXPECT_EQ(tabs->tabText(1), "Device Assignment");
    EXPECT_EQ(tabs->currentIndex(), 1);
}

TEST_F(AssignmentWindowTest, TablesListTheLibrarysAssignments)
{
    open();
    EXPECT_EQ(headerOf(library()), (QStringList{"Family", "Description", "Quantity"}));
    EXPECT_EQ(rowsOf(library()), kLibraryRows);
    EXPECT_EQ(headerOf(devices()), (QStringList{"Family", "Manufacturer", "Model", "Description"}));
    EXPECT_EQ(rowsOf(devices()), kDeviceRows);

    for (QTableView* view : {library(), devices()}) {
        EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_EQ(view->selectionMode(), QAbstractItemView::MultiSelection);
        // The models shown are owned by the window itself.
        EXPECT_EQ(view->model()->parent(), window.get());
    }
    QHeaderView* header = library()->horizontalHeader();
    // In the library table Description stretches, Quantity is fixed at 100 wide and the last
    // section does not stretch; the device table stretches its last section.
    EXPECT_FALSE(header->stretchLastSection());
    EXPECT_EQ(header->sectionResizeMode(1), QHeaderView::Stretch);
    EXPECT_EQ(header->sectionResizeMode(2), QHeaderView::Fixed);
    EXPECT_EQ(header->sectionSize(2), 100);
    EXPECT_TRUE(devices()->horizontalHeader()->stretchLastSection());
}

TEST_F(AssignmentWindowTest, AnEmptyLibraryGetsBothTables)
{
    const QString file = QString::fromStdString(SqliteMethods::GetLibraryDatabasePath());
    // With the library file deleted the window opens with empty tables and creates the file with
    // exactly the two tables Assignments and EquipmentAssignments.
    ASSERT_TRUE(QFile::remove(file));
    open();
    EXPECT_TRUE(rowsOf(library()).empty());
    EXPECT_TRUE(rowsOf(devices()).empty());
    EXPECT_EQ(SqliteMethods::ReturnList(file.toStdString(),
                                        "SELECT name FROM sqlite_master WHERE type = 'table' "
                                        "ORDER BY name;",
                                        "name"),
              (std::vector<std::string>{"Assignments", "EquipmentAssignments"}));
}

TEST_F(AssignmentWindowTest, FiltersKeepTheMatchingRows)
{
    open();
    struct Case
    {
        const char* name;
        const char* edit;
        const char* view;
        QString text;
        Rows rows;
    };
    // Matching ignores letter case and looks at every shown column. A quote in the text is matched
    // literally, and an empty filter shows every row again.
    const std::vector<Case> cases{
        {"library: description, any case", "lineEdit", "tableView", "XLR", {kLibraryRows[1]}},
        {"library: family", "lineEdit", "tableView", "mount", {kLibraryRows[2]}},
        {"library: no match", "lineEdit", "tableView", "rack", {}},
        {"library: cleared shows every row", "lineEdit", "tableView", "", kLibraryRows},
        {"devices: manufacturer",
         "lineEdit_2",
         "tableView_2",
         "altri",
         {kDeviceRows[0], kDeviceRows[1]}},
        {"devices: model with a quote", "lineEdit_2", "tableView_2", "19'", {kDeviceRows[2]}},
        {"devices: description", "lineEdit_2", "tableView_2", "BRACKET", {kDeviceRows[0]}},
        {"devices: family", "lineEdit_2", "tableView_2", "licence", {kDeviceRows[3]}},
        {"devices: cleared shows every row", "lineEdit_2", "tableView_2", "", kDeviceRows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* edit = child<QLineEdit>(c.edit);
        edit->setText(c.text + "x"); // every change refilters, so end on the wanted text
        edit->setText(c.text);
        auto* view = child<QTableView>(c.view);
        EXPECT_EQ(rowsOf(view), c.rows);
        // Even after every refilter, the view's model is still owned by the window.
        EXPECT_EQ(view->model()->parent(), window.get());
    }
}

TEST_F(AssignmentWindowTest, AFilterChangeDropsTheSelection)
{
    open();
    // Switches to the library tab, since the window opens on the device tab.
    child<QTabWidget>("tabWidget")->setCurrentIndex(0);
    clickRow(library(), 0);
    clickRow(library(), 1);
    ASSERT_EQ(selectedRows(library()).size(), 2);
    // Changing the filter clears the selection, but the view stays in multi-selection mode.
    child<QLineEdit>("lineEdit")->setText("cable");
    EXPECT_TRUE(selectedRows(library()).isEmpty());
    EXPECT_EQ(library()->selectionMode(), QAbstractItemView::MultiSelection);
}

TEST_F(AssignmentWindowTest, ChosenLibraryRowsGoInFrontOfEachPickedObjectsOwn)
{
    const AcDbObjectId first = addLine(0, 0);
    const AcDbObjectId second = addLine(0, 10);
    // second already holds one triple, which must end up behind the chosen rows.
    setRawData(second, acutBuildList(1001, kApp, 1000, L"Own", 1000, L"Kept", 1000, L"1", RTNONE));
    open();
    child<QTabWidget>("tabWidget")->setCurrentIndex(0);

    // Each click toggles one row: 3 and 0 stay chosen, 1 is chosen and dropped again.
    for (int row : {3, 1, 0, 1})
        clickRow(library(), row);
    const QList<int> chosen = selectedRows(library());
    ASSERT_EQ(chosen.size(), 2);
    Rows expected;
    // The expected list comes from the selected rows with "|" turned into "/", since library
    // columns map straight onto Family/Description/Quantity.
    for (int row : chosen) {
        QString line = QString::fromStdString(kLibraryRows[row]);
        expected.push_back(line.replace('|', '/').toStdString());
    }

    pushInput("window -1,-1 11,11");
    child<QPushButton>("assignBtn")->click();

    // The window stays open after assigning, and the queued window answer has been consumed by the
    // selection prompt.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(stored(first), expected);
    expected.push_back("Own/Kept/1");
    EXPECT_EQ(stored(second), expected);
    EXPECT_TRUE(zhost::remainingInput().empty());
}

TEST_F(AssignmentWindowTest, ChosenDeviceRowsAreStoredAsOneItemEach)
{
    const AcDbObjectId id = addLine(0, 0);
    open();
    // No tab switch is needed because the device tab is current when the window opens.
    clickRow(devices(), 0);
    clickRow(devices(), 3);

    pushInput("pick 5,0");
    child<QPushButton>("assignDevBtn")->click();

    EXPECT_TRUE(window->isVisible());
    Rows expected;
    for (int row : selectedRows(devices()))
        expected.push_back(row == 0 ? "Mounting/Altrivox AX-D55 Wall bracket/1"
                                    : "Licence/Søndervik SV-NET24P Layer 3 licence/1");
    EXPECT_EQ(stored(id), expected);
}

// With no row chosen the picked objects would only be rewritten, losing what the readers do
// not take (here a trailing incomplete triple): nothing is asked and nothing is written.
TEST_F(AssignmentWindowTest, NothingIsRewrittenWhenNothingIsChosen)
{
    for (const char* button : {"assignBtn", "assignDevBtn"}) {
        SCOPED_TRACE(button);
        // Each pass starts with an empty input queue, and ends on a new document so the next pass
        // gets a fresh line.
        zhost::clearInput();
        const AcDbObjectId id = addLine(0, 0);
        setRawData(
            id, acutBuildList(1001, kApp, 1000, L"F", 1000, L"A", 1000, L"1", 1000, L"x", RTNONE));
        const Rows before = rawData(id);
        open();

        pushInput("pick 5,0");
        child<QPushButton>(button)->click();

        EXPECT_EQ(rawData(id), before);
        // The pick answer is still queued, which shows that no selection prompt ran.
        EXPECT_EQ(zhost::remainingInput(), std::vector<std::string>{"pick 5,0"});
        EXPECT_TRUE(window->isVisible());
        zhost::newDocument();
    }
}

// Objects that cannot be written keep their data, and the attach says so.
TEST_F(AssignmentWindowTest, AttachReportsFailureWhenNothingWasWritten)
{
    const AcDbObjectId first = addLine(0, 0, L"Locked");
    const AcDbObjectId second = addLine(0, 10, L"Locked");
    setLayerLocked(L"Locked", true);

    open();
    child<QTabWidget>("tabWidget")->setCurrentIndex(0);
    clickRow(library(), 0);
    pushInput("window -1,-1 11,11");
    child<QPushButton>("assignBtn")->click();
    // Locked objects keep their data through the button, and the window stays open.
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(stored(first).empty());
    EXPECT_TRUE(stored(second).empty());

    Assignment tray;
    tray.Family = "Mounting";
    tray.Description = "Cable tray";
    tray.Quantity = "1";
    pushInput("window -1,-1 11,11");
    // Calling the create routine directly exposes the false result that the button does not show.
    EXPECT_FALSE(AutoCAD_Create::CreateAssignments({tray}));

    // One of the two writable: success.
    setLayerLocked(L"Locked", false);
    AcDbEntity* entity = nullptr;
    ASSERT_EQ(acdbOpenObject(entity, second, AcDb::kForWrite), Acad::eOk);
    // second moves to layer "0" while the lock is lifted, so after relocking only second can be
    // written.
    entity->setLayer(L"0");
    entity->close();
    setLayerLocked(L"Locked", true);
    pushInput("window -1,-1 11,11");
    EXPECT_TRUE(AutoCAD_Create::CreateAssignments({tray}));
    EXPECT_TRUE(stored(first).empty());
    EXPECT_EQ(stored(second), Rows{"Mounting/Cable tray/1"});
}

TEST_F(AssignmentWindowTest, WithoutADrawingNothingIsStored)
{
    const AcDbObjectId id = addLine(0, 0);
    AcApDocument* drawing = document();
    open();
    clickRow(devices(), 0);
    zhost::setCurrentDocument(nullptr);
    pushInput("pick 5,0");
    child<QPushButton>("assignDevBtn")->click();
    EXPECT_TRUE(window->isVisible());
    // With no current document the button prints nothing, and the line stays bare once the drawing
    // is back.
    EXPECT_TRUE(zhost::printed().empty()) << zhost::printed();

    zhost::setCurrentDocument(drawing);
    EXPECT_TRUE(stored(id).empty());
    // The unconsumed pick answer is cleared so it cannot feed a later prompt.
    zhost::clearInput();
}

TEST_F(AssignmentWindowTest, CommandOpensTheWindowAtItsPlaceInTheTable)
{
    zhost::clearCommands();
    int appId = 0;
    // Initialising the plugin registers its commands in the host's command table.
    ASSERT_EQ(acrxEntryPoint(AcRx::kInitAppMsg, &appId), AcRx::kRetOK);

    const std::vector<std::wstring> names = zhost::commandNames(L"ZENTA");
    const auto at = [&names](const wchar_t* name) {
        // The position of a command among the registered names; the list's size means it is
        // absent, which the assertion below rules out.
        return std::find(names.begin(), names.end(), name) - names.begin();
    };
    ASSERT_LT(at(L"EquipmentAssignments"), static_cast<long>(names.size()));
    // EquipmentAssignments is registered after QORM and before ZentaSettings.
    EXPECT_LT(at(L"QORM"), at(L"EquipmentAssignments"));
    EXPECT_LT(at(L"EquipmentAssignments"), at(L"ZentaSettings"));

    ASSERT_TRUE(zhost::runCommand("EquipmentAssignments"));
    QPointer<EquipmentAssignment> opened;
    // The command opens the window as a top-level widget; this loop finds it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<EquipmentAssignment*>(w))
            opened = found;
    ASSERT_FALSE(opened.isNull());
    EXPECT_TRUE(opened->isVisible());
    // The window is deleted on close, and ModuleWindows counts it as one open window.
    EXPECT_TRUE(opened->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(ModuleWindows::openCount(), 1);
    EXPECT_EQ(opened->findChild<QTabWidget*>("tabWidget")->currentIndex(), 1);
    EXPECT_EQ(rowsOf(opened->findChild<QTableView*>("tableView_2")), kDeviceRows);

    opened->close();
    // Closing only posts the deletion, so the deferred deletes are flushed before checking that
    // the pointer is null and the count is back to zero.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(opened.isNull());
    EXPECT_EQ(ModuleWindows::openCount(), 0);

    // Unloads the plugin and clears the command table so later tests start with no commands.
    acrxEntryPoint(AcRx::kUnloadAppMsg, &appId);
    zhost::clearCommands();
}
