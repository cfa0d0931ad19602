// The connector-type filter panel: its boxes, the order of the filter list, "Select All", the
// custom layers of the layer list file and the change signal.
#include "catalogue_support.h"

#include "GUI/ZentaFilterWidget.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QStandardItemModel>

using namespace catalogue;

namespace {

// One expected check box of the form: its object name, its geometry inside the "Filters" group box
// and its label; kBoxes lists them in screen order, with "Select All" first.
struct Box
{
    const char* name;
    QRect geometry;
    const char* text;
};

// On screen, top to bottom.
const Box kBoxes[] = {
    {"selectAllCheckbox", {10, 20, 85, 20}, "Select All"},
    {"videoDigitalCheckbox", {10, 50, 141, 20}, "Video Digital"},
    {"videoAnalogCheckbox", {10, 70, 141, 20}, "Video Analog"},
    {"audioDigitalCheckbox", {10, 90, 141, 20}, "Audio Digital"},
    {"audioAnalogCheckbox", {10, 110, 141, 20}, "Audio Analog"},
    {"networkCheckbox", {10, 130, 141, 20}, "Network"},
    {"controlCheckbox", {10, 150, 141, 20}, "Control"},
    {"syncCheckbox", {10, 170, 141, 20}, "Sync"},
    {"fiberCheckbox", {10, 190, 141, 20}, "Fiber"},
    {"dataCheckbox", {10, 210, 141, 20}, "Data"},
    {"powerSupplyCheckbox", {10, 230, 141, 20}, "Power Supply"},
    {"poeCheckbox", {10, 250, 141, 21}, "PoE"},
    {"rfCheckbox", {10, 270, 141, 20}, "RF"},
    {"hybridCheckbox", {10, 290, 141, 20}, "Hybrid"},
    {"intercomCheckbox", {10, 310, 141, 20}, "Intercom"},
};

// The order GetSelectedTypes gives the family codes in, whatever the order of checking: it is not
// the screen order, since AudioD comes before VideoA and PWR before Data, and the "Fiber" box
// gives "Fibre". When custom layers are checked their names follow these codes.
const QStringList kAllCodes{"VideoD", "AudioD", "VideoA", "AudioA", "LAN", "CTRL",   "Sync",
                            "Fibre",  "PWR",    "Data",   "PoE",    "RF",  "Hybrid", "Intercom"};

// Finds the panel's children by object name, so a renamed widget in the form shows up as a failure
// here rather than as a crash deep in a test.
class FilterPanel : public ZentaTest
{
protected:
    // A missing box is recorded as a non-fatal failure and null is returned; only the form test
    // asserts on the result before using it.
    QCheckBox* box(ZentaFilterWidget& panel, const char* name)
    {
        auto* found = panel.findChild<QCheckBox*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The custom layers live as items of the combo's model; the cast gives null if that model is
    // not a QStandardItemModel, and the combo itself is used unchecked.
    QStandardItemModel* layers(ZentaFilterWidget& panel)
    {
        auto* combo = panel.findChild<QComboBox*>("CustomLayerComboBox");
        return qobject_cast<QStandardItemModel*>(combo->model());
    }
};

} // namespace

// Every family box must sit in the group box, be unchecked, be two-state and have its exact
// geometry and text; a new panel selects nothing.
TEST_F(FilterPanel, FormHoldsTheFamilyBoxesInScreenOrder)
{
    ZentaFilterWidget panel(nullptr);
    EXPECT_EQ(panel.objectName(), "ZentaFilterWidget");
    EXPECT_EQ(panel.size(), QSize(172, 395));
    auto* group = panel.findChild<QGroupBox*>("groupBox");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "Filters");
    EXPECT_EQ(group->geometry(), QRect(10, 0, 151, 381));

    for (const Box& expected : kBoxes) {
        QCheckBox* found = box(panel, expected.name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->parentWidget(), group) << expected.name;
        EXPECT_EQ(found->geometry(), expected.geometry) << expected.name;
        EXPECT_EQ(found->text(), expected.text) << expected.name;
        EXPECT_FALSE(found->isChecked()) << expected.name;
        EXPECT_FALSE(found->isTristate()) << expected.name;
    }
    auto* combo = panel.findChild<QComboBox*>("CustomLayerComboBox");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->geometry(), QRect(10, 333, 131, 32));
    EXPECT_TRUE(panel.GetSelectedTypes().isEmpty());
}

