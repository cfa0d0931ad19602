// Texts a user types that become a block name, an attribute or the cable data: a "|" or a NUL
// is refused with a box at every place (system-name dialog, cable rename dialog, MarkCables
// prefix and suffix, the Racks and Panels windows, the project attribute dialog), nothing is
// taken or drawn and the command ends; the same texts without it are taken. Texts that reach no
// cable data (panel direction texts, project attribute names) refuse the NUL alone.
#include <QAbstractItemModel>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>

#include <chrono>
#include <functional>
#include <memory>

#include "GUI/AddParameter.h"
#include "GUI/AppSettings.h"
#include "GUI/CheckUniqueNameMultiple.h"
#include "GUI/MarkCables.h"
#include "GUI/Panels.h"
#include "GUI/Racks.h"
#include "GUI/RenameItem.h"
#include "GUI/ReportDataText.h"
#include "cables_support.h"
#include "modalanswer.h"
#include "watchdog.h"

using namespace cables;

namespace {

class SeparatorInTypedTexts : public ZentaTest
{
};

struct Place
{
    const char* name;
    const char* field; // object name of the line edit
    const char* title; // title of the refusal box
    const char* what;  // how the refusal names the field
    // Opens the place with `text` in the field, presses its button; whether the text was taken.
    std::function<bool(const char* field, const QString& text)> submit;
    // The field takes a "|": it reaches no cable data.
    bool separatorAllowed = false;
};

bool systemNameDialog(const char* field, const QString& text)
{
    CheckUniqueNameMultiple dialog("CAM", false, "1", false, nullptr);
    dialog.findChild<QLineEdit*>(field)->setText(text);
    dialog.findChild<QPushButton*>("pushButton_2")->click();
    return dialog.result() == QDialog::Accepted;
}

bool renameDialog(const char* field, const QString& text)
{
    RenameItem dialog;
    dialog.findChild<QLineEdit*>(field)->setText(text);
    dialog.findChild<QPushButton*>("SubmitBtn")->click();
    return dialog.result() == QDialog::Accepted;
}

// A label run that is let through asks for a pick (no input answers Escape: nothing drawn).
bool markCables(const char* field, const QString& text)
{
    MarkCables window;
    window.show();
    window.findChild<QLineEdit*>(field)->setText(text);
    const std::string before = zhost::transcript();
    window.findChild<QPushButton*>("OK_2")->click();
    EXPECT_TRUE(window.isVisible());
    return zhost::transcript() != before;
}

void typeInto(QWidget* window, const char* field, const QString& text)
{
    QWidget* edit = zentatest::namedChild<QWidget>(window, field);
    if (auto* box = qobject_cast<QTextEdit*>(edit))
        box->setPlainText(text);
    else if (auto* line = qobject_cast<QLineEdit*>(edit))
        line->setText(text);
}

// Chooses the first connector of the catalogue for a termination panel.
void chooseFirstConnector(QWidget* window)
{
    auto* list = zentatest::namedChild<QListView>(window, "TermAvailableConnectorsListBox");
    list->setCurrentIndex(list->model()->index(0, 0));
    zentatest::namedChild<QPushButton>(window, "TermAddConnectorToSelectedBtn")->click();
}

// A window's button after the text was typed; a text let through starts the command, which asks
// for a point (no input answers Escape), or adds a catalogue connector.
template <class Window>
std::function<bool(const char*, const QString&)> inWindow(const char* button,
                                                          bool termConnector = false)
{
    return [button, termConnector](const char* field, const QString& text) {
        Window window(nullptr);
        window.show();
        if (termConnector)
            chooseFirstConnector(&window);
        typeInto(&window, field, text);
        const std::string before = zhost::transcript();
        const QStringList connectors = AppSettings().Connectors();
        zentatest::namedChild<QPushButton>(&window, button)->click();
        EXPECT_TRUE(window.isVisible());
        return zhost::transcript() != before || AppSettings().Connectors() != connectors;
    };
}

// A connector name that reached the catalogue from elsewhere (a catalogue file), chosen for a
// termination panel.
bool chosenConnector(const char*, const QString& text)
{
    AppSettings().setConnectors({text});
    Panels window(nullptr);
    window.show();
    chooseFirstConnector(&window);
    const std::string before = zhost::transcript();
    zentatest::namedChild<QPushButton>(&window, "CreateTermBtn")->click();
    return zhost::transcript() != before;
}

bool projectAttribute(const char* field, const QString& text)
{
    AddParameter dialog(QDir::tempPath() + "/ZentaParameters.sqlite3", nullptr);
    dialog.findChild<QLineEdit*>(field)->setText(text);
    dialog.findChild<QPushButton*>("AddBtn")->click();
    return dialog.result() == QDialog::Accepted;
}

const std::vector<Place>& places()
{
    static const std::vector<Place> all = {
        {"system name", "SysnameTextBox", "System Name", "The system name", systemNameDialog},
        {"number", "NumberTextBox", "System Name", "The number", systemNameDialog},
        {"location", "LocationTextBox", "System Name", "The location", systemNameDialog},
        {"rename prefix", "PrefixTextBox", "Rename", "The prefix", renameDialog},
        {"rename suffix", "SuffixTextBox", "Rename", "The suffix", renameDialog},
        {"marking prefix", "FirstPart_TextBox_2", "MarkCables", "The prefix", markCables},
        {"marking suffix", "Suffix_TextBox_2", "MarkCables", "The suffix", markCables},
        {"rack name", "RackNameTextBox", "DrawRack", "The rack name",
         inWindow<Racks>("RackDrawFrontBtn")},
        {"patch panel name", "PatchNameTextBox", "CreatePanel", "The panel name",
         inWindow<Panels>("CreatePatchBtn")},
        {"patch connector type", "PatchConnectorTypeTextBox", "CreatePanel", "The connector type",
         inWindow<Panels>("CreatePatchBtn")},
        {"patch direction A", "PatchDirectionATextBox", "CreatePanel", "Direction A",
         inWindow<Panels>("CreatePatchBtn"), true},
        {"patch direction B", "PatchDirectionBTextBox", "CreatePanel", "Direction B",
         inWindow<Panels>("CreatePatchBtn"), true},
        {"termination panel name", "TermNameTextBox", "CreatePanel", "The panel name",
         inWindow<Panels>("CreateTermBtn", true)},
        {"termination direction A", "TermDirectionATextBox", "CreatePanel", "Direction A",
         inWindow<Panels>("CreateTermBtn", true), true},
        {"single pole panel name", "TermNameTextBox", "CreatePanel", "The panel name",
         inWindow<Panels>("CreateSinglePoleBtn", true)},
        {"custom connector", "TermCustomConnectorsTextBox", "CreatePanel", "The connector type",
         inWindow<Panels>("TermAddCustomBtn")},
        {"connector from the catalogue", "", "CreatePanel", "The connector type", chosenConnector},
        {"project attribute", "lineEdit", "SchemesManager", "The project attribute",
         projectAttribute, true},
    };
    return all;
}

TEST_F(SeparatorInTypedTexts, RefusedWithABoxAtEveryPlace)
{
    const QString nul(QChar(u'\0'));
    const char* separator = "cannot contain \"|\": it separates the fields of the cable data.";
    const char* nulChar = "cannot contain the character U+0000: the drawing would keep only the "
                          "text before it.";
    const struct
    {
        QString text;
        const char* refusal; // the message after the field's name
    } texts[] = {
        {QStringLiteral("X|Y1"), separator},
        {QStringLiteral("C|"), separator},
        {QStringLiteral("|"), separator},
        // A NUL would end the stored text: "AB" alone in the attribute and the cable data.
        {"AB" + nul + "CD", nulChar},
        {nul, nulChar},
    };
    // A refused name must end the command: a hang (the search for a free block name) fails.
    const zentatest::Watchdog watchdog(std::chrono::seconds(120), "a refused typed name");
    for (const Place& place : places()) {
        for (const auto& text : texts) {
            const std::string what = std::string(place.name) + " " + text.text.toStdString();
            const std::string before = zhost::dumpDocument();
            if (place.separatorAllowed && text.refusal == separator) {
                EXPECT_TRUE(place.submit(place.field, text.text)) << what;
                zentatest::clearModalAnswers();
                continue;
            }
            auto box = zentatest::clickInNextModal("OK", place.title, text.refusal);
            EXPECT_FALSE(place.submit(place.field, text.text)) << what;
            EXPECT_TRUE(box->answered) << what;
            // Each place names its own field.
            EXPECT_EQ(box->text.toStdString(), std::string(place.what) + " " + text.refusal)
                << what;
            EXPECT_EQ(zentatest::clearModalAnswers(), 0) << what;
            EXPECT_EQ(zhost::dumpDocument(), before) << what;
        }
    }
    EXPECT_TRUE(cableList().isEmpty());
}

TEST_F(SeparatorInTypedTexts, TextsWithoutItAreTaken)
{
    for (const Place& place : places())
        EXPECT_TRUE(place.submit(place.field, QStringLiteral("X-Y 1/2"))) << place.name;
    EXPECT_EQ(zentatest::takeUnexpectedModalCount(), 0);
}

TEST_F(SeparatorInTypedTexts, MessageNamesTheField)
{
    EXPECT_TRUE(ReportDataText::HoldsSeparator("a|b"));
    EXPECT_FALSE(ReportDataText::HoldsSeparator("a/b"));
    EXPECT_EQ(ReportDataText::RefusalMessage("The prefix"),
              "The prefix cannot contain \"|\": it separates the fields of the cable data.");
    EXPECT_EQ(ReportDataText::NulRefusalMessage("The system name"),
              "The system name cannot contain the character U+0000: the drawing would keep only "
              "the text before it.");
}

} // namespace
