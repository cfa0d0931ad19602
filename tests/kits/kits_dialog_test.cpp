// The kits dialog: its form, the kit tables created when missing, the kits and their rows
// with states, placing kit devices, attaching additional items, and the catalogue window
// hidden while the dialog is open.
#include "kits_support.h"

#include "Classes/Assignments/EquipmentAssignmentsMethods.h"
#include "GUI/Kits.h"
#include "GUI/ModuleWindows.h"
#include "GUI/ZentaFilterWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QMainWindow>
#include <QPointer>
#include <QSettings>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>

#include <stdexcept>

using namespace kits;
using zentatest::clickInNextModal;
using zentatest::rejectNextModal;

namespace {

// The background a row is expected to take once it is marked done; rowColor results are compared
// with it, and an unmarked row is expected to give an invalid QColor instead.
const QColor kDone(200, 255, 200, 255);

// One row of the devices table as text from columns 2 to 5; the hidden ID and KitID columns are
// left out, so two rows that differ only in their ids compare equal.
struct Row
{
    std::string manufacturer, model, state, quantity;
    bool operator==(const Row& o) const
    {
        return manufacturer == o.manufacturer && model == o.model && state == o.state
               && quantity == o.quantity;
    }
};

// Lets gtest print Row values, so a failed vector comparison shows each row's fields.
std::ostream& operator<<(std::ostream& out, const Row& r)
{
    return out << "{" << r.manufacturer << ", " << r.model << ", " << r.state << ", " << r.quantity
               << "}";
}

// One row of the additional items table, from columns 2 to 4 (description, state, quantity).
struct Item
{
    std::string description, state, quantity;
    bool operator==(const Item& o) const
    {
        return description == o.description && state == o.state && quantity == o.quantity;
    }
};

std::ostream& operator<<(std::ostream& out, const Item& i)
{
    return out << "{" << i.description << ", " << i.state << ", " << i.quantity << "}";
}

// Each test starts from the sample catalogue built in SetUp. Tests that add kits with addKit do it
// before open(), so the new dialog reads them. The table and combo helpers below need open()
// first, because combo, devices and items stay null until then.
class KitsDialog : public ZentaTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the catalogue is built into the environment it prepares.
        ZentaTest::SetUp();
        buildSampleCatalogue();
    }

    // Each call replaces any earlier dialog: assigning the unique_ptr destroys the previous Kits,
    // and the child pointers are looked up again. A failed ASSERT here only returns from this
    // helper, so the test goes on with whatever was found.
    void open()
    {
        dialog = std::make_unique<Kits>(nullptr);
        dialog->show();
        combo = dialog->findChild<QComboBox*>("KitsComboBox");
        devices = dialog->findChild<QTableView*>("devicesTableView");
        items = dialog->findChild<QTableView*>("assignmentsTableView");
        ASSERT_NE(combo, nullptr);
        ASSERT_NE(devices, nullptr);
        ASSERT_NE(items, nullptr);
    }

    // Matches the combo's display text exactly, such as "Odd - 1" for a kit added by addKit.
    // Changing the current index is what makes the dialog load that kit's rows.
    void chooseKit(const QString& text)
    {
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
    }

    // The first row whose model column (3) matches wins. With two rows of the same model, a test
    // has to set the index itself, as AddDeviceAlwaysChecksSystemNames does. Column 2 is made
    // current because columns 0 and 1 are hidden.
    void chooseDevice(const std::string& model)
    {
        for (int r = 0; r < devices->model()->rowCount(); ++r) {
            if (devices->model()->index(r, 3).data().toString().toStdString() == model) {
                devices->setCurrentIndex(devices->model()->index(r, 2));
                return;
            }
        }
        FAIL() << "no row of model " << model;
    }

    // Column 2, the first visible column, as in chooseDevice.
    void chooseItem(int row) { items->setCurrentIndex(items->model()->index(row, 2)); }

    std::vector<Row> deviceRows() const
    {
        // A missing model gives an empty vector rather than a crash, so an empty dialog can be
        // checked with empty().
        std::vector<Row> rows;
        const QAbstractItemModel* m = devices->model();
        for (int r = 0; m && r < m->rowCount(); ++r)
            rows.push_back({text(m, r, 2), text(m, r, 3), text(m, r, 4), text(m, r, 5)});
        return rows;
    }

    std::vector<Item> itemRows() const
    {
        std::vector<Item> rows;
        const QAbstractItemModel* m = items->model();
        for (int r = 0; m && r < m->rowCount(); ++r)
            rows.push_back({text(m, r, 2), text(m, r, 3), text(m, r, 4)});
        return rows;
    }

    // Column 4 holds the state text, "OK" once the row is done. With no current row, row() is -1,
    // the index is invalid and the result is "".
    std::string deviceState(int row) const { return text(devices->model(), row, 4); }
    std::string currentDeviceState() const { return deviceState(devices->currentIndex().row()); }

    // The background of every cell of a row when they agree, else an invalid colour.
    static QColor rowColor(const QTableView* view, int row)
    {
        // Starts invalid, and a cell with no BackgroundRole also gives an invalid colour, so a row
        // with no background at all returns QColor().
        QColor color;
        const QAbstractItemModel* m = view->model();
        for (int column = 0; column < m->columnCount(); ++column) {
            const QVariant brush = m->index(row, column).data(Qt::BackgroundRole);
            const QColor c = brush.isValid() ? brush.value<QBrush>().color() : QColor();
            // Any background that is set must be a solid brush, whatever its colour.
            if (brush.isValid()) {
                EXPECT_EQ(brush.value<QBrush>().style(), Qt::SolidPattern);
            }
            // Column 0 sets the colour the others must match. On any mismatch a fixed colour is
            // returned that equals neither kDone nor QColor(), so a partly coloured row fails both
            // the done check and the unmarked check.
            if (column == 0)
                color = c;
            else if (c != color)
                return QColor(1, 2, 3);
        }
        return color;
    }

    // The click runs the whole placement before returning, so modal answers and command-line input
    // must be queued before calling it.
    void clickAddDevice() { dialog->findChild<QPushButton*>("AddDeviceBtn")->click(); }
    void clickAddAssignment() { dialog->findChild<QPushButton*>("AddAssignmentBtn")->click(); }

    // "Family/Description/Quantity" of each assignment stored on the object.
    static std::vector<std::string> stored(AcDbObjectId id)
    {
        // Family comes first, so an assignment with an empty family reads like "/HDMI cable 3
        // m/4".
        std::vector<std::string> texts;
        for (const Assignment& a : EquipmentAssignmentsMethods::GetAssignmentsFromId(id))
            texts.push_back((a.Family + "/" + a.Description + "/" + a.Quantity).toStdString());
        return texts;
    }

    static std::string text(const QAbstractItemModel* m, int row, int column)
    {
        // Reads the display text of a cell as UTF-8; an invalid index gives "".
        return m->index(row, column).data().toString().toStdString();
    }

    // Owned by the fixture; it lives until the next open() or the end of the test.
    std::unique_ptr<Kits> dialog;
    QComboBox* combo = nullptr;
    QTableView* devices = nullptr;
    QTableView* items = nullptr;
};

