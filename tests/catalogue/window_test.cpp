// The catalogue window: its form, the block configuration fields, the command that opens it,
// "Add to Drawing", the update button and the "External Sources" device list.
#include "catalogue_support.h"

#include "GUI/AppSettings.h"
#include "GUI/Kits.h"
#include "GUI/ModuleWindows.h"
#include "GUI/QORM.h"
#include "GUI/UpdateCheck.h"
#include "GUI/ZentaCanvasWidget.h"
#include "GUI/ZentaDevicesSelectWidget.h"
#include "GUI/ZentaFilterWidget.h"
#include "GUI/autocad_create.h"
#include "workbooks.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

// The plug-in's entry point, called directly with the load and unload messages so its commands can
// be run through zhost.
extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId);

using namespace catalogue;
using zentatest::clickInNextModal;

namespace {

// Row backgrounds of the External Sources table: kDone for a row marked OK, kKit for Kit and
// kAdditional for Additional to Kit.
const QColor kDone(200, 255, 200, 255);
const QColor kKit(200, 180, 255, 255);
const QColor kAdditional(255, 220, 150, 255);

// Fixture for the whole window; SetUp writes the sample catalogue, and each test calls build()
// itself so it can store settings before the window reads them.
class Window : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        buildSampleCatalogue();
    }

    // Opens the window and keeps the picker, the External Sources page (tab_2) and its devices
    // table; the ASSERTs stop the test when the form lacks one of them.
    void build()
    {
        window = std::make_unique<QORM>(nullptr);
        window->show();
        picker = window->findChild<ZentaDevicesSelectWidget*>("ZentaDevicesWidget");
        ASSERT_NE(picker, nullptr);
        page2 = window->findChild<QWidget*>("tab_2");
        ASSERT_NE(page2, nullptr);
        table = page2->findChild<QTableView*>("devicesTableView");
        ASSERT_NE(table, nullptr);
    }

    template <typename T>
    T* child(const char* name) const
    {
        return zentatest::namedChild<T>(window.get(), name);
    }

    // Sets manufacturer, group and model by index, without the activated signal. The order
    // matters: the group is searched only after the manufacturer is set, and the model row only
    // after the group is set. The last ASSERT proves the picker now reports that model.
    void chooseModel(const QString& manufacturer, const QString& group, const QString& model)
    {
        auto* manufacturers = picker->findChild<QComboBox*>("manufacturersComboBox");
        auto* groups = picker->findChild<QComboBox*>("groupsCombobox");
        auto* models = picker->findChild<QListView*>("devicesListView");
        manufacturers->setCurrentIndex(manufacturers->findText(manufacturer));
        groups->setCurrentIndex(groups->findText(group));
        const int row = rowOf(models, model);
        ASSERT_GE(row, 0) << model.toStdString();
        models->setCurrentIndex(models->model()->index(row, 0));
        ASSERT_EQ(picker->ReturnDevice().model, model.toStdString());
    }

    // Both pages carry a filter panel named FiltersWidget; owner picks which one is ticked, which
    // lets tests show that each action reads only its own page's panel.
    void checkFilter(QWidget* owner, const char* box)
    {
        auto* panel = owner->findChild<ZentaFilterWidget*>("FiltersWidget");
        ASSERT_NE(panel, nullptr);
        panel->findChild<QCheckBox*>(box)->setChecked(true);
    }

    // Rows of the "External Sources" table, the current one chosen.
    void showRows(const std::vector<KitDevice>& rows, int current = 0)
    {
        FillDevicesTable(table, rows);
        // GetSelectedDeviceDm reads the current index, not the selection, so the current row is
        // what counts here.
        table->setCurrentIndex(table->model()->index(current, 0));
    }

    // Only manufacturer, model and quantity are set; state, id and placed keep their defaults.
    static KitDevice row(const std::string& manufacturer, const std::string& model,
                         const std::string& quantity)
    {
        KitDevice device;
        device.manufacturer = manufacturer;
        device.model = model;
        device.quantity = quantity;
        return device;
    }

    QString cell(int r, int column) const
    {
        return table->model()->index(r, column).data().toString();
    }

    // The background of every cell of a row when they agree, else an invalid colour.
    QColor rowColor(int r) const
    {
        QColor color;
        // Column 0 sets the colour and any later column that differs gives QColor(): four kDone
        // cells return kDone, while kDone with one unpainted cell returns QColor(). A row with no
        // backgrounds also returns QColor().
        for (int column = 0; column < 4; ++column) {
            const QVariant brush = table->model()->index(r, column).data(Qt::BackgroundRole);
            const QColor c = brush.isValid() ? brush.value<QBrush>().color() : QColor();
            if (column == 0)
                color = c;
            else if (c != color)
                return QColor();
            // Any painted cell must use a solid brush.
            if (brush.isValid()) {
                EXPECT_EQ(brush.value<QBrush>().style(), Qt::SolidPattern);
            }
        }
        return color;
    }

    void clickAddDevice() { page2->findChild<QPushButton*>("AddDeviceBtn")->click(); }
    void clickAddToDrawing() { child<QPushButton>("addToDrawingButton")->click(); }

    std::unique_ptr<QORM> window;
    ZentaDevicesSelectWidget* picker = nullptr;
    QWidget* page2 = nullptr;
    QTableView* table = nullptr;
};

