// The system-name dialog and the option chooser: forms, stored values, proposals, choices.
#include "placement_support.h"

#include "Classes/AutoCAD/CreateDevice.h"
#include "GUI/AppSettings.h"
#include "GUI/CheckUniqueNameMultiple.h"
#include "GUI/Options.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QTextEdit>

using namespace placement;

namespace {

// One expected child widget of a designer form. `checkForm` finds it by object name and compares
// its exact class, the object name of its parent, its geometry in the parent's coordinates and,
// when `text` is set, its visible text.
struct FormItem
{
    const char* name;
    const char* className;
    const char* parent;
    QRect geometry;
    const char* text; // label/button text or group title; nullptr: not checked
};

// Tries label, button, group box and line edit, in that order, and returns an empty string for any
// other class. Items of other classes, such as the `QTextEdit`, must therefore leave `text` as
// `nullptr`.
QString textOf(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->title();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    return QString();
}

// `findChild` searches the whole subtree, so nesting is checked only through the parent's name. An
// `ASSERT_NE` failure returns from `checkForm` itself, so one missing widget or parent leaves
// every later item unchecked.
void checkForm(QWidget* dialog, const std::vector<FormItem>& items)
{
    for (const FormItem& item : items) {
        // Tags every failure below with the item's object name, since one loop checks all items.
        SCOPED_TRACE(item.name);
        auto* widget = dialog->findChild<QWidget*>(item.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), item.className);
        ASSERT_NE(widget->parentWidget(), nullptr);
        // The parent is compared by object name rather than by pointer. That is why
        // `centralwidget` must itself be named in the form.
        EXPECT_EQ(widget->parentWidget()->objectName(), QString(item.parent));
        EXPECT_EQ(widget->geometry(), item.geometry);
        // Only `nullptr` skips the text check; an empty string is still compared, as for
        // `NumberTextBox`, which must start empty.
        if (item.text) {
            EXPECT_EQ(textOf(widget), QString::fromUtf8(item.text));
        }
    }
}

class SystemNameDialogTest : public ZentaTest
{
protected:
    // Places a block whose SYSNAME is name (no dialog).
    void placeNamed(const std::string& name)
    {
        // Draws one unit in single mode (multiple flag false, quantity "1"), so no dialog opens.
        // The pushed point is consumed by the drag, and the block gets `SYSNAME` = `name`, which
        // is what the first-available search scans.
        Device device;
        device.manufacturer = "Acme";
        device.model = "Cam-1";
        device.sysname = name;
        device.inputs = "LAN:1_RJ45(Stream)";
        device.outputs = "No";
        pushInput("0,0");
        CreateDevice::DrawDevice(device, {}, false, {}, {}, false, "1");
    }

    QString firstAvailable(const QString& base)
    {
        // The dialog is built but never executed. Clicking the button only writes the proposal
        // into `NumberTextBox`, which is read back as the proposed number.
        CheckUniqueNameMultiple dialog(base, false, "1", false, nullptr);
        dialog.findChild<QPushButton*>("GetFirstAvailableBtn")->click();
        EXPECT_EQ(dialog.ReturnNumber(), "") << "the stored number changes only on Ok";
        return dialog.findChild<QLineEdit*>("NumberTextBox")->text();
    }
};

} // namespace

