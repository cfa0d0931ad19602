// The Panels window: its form, the unit and width settings, and the three create buttons.
#include "window_support.h"

#include "GUI/AppSettings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>

#include <stdexcept>

using namespace panels;

namespace {

// Tests the Panels window in its own instance, built by PanelsWindowTest and driven by its
// widgets' object names: the fixed form, the default values, the unit and width settings stored
// through AppSettings, and the create buttons. The point a create asks for is queued with
// pushInput before the button is clicked, because the create prompts while the click is still
// being handled. What the create draws is then read back through references(database()) and
// readBlock. Message boxes are answered in advance with clickInNextModal so they don't block the
// test.
class PanelsWindow : public PanelsWindowTest
{
protected:
    void clickCreatePatch() { child<QPushButton>("CreatePatchBtn")->click(); }
    // The name and text fields are QTextEdit widgets, so text goes in through setPlainText.
    void setText(const char* name, const QString& text)
    {
        child<QTextEdit>(name)->setPlainText(text);
    }
};

} // namespace

TEST_F(PanelsWindow, FormHasTheFixedLayout)
{
    open();
    EXPECT_EQ(window()->objectName(), "Panels");
    EXPECT_EQ(window()->windowTitle(), "ZENTA. Panels");
    // The form keeps its fixed size in a scroll area; the window may be made smaller (a
    // 1024x700 screen holds no 735 pixels high).
    EXPECT_EQ(window()->findChild<QWidget*>("centralwidget")->minimumSize(), QSize(530, 735));
    // The window may shrink below its fixed form so it fits small screens, and it can grow only a
    // little beyond the form's 735 pixels.
    EXPECT_LE(window()->minimumHeight(), 360);
    EXPECT_LT(window()->maximumHeight(), 735 + 40);
    EXPECT_EQ(window()->menuWidget(), nullptr);
    EXPECT_EQ(window()->findChild<QStatusBar*>(), nullptr);

    // One expected widget: its object name, exact class, parent's object name, geometry and shown
    // text.
    struct Widget
    {
        const char* name;
        const char* className;
        const char* parent;
        QRect geometry;
        const char* text;
    };
    const Widget widgets[] = {
        {"tabWidget", "QTabWidget", "centralwidget", {10, 10, 501, 581}, ""},
        {"groupBox", "QGroupBox", "tab", {10, 10, 471, 251}, "Set Properties"},
        {"label", "QLabel", "groupBox", {60, 31, 55, 30}, "Sysname"},
        {"PatchNameTextBox", "QTextEdit", "groupBox", {125, 31, 290, 30}, ""},
        {"CheckPatchDuplicatesCheckBox",
         "QCheckBox",
         "groupBox",
         {127, 65, 281, 20},
         "Check Sysname"},
        {"label_2", "QLabel", "groupBox", {25, 90, 91, 30}, "Start Number"},
        {"PatchStartNumberTextBox", "QSpinBox", "groupBox", {125, 91, 290, 30}, ""},
        {"label_3", "QLabel", "groupBox", {14, 130, 101, 30}, "Connector Type"},
        {"PatchConnectorTypeTextBox", "QTextEdit", "groupBox", {125, 130, 290, 30}, ""},
        {"label_4", "QLabel", "groupBox", {24, 170, 91, 30}, "Quantity"},
        {"PatchQuantityTextBox", "QSpinBox", "groupBox", {125, 170, 290, 30}, ""},
        {"label_5", "QLabel", "groupBox", {24, 210, 91, 30}, "Direction"},
        {"PatchDirectionATextBox", "QTextEdit", "groupBox", {125, 210, 70, 30}, ""},
        {"PatchDirectionBTextBox", "QTextEdit", "groupBox", {210, 210, 70, 30}, ""},
        {"groupBox_2", "QGroupBox", "tab", {9, 269, 471, 221}, "Set Dimensions"},
        {"label_6", "QLabel", "groupBox_2", {21, 30, 91, 30}, "Depth"},
        {"PatchDepthTextBox", "QSpinBox", "groupBox_2", {120, 31, 111, 30}, ""},
        {"PatchMmRbtn", "QRadioButton", "groupBox_2", {240, 34, 48, 20}, "mm"},
        {"PatchInchesRbtn", "QRadioButton", "groupBox_2", {298, 34, 64, 20}, "inches"},
        {"label_8", "QLabel", "groupBox_2", {10, 70, 101, 30}, "Width"},
        {"PatchWidthFullRbtn", "QRadioButton", "groupBox_2", {125, 74, 51, 20}, "19\""},
        {"PatchWidthHalfRbtn", "QRadioButton", "groupBox_2", {186, 74, 45, 20}, "10\""},
        {"label_7", "QLabel", "groupBox_2", {20, 110, 91, 30}, "Height"},
        {"PatchUnitsTextBox", "QSpinBox", "groupBox_2", {120, 110, 131, 30}, ""},
        {"label_9", "QLabel", "groupBox_2", {260, 110, 91, 30}, "Unit(s)"},
        {"CreatePatchBtn", "QPushButton", "tab", {190, 500, 131, 32}, "Create"},
        {"groupBox_4", "QGroupBox", "tab_2", {10, 10, 241, 181}, "Set Properties"},
        {"label_12", "QLabel", "groupBox_4", {43, 26, 55, 30}, "Sysname"},
        {"TermNameTextBox", "QTextEdit", "groupBox_4", {108, 26, 121, 30}, ""},
        {"CheckTermDuplicatesCheckBox",
         "QCheckBox",
         "groupBox_4",
         {110, 60, 121, 20},
         "Check Sysname"},
        {"label_10", "QLabel", "groupBox_4", {8, 85, 91, 30}, "Start Number"},
        {"TermStartNumberTextBox", "QSpinBox", "groupBox_4", {108, 87, 121, 30}, ""},
        {"label_11", "QLabel", "groupBox_4", {7, 130, 91, 30}, "Row/Side"},
        {"TermDirectionATextBox", "QTextEdit", "groupBox_4", {108, 130, 41, 30}, ""},
        {"TermDirectionBTextBox", "QTextEdit", "groupBox_4", {160, 130, 41, 30}, ""},
        {"groupBox_5", "QGroupBox", "tab_2", {260, 10, 231, 181}, "Set Dimensions"},
        {"label_14", "QLabel", "groupBox_5", {15, 30, 41, 30}, "Depth"},
        {"TermDepthTextBox", "QSpinBox", "groupBox_5", {64, 30, 81, 30}, ""},
        {"TermMmRbtn", "QRadioButton", "groupBox_5", {160, 25, 48, 20}, "mm"},
        {"TermInchesRbtn", "QRadioButton", "groupBox_5", {160, 45, 71, 20}, "inches"},
        {"label_13", "QLabel", "groupBox_5", {14, 76, 41, 30}, "Width"},
        {"TermFullWidthRbtn", "QRadioButton", "groupBox_5", {69, 80, 51, 20}, "19\""},
        {"TermHalfWidthRbtn", "QRadioButton", "groupBox_5", {130, 80, 45, 20}, "10\""},
        {"label_16", "QLabel", "groupBox_5", {14, 126, 41, 30}, "Height"},
        {"TermUnitsTextBox", "QSpinBox", "groupBox_5", {64, 126, 91, 30}, ""},
        {"label_15", "QLabel", "groupBox_5", {160, 126, 41, 30}, "Unit(s)"},
        {"groupBox_6", "QGroupBox", "tab_2", {9, 189, 481, 315}, "Choose Connectors"},
        {"TermCustomConnectorSearch", "QTextEdit", "groupBox_6", {10, 30, 201, 25}, ""},
        {"TermAvailableConnectorsListBox", "QListView", "groupBox_6", {10, 61, 201, 211}, ""},
        {"TermAddConnectorToSelectedBtn",
         "QPushButton",
         "groupBox_6",
         {220, 101, 61, 61},
         "> Add >"},
        {"TermSelectedConnectorsListBox", "QListView", "groupBox_6", {290, 30, 180, 241}, ""},
        {"TermCustomConnectorsTextBox", "QLineEdit", "groupBox_6", {12, 280, 131, 25}, ""},
        {"TermAddCustomBtn", "QPushButton", "groupBox_6", {150, 277, 25, 31}, "+"},
        {"TermRemoveCustomBtn", "QPushButton", "groupBox_6", {180, 277, 25, 31}, "-"},
        {"TermSelectedConnectorUpBtn", "QPushButton", "groupBox_6", {290, 277, 25, 31}, "\u2191"},
        {"TermSelectedConnectorDownBtn", "QPushButton", "groupBox_6", {320, 277, 25, 31}, "\u2193"},
        {"TermSelectedConnectorDeleteBtn", "QPushButton", "groupBox_6", {380, 277, 25, 31}, "-"},
        {"TermSelectedConnectorsClearBtn", "QPushButton", "groupBox_6", {440, 277, 25, 31}, "X"},
        {"CreateTermBtn", "QPushButton", "tab_2", {141, 510, 106, 32}, "Create Panel"},
        {"CreateSinglePoleBtn", "QPushButton", "tab_2", {261, 510, 106, 32}, "Single Pole"},
        {"ImportTxtBTN", "QPushButton", "tab_3", {180, 40, 100, 32}, "Import File"},
        {"ExportTxtBTN", "QPushButton", "tab_3", {180, 90, 100, 32}, "Export file"},
        {"label_18", "QLabel", "tab_3", {115, 140, 111, 20}, "Patch Panel Width"},
        {"PatchPanelWidthTextBox", "QLineEdit", "tab_3", {240, 140, 91, 21}, ""},
        {"label_17", "QLabel", "tab_3", {80, 170, 151, 20}, "Termination Panel Width"},
        {"TermPanelWidthTextBox", "QLineEdit", "tab_3", {240, 170, 91, 21}, ""},
        {"groupBox_3", "QGroupBox", "centralwidget", {10, 600, 501, 121}, "Edit Panels"},
        {"RotatePanelBtn", "QPushButton", "groupBox_3", {100, 40, 0, 0}, "Rotate Panel"},
        {"HuhSysnameBtn", "QPushButton", "groupBox_3", {230, 40, 0, 0}, "Hide/Show Sysname"},
        {"MoveSysnameBtn", "QPushButton", "groupBox_3", {101, 71, 0, 0}, "Move Sysname"},
        {"ChangeTextPropertiesBtn",
         "QPushButton",
         "groupBox_3",
         {230, 71, 0, 0},
         "Change Text Properties"},
    };
    for (const Widget& w : widgets) {
        SCOPED_TRACE(w.name);
        QWidget* widget = window()->findChild<QWidget*>(w.name);
        ASSERT_NE(widget, nullptr);
        // className is compared exactly, so a subclass of the expected widget fails this check.
        EXPECT_STREQ(widget->metaObject()->className(), w.className);
        ASSERT_NE(widget->parentWidget(), nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), w.parent);
        EXPECT_EQ(widget->geometry(), w.geometry);
        // Only buttons, labels and group boxes supply a text; every other widget leaves it empty,
        // which matches its "" entry in the table.
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text = button->text();
        else if (auto* label = qobject_cast<QLabel*>(widget))
            text = label->text();
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            text = group->title();
        EXPECT_EQ(text, QString::fromUtf8(w.text));
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            const QString name = w.name;
            // Labels are right-aligned and centred vertically, except the two unit labels, which
            // are left-aligned, and the two width labels on the Settings tab, which keep a new
            // QLabel's default alignment.
            Qt::Alignment expected = Qt::AlignRight | Qt::AlignVCenter;
            if (name == "label_9" || name == "label_15")
                expected = Qt::AlignLeft | Qt::AlignVCenter;
            if (name == "label_17" || name == "label_18")
                expected = QLabel().alignment();
            EXPECT_EQ(label->alignment() & ~Qt::AlignTrailing & ~Qt::AlignLeading,
                      expected & ~Qt::AlignTrailing & ~Qt::AlignLeading);
        }
        if (auto* edit = qobject_cast<QTextEdit*>(widget)) {
            // Tab moves focus out of a text field instead of typing a tab character into it.
            EXPECT_TRUE(edit->tabChangesFocus());
        }
        if (auto* list = qobject_cast<QListView*>(widget)) {
            // The connector lists can't be edited in place.
            EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
        }
    }

    auto* tabs = child<QTabWidget>("tabWidget");
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "Patch Panels");
    EXPECT_EQ(tabs->tabText(1), "Termination Panels");
    EXPECT_EQ(tabs->tabText(2), "Settings");
    EXPECT_EQ(tabs->currentIndex(), 0);
    // A zero maximum size holds the Edit Panels buttons at the 0x0 geometry that the table
    // expects.
    for (const char* name :
         {"RotatePanelBtn", "HuhSysnameBtn", "MoveSysnameBtn", "ChangeTextPropertiesBtn"})
        EXPECT_EQ(child<QPushButton>(name)->maximumSize(), QSize(0, 0)) << name;
    EXPECT_EQ(child<QTextEdit>("PatchDirectionATextBox")->placeholderText(), "A");
    EXPECT_EQ(child<QTextEdit>("TermDirectionBTextBox")->placeholderText(), "B");
}