// One expected direct child of the form: object name, class name, geometry and, for buttons, their
// caption.
struct FormItem
{
    const char* name;
    const char* className;
    QRect geometry;
    const char* text; // nullptr: no text
};

// The listed order is also the order the form is expected to create these children in.
const FormItem kForm[] = {
    {"KitsComboBox", "QComboBox", {10, 10, 741, 32}, nullptr},
    {"devicesTableView", "QTableView", {20, 50, 531, 241}, nullptr},
    {"assignmentsTableView", "QTableView", {20, 311, 531, 241}, nullptr},
    {"FiltersWidget", "ZentaFilterWidget", {580, 140, 161, 411}, nullptr},
    {"AddDeviceBtn", "QPushButton", {580, 50, 161, 32}, "Add Device"},
    {"AddAssignmentBtn", "QPushButton", {580, 90, 161, 32}, "Add Assignment"},
};

// The first kit's rows right after opening, in database order, none of them marked.
const std::vector<Row> kMeetingRoom = {
    {"Altrivox", "AX-D55", "", "2"},
    {"Altrivox", "AX-SW84", "", "1"},
    {"Orbilon", "19' Rack Shelf", "", "1"},
};

} // namespace

TEST_F(KitsDialog, FormMatchesTheLayout)
{
    open();
    EXPECT_EQ(dialog->objectName(), "Kits");
    EXPECT_EQ(dialog->windowTitle(), "Kits");
    // Size, minimum and maximum are all the same, so the dialog cannot be resized.
    EXPECT_EQ(dialog->size(), QSize(768, 579));
    EXPECT_EQ(dialog->minimumSize(), QSize(768, 579));
    EXPECT_EQ(dialog->maximumSize(), QSize(768, 579));
    EXPECT_EQ(dialog->parentWidget(), nullptr);

    QStringList order;
    for (const FormItem& item : kForm) {
        // Only direct children count, so a widget of the same name nested deeper would not satisfy
        // the check.
        auto* widget = dialog->findChild<QWidget*>(item.name, Qt::FindDirectChildrenOnly);
        ASSERT_NE(widget, nullptr) << item.name;
        EXPECT_STREQ(widget->metaObject()->className(), item.className) << item.name;
        EXPECT_EQ(widget->geometry(), item.geometry) << item.name;
        if (item.text) {
            auto* button = qobject_cast<QPushButton*>(widget);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), item.text);
            // Each button of the form must have autoDefault turned off.
            EXPECT_FALSE(button->autoDefault()) << item.name;
        }
        order.append(item.name);
    }
    // The form builds its widgets in the listed order.
    QStringList built;
    // children() lists objects in the order they were added. Filtering by the names in kForm
    // ignores layouts and any other children.
    for (QObject* child : dialog->children())
        if (order.contains(child->objectName()))
            built.append(child->objectName());
    EXPECT_EQ(built, order);
}