TEST_F(SystemNameDialogTest, FormHasItsObjectsTextsAndGeometry)
{
    // The quantity "2" passed here must show up as the text of `QuantityTextBox`, and "CAM" as the
    // text of `SysnameTextBox`; the number and location boxes start empty.
    CheckUniqueNameMultiple dialog("CAM", false, "2", false, nullptr);
    EXPECT_EQ(dialog.objectName(), "CheckUniqueNameMultiple");
    EXPECT_EQ(dialog.windowTitle(), "System Name");
    // The dialog size and each widget rectangle are pinned exactly, so moving any widget in the
    // form breaks this test.
    EXPECT_EQ(dialog.size(), QSize(503, 240));
    checkForm(
        &dialog,
        {
            {"centralwidget", "QWidget", "CheckUniqueNameMultiple", QRect(0, 0, 521, 231), nullptr},
            {"label", "QLabel", "centralwidget", QRect(60, 30, 101, 16), "Sysname"},
            {"label_2", "QLabel", "centralwidget", QRect(250, 30, 101, 16), "Number"},
            {"label_3", "QLabel", "centralwidget", QRect(390, 30, 101, 16), "Quantity"},
            {"SysnameTextBox", "QLineEdit", "centralwidget", QRect(30, 60, 171, 21), "CAM"},
            {"NumberTextBox", "QLineEdit", "centralwidget", QRect(230, 60, 113, 21), ""},
            {"QuantityTextBox", "QLineEdit", "centralwidget", QRect(370, 60, 113, 21), "2"},
            {"label_4", "QLabel", "centralwidget", QRect(220, 90, 101, 16), "Location"},
            {"LocationTextBox", "QLineEdit", "centralwidget", QRect(130, 110, 241, 21), ""},
            {"GetFirstAvailableBtn", "QPushButton", "centralwidget", QRect(130, 140, 241, 32),
             "Get First Available"},
            {"pushButton_2", "QPushButton", "centralwidget", QRect(190, 190, 131, 31), "Ok"},
        });
    // The Ok button is looked up by its designer name `pushButton_2`, as every test in this
    // document does. Renaming it breaks all of them.
    auto* ok = dialog.findChild<QPushButton*>("pushButton_2");
    EXPECT_TRUE(ok->autoDefault());
    EXPECT_FALSE(ok->isFlat());
    EXPECT_EQ(ok->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    EXPECT_EQ(ok->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
    // No box has a validator or input mask. Any text, such as "abc" or "3 units", therefore
    // reaches Ok and is interpreted only afterwards (see `OkNumbersSeriesFromOne`).
    for (const char* box :
         {"SysnameTextBox", "NumberTextBox", "QuantityTextBox", "LocationTextBox"}) {
        auto* edit = dialog.findChild<QLineEdit*>(box);
        EXPECT_EQ(edit->validator(), nullptr) << box;
        EXPECT_TRUE(edit->inputMask().isEmpty()) << box;
    }
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
}

TEST_F(SystemNameDialogTest, GettersReturnStoredValuesOnlyAfterOk)
{
    // Before Ok the getters do not reflect the constructor's quantity. They return the base name,
    // empty number and location, and "1" as quantity, even though "5" was passed.
    CheckUniqueNameMultiple dialog("CAM", false, "5", false, nullptr);
    EXPECT_EQ(dialog.ReturnSysname(), "CAM");
    EXPECT_EQ(dialog.ReturnNumber(), "");
    EXPECT_EQ(dialog.ReturnLocation(), "");
    EXPECT_EQ(dialog.ReturnQuantity(), "1");

    // Typing into the boxes changes nothing stored; the check on the next line proves the getter
    // still returns the constructor's base.
    dialog.findChild<QLineEdit*>("SysnameTextBox")->setText("MIC");
    dialog.findChild<QLineEdit*>("LocationTextBox")->setText("Stage");
    EXPECT_EQ(dialog.ReturnSysname(), "CAM");

    // Only Ok copies the boxes into the stored values and accepts the dialog.
    dialog.findChild<QPushButton*>("pushButton_2")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ReturnSysname(), "MIC");
    EXPECT_EQ(dialog.ReturnLocation(), "Stage");
    EXPECT_EQ(dialog.ReturnQuantity(), "5");
    // With quantity "5" and an empty number box, Ok stores "1" so that a series of five starts at
    // 1.
    EXPECT_EQ(dialog.ReturnNumber(), "1");
}

TEST_F(SystemNameDialogTest, OkNumbersSeriesFromOne)
{
    // The rule the table pins is this. An empty number becomes "1" only when the quantity reads as
    // more than 1, and a typed number is kept. The returned quantity is the raw text, except that
    // an empty or blank quantity returns "1".
    struct Case
    {
        QString quantity, number;
        QString storedNumber, returnedQuantity;
    };
    // Worked rows: "3 units" reads as 3, so the number becomes "1". "abc" and "99999999999" read
    // as 1, so the number stays empty while the raw text is returned. "3" with "7" typed keeps
    // "7".
    const std::vector<Case> cases = {
        {"3", "", "1", "3"},   {"1", "", "", "1"},     {"", "", "", "1"},
        {"  ", "", "", "1"},   {"abc", "", "", "abc"}, {"3 units", "", "1", "3 units"},
        {" 2", "", "1", " 2"}, {"3", "7", "7", "3"},   {"99999999999", "", "", "99999999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("quantity \"" + c.quantity.toStdString() + "\" number \""
                     + c.number.toStdString() + "\"");
        // A fresh dialog per case, so no stored value carries over from the case before.
        CheckUniqueNameMultiple dialog("CAM", false, c.quantity, false, nullptr);
        dialog.findChild<QLineEdit*>("NumberTextBox")->setText(c.number);
        dialog.findChild<QPushButton*>("pushButton_2")->click();
        EXPECT_EQ(dialog.ReturnNumber(), c.storedNumber);
        EXPECT_EQ(dialog.ReturnQuantity(), c.returnedQuantity);
    }
}

TEST_F(SystemNameDialogTest, LockedFieldsShowButCannotBeEdited)
{
    // With both flags true the quantity and location boxes are disabled and the sysname box stays
    // enabled. The quantity still shows "1", and Ok returns it unchanged.
    CheckUniqueNameMultiple dialog("", true, "1", true, nullptr);
    auto* quantity = dialog.findChild<QLineEdit*>("QuantityTextBox");
    auto* location = dialog.findChild<QLineEdit*>("LocationTextBox");
    EXPECT_FALSE(quantity->isEnabled());
    EXPECT_FALSE(location->isEnabled());
    EXPECT_TRUE(dialog.findChild<QLineEdit*>("SysnameTextBox")->isEnabled());
    EXPECT_EQ(quantity->text(), "1");
    dialog.findChild<QPushButton*>("pushButton_2")->click();
    EXPECT_EQ(dialog.ReturnQuantity(), "1");
}

TEST_F(SystemNameDialogTest, FirstAvailableNumberSkipsTakenNames)
{
    struct Case
    {
        std::vector<std::string> names;
        QString base, proposed;
    };
    // Pinned proposals: `CAM1` and `CAM3` give 4, not the gap 2. `CAM9` and `CAM10` give 11. Names
    // with other characters before the base or after the digits (`XCAM5`, `CAM7X`, `CAMX`) are not
    // counted. The base is matched literally, so `AxB7` is not counted for "A.B" and "(P+)" is not
    // treated as a pattern.
    const std::vector<Case> cases = {
        {{}, "CAM", "1"},
        {{"CAM1", "CAM3"}, "CAM", "4"},
        {{"CAM1", "CAM3", "CAM12", "CAMX"}, "CAM", "4"},
        {{"CAM9"}, "CAM", "10"},
        {{"CAM9", "CAM10"}, "CAM", "11"},
        {{"A.B1", "AxB7"}, "A.B", "2"},
        {{"CAM1", "XCAM5", "CAM7X"}, "CAM", "2"},
        {{"(P+)2"}, "(P+)", "3"},
        {{"5", "CAM8"}, "", "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("base \"" + c.base.toStdString() + "\"");
        // Each case draws into a new document, so names placed for earlier cases are not counted.
        zhost::setCurrentDocument(zhost::newDocument());
        for (const std::string& name : c.names)
            placeNamed(name);
        EXPECT_EQ(firstAvailable(c.base), c.proposed);
    }
    // Puts the fixture's own document back as current for the rest of the run.
    zhost::setCurrentDocument(document());
}

TEST_F(SystemNameDialogTest, CancelledDialogIsRejected)
{
    CheckUniqueNameMultiple dialog("CAM", false, "1", false, nullptr);
    // Arranges for the next modal dialog shown to be rejected. The returned state records whether
    // it was answered and the dialog's title.
    auto state = zentatest::rejectNextModal();
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(state->answered);
    EXPECT_EQ(state->title, "System Name");
}

// ---- Option chooser ----------------------------------------------------------------------

namespace {

class OptionsDialogTest : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        // The catalogue must exist before any `Options` dialog is built, because the description
        // and mode label are looked up in it by option name.
        buildSampleCatalogue();
    }

    static QListView* possible(Options& d)
    {
        return d.findChild<QListView*>("PossibleOptionsListView");
    }
    static QListView* selected(Options& d)
    {
        return d.findChild<QListView*>("SelectedOptionsListView");
    }
    static QPushButton* button(Options& d, const char* name)
    {
        return d.findChild<QPushButton*>(name);
    }

    // Sets the current index without emitting `clicked`. The current row is what Add and Remove
    // act on.
    static void pick(QListView* view, int row)
    {
        view->setCurrentIndex(view->model()->index(row, 0));
    }

    // Emits `clicked` as a mouse click would, which is what fills the description. It does not
    // change the current index, which is why tests that add call `pick` as well.
    static void click(QListView* view, int row)
    {
        emit view->clicked(view->model()->index(row, 0));
    }
};

} // namespace