TEST_F(PanelsWindow, FirstStartShowsTheDefaults)
{
    open();
    EXPECT_TRUE(child<QRadioButton>("PatchMmRbtn")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("TermMmRbtn")->isChecked());
    EXPECT_FALSE(child<QRadioButton>("PatchInchesRbtn")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("PatchWidthFullRbtn")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("TermFullWidthRbtn")->isChecked());
    // The default depth shows as 80 when millimetres are selected; StoredInchesOpenInInches shows
    // it as 3 with inches.
    EXPECT_EQ(child<QSpinBox>("PatchDepthTextBox")->text(), "80");
    EXPECT_EQ(child<QSpinBox>("TermDepthTextBox")->text(), "80");
    for (const char* name : {"PatchStartNumberTextBox", "PatchQuantityTextBox", "PatchUnitsTextBox",
                             "TermStartNumberTextBox", "TermUnitsTextBox"}) {
        EXPECT_EQ(child<QSpinBox>(name)->value(), 1) << name;
        // Every counting spin box runs from 1 to 99 and starts at 1.
        EXPECT_EQ(child<QSpinBox>(name)->minimum(), 1) << name;
        EXPECT_EQ(child<QSpinBox>(name)->maximum(), 99) << name;
    }
    EXPECT_EQ(child<QSpinBox>("PatchDepthTextBox")->maximum(), 2000);
    EXPECT_EQ(child<QSpinBox>("TermDepthTextBox")->minimum(), 0);
    EXPECT_TRUE(child<QCheckBox>("CheckPatchDuplicatesCheckBox")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("CheckTermDuplicatesCheckBox")->isChecked());
    EXPECT_EQ(child<QLineEdit>("PatchPanelWidthTextBox")->text(), "14");
    EXPECT_EQ(child<QLineEdit>("TermPanelWidthTextBox")->text(), "14");
    // The built-in connector catalogue, in this order; the selected list starts empty.
    EXPECT_EQ(catalogue(),
              (QStringList{"HDMI", "DVI", "BNC", "X3M", "X3F", "RJ45", "USB-A", "USB-B", "USB-C"}));
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
}