TEST_F(KitsDialog, BuildingAppliesStyleAndTheme)
{
    // The theme is stored before open() because building the dialog reads it and sets the
    // application's style and palette.
    QSettings("QORM", "ZENTA").setValue("Theme", 1);
    open();
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(70, 70, 70));
}

TEST_F(KitsDialog, OpeningShowsTheKitsAndTheFirstKitAtOnce)
{
    open();
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "Meeting Room - 2");
    EXPECT_EQ(combo->itemText(1), "Stage Audio - 1");
    // The item data is the kit's id as text, kept alongside the display text.
    EXPECT_EQ(combo->itemData(0).toString(), "1");
    EXPECT_EQ(combo->itemData(1).toString(), "2");
    EXPECT_EQ(combo->currentIndex(), 0);

    // The rows keep database order; the shelf's quote passes the catalogue test.
    EXPECT_EQ(deviceRows(), kMeetingRoom);
    EXPECT_EQ(itemRows(),
              (std::vector<Item>{{"HDMI cable 3 m", "", "4"}, {"Cable tray", "", "1"}}));

    const QAbstractItemModel* m = devices->model();
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers.append(m->headerData(c, Qt::Horizontal).toString());
    EXPECT_EQ(headers, QStringList({"ID", "KitID", "Manufacturer", "Model", "State", "Quantity"}));
    headers.clear();
    for (int c = 0; c < items->model()->columnCount(); ++c)
        headers.append(items->model()->headerData(c, Qt::Horizontal).toString());
    EXPECT_EQ(headers, QStringList({"ID", "KitID", "Description", "State", "Quantity"}));

    // Both tables hide ID and KitID, select whole rows, stretch every visible column but the last,
    // and give the last (Quantity) a fixed width of 80.
    for (QTableView* view : {devices, items}) {
        EXPECT_TRUE(view->isColumnHidden(0));
        EXPECT_TRUE(view->isColumnHidden(1));
        EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
        const int last = view->model()->columnCount() - 1;
        for (int c = 2; c < last; ++c)
            EXPECT_EQ(view->horizontalHeader()->sectionResizeMode(c), QHeaderView::Stretch);
        EXPECT_EQ(view->horizontalHeader()->sectionResizeMode(last), QHeaderView::Fixed);
        EXPECT_EQ(view->columnWidth(last), 80);
    }

    // The hidden columns are still read into the records.
    chooseDevice("AX-SW84");
    // Built from the current row, with the id and kit_id read from the hidden columns; placed
    // starts at 0 for a row not yet placed.
    const std::optional<KitDevice> device = GetSelectedDevice(devices);
    ASSERT_TRUE(device.has_value());
    EXPECT_EQ(device->id, "2");
    EXPECT_EQ(device->kit_id, "1");
    EXPECT_EQ(device->manufacturer, "Altrivox");
    EXPECT_EQ(device->model, "AX-SW84");
    EXPECT_EQ(device->state, "");
    EXPECT_EQ(device->quantity, "1");
    EXPECT_EQ(device->placed, 0);
    chooseItem(1);
    const std::optional<KitAdditional> item = GetSelectedAssignments(items);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->id, "2");
    EXPECT_EQ(item->kit_id, "1");
    EXPECT_EQ(item->description, "Cable tray");
    EXPECT_EQ(item->quantity, "1");

    // With no current row, both readers return an empty optional instead of a record.
    devices->setCurrentIndex(QModelIndex());
    items->setCurrentIndex(QModelIndex());
    EXPECT_FALSE(GetSelectedDevice(devices).has_value());
    EXPECT_FALSE(GetSelectedAssignments(items).has_value());
}