TEST_F(OptionsDialogTest, FormHasItsObjectsTextsAndGeometry)
{
    // The arguments are the option names for the possible list, the maker name shown in the mode
    // label, and the hard/soft flag.
    Options dialog({"A"}, "Altrivox", true, nullptr);
    EXPECT_EQ(dialog.objectName(), "Options");
    EXPECT_EQ(dialog.size(), QSize(682, 529));
    // `SubmitBtn` is the one widget parented directly to the dialog rather than to
    // `centralwidget`, and its rectangle lies below the central widget's 481-pixel height.
    checkForm(
        &dialog,
        {
            {"centralwidget", "QWidget", "Options", QRect(0, 0, 681, 481), nullptr},
            {"groupBox", "QGroupBox", "centralwidget", QRect(10, 0, 281, 481), "List of options"},
            {"PossibleOptionsListView", "QListView", "groupBox", QRect(10, 50, 256, 421), nullptr},
            {"groupBox_2", "QGroupBox", "centralwidget", QRect(410, 170, 261, 311),
             "Selected Options"},
            {"SelectedOptionsListView", "QListView", "groupBox_2", QRect(10, 30, 241, 271),
             nullptr},
            {"DescriptionTextBox", "QTextEdit", "centralwidget", QRect(410, 81, 261, 81), nullptr},
            {"label", "QLabel", "centralwidget", QRect(410, 60, 181, 21),
             "Selected Option's description"},
            {"AddBtn", "QPushButton", "centralwidget", QRect(310, 170, 81, 61), "\xC2\xBB"},
            {"RemoveBtn", "QPushButton", "centralwidget", QRect(310, 230, 81, 61), "\xC2\xAB"},
            {"ModeLabel", "QLabel", "centralwidget", QRect(410, 40, 251, 20), "TextLabel"},
            {"SubmitBtn", "QPushButton", "Options", QRect(480, 490, 131, 32), "Ok"},
        });
    EXPECT_EQ(dialog.findChild<QLabel*>("ModeLabel")->alignment(), Qt::AlignCenter);
    // The description box starts empty, until a list entry is clicked.
    EXPECT_TRUE(dialog.findChild<QTextEdit*>("DescriptionTextBox")->toPlainText().isEmpty());
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
}

