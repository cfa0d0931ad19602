// The script's window actions in this process: a window of the test's own, driven by name
// through the host's script runner.
#include "zentatest.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QPointer>

#include <memory>

#include "arxhost.h"
#include "hostui_support.h"

using hostui::TestWindow;

namespace {

class WindowActions : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        // TestWindow takes its default name "TestWindow", which the qualified names below begin
        // with.
        window = std::make_unique<TestWindow>();
        window->show();
    }
    void TearDown() override
    {
        // The window is destroyed before the base TearDown runs.
        window.reset();
        ZentaTest::TearDown();
    }

    // Runs the lines; the script must not stop.
    void run(const std::vector<std::string>& lines)
    {
        // Any stop fails the test, with the runner's message printed.
        runner.run(lines);
        EXPECT_FALSE(runner.stopped()) << runner.error();
    }

    // logged needs an exact entry; log() joins the entries for failure output.
    bool logged(const QString& entry) const { return window->log.contains(entry); }
    std::string log() const { return window->log.join(QLatin1Char('\n')).toStdString(); }

    std::unique_ptr<TestWindow> window;
    zhost::ScriptRunner runner;
};

} // namespace

TEST_F(WindowActions, ClickPressesTheButton)
{
    // A bare name and a window-qualified name reach the same button. A clean run leaves the
    // transcript empty.
    run({"click okButton", "click TestWindow.okButton"});
    EXPECT_EQ(window->log, QStringList({"clicked okButton", "clicked okButton"}));
    EXPECT_TRUE(transcript().empty()) << transcript();
}

TEST_F(WindowActions, TypeReplacesTheTextWithTheSignalsOfTyping)
{
    // Everything after the widget name is the text, spaces included, as in "Rack 1" and "first
    // line".
    run({"type nameEdit Rack 1", "type notesEdit first line", "type logEdit log text",
         "type countSpin 7", "type widthSpin 12.5", "type editableCombo three"});
    EXPECT_EQ(window->nameEdit->text(), "Rack 1");
    EXPECT_TRUE(logged("textEdited TestWindow.nameEdit Rack 1")) << log();
    EXPECT_TRUE(logged("textChanged TestWindow.nameEdit Rack 1")) << log();
    EXPECT_TRUE(logged("editingFinished TestWindow.nameEdit")) << log();
    // Edited before the editing is finished, as keys and then Enter would.
    EXPECT_LT(window->log.indexOf("textEdited TestWindow.nameEdit Rack 1"),
              window->log.indexOf("editingFinished TestWindow.nameEdit"));
    EXPECT_EQ(window->notesEdit->toPlainText(), "first line");
    EXPECT_TRUE(logged("textChanged notesEdit"));
    EXPECT_EQ(window->logEdit->toPlainText(), "log text");
    EXPECT_EQ(window->countSpin->value(), 7);
    EXPECT_TRUE(logged("valueChanged countSpin 7"));
    EXPECT_TRUE(logged("editingFinished countSpin"));
    EXPECT_DOUBLE_EQ(window->widthSpin->value(), 12.5);
    EXPECT_EQ(window->editableCombo->currentText(), "three");
}

TEST_F(WindowActions, TypeWithoutTextOrWithQuotesKeepsWhatIsMeant)
{
    // The field starts as "old" (see the name-finding test). A line with no text leaves it empty.
    run({"type nameEdit"});
    EXPECT_EQ(window->nameEdit->text(), "");
    // The quotes keep the leading and trailing spaces in the text.
    run({"type nameEdit \"  padded  \""});
    EXPECT_EQ(window->nameEdit->text(), "  padded  ");
}

TEST_F(WindowActions, CheckSetsTheStateWithAClick)
{
    // Switching the box on goes through a click, so clicked is logged with the new state 1.
    run({"check enableCheck on"});
    EXPECT_TRUE(window->enableCheck->isChecked());
    EXPECT_TRUE(logged("clicked enableCheck 1"));
    window->log.clear();
    run({"check enableCheck on"});
    EXPECT_TRUE(window->log.isEmpty()) << "a box already on is left alone";
    // "OFF" is taken in any case. The tri-state box ends fully Checked, and checking radioB clears
    // radioA through the group.
    run({"check enableCheck OFF", "check triCheck on", "check radioB on"});
    EXPECT_FALSE(window->enableCheck->isChecked());
    EXPECT_EQ(window->triCheck->checkState(), Qt::Checked);
    EXPECT_TRUE(window->radioB->isChecked());
    EXPECT_FALSE(window->radioA->isChecked());
}