TEST_F(KitsDialog, DevicesMissingFromTheirCatalogueAreNotInDatabase)
{
    // Only the last row has a catalogue entry of exactly this manufacturer and model. The other
    // four are marked, keep their order and keep their quantities.
    addKit("Odd", {{"Ghost", "X-1", "1"},          // no catalogue file
                   {"Orbilon", "OB-NONE", "1"},    // not in the catalogue
                   {"Orbilon", "ob-amp2", "1"},    // letter case counts
                   {"../Orbilon", "OB-AMP2", "1"}, // no catalogue name
                   {"Søndervik", "SV-RX2", "3"}});
    open();
    chooseKit("Odd - 1");
    EXPECT_EQ(deviceRows(), (std::vector<Row>{{"Ghost", "X-1", "Not In Database", "1"},
                                              {"Orbilon", "OB-NONE", "Not In Database", "1"},
                                              {"Orbilon", "ob-amp2", "Not In Database", "1"},
                                              {"../Orbilon", "OB-AMP2", "Not In Database", "1"},
                                              {"Søndervik", "SV-RX2", "", "3"}}));
    // A kit with no additional items gives an empty items table.
    EXPECT_TRUE(itemRows().empty());
}

TEST_F(KitsDialog, ChoosingAKitAgainRebuildsItsRowsWithoutMarks)
{
    open();
    chooseDevice("19' Rack Shelf");
    // Marks the shelf row (row 2) as done before switching kits. The queued answer and point are
    // consumed by the click that follows.
    answerSysname("SHELF", "1", "1");
    pushInput("0,0");
    clickAddDevice();
    ASSERT_EQ(currentDeviceState(), "OK");

    // OB-MIX8 stays last even though it is not in the catalogue, so rows keep database order.
    chooseKit("Stage Audio - 1");
    EXPECT_EQ(deviceRows(), (std::vector<Row>{{"Orbilon", "OB-DSP16", "", "1"},
                                              {"Orbilon", "OB-AMP2", "", "2"},
                                              {"Søndervik", "SV-RX2", "", "1"},
                                              {"Orbilon", "OB-MIX8", "Not In Database", "1"}}));
    EXPECT_EQ(itemRows(),
              (std::vector<Item>{{"XLR cable 10 m", "", "8"}, {"Stage box cover", "", "1"}}));

    // Coming back to the first kit reloads it from the database, so the earlier OK mark and its
    // colour are gone.
    chooseKit("Meeting Room - 2");
    EXPECT_EQ(deviceRows(), kMeetingRoom);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(rowColor(devices, r), QColor()) << r;
}