TEST_F(PanelsWindow, StoredInchesOpenInInches)
{
    // The unit is stored before the window is built, so the window must read it when it opens.
    AppSettings().setUseMillimeters(false);
    open();
    EXPECT_TRUE(child<QRadioButton>("PatchInchesRbtn")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("TermInchesRbtn")->isChecked());
    EXPECT_FALSE(child<QRadioButton>("PatchMmRbtn")->isChecked());
    EXPECT_EQ(child<QSpinBox>("PatchDepthTextBox")->text(), "3");
    EXPECT_EQ(child<QSpinBox>("TermDepthTextBox")->text(), "3");
}

// Picking a unit on either tab sets both tabs and saves the choice. A depth changes only while it
// still holds the old unit's default: the typed 45 stays, while the Termination tab's 80 becomes
// 3.
TEST_F(PanelsWindow, PickedUnitHoldsOnBothTabsAndSwapsOnlyDefaultDepths)
{
    open();
    child<QSpinBox>("PatchDepthTextBox")->setValue(45);
    child<QRadioButton>("TermInchesRbtn")->click();
    EXPECT_TRUE(child<QRadioButton>("TermInchesRbtn")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("PatchInchesRbtn")->isChecked());
    EXPECT_FALSE(child<QRadioButton>("TermMmRbtn")->isChecked());
    EXPECT_FALSE(child<QRadioButton>("PatchMmRbtn")->isChecked());
    EXPECT_FALSE(AppSettings().useMillimeters());
    EXPECT_EQ(child<QSpinBox>("PatchDepthTextBox")->text(), "45");
    EXPECT_EQ(child<QSpinBox>("TermDepthTextBox")->text(), "3");
    // The width buttons are a choice of their own.
    EXPECT_TRUE(child<QRadioButton>("PatchWidthFullRbtn")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("TermFullWidthRbtn")->isChecked());

    // 2 is not the inch default of 3, so it stays when switching back, while the Termination tab's
    // 3 returns to 80.
    child<QSpinBox>("PatchDepthTextBox")->setValue(2);
    child<QRadioButton>("PatchMmRbtn")->click();
    EXPECT_TRUE(child<QRadioButton>("PatchMmRbtn")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("TermMmRbtn")->isChecked());
    EXPECT_FALSE(child<QRadioButton>("PatchInchesRbtn")->isChecked());
    EXPECT_TRUE(AppSettings().useMillimeters());
    EXPECT_EQ(child<QSpinBox>("PatchDepthTextBox")->text(), "2");
    EXPECT_EQ(child<QSpinBox>("TermDepthTextBox")->text(), "80");

    // The width buttons form a separate group, so picking half width leaves millimetres selected.
    child<QRadioButton>("PatchWidthHalfRbtn")->click();
    EXPECT_FALSE(child<QRadioButton>("PatchWidthFullRbtn")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("PatchMmRbtn")->isChecked());
}