// One widget of the form: the object name of its page, its own object name and class, its geometry
// and, for buttons and labels, its expected text.
struct FormItem
{
    const char* page;
    const char* name;
    const char* className;
    QRect geometry;
    const char* text; // nullptr: not a text widget
};

// Each entry is looked up as a direct child of its page, so moving a widget into a container fails
// the test.
const FormItem kForm[] = {
    {"tab", "ZentaDevicesWidget", "ZentaDevicesSelectWidget", {10, 0, 451, 681}, nullptr},
    {"tab", "addToDrawingButton", "QPushButton", {300, 10, 161, 51}, "Add to Drawing"},
    {"tab", "addKitToDrawingButton", "QPushButton", {300, 70, 161, 51}, "Add Kit to Drawing"},
    {"tab", "checkSysnameCheckbox", "QCheckBox", {300, 130, 151, 20}, "Check Sysname"},
    {"tab", "tabWidget_2", "QTabWidget", {470, 10, 331, 601}, nullptr},
    {"tab", "label", "QLabel", {470, 620, 81, 16}, "Block Width:"},
    {"tab", "BlockWidthTextBox", "QLineEdit", {600, 620, 91, 21}, nullptr},
    {"tab", "label_2", "QLabel", {470, 650, 121, 16}, "Connector Spacing:"},
    {"tab", "SpaceHeightTextBox", "QLineEdit", {600, 650, 91, 21}, nullptr},
    {"tab", "AddFirstLastSpaceCheckBox", "QCheckBox", {700, 650, 111, 20}, "Vertical Offset"},
    {"tab", "ChangeFiltersBtn", "QPushButton", {20, 710, 60, 60}, ""},
    {"tab", "ChangeConnectorsBtn", "QPushButton", {90, 710, 60, 60}, ""},
    {"tab", "CheckUpdatesBtn", "QPushButton", {740, 710, 60, 60}, ""},
    {"tab", "VersionLabel", "QLabel", {630, 740, 91, 16}, "0.9.4"},
    {"tab_2", "LoadExcelBtn", "QPushButton", {20, 20, 141, 51}, "Load Excel"},
    {"tab_2", "AddDeviceBtn", "QPushButton", {610, 21, 161, 51}, "Add Device"},
    {"tab_2", "devicesTableView", "QTableView", {20, 100, 561, 651}, nullptr},
    {"tab_2", "FiltersWidget", "ZentaFilterWidget", {610, 100, 161, 411}, nullptr},
};

// The text of a button or a label; any other widget gives an empty string.
QString textOf(QWidget* widget)
{
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    return QString();
}

} // namespace

