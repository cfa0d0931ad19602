// The Racks window and the BlocksAlign dialog driven headlessly: their forms, buttons, settings,
// the strings they queue for the host and the errors their slots catch.
#include "rackprobe.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>

#include <limits>
#include <stdexcept>

#include "modalanswer.h"

#include "Classes/AutoCAD/CreateRack.h"
#include "GUI/AppSettings.h"
#include "GUI/BlocksAlign.h"
#include "GUI/Racks.h"

using namespace racks;

namespace {

// Fixture for the Racks window. It keeps a guarded pointer to every window it opens, so the
// teardown can remove whatever a test left open.
class RacksWindowTest : public ZentaTest
{
protected:
    // Opens a top-level Racks window. With WA_DeleteOnClose, close() schedules deletion rather
    // than only hiding the window, so a test that closes it must flush deferred deletes before a
    // QPointer to it reads null.
    Racks* open()
    {
        auto* window = new Racks(nullptr);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        m_opened.push_back(window);
        return window;
    }
    // Resets the builder probe first, so a throwing probe set by one test cannot reach the next. A
    // QPointer is null once its widget is gone, and delete on null does nothing, so windows
    // already deleted are skipped. Deletions still posted are flushed before the base teardown.
    void TearDown() override
    {
        CreateRack::SetBuildProbeForTesting({});
        for (const QPointer<QWidget>& widget : m_opened)
            delete widget.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ZentaTest::TearDown();
    }

    // Guarded pointers to every widget opened by open() or openDialog(). The dialog fixture
    // derives from this one and fills the same list.
    std::vector<QPointer<QWidget>> m_opened;
};

} // namespace

TEST_F(RacksWindowTest, FormAsDrawnWithItsStartValues)
{
    Racks* window = open();
    EXPECT_EQ(window->windowTitle(), "ZENTA. Racks");
    EXPECT_EQ(window->objectName(), "Racks");
    // namedChild finds a child by object name. The expected geometry, tab texts and start values
    // pin the form as laid out.
    auto* tabs = zentatest::namedChild<QTabWidget>(window, "tabWidget");
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->geometry(), QRect(9, 9, 491, 401));
    EXPECT_EQ(tabs->tabText(0), "Draw Rack");
    EXPECT_EQ(tabs->tabText(1), "Rack Elevations");
    EXPECT_EQ(tabs->tabText(2), "Draw Modular Chassis");
    EXPECT_TRUE(
        zentatest::namedChild<QCheckBox>(window, "RackCheckDuplicatesCheckBox")->isChecked());
    auto* units = zentatest::namedChild<QSpinBox>(window, "RackUnitsTextBox");
    EXPECT_EQ(units->minimum(), 1);
    EXPECT_EQ(units->maximum(), 99);
    EXPECT_EQ(units->value(), 1);
    auto* depth = zentatest::namedChild<QSpinBox>(window, "RackDepthTextBox");
    EXPECT_EQ(depth->maximum(), 2000);
    EXPECT_EQ(depth->value(), 0);
    EXPECT_TRUE(zentatest::namedChild<QRadioButton>(window, "RackMmRbtn")->isChecked());
    EXPECT_TRUE(zentatest::namedChild<QRadioButton>(window, "RackFullWidthRbtn")->isChecked());
    EXPECT_EQ(zentatest::namedChild<QRadioButton>(window, "RackFullWidthRbtn")->text(), "19\"");
    EXPECT_EQ(zentatest::namedChild<QRadioButton>(window, "RackHalfWidthRbtn")->text(), "10\"");
    EXPECT_TRUE(
        zentatest::namedChild<QRadioButton>(window, "ChassisVerticalSlotsRbtn")->isChecked());
    auto* rows = zentatest::namedChild<QComboBox>(window, "ChassisRowsComboBox");
    auto* slotsBox = zentatest::namedChild<QComboBox>(window, "ChassisSlotsComboBox");
    // ASSERT rather than EXPECT, because the item reads below index into both lists and would read
    // past their ends on a shorter list.
    ASSERT_EQ(rows->count(), 10);
    ASSERT_EQ(slotsBox->count(), 32);
    EXPECT_EQ(rows->itemText(0), "1");
    EXPECT_EQ(rows->itemText(9), "10");
    EXPECT_EQ(slotsBox->itemText(31), "32");
    // The rows items carry only their text and no user data.
    EXPECT_FALSE(rows->itemData(0).isValid());
    EXPECT_TRUE(zentatest::namedChild<QTextEdit>(window, "RackNameTextBox")->tabChangesFocus());
}