TEST_F(PanelsWindow, WidthFieldsStoreAFiniteWidthOfAtLeastFourteen)
{
    struct Case
    {
        const char* typed;
        double stored;
        const char* shown;
    };
    // Text that is not a finite number, or that is below 14, falls back to 14. Other values are
    // stored exactly and shown with six significant digits: 123.4567891 is stored in full but
    // shown as 123.457.
    const Case cases[] = {{"abc", 14, "14"},       {"9.5", 14, "14"},
                          {"20.50", 20.5, "20.5"}, {"nan", 14, "14"},
                          {"inf", 14, "14"},       {"-inf", 14, "14"},
                          {"", 14, "14"},          {"14", 14, "14"},
                          {"1e3", 1000, "1000"},   {"123.4567891", 123.4567891, "123.457"}};
    open();
    for (const char* field : {"PatchPanelWidthTextBox", "TermPanelWidthTextBox"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(field) + " " + c.typed);
            auto* edit = child<QLineEdit>(field);
            edit->setText(c.typed);
            // setText does not emit editingFinished, so the test emits it to run the window's
            // handler, as pressing Enter or leaving the field would.
            emit edit->editingFinished();
            EXPECT_EQ(edit->text(), c.shown);
            // A new AppSettings is created for each case, so it reads what the handler just
            // stored.
            AppSettings settings;
            const double stored = QString(field).startsWith("Patch")
                                      ? settings.PatchPanelWidth()
                                      : settings.TerminationPanelWidth();
            EXPECT_DOUBLE_EQ(stored, c.stored);
        }
    }
}