TEST_F(KitsDialog, KitTablesAreCreatedWhenMissing)
{
    struct Case
    {
        const char* name;
        bool folder;     // the databases folder exists
        bool otherTable; // the library holds a table of its own
    };
    const Case cases[] = {
        {"no library file", true, false},
        {"library without kit tables", true, true},
        {"no databases folder", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no databases folder, so nothing left over from the previous case
        // affects it.
        QDir(databasesFolder()).removeRecursively();
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(databasesFolder()));
        }
        if (c.otherTable) {
            // A table unrelated to kits, with one row, to check that creating the kit tables
            // leaves it and its data alone.
            ASSERT_TRUE(SqliteMethods::RunQuery(libraryPath(),
                                                SqliteMethods::CreateParametersTableSql, {}));
            ASSERT_TRUE(SqliteMethods::RunQuery(
                libraryPath(), "INSERT INTO Parameters (parameter) VALUES (?1)", {"Weight"}));
        }

        open();
        // Missing tables give an empty dialog rather than an error.
        EXPECT_EQ(combo->count(), 0);
        EXPECT_TRUE(deviceRows().empty());
        EXPECT_TRUE(itemRows().empty());

        if (!c.folder) {
            // With no folder, the library file is not created either, and the case stops here.
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(libraryPath())));
            continue;
        }
        // tablesOf sorts by name, so Parameters comes after the three kit tables.
        std::vector<std::string> expected = {"Kits", "KitsAdditional", "KitsDevices"};
        if (c.otherTable)
            expected.push_back("Parameters");
        EXPECT_EQ(tablesOf(libraryPath()), expected);
        if (c.otherTable) {
            EXPECT_EQ(SqliteMethods::ReturnValue(libraryPath(), "SELECT parameter FROM Parameters"),
                      "Weight");
        }
        // The tables are the ones kits are read from.
        addKit("New", {{"Orbilon", "OB-AMP2", "1"}}, {{"Rail", "2"}});
        open();
        EXPECT_EQ(combo->itemText(0), "New - 1");
        EXPECT_EQ(deviceRows(), (std::vector<Row>{{"Orbilon", "OB-AMP2", "Not In Database", "1"}}));
        EXPECT_EQ(itemRows(), (std::vector<Item>{{"Rail", "", "2"}}));
    }
}

TEST_F(KitsDialog, AddDevicePlacesTheRowAndMarksItWhenItsWholeQuantityWasPlaced)
{
    open();
    chooseDevice("AX-D55");
    bool hiddenMeanwhile = false;
    // Runs inside the system-name dialog, so it records whether the kits dialog was hidden while
    // the placement was running.
    answerSysname("D", "1", "2", [&]() { hiddenMeanwhile = !dialog->isVisible(); });
    // Quantity 2 gives two units, and each unit opens two option choosers that are rejected here.
    for (int unit = 0; unit < 2; ++unit) { // the option choosers of each unit
        rejectNextModal();
        rejectNextModal();
    }
    // One insertion point per unit, used in order by the two drags.
    pushInput({"0,0", "0,100"});
    clickAddDevice();

    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_TRUE(dialog->isVisible());
    std::vector<std::string> names;
    for (const Reference& ref : references())
        names.push_back(ref.sysname);
    // The system name is joined with its number, which counts up per unit from the typed number:
    // "D" with 1 gives D1, then D2.
    EXPECT_EQ(names, (std::vector<std::string>{"D1", "D2"}));
    EXPECT_EQ(currentDeviceState(), "OK");
    EXPECT_EQ(rowColor(devices, 0), kDone);
    // Only the placed row is marked; its neighbour keeps no colour and no state.
    EXPECT_EQ(rowColor(devices, 1), QColor());
    EXPECT_EQ(deviceState(1), "");

    // A done row is not placed again: no dialog opens, the dialog does not hide.
    clickAddDevice();
    // If the done row had been placed again, the count would have grown and a modal would have
    // shown up unanswered.
    EXPECT_EQ(references().size(), 2u);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(zentatest::takeUnexpectedModalCount(), 0);
}

TEST_F(KitsDialog, AddDeviceUsesTheDialogsOwnFilterPanel)
{
    open();
    // The sync box of the dialog's own filter panel decides which connection stubs the placed
    // block gets.
    dialog->findChild<ZentaFilterWidget*>("FiltersWidget")
        ->findChild<QCheckBox*>("syncCheckbox")
        ->setChecked(true);
    chooseDevice("AX-SW84");
    answerSysname("SW", "", "1");
    rejectNextModal();
    rejectNextModal();
    pushInput("0,0");
    clickAddDevice();

    const std::vector<Reference> refs = references();
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0].block, "Altrivox_AX-SW84_1");
    std::vector<std::string> stubs;
    // Device_Border is left out so the check concerns only the stubs that the filter chose.
    for (const std::string& layer : refs[0].stubLayers)
        if (layer != "Device_Border")
            stubs.push_back(layer);
    EXPECT_EQ(stubs, (std::vector<std::string>{"Sync_Conn"}));
    EXPECT_EQ(currentDeviceState(), "OK");
}