TEST_F(WindowActions, ChooseInAComboBoxIsTheUsersChoice)
{
    // Blue is index 2. The change is logged before activated, the order a user's pick produces.
    run({"choose colourCombo Blue"});
    EXPECT_EQ(window->colourCombo->currentText(), "Blue");
    EXPECT_EQ(window->log,
              QStringList({"currentIndexChanged colourCombo 2", "activated colourCombo 2"}));
    run({"choose colourCombo green"}); // exact case first, then any case
    EXPECT_EQ(window->colourCombo->currentText(), "Green");
}

TEST_F(WindowActions, ChooseInItemViewsSelectsAndClicks)
{
    // One line for each item view kind plus the tab widget: a list, a model-backed list view, a
    // table cell "r1c1", a tree item and a tab title.
    run({"choose fruitList Banana", "choose modelList OB-AMP2", "choose gridTable r1c1",
         "choose partsTree Shelf", "choose pages Second"});

    EXPECT_EQ(window->fruitList->currentItem()->text(), "Banana");
    ASSERT_EQ(window->fruitList->selectedItems().size(), 1);
    EXPECT_EQ(window->fruitList->selectedItems().first()->text(), "Banana");
    EXPECT_TRUE(logged("itemClicked fruitList Banana")) << log();

    // A slot connected by its name runs, and the view's selection is what a click makes.
    EXPECT_TRUE(logged("on_modelList_clicked OB-AMP2")) << log();
    EXPECT_EQ(window->modelList->currentIndex().data().toString(), "OB-AMP2");
    EXPECT_EQ(window->modelList->selectionModel()->selectedIndexes().size(), 1);

    // "r1c1" ends as row 1, column 1 and the whole row is selected.
    EXPECT_EQ(window->gridTable->currentRow(), 1);
    EXPECT_EQ(window->gridTable->currentColumn(), 1);
    EXPECT_TRUE(logged("cellClicked gridTable 1,1")) << log();
    EXPECT_TRUE(window->gridTable->selectionModel()->isRowSelected(1, QModelIndex()));

    EXPECT_EQ(window->partsTree->currentItem()->text(0), "Shelf");
    // Shelf's parent was expanded, so the chosen child is shown.
    EXPECT_TRUE(window->partsTree->currentItem()->parent()->isExpanded());
    EXPECT_TRUE(logged("itemClicked partsTree Shelf")) << log();

    // The tab titled "Second" is index 1.
    EXPECT_EQ(window->pages->currentIndex(), 1);
}

TEST_F(WindowActions, ChoosingAgainMovesTheSelection)
{
    // The second choice replaces the first, leaving one selected item.
    run({"choose fruitList Apple", "choose fruitList Cherry"});
    ASSERT_EQ(window->fruitList->selectedItems().size(), 1);
    EXPECT_EQ(window->fruitList->selectedItems().first()->text(), "Cherry");
}