TEST_F(PanelsWindow, SettingsOutliveTheWindow)
{
    open();
    child<QLineEdit>("PatchPanelWidthTextBox")->setText("20.5");
    emit child<QLineEdit>("PatchPanelWidthTextBox")->editingFinished();
    child<QLineEdit>("TermPanelWidthTextBox")->setText("16");
    emit child<QLineEdit>("TermPanelWidthTextBox")->editingFinished();
    child<QRadioButton>("PatchInchesRbtn")->click();
    child<QLineEdit>("TermCustomConnectorsTextBox")->setText("XLR");
    child<QPushButton>("TermAddCustomBtn")->click();
    child<QSpinBox>("PatchQuantityTextBox")->setValue(12);

    // open() deletes the old window and builds a new one, so any value that comes back was read
    // from storage.
    window()->close();
    open();
    EXPECT_EQ(child<QLineEdit>("PatchPanelWidthTextBox")->text(), "20.5");
    EXPECT_EQ(child<QLineEdit>("TermPanelWidthTextBox")->text(), "16");
    EXPECT_TRUE(child<QRadioButton>("PatchInchesRbtn")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("TermInchesRbtn")->isChecked());
    EXPECT_EQ(catalogue().last(), "XLR");
    // Other fields start from the form again.
    EXPECT_EQ(child<QSpinBox>("PatchQuantityTextBox")->value(), 1);

    // The builders read the stored widths.
    AppSettings settings;
    EXPECT_DOUBLE_EQ(settings.PatchPanelWidth(), 20.5);
    EXPECT_DOUBLE_EQ(settings.TerminationPanelWidth(), 16);
    EXPECT_FALSE(settings.useMillimeters());
}