TEST_F(OptionsDialogTest, TitleNamesTheKind)
{
    // The flag chooses the title only through its value: `true` gives "Hard" and `false` gives
    // "Soft". The empty list is enough to build the dialog.
    Options hard({}, "Altrivox", true, nullptr);
    Options soft({}, "Altrivox", false, nullptr);
    EXPECT_EQ(hard.windowTitle(), "Choose Hard Options");
    EXPECT_EQ(soft.windowTitle(), "Choose Soft Options");
}

TEST_F(OptionsDialogTest, AddAndRemoveKeepDuplicatesInOrder)
{
    Options dialog({"A", "B", "A"}, "Altrivox", true, nullptr);
    // Names are listed as given, with no deduplication, so three rows appear for two distinct
    // names.
    EXPECT_EQ(possible(dialog)->model()->rowCount(), 3) << "duplicates are listed";

    pick(possible(dialog), 0);
    // Add appends a copy of the current possible row to the end of the selected list; the possible
    // list keeps all its rows.
    button(dialog, "AddBtn")->click();
    pick(possible(dialog), 1);
    button(dialog, "AddBtn")->click();
    pick(possible(dialog), 0);
    button(dialog, "AddBtn")->click();
    EXPECT_EQ(dialog.getSelectedOptions(), (QList<QString>{"A", "B", "A"}));

    // Removing the third row removes the first "A".
    pick(selected(dialog), 2);
    button(dialog, "RemoveBtn")->click();
    EXPECT_EQ(dialog.getSelectedOptions(), (QList<QString>{"B", "A"}));

    // Nothing selected: the list stays.
    button(dialog, "RemoveBtn")->click();
    EXPECT_EQ(dialog.getSelectedOptions(), (QList<QString>{"B", "A"}));
    // Neither adding nor removing touches the possible list, which still has its three rows.
    EXPECT_EQ(possible(dialog)->model()->rowCount(), 3);
}