TEST_F(KitsDialog, RowWithFewerUnitsPlacedStaysUnmarkedAndCountsFromZeroAgain)
{
    open();
    chooseDevice("AX-D55");
    for (const char* number : {"1", "2"}) {
        // The row asks for 2, but the answer lowers it to 1, so each placement puts down fewer
        // units than the row needs.
        answerSysname("D", number, "1"); // the user lowers the quantity
        rejectNextModal();
        rejectNextModal();
        pushInput("0,0");
        clickAddDevice();
        // Even after the second placement the row is not marked: units are not summed across
        // placements, so 1 plus 1 never reaches the row's 2.
        EXPECT_EQ(currentDeviceState(), "");
        EXPECT_EQ(rowColor(devices, 0), QColor());
        EXPECT_TRUE(dialog->isVisible());
    }
    EXPECT_EQ(references().size(), 2u);
}

TEST_F(KitsDialog, CancelledDragLeavesTheRowUnmarked)
{
    open();
    chooseDevice("19' Rack Shelf");
    answerSysname("SHELF", "1", "1");
    // No point is queued, so the drag finds no input and is cancelled.
    clickAddDevice(); // no point given: the drag is cancelled
    EXPECT_TRUE(references().empty());
    EXPECT_NE(printed().find("Operation has been cancelled."), std::string::npos);
    EXPECT_EQ(currentDeviceState(), "");
    // Row 2 is the shelf row in the first kit.
    EXPECT_EQ(rowColor(devices, 2), QColor());
    EXPECT_TRUE(dialog->isVisible());

    // The row can still be placed.
    answerSysname("SHELF", "1", "1");
    pushInput("0,0");
    clickAddDevice();
    EXPECT_EQ(currentDeviceState(), "OK");
}

// The parameter is the quantity text stored on the kit row.
class KitsQuantity : public KitsDialog, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(KitsQuantity, QuantityWithoutAWholeNumberLeavesTheRowUnmarked)
{
    addKit("Odd", {{"Orbilon", "19' Rack Shelf", GetParam()}});
    open();
    chooseKit("Odd - 1");
    chooseDevice("19' Rack Shelf");
    const QString rowQuantity = GetParam();
    // A custom answer instead of answerSysname, so it can check the quantity box's first text
    // before overwriting it. The number box is left as it is.
    auto answer = zentatest::answerNextModal([rowQuantity](QWidget* box) {
        // The row's text is the dialog's first quantity.
        EXPECT_EQ(box->findChild<QLineEdit*>("QuantityTextBox")->text(), rowQuantity);
        box->findChild<QLineEdit*>("SysnameTextBox")->setText("SHELF");
        box->findChild<QLineEdit*>("QuantityTextBox")->setText("1");
        box->findChild<QPushButton*>("pushButton_2")->click();
    });
    pushInput("0,0");
    clickAddDevice();
    EXPECT_TRUE(answer->answered);
    // One unit is placed, but a row quantity that is not a whole number that fits can never be
    // matched, so the row stays unmarked.
    EXPECT_EQ(references().size(), 1u); // the unit is placed all the same
    EXPECT_EQ(currentDeviceState(), "");
    EXPECT_EQ(rowColor(devices, 0), QColor());
    EXPECT_TRUE(dialog->isVisible());
}

// Test names must be identifiers, so each parameter gets its own name: "" is Empty, "two" is Word,
// and the long number is BeyondInt.
INSTANTIATE_TEST_SUITE_P(Cases, KitsQuantity, ::testing::Values("", "two", "99999999999"),
                         [](const ::testing::TestParamInfo<const char*>& paramInfo) {
                             const std::string text = paramInfo.param;
                             return text.empty()    ? std::string("Empty")
                                    : text == "two" ? std::string("Word")
                                                    : std::string("BeyondInt");
                         });

