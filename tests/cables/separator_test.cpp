// Texts a user types into the cable data's fields: a "|" or a NUL is refused with a box at every
// place (system-name dialog, cable rename dialog, MarkCables prefix and suffix) and nothing is
// taken or drawn; the same texts without it are taken.
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <functional>
#include <memory>

#include "GUI/CheckUniqueNameMultiple.h"
#include "GUI/MarkCables.h"
#include "GUI/RenameItem.h"
#include "GUI/ReportDataText.h"
#include "cables_support.h"
#include "modalanswer.h"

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
    for (const Place& place : places()) {
        for (const auto& text : texts) {
            auto box = zentatest::clickInNextModal("OK", place.title, text.refusal);
            EXPECT_FALSE(place.submit(place.field, text.text))
                << place.name << " " << text.text.toStdString();
            EXPECT_TRUE(box->answered) << place.name;
            // Each place names its own field.
            EXPECT_EQ(box->text.toStdString(), std::string(place.what) + " " + text.refusal)
                << place.name;
            EXPECT_EQ(zentatest::clearModalAnswers(), 0) << place.name;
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