TEST_F(Window, FormMatchesTheLayout)
{
    build();
    EXPECT_EQ(window->objectName(), "QORM");
    EXPECT_EQ(window->windowTitle(), "QORM");
    EXPECT_EQ(window->size(), QSize(818, 809));
    // The form keeps its fixed size in a scroll area; the window may be made smaller (a
    // 1024x700 screen holds no 809 pixels high) and no larger than the form and its bars.
    EXPECT_EQ(child<QWidget>("centralwidget")->minimumSize(), QSize(818, 809));
    // The minimum stays small enough for small screens, and the maximum lies less than 40 pixels
    // beyond the form, leaving room only for frame and scroll bars.
    EXPECT_LE(window->minimumWidth(), 480);
    EXPECT_LE(window->minimumHeight(), 360);
    EXPECT_GT(window->maximumWidth(), 818);
    EXPECT_LT(window->maximumWidth(), 818 + 40);
    EXPECT_GT(window->maximumHeight(), 809);
    EXPECT_LT(window->maximumHeight(), 809 + 40);
    // Made as small as a 1024x700 screen leaves, the bottom row is reached by scrolling.
    window->resize(818, 640);
    window->show();
    auto* scroll = child<QScrollArea>("formScrollArea");
    // For each bottom button, scrolling to it must bring its whole rectangle into the viewport.
    for (const char* name : {"ChangeFiltersBtn", "ChangeConnectorsBtn", "CheckUpdatesBtn"}) {
        auto* button = child<QPushButton>(name);
        scroll->ensureWidgetVisible(button, 0, 0);
        const QRect shown(button->mapTo(scroll->viewport(), QPoint()), button->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << name;
    }
    window->hide();

    auto* tabs = child<QTabWidget>("tabWidget");
    EXPECT_EQ(tabs->geometry(), QRect(0, 0, 821, 811));
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "QORM");
    EXPECT_EQ(tabs->tabText(1), "External Sources");
    EXPECT_EQ(tabs->currentIndex(), 0);

    // Checks each form item's class, geometry, empty tool tip and, where given, its text.
    for (const FormItem& item : kForm) {
        QWidget* page = child<QWidget>(item.page);
        auto* widget = page->findChild<QWidget*>(item.name, Qt::FindDirectChildrenOnly);
        ASSERT_NE(widget, nullptr) << item.name;
        EXPECT_STREQ(widget->metaObject()->className(), item.className) << item.name;
        EXPECT_EQ(widget->geometry(), item.geometry) << item.name;
        EXPECT_TRUE(widget->toolTip().isEmpty()) << item.name;
        if (item.text) {
            EXPECT_EQ(textOf(widget), item.text) << item.name;
        }
    }

    auto* preview = child<QTabWidget>("tabWidget_2");
    EXPECT_EQ(preview->tabPosition(), QTabWidget::North);
    EXPECT_EQ(preview->tabShape(), QTabWidget::Rounded);
    ASSERT_EQ(preview->count(), 2);
    EXPECT_EQ(preview->tabText(0), "Preview");
    EXPECT_EQ(preview->tabText(1), "Block Configuration");
    EXPECT_EQ(preview->currentIndex(), 0);
    auto* canvas = child<ZentaCanvasWidget>("ZentaCanvas");
    EXPECT_EQ(canvas->parentWidget(), child<QWidget>("tab_3"));
    EXPECT_EQ(canvas->geometry(), QRect(0, 10, 321, 551));

    // The sysname check starts ticked.
    EXPECT_TRUE(child<QCheckBox>("checkSysnameCheckbox")->isChecked());
    EXPECT_EQ(child<QLabel>("VersionLabel")->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_FALSE(child<QPushButton>("AddDeviceBtn")->autoDefault());
    EXPECT_EQ(child<QPushButton>("LoadExcelBtn")->font().family(), ".AppleSystemUIFont");
    // The table has no model until rows are loaded or shown.
    EXPECT_EQ(table->model(), nullptr);

    // The icon buttons show the pictures built into the plug-in.
    for (const auto& [name, picture] : std::vector<std::pair<const char*, const char*>>{
             {"ChangeFiltersBtn", "change_filters_1.png"},
             {"ChangeConnectorsBtn", "change_connectors_2.png"},
             {"CheckUpdatesBtn", "update_version.png"}}) {
        auto* button = child<QPushButton>(name);
        // The pictures come from the Qt resource system under :/pictures/pictures/, and each must
        // load as an image.
        const QString path = QString(":/pictures/pictures/") + picture;
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
        EXPECT_FALSE(button->icon().isNull()) << name;
        EXPECT_EQ(button->iconSize(), QSize(50, 50)) << name;
        EXPECT_EQ(button->minimumSize(), QSize(60, 60)) << name;
        EXPECT_EQ(button->maximumSize(), QSize(60, 60)) << name;
    }

    // The buttons at the top lie over the picker, stacked above it.
    const QObjectList order = child<QWidget>("tab")->children();
    // Qt stacks later siblings above earlier ones, so each button must come after the picker in
    // the page's children.
    EXPECT_LT(order.indexOf(picker), order.indexOf(child<QPushButton>("addToDrawingButton")));
    EXPECT_LT(order.indexOf(picker), order.indexOf(child<QCheckBox>("checkSysnameCheckbox")));
}

TEST_F(Window, BuildingAppliesStyleAndThemeWithoutWritingSettings)
{
    // A stored Theme of 1 must give the Fusion style and a window colour of (70, 70, 70).
    QSettings("QORM", "ZENTA").setValue("Theme", 1);
    build();
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(70, 70, 70));

    // The fields show the settings (the block width doubled) and store nothing.
    EXPECT_EQ(child<QLineEdit>("BlockWidthTextBox")->text(), "32");
    EXPECT_EQ(child<QLineEdit>("SpaceHeightTextBox")->text(), "4");
    EXPECT_FALSE(child<QCheckBox>("AddFirstLastSpaceCheckBox")->isChecked());
    // Opened after build: none of the three keys exists, so building only read the settings.
    QSettings store("QORM", "ZENTA");
    EXPECT_FALSE(store.contains("BlockWidth"));
    EXPECT_FALSE(store.contains("SpaceHeight"));
    EXPECT_FALSE(store.contains("AddFirstLastSpace"));
}

TEST_F(Window, FieldsShowStoredSettings)
{
    // The stored block width 20.25 is shown doubled, as 40.5.
    AppSettings settings;
    settings.setBlockWidth(20.25);
    settings.setSpaceHeight(6);
    settings.setAddFirstLastSpace(true);
    build();
    EXPECT_EQ(child<QLineEdit>("BlockWidthTextBox")->text(), "40.5");
    EXPECT_EQ(child<QLineEdit>("SpaceHeightTextBox")->text(), "6");
    EXPECT_TRUE(child<QCheckBox>("AddFirstLastSpaceCheckBox")->isChecked());
}

// One field edit: the line edit's object name, the text typed, the text shown after Return and the
// value then stored.
struct FieldCase
{
    const char* name;
    const char* field;
    const char* typed;
    const char* shown;
    double stored;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FieldCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowField : public Window, public ::testing::WithParamInterface<FieldCase>
{
};

// Return finishes editing; the field is then reread, and AppSettings gives the stored value of the
// edited field.
TEST_P(WindowField, EditingFinishedStoresTheBoundedValue)
{
    build();
    auto* field = child<QLineEdit>(GetParam().field);
    field->setText(GetParam().typed);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), GetParam().shown);
    AppSettings settings;
    const double stored = QString(GetParam().field) == "BlockWidthTextBox" ? settings.blockWidth()
                                                                           : settings.spaceHeight();
    EXPECT_DOUBLE_EQ(stored, GetParam().stored);
}

