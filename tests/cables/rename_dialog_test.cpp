// The rename dialog: the three texts stored on "Ok", empty after a rejection, the spin box's
// range.
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "GUI/RenameItem.h"
#include "zentatest.h"

namespace {

// Adds nothing to ZentaTest; each test builds its own RenameItem, so the stored texts never carry
// over from one test to the next.
class RenameDialog : public ZentaTest
{
};

TEST_F(RenameDialog, OkStoresTheTextsAsTyped)
{
    RenameItem dialog;
    EXPECT_EQ(dialog.objectName(), "RenameItem");
    EXPECT_EQ(dialog.windowTitle(), "Dialog");
    EXPECT_EQ(dialog.size(), QSize(404, 143));
    // The callback acts on the next modal window, the one exec() below opens, so exec() returns
    // once the callback clicks "SubmitBtn".
    zentatest::answerNextModal([](QWidget* window) {
        window->findChild<QLineEdit*>("PrefixTextBox")->setText(" C- ");
        window->findChild<QSpinBox*>("StartNumberTextBox")->setValue(12);
        window->findChild<QLineEdit*>("SuffixTextBox")->setText("/A");
        window->findChild<QPushButton*>("SubmitBtn")->click();
    });
    EXPECT_EQ(dialog.exec(), 1);
    // The spaces around " C- " come back as typed, with no trimming.
    EXPECT_EQ(dialog.ReturnPrefix(), " C- ");
    // The start number comes back as the text of the spin box value, so 12 reads "12".
    EXPECT_EQ(dialog.ReturnStartNumber(), "12");
    EXPECT_EQ(dialog.ReturnSuffix(), "/A");
}

TEST_F(RenameDialog, OkWithoutInputGivesZero)
{
    RenameItem dialog;
    zentatest::answerNextModal(
        [](QWidget* window) { window->findChild<QPushButton*>("SubmitBtn")->click(); });
    // An untouched spin box holds its minimum, 0, so the start number reads "0" rather than empty.
    EXPECT_EQ(dialog.exec(), 1);
    EXPECT_EQ(dialog.ReturnPrefix(), "");
    EXPECT_EQ(dialog.ReturnStartNumber(), "0");
    EXPECT_EQ(dialog.ReturnSuffix(), "");
}

TEST_F(RenameDialog, RejectedDialogKeepsEmptyTexts)
{
    RenameItem dialog;
    zentatest::answerNextModal([](QWidget* window) {
        window->findChild<QLineEdit*>("PrefixTextBox")->setText("X");
        // Rejecting gives exec() the result 0, and the "X" typed before it is never stored, so
        // every getter stays empty.
        static_cast<QDialog*>(window)->reject();
    });
    EXPECT_EQ(dialog.exec(), 0);
    EXPECT_TRUE(dialog.ReturnPrefix().isEmpty());
    EXPECT_TRUE(dialog.ReturnStartNumber().isEmpty());
    EXPECT_TRUE(dialog.ReturnSuffix().isEmpty());
}

TEST_F(RenameDialog, StartNumberStaysBetween0And99)
{
    RenameItem dialog;
    auto* spin = dialog.findChild<QSpinBox*>("StartNumberTextBox");
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->minimum(), 0);
    EXPECT_EQ(spin->maximum(), 99);
    // The spin box clamps 150 to its maximum, 99.
    spin->setValue(150);
    EXPECT_EQ(spin->value(), 99);
}

} // namespace