TEST_F(PanelsWindow, CreatePassesTheFormsValuesAndComesBack)
{
    open();
    setText("PatchNameTextBox", "PP7");
    setText("PatchConnectorTypeTextBox", "RJ45");
    setText("PatchDirectionATextBox", "Room 1");
    child<QSpinBox>("PatchStartNumberTextBox")->setValue(9);
    child<QSpinBox>("PatchQuantityTextBox")->setValue(3);
    child<QSpinBox>("PatchUnitsTextBox")->setValue(2);
    child<QRadioButton>("PatchWidthHalfRbtn")->click();
    child<QRadioButton>("PatchInchesRbtn")->click();
    // The point is queued before the click because the create asks for it during the click.
    pushInput("30,40");
    clickCreatePatch();

    EXPECT_TRUE(window()->isVisible());
    const std::vector<BlockReference> refs = references(database());
    // A quantity of 3 gives three row references.
    ASSERT_EQ(refs.size(), 3u);
    // Half width gives 10, inches turn the default depth into 3", and the height is the units
    // value 2. LOCATION stays empty even though Direction A was typed.
    const zentatest::AttributeTexts expected = {
        {"PATCHNAME", "PP7"}, {"LOCATION", ""},     {"QUANTITY", "3"},    {"TYPE", "RJ45"},
        {"PATCHHEIGHT", "2"}, {"PATCHWIDTH", "10"}, {"PATCHDEPTH", "3\""}};
    EXPECT_EQ(refs[0].attributes, expected);
    // The third row is two steps of 4 below the picked 30,40: 40 - 8 = 32.
    EXPECT_TRUE(near(refs[2].position, AcGePoint3d(30, 32, 0)));
    std::vector<std::string> labels;
    for (const Item& item : readBlock(refs[1].blockId))
        if (item.kind == "MTEXT")
            labels.push_back(item.contents);
    // The second row's texts: its number 10 (start number 9 plus one) twice, the typed direction
    // A, and "B" for the untouched B field.
    EXPECT_EQ(labels, (std::vector<std::string>{"10", "10", "Room 1", "B"}));
    // The fields keep their values.
    EXPECT_EQ(child<QTextEdit>("PatchNameTextBox")->toPlainText(), "PP7");

    // The same name again is refused by the builder; unticked it is drawn.
    auto box = zentatest::clickInNextModal("OK", "Duplicate element");
    pushInput("0,0");
    clickCreatePatch();
    EXPECT_TRUE(box->answered);
    EXPECT_EQ(references(database()).size(), 3u);
    child<QCheckBox>("CheckPatchDuplicatesCheckBox")->setChecked(false);
    clickCreatePatch();
    // With the check turned off, the same name draws three more rows: 3 + 3 = 6.
    EXPECT_EQ(references(database()).size(), 6u);
    EXPECT_TRUE(window()->isVisible());
}

TEST_F(PanelsWindow, DefaultFormDrawsAnUnnamedPatchPanel)
{
    open();
    pushInput("0,0");
    clickCreatePatch();
    const std::vector<BlockReference> refs = references(database());
    ASSERT_EQ(refs.size(), 1u);
    // An empty name with start number 1 gives the block name "_1".
    EXPECT_EQ(refs[0].block, "_1");
    const zentatest::AttributeTexts expected = {
        {"PATCHNAME", ""},    {"LOCATION", ""},     {"QUANTITY", "1"},   {"TYPE", ""},
        {"PATCHHEIGHT", "1"}, {"PATCHWIDTH", "19"}, {"PATCHDEPTH", "80"}};
    EXPECT_EQ(refs[0].attributes, expected);
}