// Block width is stored as half the shown value (40 → 20, 33.5 → 16.75); typed 10, letters, empty,
// nan and ±inf all show 32 and store 16. Spacing is stored as shown; 2, nan and ±inf show and
// store 4, and "4,5" is not read as 4.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowField,
    ::testing::Values(FieldCase{"WidthBelowBound", "BlockWidthTextBox", "10", "32", 16},
                      FieldCase{"WidthStoredHalved", "BlockWidthTextBox", "40", "40", 20},
                      FieldCase{"WidthFraction", "BlockWidthTextBox", "33.5", "33.5", 16.75},
                      FieldCase{"WidthLetters", "BlockWidthTextBox", "abc", "32", 16},
                      FieldCase{"WidthEmpty", "BlockWidthTextBox", "", "32", 16},
                      FieldCase{"WidthNan", "BlockWidthTextBox", "nan", "32", 16},
                      FieldCase{"WidthInf", "BlockWidthTextBox", "inf", "32", 16},
                      FieldCase{"WidthMinusInf", "BlockWidthTextBox", "-inf", "32", 16},
                      FieldCase{"SpacingBelowBound", "SpaceHeightTextBox", "2", "4", 4},
                      FieldCase{"SpacingStoredAsIs", "SpaceHeightTextBox", "6", "6", 6},
                      FieldCase{"SpacingComma", "SpaceHeightTextBox", "4,5", "4", 4},
                      FieldCase{"SpacingNan", "SpaceHeightTextBox", "nan", "4", 4},
                      FieldCase{"SpacingInf", "SpaceHeightTextBox", "inf", "4", 4},
                      FieldCase{"SpacingMinusInf", "SpaceHeightTextBox", "-inf", "4", 4}),
    [](const ::testing::TestParamInfo<FieldCase>& paramInfo) {
        return std::string(paramInfo.param.name);
    });

// Each click writes the new state at once: on, then off, and the key exists afterwards.
TEST_F(Window, VerticalOffsetIsStoredOnEveryClick)
{
    build();
    auto* box = child<QCheckBox>("AddFirstLastSpaceCheckBox");
    box->click();
    EXPECT_TRUE(AppSettings().addFirstLastSpace());
    box->click();
    EXPECT_FALSE(AppSettings().addFirstLastSpace());
    EXPECT_TRUE(QSettings("QORM", "ZENTA").contains("AddFirstLastSpace"));
}

TEST_F(Window, CommandOpensAnotherWindowEachTime)
{
    int appId = 0;
    acrxEntryPoint(AcRx::kInitAppMsg, &appId);
    // Collects every top-level QORM; QPointer lets a held entry turn null once its window is
    // deleted.
    const auto windows = []() {
        std::vector<QPointer<QORM>> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* q = qobject_cast<QORM*>(w))
                found.emplace_back(q);
        return found;
    };

    // The command name works in either case, and each run opens a new window rather than reusing
    // the first.
    EXPECT_TRUE(zhost::runCommand("qorm"));
    auto open = windows();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_TRUE(open[0]->isVisible());
    EXPECT_TRUE(open[0]->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(ModuleWindows::openCount(), 1);

    EXPECT_TRUE(zhost::runCommand("QORM"));
    EXPECT_EQ(windows().size(), 2u);
    EXPECT_EQ(zhost::commandExceptionCount(), 0);

    // Closing deletes the window.
    QPointer<QORM> first = open[0];
    first->close();
    // close() with WA_DeleteOnClose posts a deferred delete; sending DeferredDelete events carries
    // it out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(windows().size(), 1u);

    // Unloading the plug-in leaves no QORM window open.
    acrxEntryPoint(AcRx::kUnloadAppMsg, &appId);
    EXPECT_TRUE(windows().empty());
    zhost::clearCommands();
}

TEST_F(Window, PreviewFollowsThePicker)
{
    build();
    chooseModel("Orbilon", "Intercom", "OB-IC4");
    auto* view = child<ZentaCanvasWidget>("ZentaCanvas")->findChild<QGraphicsView*>();
    // Each pin is one line item, so counting lines counts pins.
    const auto pins = [&]() {
        int count = 0;
        for (QGraphicsItem* item : view->scene()->items())
            count += qgraphicsitem_cast<QGraphicsLineItem*>(item) != nullptr;
        return count;
    };
    // Intercom 2 and PWR 1 in, AudioA 1 and Hybrid 1 out.
    EXPECT_EQ(pins(), 5);
    // Ticking the intercom filter on the picker's panel keeps only the 2 Intercom pins.
    checkFilter(picker, "intercomCheckbox");
    EXPECT_EQ(pins(), 2);
}