TEST_F(OptionsDialogTest, ClickShowsTheCatalogueDescription)
{
    // "opt-sdi" exists in the catalogue only under another letter case; "OPT-MISSING" is not in it
    // at all.
    Options dialog({"opt-sdi", "OPT-MISSING"}, "Altrivox", true, nullptr);
    auto* description = dialog.findChild<QTextEdit*>("DescriptionTextBox");
    auto* mode = dialog.findChild<QLabel*>("ModeLabel");

    click(possible(dialog), 0); // names match without regard to case
    EXPECT_EQ(description->toPlainText(), "SDI input card");
    // The mode label shows the maker and the catalogue's spelling of the option, not the
    // lower-case text from the list.
    EXPECT_EQ(mode->text(), "Altrivox OPT-SDI");

    pick(possible(dialog), 0);
    button(dialog, "AddBtn")->click();
    // Cleared so that the next check proves a click in the selected list fills the description on
    // its own.
    description->clear();
    click(selected(dialog), 0);
    EXPECT_EQ(description->toPlainText(), "SDI input card");

    click(possible(dialog), 1);
    EXPECT_EQ(description->toPlainText(), "");
    // For a name missing from the catalogue the description is empty and the label is a single
    // space, not an empty string.
    EXPECT_EQ(mode->text(), " ");

    // A soft dialog finds its description among the soft options of the catalogue.
    Options soft({"OPT-4K"}, "Altrivox", false, nullptr);
    click(soft.findChild<QListView*>("PossibleOptionsListView"), 0);
    EXPECT_EQ(soft.findChild<QTextEdit*>("DescriptionTextBox")->toPlainText(),
              "4K scaling on every output");
    EXPECT_EQ(soft.findChild<QLabel*>("ModeLabel")->text(), "Altrivox OPT-4K");
}

TEST_F(OptionsDialogTest, OkAcceptsEvenAnEmptySelection)
{
    Options dialog({"A"}, "Altrivox", false, nullptr);
    // The lambda runs once the dialog is shown modally and presses Ok with nothing selected.
    auto state = zentatest::answerNextModal(
        [](QWidget* w) { w->findChild<QPushButton*>("SubmitBtn")->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(state->answered);
    // Ok accepts even an empty selection; the caller receives an empty list rather than a
    // rejection.
    EXPECT_TRUE(dialog.getSelectedOptions().isEmpty());
}