TEST_F(WindowActions, CloseClosesTheWindow)
{
    // The second window shares every widget name; close finds it by its window name and leaves the
    // first shown.
    auto other = std::make_unique<TestWindow>(QStringLiteral("OtherWindow"));
    other->show();
    run({"close OtherWindow"});
    EXPECT_FALSE(other->isVisible());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(WindowActions, NamesFindTheMostRecentlyShownVisibleWindowFirst)
{
    auto other = std::make_unique<TestWindow>(QStringLiteral("OtherWindow"));
    other->show();
    // An unqualified name goes to the most recently shown window, here the newer one.
    run({"type nameEdit newest"});
    EXPECT_EQ(other->nameEdit->text(), "newest");
    EXPECT_EQ(window->nameEdit->text(), "old");

    // Qualified: within one window.
    run({"type TestWindow.nameEdit first", "type OtherWindow.nameEdit second"});
    EXPECT_EQ(window->nameEdit->text(), "first");
    EXPECT_EQ(other->nameEdit->text(), "second");

    // Shown again, the first window is the most recent; a hidden window comes last.
    window->hide();
    // Hiding and showing makes the first window the most recent again.
    window->show();
    run({"type nameEdit again"});
    EXPECT_EQ(window->nameEdit->text(), "again");
    window->hide();
    run({"type nameEdit visible"});
    EXPECT_EQ(other->nameEdit->text(), "visible");
    other->hide();
    // With both hidden, the name still resolves, to the first window.
    run({"type nameEdit hidden"}); // hidden windows are still reached
    EXPECT_EQ(window->nameEdit->text(), "hidden");
}

TEST_F(WindowActions, MissingWidgetStopsTheScriptNamingIt)
{
    const std::vector<zhost::ScriptLine> lines =
        zhost::ScriptRunner::parseLines("; place a device\n"
                                        "click okButton\n"
                                        "\n"
                                        "click AddToDrawingBtn\n"
                                        "click okButton\n"
                                        "REGENALL\n");
    runner.runLines(lines);
    EXPECT_TRUE(runner.stopped());
    EXPECT_EQ(runner.error(), "Script line 4: no widget named \"AddToDrawingBtn\".");
    EXPECT_EQ(transcript(), "Script line 4: no widget named \"AddToDrawingBtn\".\n");
    EXPECT_EQ(window->log, QStringList({"clicked okButton"})) << "nothing after the error runs";
    EXPECT_TRUE(zhost::remainingInput().empty());
    EXPECT_EQ(zhost::regenCount(), 0);

    // The next run starts clean.
    runner.run({"click okButton"});
    // The stop does not carry over into the next run.
    EXPECT_FALSE(runner.stopped());
}

TEST_F(WindowActions, LinesThatCannotWorkStopTheScript)
{
    struct Case
    {
        const char* line;
        const char* error;
    };
    // countSpin takes 0 to 10, as its message shows.
    const Case cases[] = {
        {"click nameEdit", "\"nameEdit\" (QLineEdit) is not a button"},
        {"click disabledButton", "\"disabledButton\" (QPushButton) is disabled"},
        {"click TestWindow.noSuch", "no widget named \"TestWindow.noSuch\""},
        {"click NoWindow.okButton", "no widget named \"NoWindow.okButton\""},
        {"click", "click needs a widget name"},
        {"type okButton text", "\"okButton\" (QPushButton) takes no typing"},
        {"type countSpin 11", "\"countSpin\" (QSpinBox) takes 0 to 10, not 11"},
        {"type countSpin many", "\"countSpin\" (QSpinBox) takes a number, not \"many\""},
        {"check okButton on", "\"okButton\" (QPushButton) cannot be checked"},
        {"check enableCheck maybe", "check enableCheck needs on or off, not \"maybe\""},
        {"check radioA off", "\"radioA\" (QRadioButton) is switched off by checking another one"},
        {"choose colourCombo Purple", "no item \"Purple\" in \"colourCombo\" (QComboBox); it holds "
                                      "\"Red\", \"Green\", \"Blue\""},
        {"choose fruitList Mango", "no item \"Mango\" in \"fruitList\" (QListWidget); it shows "
                                   "\"Apple\", \"Banana\", \"Cherry\""},
        {"choose partsTree Locked", "item \"Locked\" of \"partsTree\" (QTreeWidget) is disabled"},
        {"choose nameEdit x", "\"nameEdit\" (QLineEdit) has no items to choose from"},
        {"choose fruitList", "choose fruitList needs a text"},
        {"answer OK", "no message box or dialog is open to answer \"OK\""},
        {"close okButton", "\"okButton\" (QPushButton) is not a window"},
    };
    // Each case sits between two clicks. Only the first click may log, which proves the line after
    // a failure never runs.
    for (const Case& c : cases) {
        // Cleared so each case's transcript starts empty.
        zhost::clearTranscript();
        runner.run({"click okButton", c.line, "click okButton"});
        EXPECT_EQ(runner.error(), std::string("Script line 2: ") + c.error + ".") << c.line;
        EXPECT_EQ(window->log.count("clicked okButton"), 1) << c.line;
        window->log.clear();
    }
    // The refused "check radioA off" left radioB unchecked.
    EXPECT_FALSE(window->radioB->isChecked());
}

TEST_F(WindowActions, ModalDialogIsDrivenByTheFollowingLines)
{
    // The dialog is modal, yet the lines after the click still run while it is open. The click on
    // okButton runs only after the dialog has closed with result 1 and text "hello".
    run({"click openDialogButton", "type answerEdit hello", "click okDialogButton",
         "click okButton"});
    EXPECT_EQ(window->dialogResult, QDialog::Accepted);
    EXPECT_EQ(window->dialogText, "hello");
    // The line after the dialog's Ok runs once the dialog has closed.
    EXPECT_EQ(window->log,
              QStringList({"dialog opens", "dialog closed 1 hello", "clicked okButton"}));
}

TEST_F(WindowActions, AnswerClicksTheButtonWithThatText)
{
    struct Case
    {
        std::vector<std::string> lines;
        int dialogResult;
        QString dialogText;
    };
    // answer matches button text with the ampersand dropped and in any case, as in "&Ok" and
    // "cancel".
    const Case cases[] = {
        {{"click openDialogButton", "type answerEdit a", "answer Ok"}, QDialog::Accepted, "a"},
        {{"click openDialogButton", "type answerEdit b", "answer &Ok"}, QDialog::Accepted, "b"},
        {{"click openDialogButton", "answer cancel"}, QDialog::Rejected, ""},
    };
    for (const Case& c : cases) {
        // Reset so a result left by the earlier case cannot pass.
        window->dialogResult = -1;
        run(c.lines);
        EXPECT_EQ(window->dialogResult, c.dialogResult) << c.lines.back();
        EXPECT_EQ(window->dialogText, c.dialogText) << c.lines.back();
    }

    const std::pair<const char*, int> boxes[] = {{"answer No", QMessageBox::No},
                                                 {"answer &Yes", QMessageBox::Yes},
                                                 {"answer yes", QMessageBox::Yes}};
    // The same matching applies to a message box's buttons.
    for (const auto& [line, answer] : boxes) {
        window->messageAnswer = -1;
        run({"click messageButton", line});
        EXPECT_EQ(window->messageAnswer, answer) << line;
    }
}

TEST_F(WindowActions, MessageBoxInsideADialogIsAnsweredInTurn)
{
    // The message box opened from inside the dialog is answered first. The dialog then takes the
    // next lines before its own Ok.
    run({"click openDialogButton", "click infoButton", "answer OK", "type answerEdit after",
         "click okDialogButton"});
    EXPECT_EQ(window->log,
              QStringList({"dialog opens", "info answered 1024", "dialog closed 1 after"}));
}

TEST_F(WindowActions, StoppingInsideADialogClosesIt)
{
    runner.run(
        {"click openDialogButton", "type answerEdit x", "click nothingHere", "click okButton"});
    EXPECT_EQ(runner.error(), "Script line 3: no widget named \"nothingHere\".");
    // Stopping rejects the dialog, so it closes with result 0 and the typed "x". The transcript
    // adds a line naming its title, "Ask".
    EXPECT_EQ(window->dialogResult, QDialog::Rejected);
    EXPECT_EQ(window->log, QStringList({"dialog opens", "dialog closed 0 x"}));
    EXPECT_EQ(transcript(), "Script line 3: no widget named \"nothingHere\".\n"
                            "*Modal window closed, script stopped* Ask\n");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(WindowActions, NoButtonWithTheTextNamesTheButtonsThere)
{
    // The failed answer still closes the box with some answer other than Yes, and the message
    // lists the buttons it has.
    runner.run({"click messageButton", "answer Maybe"});
    EXPECT_EQ(runner.error(),
              "Script line 2: no button \"Maybe\" in \"Question\"; it has \"Yes\", \"No\".");
    EXPECT_NE(window->messageAnswer, -1) << "the box was closed";
    EXPECT_NE(window->messageAnswer, QMessageBox::Yes);
}