TEST_F(Window, AddToDrawingPlacesTheChosenDeviceWithThePickersFilters)
{
    build();
    chooseModel("Orbilon", "Intercom", "OB-IC4");
    checkFilter(picker, "intercomCheckbox");
    checkFilter(picker, "powerSupplyCheckbox");
    checkFilter(page2, "hybridCheckbox"); // the other page's panel is not asked

    bool hiddenMeanwhile = false;
    // Answers the sysname dialog with prefix IC, number 1, one unit and location Stage; the
    // callback records whether the window was hidden while the dialog was answered.
    auto answer =
        answerSysname("IC", "1", "1", "Stage", [&]() { hiddenMeanwhile = !window->isVisible(); });
    // The insertion point the placement reads.
    pushInput("50,25");
    clickAddToDrawing();

    EXPECT_TRUE(answer->answered);
    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_TRUE(window->isVisible());
    const std::vector<Reference> refs = references(database());
    ASSERT_EQ(refs.size(), 1u);
    // The block name joins manufacturer and model with a trailing _1, and SYSNAME is the prefix
    // followed by the number.
    EXPECT_EQ(refs[0].block, "Orbilon_OB-IC4_1");
    EXPECT_EQ(refs[0].attribute("SYSNAME"), "IC1");
    EXPECT_EQ(refs[0].attribute("LOCATION"), "Stage");
    EXPECT_EQ(refs[0].position, AcGePoint3d(50, 25, 0));
    // Only the picker's ticked types keep pins: 2 intercom and 1 power line, none for AudioA, and
    // none for Hybrid though it was ticked on the other page.
    EXPECT_EQ(refs[0].lines("Intercom_Conn"), 2);
    EXPECT_EQ(refs[0].lines("PWR_Conn"), 1);
    EXPECT_EQ(refs[0].lines("AudioA_Conn"), 0);
    EXPECT_EQ(refs[0].lines("Hybrid_Conn"), 0);
}

TEST_F(Window, AddToDrawingChecksSystemNamesOnlyWhenTicked)
{
    build();
    chooseModel("Orbilon", "Intercom", "OB-IC4");
    answerSysname("IC", "1", "1", "");
    pushInput("0,0");
    clickAddToDrawing();
    ASSERT_EQ(references(database()).size(), 1u);

    // Ticked: the taken name stops the series.
    answerSysname("IC", "1", "1", "");
    // The duplicate box must appear with this title and text, and no second reference is added.
    auto duplicate = clickInNextModal("OK", "Duplicate element",
                                      "The sysname IC1 already exists. Operation stopped");
    pushInput("0,100");
    clickAddToDrawing();
    EXPECT_TRUE(duplicate->answered);
    EXPECT_EQ(references(database()).size(), 1u);
    // The point pushed for the stopped attempt was never read, so it is dropped before the next
    // attempt.
    zhost::clearInput();

    // Unticked: the same name is placed again.
    child<QCheckBox>("checkSysnameCheckbox")->setChecked(false);
    answerSysname("IC", "1", "1", "");
    pushInput("0,100");
    clickAddToDrawing();
    const std::vector<Reference> refs = references(database());
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[1].attribute("SYSNAME"), "IC1");
    EXPECT_TRUE(window->isVisible());
}

TEST_F(Window, AddToDrawingReportsAnErrorAndComesBack)
{
    build();
    chooseModel("Orbilon", "Intercom", "OB-IC4");
    // The host fails while the drag is being cancelled.
    zhost::setCommandLineSink([](const std::string& text) {
        if (text.find("*Cancel*") != std::string::npos)
            throw std::runtime_error("host failure");
    });
    answerSysname("IC", "1", "1", "");
    // The exception reaches the user in an error box with its message.
    auto box = clickInNextModal("OK", "QORM Error", "Exception:\nhost failure");
    clickAddToDrawing();
    zhost::setCommandLineSink(nullptr);

    EXPECT_TRUE(box->answered);
    EXPECT_TRUE(window->isVisible());
    // Every document lock taken during the attempt is released though the host threw.
    EXPECT_EQ(zhost::totalLockDepth(), 0);
    EXPECT_TRUE(references(database()).empty());
}

TEST_F(Window, UpdateButtonKeepsTheWindowVisible)
{
    // A port nobody listens on: the check answers at once with its network error box.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(s);
    const QString base = QString("http://127.0.0.1:%1").arg(ntohs(addr.sin_port));
    // Both the version file and the download address point at the unused port.
    UpdateCheck::SetAddressesForTesting(base + "/download/mac_version.txt", base + "/download");
    build();

    bool visibleMeanwhile = false;
    // The callback records visibility at the moment the box appears.
    auto box = zentatest::answerNextModal([&](QWidget* w) {
        visibleMeanwhile = window->isVisible();
        auto* message = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->windowTitle(), "Update Check");
        EXPECT_TRUE(message->text().startsWith("Network error: "));
        message->accept();
    });
    child<QPushButton>("CheckUpdatesBtn")->click();
    EXPECT_TRUE(box->answered);
    EXPECT_TRUE(visibleMeanwhile);
    EXPECT_TRUE(window->isVisible());
    // Resets the addresses with empty strings after the check.
    UpdateCheck::SetAddressesForTesting(QString(), QString());
}