// Clicks one button in each of the three pairs. Each pair must switch on its own, which fails if
// the six buttons share one exclusive group.
TEST_F(RacksWindowTest, EachRowOfRadioButtonsIsExclusiveOnItsOwn)
{
    Racks* window = open();
    zentatest::namedChild<QRadioButton>(window, "RackHalfWidthRbtn")->click();
    zentatest::namedChild<QRadioButton>(window, "RackInchesRbtn")->click();
    zentatest::namedChild<QRadioButton>(window, "ChassisHorizontalSlotsRbtn")->click();
    EXPECT_TRUE(zentatest::namedChild<QRadioButton>(window, "RackHalfWidthRbtn")->isChecked());
    EXPECT_FALSE(zentatest::namedChild<QRadioButton>(window, "RackFullWidthRbtn")->isChecked());
    EXPECT_TRUE(zentatest::namedChild<QRadioButton>(window, "RackInchesRbtn")->isChecked());
    EXPECT_FALSE(zentatest::namedChild<QRadioButton>(window, "RackMmRbtn")->isChecked());
    EXPECT_TRUE(
        zentatest::namedChild<QRadioButton>(window, "ChassisHorizontalSlotsRbtn")->isChecked());
    EXPECT_FALSE(
        zentatest::namedChild<QRadioButton>(window, "ChassisVerticalSlotsRbtn")->isChecked());
}

TEST_F(RacksWindowTest, UnitChoicePersistsForTheNextWindow)
{
    Racks* window = open();
    zentatest::namedChild<QRadioButton>(window, "RackInchesRbtn")->click();
    // The unit choice is written to AppSettings at the click, not when the window closes.
    EXPECT_FALSE(AppSettings().useMillimeters());
    window->close();
    // Runs the deletion the close scheduled, so the second window is a new instance that reads the
    // stored setting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    Racks* second = open();
    EXPECT_TRUE(zentatest::namedChild<QRadioButton>(second, "RackInchesRbtn")->isChecked());
    zentatest::namedChild<QRadioButton>(second, "RackMmRbtn")->click();
    EXPECT_TRUE(AppSettings().useMillimeters());
    EXPECT_TRUE(zentatest::namedChild<QRadioButton>(second, "RackMmRbtn")->isChecked());
    EXPECT_FALSE(zentatest::namedChild<QRadioButton>(second, "RackInchesRbtn")->isChecked());
}

TEST_F(RacksWindowTest, DrawButtonsPassTheFormToTheBuilder)
{
    Racks* window = open();
    zentatest::namedChild<QTextEdit>(window, "RackNameTextBox")->setPlainText("R7");
    zentatest::namedChild<QSpinBox>(window, "RackUnitsTextBox")->setValue(12);
    zentatest::namedChild<QSpinBox>(window, "RackDepthTextBox")->setValue(24);
    zentatest::namedChild<QRadioButton>(window, "RackInchesRbtn")->click();
    zentatest::namedChild<QRadioButton>(window, "RackHalfWidthRbtn")->click();
    // The provider runs when the builder asks for an insertion point. It records whether the
    // window was hidden at that moment and answers with the point 5,5.
    bool hiddenDuringDrag = false;
    zhost::setInputProvider([&](const zhost::InputRequest&) {
        hiddenDuringDrag = !window->isVisible();
        zhost::pushInput("5,5");
    });
    // Side is drawn before front, so refs[0] below is the side view and refs[1] the front view.
    zentatest::namedChild<QPushButton>(window, "RackDrawSideBtn")->click();
    zentatest::namedChild<QPushButton>(window, "RackDrawFrontBtn")->click();
    zhost::setInputProvider(nullptr);
    EXPECT_TRUE(hiddenDuringDrag);
    EXPECT_TRUE(window->isVisible());

    const std::vector<BlockReference> refs = blockReferences(database());
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[0].attribute("RACKVIEW"), "SIDE");
    // With inches chosen, the depth of 24 is written with an inch mark.
    EXPECT_EQ(refs[0].attribute("DEPTH"), "24\"");
    EXPECT_EQ(refs[0].attribute("SIZE"), "12");
    EXPECT_EQ(refs[1].attribute("RACKVIEW"), "FRONT");
    const Definition front = readDefinition(refs[1].blockId);
    ASSERT_FALSE(front.captions.empty());
    // The expected widths are 10 × 2.54 = 25.4 for the front, with the 10" half width chosen, and
    // 24 × 2.54 = 60.96 for the side, with a depth of 24.
    EXPECT_NEAR(front.captions[0].width, 25.4, 1e-9);
    const Definition side = readDefinition(refs[0].blockId);
    EXPECT_NEAR(side.captions[0].width, 60.96, 1e-9);
}