// One ordering case: a name for test listings, the object names of the boxes to check in that
// order, and the codes expected back.
struct OrderCase
{
    const char* name;
    std::vector<const char*> checked;
    QStringList expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const OrderCase& c, std::ostream* os)
{
    *os << c.name;
}

// Adds the parameter to FilterPanel so the cases can reuse its box helper.
class FilterOrder : public FilterPanel, public ::testing::WithParamInterface<OrderCase>
{
};

// Checking in the case's order must not change the result: checking "dataCheckbox" then
// "powerSupplyCheckbox" still gives {"PWR", "Data"}.
TEST_P(FilterOrder, CodesFollowTheFixedOrderNotTheScreen)
{
    ZentaFilterWidget panel(nullptr);
    for (const char* name : GetParam().checked)
        box(panel, name)->setChecked(true);
    EXPECT_EQ(panel.GetSelectedTypes(), GetParam().expected);
}

// "EveryFamily" checks all 14 family boxes from the bottom of the screen up and must still get
// kAllCodes; "Select All" is in none of the cases, so each code here comes from its own box.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterOrder,
    ::testing::Values(
        OrderCase{"Nothing", {}, {}}, OrderCase{"FiberGivesFibre", {"fiberCheckbox"}, {"Fibre"}},
        OrderCase{"PowerBeforeData", {"dataCheckbox", "powerSupplyCheckbox"}, {"PWR", "Data"}},
        OrderCase{"AudioDigitalBeforeVideoAnalog",
                  {"videoAnalogCheckbox", "audioDigitalCheckbox"},
                  {"AudioD", "VideoA"}},
        OrderCase{"EveryFamily",
                  {"intercomCheckbox", "hybridCheckbox", "rfCheckbox", "poeCheckbox",
                   "powerSupplyCheckbox", "dataCheckbox", "fiberCheckbox", "syncCheckbox",
                   "controlCheckbox", "networkCheckbox", "audioAnalogCheckbox",
                   "audioDigitalCheckbox", "videoAnalogCheckbox", "videoDigitalCheckbox"},
                  kAllCodes}),
    [](const ::testing::TestParamInfo<OrderCase>& paramInfo) {
        // Test names are taken from the case names, so each name must be unique and made only of
        // letters, digits and underscores.
        return std::string(paramInfo.param.name);
    });

// The list "Stage", an empty line and "  Truss  " gives two rows: the empty line is dropped and
// the spaces around "Truss" are trimmed.
TEST_F(FilterPanel, CustomLayersComeFromTheLayerListUncheckedAndCheckable)
{
    writeLayerList("Stage\n\n  Truss  \n");
    ZentaFilterWidget panel(nullptr);
    QStandardItemModel* model = layers(panel);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->item(0)->text(), "Stage");
    EXPECT_EQ(model->item(1)->text(), "Truss");
    for (int row = 0; row < 2; ++row) {
        // Exactly checkable and enabled, so the items cannot be selected; a check state of 0 is
        // Qt::Unchecked.
        EXPECT_EQ(model->item(row)->flags(), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        EXPECT_EQ(model->item(row)->data(Qt::CheckStateRole).toInt(), 0);
    }
}

// No layer list is written before the panel is built, so the model stays empty.
TEST_F(FilterPanel, MissingLayerListGivesNoCustomLayers)
{
    ZentaFilterWidget panel(nullptr);
    EXPECT_EQ(layers(panel)->rowCount(), 0);
    // The layer list file is created for the user to fill.
    EXPECT_TRUE(QFile::exists(zentaFolder() + "/Layers.txt"));
}