TEST_F(PanelsWindow, TerminationButtonsDrawTheSelectedList)
{
    open();
    setText("TermNameTextBox", "TP1");
    // An empty list: the window hides and shows, nothing is drawn.
    child<QPushButton>("CreateTermBtn")->click();
    EXPECT_TRUE(window()->isVisible());
    EXPECT_TRUE(references(database()).empty());

    // makeCurrent returns false when no row shows the text, and ASSERT stops the test before the
    // add button is clicked on a wrong row.
    ASSERT_TRUE(makeCurrent("TermAvailableConnectorsListBox", "RJ45"));
    child<QPushButton>("TermAddConnectorToSelectedBtn")->click();
    // A second click adds RJ45 again; the selected list accepts duplicates.
    child<QPushButton>("TermAddConnectorToSelectedBtn")->click();
    ASSERT_TRUE(makeCurrent("TermAvailableConnectorsListBox", "BNC"));
    child<QPushButton>("TermAddConnectorToSelectedBtn")->click();
    child<QSpinBox>("TermStartNumberTextBox")->setValue(5);
    child<QRadioButton>("TermHalfWidthRbtn")->click();
    pushInput("0,0");
    child<QPushButton>("CreateTermBtn")->click();
    std::vector<BlockReference> refs = references(database());
    ASSERT_EQ(refs.size(), 3u);
    EXPECT_EQ(refs[0].attribute("TYPE"), "RJ45");
    EXPECT_EQ(refs[1].attribute("TYPE"), "RJ45");
    EXPECT_EQ(refs[2].attribute("TYPE"), "BNC");
    // All the selected entries in order, with a comma after each, on every row.
    EXPECT_EQ(refs[0].attribute("FULL DESCRIPTION"), "RJ45,RJ45,BNC,");
    EXPECT_EQ(refs[0].attribute("TERMWIDTH"), "10");
    EXPECT_EQ(refs[0].attribute("TERMDEPTH"), "80");
    EXPECT_EQ(ofKind(readBlock(refs[0].blockId), "LINE").size(), 11u);
    // The selected list is kept after a create, so the Single Pole button below uses the same
    // three connectors.
    EXPECT_EQ(selected(), (QStringList{"RJ45", "RJ45", "BNC"}));

    setText("TermNameTextBox", "SP1");
    pushInput("50,0");
    child<QPushButton>("CreateSinglePoleBtn")->click();
    refs = references(database());
    // Single Pole draws three more rows from the same selection, under the new name.
    ASSERT_EQ(refs.size(), 6u);
    EXPECT_EQ(refs[3].attribute("TERMNAME"), "SP1");
    EXPECT_EQ(ofKind(readBlock(refs[3].blockId), "LINE").size(), 5u);
    EXPECT_TRUE(window()->isVisible());
}

TEST_F(PanelsWindow, ErrorDuringCreateIsShownAndTheWindowComesBack)
{
    open();
    setText("PatchNameTextBox", "PP1");
    // The host fails while the drag is being cancelled.
    zhost::setCommandLineSink([](const std::string& text) {
        if (text.find("*Cancel*") != std::string::npos)
            throw std::runtime_error("host failure");
    });
    // The exception must appear in a box with this title and text, and the box is answered OK in
    // advance.
    auto box = zentatest::clickInNextModal("OK", "CreatePanel Error", "Exception:\nhost failure");
    // The queued escape cancels the drag, and that cancel makes the host echo the text the sink
    // throws on.
    pushInput("escape");
    clickCreatePatch();
    // The sink is cleared before the checks so that later output in this test cannot throw.
    zhost::setCommandLineSink(nullptr);

    EXPECT_TRUE(box->answered);
    EXPECT_TRUE(window()->isVisible());
    // The lock depth back at zero shows that the database locks were released even though the
    // create ended by an exception.
    EXPECT_EQ(zhost::totalLockDepth(), 0);
    EXPECT_TRUE(references(database()).empty());
}

TEST_F(PanelsWindow, EditPanelsButtonsDoNothing)
{
    open();
    for (const char* name :
         {"RotatePanelBtn", "HuhSysnameBtn", "MoveSysnameBtn", "ChangeTextPropertiesBtn"})
        child<QPushButton>(name)->click();
    EXPECT_TRUE(references(database()).empty());
    // An empty transcript shows that the buttons echoed nothing to the command line.
    EXPECT_TRUE(transcript().empty()) << transcript();
}