TEST_F(KitsDialog, NothingPlacedIsNeverDone)
{
    // Quantity 0 matches a placement of no unit, but nothing was placed.
    addKit("Odd", {{"Orbilon", "19' Rack Shelf", "0"}});
    open();
    chooseKit("Odd - 1");
    chooseDevice("19' Rack Shelf");
    // Typing 0 units places nothing; no point is queued because no drag is expected.
    answerSysname("SHELF", "", "0");
    clickAddDevice();
    EXPECT_TRUE(references().empty());
    EXPECT_EQ(currentDeviceState(), "");

    // So is a placement whose system-name dialog is cancelled.
    rejectNextModal();
    clickAddDevice();
    EXPECT_EQ(currentDeviceState(), "");
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(KitsDialog, AddDeviceAlwaysChecksSystemNames)
{
    addKit("Twice", {{"Orbilon", "19' Rack Shelf", "1"}, {"Orbilon", "19' Rack Shelf", "1"}});
    open();
    chooseKit("Twice - 1");
    // Row 1 is a duplicate of row 0, so rows are chosen by index rather than by chooseDevice,
    // which would always find row 0.
    devices->setCurrentIndex(devices->model()->index(0, 2));
    answerSysname("SHELF", "1", "1");
    pushInput("0,0");
    clickAddDevice();
    EXPECT_EQ(deviceState(0), "OK");

    devices->setCurrentIndex(devices->model()->index(1, 2));
    answerSysname("SHELF", "1", "1");
    // The second placement asks for SHELF1 again; the duplicate check stops it before any drag,
    // with this message box.
    auto duplicate = clickInNextModal("OK", "Duplicate element",
                                      "The sysname SHELF1 already exists. Operation stopped");
    pushInput("0,100");
    clickAddDevice();
    EXPECT_TRUE(duplicate->answered);
    EXPECT_EQ(references().size(), 1u);
    EXPECT_EQ(deviceState(1), "");
    EXPECT_TRUE(dialog->isVisible());
    // No drag ran, so the queued point is still pending and is dropped here so it cannot leak into
    // later steps.
    zhost::clearInput();
}

TEST_F(KitsDialog, AddDeviceDoesNothingForBlockedRowsOrWithoutARow)
{
    open();
    clickAddDevice(); // no current row
    chooseKit("Stage Audio - 1");
    devices->setCurrentIndex(QModelIndex());
    clickAddDevice();
    chooseDevice("OB-MIX8"); // "Not In Database"
    clickAddDevice();
    // A state typed into the cell counts as well.
    chooseDevice("OB-AMP2");
    // Row 1 of this kit is OB-AMP2. Writing "OK" into its state cell is enough to block placement,
    // without anything being placed.
    devices->model()->setData(devices->model()->index(1, 4), "OK");
    clickAddDevice();

    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(references().empty());
    // None of the four clicks may open a modal or hide the dialog.
    EXPECT_EQ(zentatest::takeUnexpectedModalCount(), 0);
}

TEST_F(KitsDialog, ErrorDuringPlacementShowsTheBoxAndTheDialogComesBack)
{
    open();
    chooseDevice("19' Rack Shelf");
    // The host fails while the drag is being cancelled.
    zhost::setCommandLineSink([](const std::string& text) {
        if (text.find("*Cancel*") != std::string::npos)
            throw std::runtime_error("host failure");
    });
    answerSysname("SHELF", "1", "1");
    // The thrown text is shown in the error box behind the "Exception:" line.
    auto box = clickInNextModal("OK", "QORM Error", "Exception:\nhost failure");
    clickAddDevice();
    // Reset right after the click so later output to the host does not throw.
    zhost::setCommandLineSink(nullptr);

    EXPECT_TRUE(box->answered);
    EXPECT_TRUE(dialog->isVisible());
    // A lock depth of 0 shows that every document lock taken during the placement was released
    // despite the exception.
    EXPECT_EQ(zhost::totalLockDepth(), 0);
    EXPECT_EQ(currentDeviceState(), "");
}

TEST_F(KitsDialog, AddAssignmentAttachesTheItemToThePickedObjects)
{
    const AcDbObjectId first = addLine(0, 0);
    const AcDbObjectId second = addLine(0, 20);
    open();
    chooseItem(0);
    bool hiddenMeanwhile = false;
    // Called while the host reads the queued selection, so it records whether the dialog was
    // hidden during picking.
    zhost::setCommandLineSink([&](const std::string&) {
        if (dialog->isVisible() == false)
            hiddenMeanwhile = true;
    });
    // One window selection that picks both lines.
    pushInput("window -1,-1 11,21");
    clickAddAssignment();
    zhost::setCommandLineSink(nullptr);

    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_TRUE(dialog->isVisible());
    // Each picked object gets the item once, with its description and the row's quantity, and an
    // empty family.
    EXPECT_EQ(stored(first), (std::vector<std::string>{"/HDMI cable 3 m/4"}));
    EXPECT_EQ(stored(second), (std::vector<std::string>{"/HDMI cable 3 m/4"}));
    EXPECT_EQ(itemRows(),
              (std::vector<Item>{{"HDMI cable 3 m", "OK", "4"}, {"Cable tray", "", "1"}}));
    EXPECT_EQ(rowColor(items, 0), kDone);
    EXPECT_EQ(rowColor(items, 1), QColor());

    // A done item is not attached again.
    pushInput("window -1,-1 11,21");
    clickAddAssignment();
    // A done item is skipped, so the second pick writes nothing and its queued input stays pending
    // until cleared.
    EXPECT_EQ(stored(first).size(), 1u);
    zhost::clearInput();
}

TEST_F(KitsDialog, AddAssignmentLeavesTheItemUnmarkedWhenNothingWasWritten)
{
    const AcDbObjectId locked = addLine(0, 0, L"Locked");
    // Objects on a locked layer are not written to, so picking only them counts as nothing
    // written.
    setLayerLocked(L"Locked", true);
    open();

    struct Case
    {
        const char* name;
        std::vector<std::string> input;
    };
    const Case cases[] = {
        {"nothing picked", {}},
        {"only objects on a locked layer", {"window -1,-1 11,1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chooseItem(1);
        // An empty input list leaves the pick with nothing selected.
        zhost::pushInput(c.input);
        clickAddAssignment();
        EXPECT_EQ(itemRows()[1].state, "");
        EXPECT_EQ(rowColor(items, 1), QColor());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(stored(locked).empty());
    }
    // The message is printed by at least one of the two cases.
    EXPECT_NE(printed().find("Wrong selection. Operation stopped."), std::string::npos);

    // Without an item nothing happens.
    items->setCurrentIndex(QModelIndex());
    clickAddAssignment();
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(KitsDialog, CatalogueWindowHidesWhileTheDialogIsOpen)
{
    QMainWindow window;
    window.show();
    // The count is taken before opening, because other tests may have left windows tracked.
    const int tracked = ModuleWindows::openCount();

    // Opening hides the given window and shows a parentless, non-modal dialog that deletes itself
    // on close and is counted among the open module windows.
    QPointer<Kits> opened = OpenKitsDialog(&window);
    ASSERT_FALSE(opened.isNull());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(opened->isVisible());
    EXPECT_EQ(opened->parentWidget(), nullptr);
    EXPECT_TRUE(opened->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_FALSE(opened->isModal());
    EXPECT_EQ(ModuleWindows::openCount(), tracked + 1);

    opened->close();
    // WA_DeleteOnClose schedules the deletion; delivering deferred deletes runs it now. The
    // QPointer then reads null, the catalogue window shows again and the count drops back.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(opened.isNull());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(ModuleWindows::openCount(), tracked);
}

TEST_F(KitsDialog, KitRowQuantityAboveTheBoundIsRefusedByTheSystemNameDialog)
{
    // 100000000 is above the system-name dialog's limit of 1000 named in its message.
    addKit("Huge", {{"Orbilon", "19' Rack Shelf", "100000000"}});
    open();
    chooseKit("Huge - 1");
    chooseDevice("19' Rack Shelf");
    std::shared_ptr<const zentatest::ModalAnswerState> box;
    QString shown;
    // Records the prefilled quantity, queues the answer to the limit message box, presses Ok to
    // bring up that box, then rejects the dialog.
    auto sysname = zentatest::answerNextModal([&](QWidget* w) {
        shown = w->findChild<QLineEdit*>("QuantityTextBox")->text();
        box = clickInNextModal("OK", "System Name", "The quantity cannot be more than 1000.");
        w->findChild<QPushButton*>("pushButton_2")->click();
        static_cast<QDialog*>(w)->reject(); // the person gives up
    });
    pushInput("0,0");
    clickAddDevice();

    EXPECT_TRUE(sysname->answered);
    EXPECT_EQ(shown, "100000000");
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->answered);
    EXPECT_TRUE(references().empty());
    EXPECT_EQ(currentDeviceState(), "");
    EXPECT_TRUE(dialog->isVisible());
    // The queued point is still pending, which shows that no drag ran after the refused quantity.
    EXPECT_EQ(zhost::remainingInput().size(), 1u) << "no drag ran";
    zhost::clearInput();
}