TEST_F(Window, RedrawButtonsRunTheirCommandsWhileTheWindowIsHidden)
{
    build();
    // Each button with the first prompt its command writes.
    struct Case
    {
        const char* button;
        const char* firstPrompt;
    } cases[] = {{"ChangeFiltersBtn", "Select a block reference"},
                 {"ChangeConnectorsBtn", "Select the connectors"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        bool visibleMeanwhile = true;
        // The transcript and the input queue start empty, so only this command's prompts are
        // searched and no answer is queued for them.
        zhost::clearTranscript();
        zhost::clearInput();
        // The command asks for the device first; the sink sees the prompt while it runs.
        zhost::setCommandLineSink(
            [&](const std::string&) { visibleMeanwhile = window->isVisible(); });
        child<QPushButton>(c.button)->click();
        zhost::setCommandLineSink(nullptr);
        EXPECT_NE(zhost::transcript().find(c.firstPrompt), std::string::npos)
            << zhost::transcript();
        EXPECT_FALSE(visibleMeanwhile);
        EXPECT_TRUE(window->isVisible());
    }
}

TEST_F(Window, AddKitHidesTheWindowUntilTheKitsDialogIsGone)
{
    build();
    child<QPushButton>("addKitToDrawingButton")->click();
    Kits* kits = nullptr;
    // The Kits dialog opens as a top-level widget; the last one found is taken.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* k = qobject_cast<Kits*>(w))
            kits = k;
    ASSERT_NE(kits, nullptr);
    EXPECT_TRUE(kits->isVisible());
    EXPECT_FALSE(window->isVisible());
    // Deleting the dialog brings the window back.
    delete kits;
    EXPECT_TRUE(window->isVisible());
}

// ---- Load Excel -----------------------------------------------------------------------

class LoadExcel : public Window
{
protected:
    void SetUp() override
    {
        Window::SetUp();
        // The platform's own file dialog would be out of the test's reach.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    }

    // Answers the file dialog with path, or cancels it when path is empty.
    void chooseFile(const QString& path)
    {
        // The handler runs when the next modal opens, after chooseFile has returned, so path is
        // captured by value.
        zentatest::answerNextModal([path](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Choose an Excel file");
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            // Typed into the file name field, as a user would.
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            // fileNameEdit is the name field of Qt's own non-native file dialog.
            name->setText(path);
            static_cast<QDialog*>(dialog)->accept();
        });
    }
    void clickLoad() { child<QPushButton>("LoadExcelBtn")->click(); }
};

TEST_F(LoadExcel, WorkbookFillsTheTableWithRowStates)
{
    build();
    const std::string path = (QDir::homePath() + "/list.xlsx").toStdString();
    // One sheet, Devices: a header row, then a row whose model is not in the catalogue and a row
    // with neither model nor quantity.
    workbooks::writeWithXlsxwriter(
        path,
        {{"Devices",
          {{"Quantity", "Model", "Manufacturer"}, {2, "Ghost X1", "Orbilon"}, {"", "", "Orbilon"}},
          true}},
        false);
    chooseFile(QString::fromStdString(path));
    clickLoad();
    ASSERT_NE(table->model(), nullptr);
    ASSERT_EQ(table->model()->rowCount(), 2);
    EXPECT_EQ(cell(0, 0), "Orbilon");
    EXPECT_EQ(cell(0, 1), "Ghost X1");
    // An unknown model gives Not In Database; a row without model and quantity gives Kit.
    EXPECT_EQ(cell(0, 2), "Not In Database");
    EXPECT_EQ(cell(0, 3), "2");
    EXPECT_EQ(cell(1, 2), "Kit");
}

TEST_F(LoadExcel, UnreadableWorkbookShowsTheBoxAndKeepsTheTable)
{
    build();
    showRows({row("Orbilon", "Ghost X1", "1")});
    // Compared later: an unreadable file must not replace the table's model.
    QAbstractItemModel* before = table->model();
    const QString path = QDir::homePath() + "/notes.xlsx";
    // Text bytes under an .xlsx name, so the file exists but cannot be read as a workbook.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just some text, not a workbook");
    file.close();

    chooseFile(path);
    auto box = zentatest::answerNextModal([](QWidget* w) {
        auto* message = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->windowTitle(), "Error");
        EXPECT_EQ(message->text(), "Cannot read file");
        message->accept();
    });
    clickLoad();
    EXPECT_TRUE(box->answered);
    EXPECT_EQ(table->model(), before);
    EXPECT_EQ(cell(0, 1), "Ghost X1");
}

TEST_F(LoadExcel, ClosingTheWindowFromItsOwnMessageBoxWaitsForTheSlot)
{
    build();
    // As the command opens it: the window deletes itself when closed.
    QPointer<QORM> open(window.release());
    open->setAttribute(Qt::WA_DeleteOnClose);
    const QString path = QDir::homePath() + "/notes.xlsx";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just some text, not a workbook");
    file.close();

    chooseFile(path);
    auto box = zentatest::answerNextModal([open](QWidget* w) {
        ASSERT_TRUE(open);
        // A script closes the window while its slot waits in the box.
        EXPECT_FALSE(open->close()) << "the close waits for the running slot";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(open) << "not deleted under its own slot";
        qobject_cast<QMessageBox*>(w)->accept();
    });
    open->findChild<QPushButton*>("LoadExcelBtn")->click();
    EXPECT_TRUE(box->answered);
    ASSERT_TRUE(open) << "still there when the slot returns";

    // Once the slot has returned, the close asked for is carried out.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(open);
}

TEST_F(LoadExcel, ClosingAnIdleWindowIsNotHeldBack)
{
    build();
    QPointer<QORM> open(window.release());
    open->setAttribute(Qt::WA_DeleteOnClose);
    // With no slot running, close() succeeds at once and the deferred delete removes the window.
    EXPECT_TRUE(open->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(open);
}

TEST_F(LoadExcel, CancelledChoiceKeepsTheTable)
{
    build();
    showRows({row("Orbilon", "Ghost X1", "1")});
    QAbstractItemModel* before = table->model();
    // An empty path makes the dialog reject.
    chooseFile(QString());
    clickLoad();
    EXPECT_EQ(table->model(), before);
}

// ---- External Sources -------------------------------------------------------------------

TEST_F(Window, DeviceListRowsGetTheirStates)
{
    build();
    // Nine rows cover each state; the expected list below gives state and colour row by row.
    showRows({row("Orbilon", "OB-IC4", "2"), row("Ghost", "X-1", "1"), row("Orbilon", "NOPE", "1"),
              row("Orbilon", "", ""), row("Orbilon", "", "3"), row("Ghost", "", ""),
              row("Orbilon", "19' Rack Shelf", "1"), row("../Orbilon", "OB-IC4", "1"),
              row("Orbilon", "ob-ic4", "1")});

    auto* model = qobject_cast<QStandardItemModel*>(table->model());
    ASSERT_NE(model, nullptr);
    // The model is owned by the table.
    EXPECT_EQ(model->parent(), table);
    ASSERT_EQ(model->columnCount(), 4);
    QStringList headers;
    for (int column = 0; column < 4; ++column)
        headers.append(model->headerData(column, Qt::Horizontal).toString());
    EXPECT_EQ(headers, (QStringList{"Manufacturer", "Model", "State", "Quantity"}));

    struct Expected
    {
        const char* state;
        QColor color;
    };
    // Rows with a model get Not In Database or an empty state from the catalogue check; rows
    // without a model get Kit, or Additional to Kit when a quantity is given.
    const std::vector<Expected> expected{
        {"", QColor()},
        {"Not In Database", QColor()}, // no catalogue file
        {"Not In Database", QColor()}, // not in the catalogue
        {"Kit", kKit},
        {"Additional to Kit", kAdditional},
        {"Kit", kKit},                 // decided after the catalogue test
        {"", QColor()},                // a quote is part of the model
        {"Not In Database", QColor()}, // no catalogue outside the folder
        {"Not In Database", QColor()}, // the probe matches exactly
    };
    ASSERT_EQ(model->rowCount(), int(expected.size()));
    for (int r = 0; r < model->rowCount(); ++r) {
        EXPECT_EQ(cell(r, 2), expected[size_t(r)].state) << r;
        EXPECT_EQ(rowColor(r), expected[size_t(r)].color) << r;
    }
    // The quantity stays in its column for the Additional to Kit row.
    EXPECT_EQ(cell(4, 3), "3");

    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(2), QHeaderView::Stretch);
    EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(3), QHeaderView::Fixed);
    EXPECT_EQ(table->columnWidth(3), 80);
    // Probing a manufacturer without a catalogue creates no file, and no Orbilon.xml appears in
    // zentaFolder().
    EXPECT_FALSE(QFile::exists(databasesFolder() + "/Ghost.xml"));
    EXPECT_FALSE(QFile::exists(zentaFolder() + "/Orbilon.xml"));
}