// "Select All" checks and unchecks every family box and every custom layer, but a change to one of
// them never feeds back into "Select All".
TEST_F(FilterPanel, SelectAllPushesItsStateDownOnly)
{
    writeLayerList("Stage\nTruss\n");
    ZentaFilterWidget panel(nullptr);

    box(panel, "selectAllCheckbox")->setChecked(true);
    // The family codes in their fixed order, then the layer names in the order of the file.
    EXPECT_EQ(panel.GetSelectedTypes(), (kAllCodes + QStringList{"Stage", "Truss"}));
    for (const Box& b : kBoxes)
        EXPECT_TRUE(box(panel, b.name)->isChecked()) << b.name;
    EXPECT_EQ(layers(panel)->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(layers(panel)->item(1)->checkState(), Qt::Checked);

    // A family box unchecked by hand leaves "Select All" as it is.
    box(panel, "networkCheckbox")->setChecked(false);
    EXPECT_TRUE(box(panel, "selectAllCheckbox")->isChecked());
    // Everything "Select All" set, less the one family unchecked by hand.
    QStringList withoutLan = kAllCodes + QStringList{"Stage", "Truss"};
    withoutLan.removeAll("LAN");
    EXPECT_EQ(panel.GetSelectedTypes(), withoutLan);

    // Unchecking "Select All" also unchecks "networkCheckbox", which was already off, and the
    // layers.
    box(panel, "selectAllCheckbox")->setChecked(false);
    for (const Box& b : kBoxes)
        EXPECT_FALSE(box(panel, b.name)->isChecked()) << b.name;
    EXPECT_EQ(layers(panel)->item(0)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(panel.GetSelectedTypes().isEmpty());
}

// Counts filtersChanged per change and, on each emission, reads the selection to check that the
// panel is already up to date when it signals.
TEST_F(FilterPanel, EveryChangeSignalsOnceAndTheLastSeesTheWholeChange)
{
    writeLayerList("Stage\nTruss\n");
    ZentaFilterWidget panel(nullptr);
    int emitted = 0;
    QStringList lastSeen;
    // The lambda runs synchronously on each emission, so lastSeen holds the selection as of the
    // latest signal.
    QObject::connect(&panel, &ZentaFilterWidget::filtersChanged, [&]() {
        ++emitted;
        lastSeen = panel.GetSelectedTypes();
    });

    // One custom layer: one signal, its name after the family codes.
    box(panel, "syncCheckbox")->setChecked(true);
    // Checking a layer item through the model signals as a box does.
    layers(panel)->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(emitted, 2);
    // "Truss" is item 1, and it follows the family code.
    EXPECT_EQ(lastSeen, (QStringList{"Sync", "Truss"}));

    // Setting a state that is already there is no change.
    box(panel, "syncCheckbox")->setChecked(true);
    layers(panel)->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(emitted, 2);

    // "Select All": one signal per box or item it changes (13 boxes, 1 item), then its own.
    emitted = 0;
    box(panel, "selectAllCheckbox")->setChecked(true);
    // Sync and Truss are already checked from above, so they add nothing to the count.
    EXPECT_EQ(emitted, 15);
    EXPECT_EQ(lastSeen, (kAllCodes + QStringList{"Stage", "Truss"}));
}

// A click on a row of the open drop-down toggles that layer's check state rather than choosing it
// as the combo's current item.
TEST_F(FilterPanel, ClickInTheDropDownTogglesALayerAndKeepsTheListOpen)
{
    writeLayerList("Stage\nTruss\n");
    ZentaFilterWidget panel(nullptr);
    // The panel is shown so that the popup and the click position of the list's rows are real.
    panel.show();
    auto* combo = panel.findChild<QComboBox*>("CustomLayerComboBox");
    int emitted = 0;
    QObject::connect(&panel, &ZentaFilterWidget::filtersChanged, [&]() { ++emitted; });

    combo->showPopup();
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(list->isVisible());
    // Row 1 is "Truss".
    clickRow(list, 1);
    EXPECT_EQ(layers(panel)->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(emitted, 1);
    // The popup stays open after the click, so several layers can be toggled in turn.
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(panel.GetSelectedTypes(), QStringList{"Truss"});

    // A second click on the same row unchecks it again.
    clickRow(list, 1);
    EXPECT_EQ(layers(panel)->item(1)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(panel.GetSelectedTypes().isEmpty());
    combo->hidePopup();
}