// A name with a line break makes the builder print the stop message and create no block
// definition, while the window is shown again.
TEST_F(RacksWindowTest, NameOverTwoLinesReachesTheBuilderWithItsBreak)
{
    Racks* window = open();
    zentatest::namedChild<QTextEdit>(window, "RackNameTextBox")->setPlainText("R1\nR2");
    zentatest::namedChild<QPushButton>(window, "RackDrawRearBtn")->click();
    EXPECT_NE(printed().find("\nCannot create the block definition. Operation stopped.\n"),
              std::string::npos)
        << printed();
    EXPECT_TRUE(blockDefinitions(database()).empty());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(RacksWindowTest, ErrorInTheBuilderGivesTheBoxAndTheWindowComesBack)
{
    // The probe throws inside the builder. The slot catches the exception and shows a box titled
    // DrawRack Error with the exception's text.
    CreateRack::SetBuildProbeForTesting([] { throw std::runtime_error("probe failure"); });
    Racks* window = open();
    zentatest::namedChild<QTextEdit>(window, "RackNameTextBox")->setPlainText("R1");
    // The answer is queued before the click because the box is modal and would block inside the
    // click.
    const auto box = zentatest::clickInNextModal("OK", "DrawRack Error", "probe failure");
    zentatest::namedChild<QPushButton>(window, "RackDrawFrontBtn")->click();
    EXPECT_TRUE(box->answered);
    EXPECT_TRUE(window->isVisible());
    // No document lock is left held after the exception.
    EXPECT_EQ(zhost::totalLockDepth(), 0);
    EXPECT_TRUE(blockReferences(database()).empty());
}

TEST_F(RacksWindowTest, FillRackClosesTheWindowAndQueuesTheCommand)
{
    Racks* window = open();
    // The guard turns null once the deferred deletion has run, showing the button closed the
    // window.
    QPointer<Racks> guard(window);
    zentatest::namedChild<QPushButton>(window, "FillRackBtn")->click();
    // Queued, not run: it runs once the slot has returned to the host's loop.
    EXPECT_EQ(zhost::sentStrings(), (std::vector<std::wstring>{L"FILLRACK\n"}));
    EXPECT_EQ(zhost::queuedStrings(), (std::vector<std::wstring>{L"FILLRACK\n"}));
    EXPECT_EQ(zhost::totalLockDepth(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    // Runs the queued command, so nothing is left in the host's queue when the test ends.
    zhost::runQueuedCommands();
}

TEST_F(RacksWindowTest, DrawFreeHidesAndShowsTheWindowAroundTheQueue)
{
    Racks* window = open();
    // DrawFree queues its command, and the window is visible again by the time the slot returns.
    zentatest::namedChild<QPushButton>(window, "DrawFreeBtn")->click();
    EXPECT_EQ(zhost::queuedStrings(), (std::vector<std::wstring>{L"DRAWFREE\n"}));
    EXPECT_TRUE(window->isVisible());
    zhost::runQueuedCommands();
}

TEST_F(RacksWindowTest, WithoutDocumentNothingIsQueued)
{
    // With no current document, neither button sends a string, yet FillRack still closes its
    // window.
    zhost::setCurrentDocument(nullptr);
    Racks* window = open();
    QPointer<Racks> guard(window);
    zentatest::namedChild<QPushButton>(window, "DrawFreeBtn")->click();
    EXPECT_TRUE(window->isVisible());
    zentatest::namedChild<QPushButton>(window, "FillRackBtn")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(zhost::sentStrings().empty());
    // Restores the fixture's document before the teardown runs.
    zhost::setCurrentDocument(document());
}

TEST_F(RacksWindowTest, ButtonsWithoutOperationChangeNothing)
{
    Racks* window = open();
    const std::string before = zhost::dumpDocument();
    // These buttons have no operation behind them. Clicking every one must leave the document
    // dump, the sent strings and the window's visibility as they were.
    for (const char* name :
         {"InsertDeviceBTN", "ChangeDeviceViewBtn", "MoveAttributesBtn", "DrawModularChassisBtn",
          "FillChassisBtn", "HuhRowsSlotsBtn", "ChassisChangeTextPropertiesBtn"})
        zentatest::namedChild<QPushButton>(window, name)->click();
    EXPECT_EQ(zhost::dumpDocument(), before);
    EXPECT_TRUE(zhost::sentStrings().empty());
    EXPECT_TRUE(window->isVisible());
}

// ---- BlocksAlign ------------------------------------------------------------------------

namespace {

// Derives from the Racks fixture to reuse m_opened and its teardown for dialogs.
class BlocksAlignDialogTest : public RacksWindowTest
{
protected:
    BlocksAlign* openDialog()
    {
        auto* dialog = new BlocksAlign(nullptr);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        m_opened.push_back(dialog);
        return dialog;
    }
};

} // namespace

// First use, with nothing stored: horizontal and a distance of 20. The dialog is not modal.
TEST_F(BlocksAlignDialogTest, FirstUseShowsHorizontalAndTwenty)
{
    BlocksAlign* dialog = openDialog();
    EXPECT_EQ(dialog->windowTitle(), "ZENTA Blocks Alignment");
    EXPECT_EQ(dialog->size(), QSize(514, 164));
    EXPECT_FALSE(dialog->isModal());
    EXPECT_TRUE(zentatest::namedChild<QRadioButton>(dialog, "HorizontalRbtn")->isChecked());
    EXPECT_FALSE(zentatest::namedChild<QRadioButton>(dialog, "VerticalRbtn")->isChecked());
    EXPECT_EQ(zentatest::namedChild<QLineEdit>(dialog, "DistanceLineEdit")->text(), "20");
    EXPECT_EQ(zentatest::namedChild<QLineEdit>(dialog, "DistanceLineEdit")->size(), QSize(200, 30));
    EXPECT_EQ(zentatest::namedChild<QPushButton>(dialog, "SubmitBtn")->text(), "OK");
}

TEST_F(BlocksAlignDialogTest, OkStoresTheChoicesClosesAndAligns)
{
    const AcDbObjectId ref = placeDevice(L"REF", 0, 100);
    const AcDbObjectId next = placeDevice(L"N", 50, 0);
    BlocksAlign* dialog = openDialog();
    QPointer<BlocksAlign> guard(dialog);
    zentatest::namedChild<QRadioButton>(dialog, "VerticalRbtn")->click();
    zentatest::namedChild<QLineEdit>(dialog, "DistanceLineEdit")->setText("12.5");
    // Three answers for the alignment that OK starts: pick the reference block at (0,100), pick
    // the block to move at (50,0), then enter to end the selection.
    zhost::pushInput({"pick 0,100", "pick 50,0", "enter"});
    zentatest::namedChild<QPushButton>(dialog, "SubmitBtn")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    // Both choices are stored when OK is pressed.
    EXPECT_EQ(AppSettings().alignType(), "Vertical");
    EXPECT_EQ(AppSettings().alignDistance(), 12.5);
    // The reference block keeps its place. The picked block moves onto the reference's x of 0,
    // below it.
    EXPECT_EQ(positionOf(ref), AcGePoint3d(0, 100, 0));
    EXPECT_EQ(positionOf(next), AcGePoint3d(0, 80 - 14.5, 0));

    // A new dialog presets the stored type and distance.
    BlocksAlign* again = openDialog();
    EXPECT_TRUE(zentatest::namedChild<QRadioButton>(again, "VerticalRbtn")->isChecked());
    EXPECT_EQ(zentatest::namedChild<QLineEdit>(again, "DistanceLineEdit")->text(), "12.5");
}

TEST_F(BlocksAlignDialogTest, DistanceThatIsNoFiniteNumberIsStoredAsZero)
{
    for (const char* text : {"abc", "nan", "inf", "-inf", ""}) {
        SCOPED_TRACE(text);
        // Reset to 7 in every round, so a stored 0 can only come from this round's text.
        AppSettings().setAlignDistance(7);
        BlocksAlign* dialog = openDialog();
        zentatest::namedChild<QLineEdit>(dialog, "DistanceLineEdit")->setText(text);
        zentatest::namedChild<QPushButton>(dialog, "SubmitBtn")->click();
        EXPECT_EQ(AppSettings().alignDistance(), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BlocksAlign* shown = openDialog();
        // The stored zero is shown back as "0".
        EXPECT_EQ(zentatest::namedChild<QLineEdit>(shown, "DistanceLineEdit")->text(), "0");
        shown->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(BlocksAlignDialogTest, StoredTypeOtherThanHorizontalPresetsVertical)
{
    // The comparison is case-sensitive: lower-case "horizontal" is not "Horizontal", so the
    // vertical button is preset.
    AppSettings().setAlignType("horizontal");
    BlocksAlign* dialog = openDialog();
    EXPECT_TRUE(zentatest::namedChild<QRadioButton>(dialog, "VerticalRbtn")->isChecked());
}

TEST_F(BlocksAlignDialogTest, ClosingWithoutOkStoresNothing)
{
    BlocksAlign* dialog = openDialog();
    zentatest::namedChild<QRadioButton>(dialog, "VerticalRbtn")->click();
    zentatest::namedChild<QLineEdit>(dialog, "DistanceLineEdit")->setText("5");
    // Closing without OK leaves the first-use values, Horizontal and 20, in the settings.
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(AppSettings().alignType(), "Horizontal");
    EXPECT_EQ(AppSettings().alignDistance(), 20);
}