TEST_F(Window, SelectedRowIsTheCurrentOne)
{
    build();
    // No table model yet: nothing is returned.
    EXPECT_FALSE(GetSelectedDeviceDm(table).has_value());
    showRows({row("Orbilon", "OB-IC4", "2"), row("Søndervik", "SV-RX2", "3")}, 1);
    // Row 0 is selected while row 1 stays current; the result is row 1, so the current row wins
    // over the selection.
    table->selectionModel()->select(table->model()->index(0, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const std::optional<KitDevice> selected = GetSelectedDeviceDm(table);
    ASSERT_TRUE(selected.has_value());
    EXPECT_EQ(selected->manufacturer, "Søndervik");
    EXPECT_EQ(selected->model, "SV-RX2");
    EXPECT_EQ(selected->state, "");
    EXPECT_EQ(selected->quantity, "3");
    EXPECT_EQ(selected->id, "");
    EXPECT_EQ(selected->placed, 0);

    // With no current index the result is empty, whatever is selected.
    table->setCurrentIndex(QModelIndex());
    EXPECT_FALSE(GetSelectedDeviceDm(table).has_value());
}

TEST_F(Window, AddDeviceMarksARowWhoseWholeQuantityWasPlaced)
{
    build();
    showRows({row("Orbilon", "OB-IC4", "2")});
    // Add Device reads this page's panel and ignores the picker's: intercom pins stay, power pins
    // go.
    checkFilter(page2, "intercomCheckbox");
    checkFilter(picker, "powerSupplyCheckbox"); // the picker's panel is not asked

    bool hiddenMeanwhile = false;
    // Two units, so two points are pushed.
    answerSysname("IC", "1", "2", "", [&]() { hiddenMeanwhile = !window->isVisible(); });
    pushInput({"0,0", "0,100"});
    clickAddDevice();

    EXPECT_TRUE(hiddenMeanwhile);
    EXPECT_TRUE(window->isVisible());
    // All units placed in one click: the row turns OK with the done colour.
    EXPECT_EQ(cell(0, 2), "OK");
    EXPECT_EQ(rowColor(0), kDone);
    const std::vector<Reference> refs = references(database());
    ASSERT_EQ(refs.size(), 2u);
    for (const Reference& ref : refs) {
        EXPECT_EQ(ref.lines("Intercom_Conn"), 2);
        EXPECT_EQ(ref.lines("PWR_Conn"), 0);
    }

    // A done row is not placed again: no dialog opens.
    clickAddDevice();
    EXPECT_EQ(references(database()).size(), 2u);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(Window, AddDeviceLeavesARowWithFewerUnitsUnmarked)
{
    build();
    showRows({row("Orbilon", "OB-IC4", "2")});
    answerSysname("IC", "1", "1", "");
    pushInput("0,0");
    clickAddDevice();
    EXPECT_EQ(references(database()).size(), 1u);
    // One of two units placed: the row keeps an empty state.
    EXPECT_EQ(cell(0, 2), "");
    EXPECT_EQ(rowColor(0), QColor());

    // The next click counts from zero again.
    answerSysname("IC", "2", "1", "");
    pushInput("0,100");
    clickAddDevice();
    EXPECT_EQ(references(database()).size(), 2u);
    // Two units in all, over two clicks, still leave the row unmarked, since each click is judged
    // alone.
    EXPECT_EQ(cell(0, 2), "");
}

TEST_F(Window, AddDeviceWithACancelledDragLeavesTheRowUnmarked)
{
    build();
    showRows({row("Orbilon", "OB-IC4", "1")});
    answerSysname("IC", "1", "1", "");
    clickAddDevice(); // no point given: the drag is cancelled
    EXPECT_TRUE(references(database()).empty());
    EXPECT_EQ(cell(0, 2), "");
    EXPECT_EQ(rowColor(0), QColor());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(Window, AddDeviceAlwaysChecksSystemNames)
{
    build();
    // Unticked, yet Add Device still refuses the second IC1.
    child<QCheckBox>("checkSysnameCheckbox")->setChecked(false);
    showRows({row("Orbilon", "OB-IC4", "1"), row("Orbilon", "OB-IC4", "1")});
    answerSysname("IC", "1", "1", "");
    pushInput("0,0");
    clickAddDevice();
    EXPECT_EQ(cell(0, 2), "OK");

    // Row 1, the same model, becomes current for the second attempt.
    table->setCurrentIndex(table->model()->index(1, 0));
    answerSysname("IC", "1", "1", "");
    auto duplicate = clickInNextModal("OK", "Duplicate element", "IC1 already exists");
    pushInput("0,100");
    clickAddDevice();
    EXPECT_TRUE(duplicate->answered);
    EXPECT_EQ(references(database()).size(), 1u);
    EXPECT_EQ(cell(1, 2), "");
    // The unread point is dropped.
    zhost::clearInput();
}

// The parameter is the quantity cell's text.
class WindowQuantity : public Window, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(WindowQuantity, QuantityWithoutAWholeNumberLeavesTheRowUnmarked)
{
    build();
    showRows({row("Orbilon", "OB-IC4", GetParam())});
    answerSysname("IC", "1", "1", "");
    pushInput("0,0");
    clickAddDevice();
    EXPECT_EQ(references(database()).size(), 1u); // the unit is placed all the same
    EXPECT_EQ(cell(0, 2), "");
    EXPECT_EQ(rowColor(0), QColor());
    EXPECT_TRUE(window->isVisible());
}

// An empty cell, a word, and a number above the int range (99999999999 > 2147483647).
INSTANTIATE_TEST_SUITE_P(Cases, WindowQuantity, ::testing::Values("", "two", "99999999999"),
                         [](const ::testing::TestParamInfo<const char*>& paramInfo) {
                             const std::string text = paramInfo.param;
                             return text.empty()    ? std::string("Empty")
                                    : text == "two" ? std::string("Word")
                                                    : std::string("BeyondInt");
                         });

// Each click must open no dialog and place nothing: with no model, with no current row, then on
// the Not In Database, Kit and Additional to Kit rows in turn.
TEST_F(Window, AddDeviceDoesNothingForBlockedRowsOrWithoutARow)
{
    build();
    clickAddDevice(); // no table yet
    showRows({row("Ghost", "X-1", "1"), row("Orbilon", "", ""), row("Orbilon", "", "2")});
    table->setCurrentIndex(QModelIndex());
    clickAddDevice();
    for (int r = 0; r < 3; ++r) {
        table->setCurrentIndex(table->model()->index(r, 1));
        clickAddDevice();
        EXPECT_TRUE(window->isVisible());
    }
    // A state typed into the cell counts as well.
    showRows({row("Orbilon", "OB-IC4", "1")});
    // A state written into column 2 blocks the row as a computed one would.
    table->model()->setData(table->model()->index(0, 2), "OK");
    clickAddDevice();
    EXPECT_TRUE(references(database()).empty());
    // Zero means no dialog opened that a test handler did not expect.
    EXPECT_EQ(zentatest::takeUnexpectedModalCount(), 0);
}
