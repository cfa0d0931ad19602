// Windows that commands open, driven by the script lines after the command: a modal dialog
// while the command waits for it, prompts after it, and a window the command leaves open.
#include "zentatest.h"

#include <QApplication>

#include <memory>

#include "arxhost.h"
#include "hostui_support.h"

namespace {

std::unique_ptr<hostui::TestWindow> g_opened;

// Asks for a name in a dialog, then for a point.
void askPointCommand()
{
    hostui::AskDialog dialog;
    if (dialog.exec() != QDialog::Accepted) {
        acutPrintf(L"Cancelled.\n");
        return;
    }
    ads_point at = {0, 0, 0};
    if (acedGetPoint(nullptr, L"\nInsertion point: ", at) != RTNORM)
        return;
    acutPrintf(L"Name %ls at %.2f,%.2f\n", dialog.answerEdit->text().toStdWString().c_str(), at[0],
               at[1]);
}

// Opens a window and returns; the window stays.
void showWindowCommand()
{
    g_opened = std::make_unique<hostui::TestWindow>(QStringLiteral("CommandWindow"));
    g_opened->show();
}

AcEdCommandStack* commandStack()
{
    return AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
}

class CommandWindows : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        zhost::clearCommands();
        commandStack()->addCommand(L"HOSTUI", L"ASKPOINT", L"ASKPOINT", 0, &askPointCommand);
        commandStack()->addCommand(L"HOSTUI", L"SHOWWINDOW", L"SHOWWINDOW", 0, &showWindowCommand);
    }
    void TearDown() override
    {
        g_opened.reset();
        zhost::clearCommands();
        ZentaTest::TearDown();
    }

    zhost::ScriptRunner runner;
};

} // namespace

TEST_F(CommandWindows, DialogOfACommandTakesTheLinesThenThePromptItsAnswer)
{
    runner.run({"ASKPOINT", "type answerEdit Bob", "click okDialogButton", "3,4", "REGENALL"});
    EXPECT_FALSE(runner.stopped()) << runner.error();
    EXPECT_EQ(transcript(), "Command: ASKPOINT\n"
                            "Insertion point: 3,4\n"
                            "Name Bob at 3.00,4.00\n"
                            "Command: REGENALL\n"
                            "Regenerating model.\n");
    EXPECT_EQ(runner.commandsRun(), 2);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(CommandWindows, UnansweredDialogIsClosedOnlyWhenNoLineCanAnswerIt)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> lines;
        std::string transcript;
    };
    const Case cases[] = {
        {"answered by the lines",
         {"ASKPOINT", "type answerEdit Ann", "answer Ok", "1,2"},
         "Command: ASKPOINT\nInsertion point: 1,2\nName Ann at 1.00,2.00\n"},
        {"the script ends",
         {"ASKPOINT"},
         "Command: ASKPOINT\n*Modal window closed, no script answer* Ask\nCancelled.\n"},
        {"a prompt answer cannot answer a window",
         {"ASKPOINT", "type answerEdit Ann", "5,5"},
         "Command: ASKPOINT\n*Modal window closed, no script answer* Ask\nCancelled.\n"
         "Command: 5,5\nUnknown command \"5,5\".\nScript line 3: unknown command \"5,5\".\n"},
        // The command waits for the running one, which goes on once its window is closed.
        {"a command while a command runs",
         {"ASKPOINT", "REGENALL"},
         "Command: ASKPOINT\n*Modal window closed, no script answer* Ask\nCancelled.\n"
         "Command: REGENALL\nRegenerating model.\n"},
    };
    runner.setCloseUnansweredModals(true);
    for (const Case& c : cases) {
        zhost::clearTranscript();
        runner.run(c.lines);
        // A prompt answer left for no prompt is an unknown command, which stops the script.
        EXPECT_EQ(runner.stopped(), c.transcript.find("Script line") != std::string::npos)
            << c.name << ": " << runner.error();
        EXPECT_EQ(transcript(), c.transcript) << c.name;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.name;
    }
}

TEST_F(CommandWindows, TestsAnswerWhatTheScriptLeavesWhenClosingIsOff)
{
    // Off (the default): the dialog waits for the test's own answer; the point waits for the
    // prompt after it.
    const auto answered = zentatest::answerNextModal([](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("answerEdit")->setText(QStringLiteral("Test"));
        static_cast<QDialog*>(dialog)->accept();
    });
    runner.run({"ASKPOINT", "7,8"});
    EXPECT_TRUE(answered->answered);
    EXPECT_EQ(transcript(), "Command: ASKPOINT\nInsertion point: 7,8\nName Test at 7.00,8.00\n");
}

TEST_F(CommandWindows, WindowLeftOpenByACommandIsReachedByTheNextLines)
{
    runner.run({"SHOWWINDOW", "click CommandWindow.okButton", "type nameEdit from the script",
                "choose fruitList Cherry", "close CommandWindow"});
    EXPECT_FALSE(runner.stopped()) << runner.error();
    ASSERT_NE(g_opened, nullptr);
    EXPECT_TRUE(g_opened->log.contains("clicked okButton"));
    EXPECT_EQ(g_opened->nameEdit->text(), "from the script");
    EXPECT_EQ(g_opened->fruitList->currentItem()->text(), "Cherry");
    EXPECT_FALSE(g_opened->isVisible());
    EXPECT_EQ(transcript(), "Command: SHOWWINDOW\n");
}

TEST_F(CommandWindows, ErrorInsideTheCommandsDialogStopsAndTheCommandEnds)
{
    runner.run({"ASKPOINT", "type noSuchField x", "click okDialogButton", "3,4", "REGENALL"});
    EXPECT_EQ(runner.error(), "Script line 2: no widget named \"noSuchField\".");
    EXPECT_EQ(transcript(), "Command: ASKPOINT\n"
                            "Script line 2: no widget named \"noSuchField\".\n"
                            "*Modal window closed, script stopped* Ask\n"
                            "Cancelled.\n");
    EXPECT_EQ(zhost::regenCount(), 0);
    EXPECT_EQ(zhost::activeCommand(), L"");
}
