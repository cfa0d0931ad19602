// The real zenta-host with the tests' own plug-in: a script whose commands leave an object
// open, a document locked or a ledger fault ends non-zero with the report on the command line;
// a clean one ends with 0. And the file dialogs a plug-in opens are Qt's own, so a script
// fills them.
#include "hostprocess.h"
#include "zentatest.h"

#include <QFile>

#include <string>

namespace {

using zentatest::HostRun;

class HostReport : public ZentaTest
{
protected:
    // The host program headless with the test plug-in, running these script lines.
    HostRun runScript(const std::string& text) const
    {
        const QString script = tempDir() + QStringLiteral("/run.scr");
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly))
            return HostRun();
        file.write(text.data(), static_cast<qint64>(text.size()));
        file.close();
        return zentatest::runHostProgram({QStringLiteral("--headless"), QStringLiteral("--plugin"),
                                          QStringLiteral(ZENTA_TESTPLUGIN_PATH),
                                          QStringLiteral("--script"), script});
    }
};

const char* const kLeftBehind = "the script left objects open, documents locked or ledger faults";

} // namespace

TEST_F(HostReport, CleanScriptEndsWithZero)
{
    const HostRun run = runScript("DRAWTEST\n0,0\n2,2\nescape\nREGENALL\n");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("*Objects left open*"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("*Document left locked*"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("*Ledger fault*"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find(kLeftBehind), std::string::npos) << run.err;
}

TEST_F(HostReport, WhatACommandLeavesBehindIsReportedAndFailsTheRun)
{
    struct Case
    {
        const char* command;
        const char* said;   // the command's own line
        const char* report; // the host's report after it
    };
    const Case cases[] = {
        {"LEAVEOPENTEST", "LEAVEOPENTEST keeps model space open.\n", "*Objects left open*\n"},
        {"LEAVELOCKEDTEST", "LEAVELOCKEDTEST keeps the drawing locked.\n",
         "*Document left locked* "},
        {"CLOSETWICETEST", "CLOSETWICETEST closed model space twice.\n", "*Ledger fault* "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const HostRun run = runScript(std::string(c.command) + "\nREGENALL\n");
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        const std::string expected =
            "Command: " + std::string(c.command) + "\n" + c.said + c.report;
        EXPECT_EQ(run.out.rfind(expected, 0), 0u) << run.out;
        // The script still ran to its end.
        EXPECT_NE(run.out.find("Regenerating model."), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(kLeftBehind), std::string::npos) << run.err;
    }
}

TEST_F(HostReport, FileDialogsAreQtsOwnAndTheScriptFillsThem)
{
    const QString drawing = tempDir() + QStringLiteral("/chosen.dxf");
    {
        QFile file(drawing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0\nEOF\n");
    }
    const HostRun chosen = runScript("FILEDIALOGTEST\ntype fileNameEdit " + drawing.toStdString()
                                     + "\nanswer Open\nREGENALL\n");
    EXPECT_EQ(chosen.exitCode, 0) << chosen.out << chosen.err;
    EXPECT_EQ(chosen.out, "Command: FILEDIALOGTEST\n"
                          "Native dialogs off.\n"
                          "Chosen "
                              + drawing.toStdString()
                              + "\n"
                                "Command: REGENALL\n"
                                "Regenerating model.\n");

    const HostRun cancelled = runScript("FILEDIALOGTEST\nanswer Cancel\nREGENALL\n");
    EXPECT_EQ(cancelled.exitCode, 0) << cancelled.out << cancelled.err;
    EXPECT_EQ(cancelled.out, "Command: FILEDIALOGTEST\n"
                             "Native dialogs off.\n"
                             "No file chosen.\n"
                             "Command: REGENALL\n"
                             "Regenerating model.\n");
}
