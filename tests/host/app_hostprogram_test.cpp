// The host program end to end, and the test plug-in loaded the way the host loads it.
#include "hostprocess.h"
#include "zentatest.h"

#include <dlfcn.h>

#include <QFile>

#include "arxhost.h"

namespace {

using zentatest::HostRun;
using zentatest::runHostProgram;

QString writeScript(const QString& dir, const QString& name, const std::string& text)
{
    const QString path = dir + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

using EntryPoint = AcRx::AppRetCode (*)(AcRx::AppMsgCode, void*);

// The test plug-in, loaded into this process with dlopen like the host program loads it.
class LoadedTestPlugin
{
public:
    LoadedTestPlugin()
    {
        m_handle = dlopen(ZENTA_TESTPLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        if (m_handle)
            entry = reinterpret_cast<EntryPoint>(dlsym(m_handle, "acrxEntryPoint"));
    }
    ~LoadedTestPlugin()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    void* appId() const { return m_handle; }
    EntryPoint entry = nullptr;

private:
    void* m_handle = nullptr;
};

const char* const kScript = "; comment\n"
                            "DRAWTEST\n"
                            "1,1\n"
                            "5,3\n"
                            "pick 5,3\n"
                            "\n"
                            "queuetest\n"
                            "dump\n";

const char* const kExpectedTranscript = "Command: DRAWTEST\n"
                                        "First point: 1,1\n"
                                        "Second point: 5,3\n"
                                        "Points 1.00,1.00 and 5.00,3.00\n"
                                        "Select objects: pick 5,3\n"
                                        "Selected 1 block reference(s) of TESTBLOCK.\n"
                                        "Command: queuetest\n"
                                        "QUEUETEST queued a regeneration.\n"
                                        "Active window: ZENTA host\n"
                                        "Command: REGENALL\n"
                                        "Regenerating model.\n";

} // namespace

using AppHostProgram = ZentaTest;

TEST_F(AppHostProgram, TestPluginRegistersItsCommandsAndRemovesThemOnUnload)
{
    zhost::clearCommands();
    LoadedTestPlugin plugin;
    ASSERT_NE(plugin.entry, nullptr);
    EXPECT_EQ(plugin.entry(AcRx::kInitAppMsg, plugin.appId()), AcRx::kRetOK);
    EXPECT_EQ(zhost::commandNames(L"TESTPLUG"),
              (std::vector<std::wstring>{L"DRAWTEST", L"QUEUETEST", L"JIGTEST", L"MODALTEST",
                                         L"LEAVEOPENTEST", L"LEAVELOCKEDTEST", L"CLOSETWICETEST",
                                         L"FILEDIALOGTEST"}));
    const auto calls = zhost::linkerCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].appId, plugin.appId());
    EXPECT_EQ(plugin.entry(static_cast<AcRx::AppMsgCode>(7), plugin.appId()), AcRx::kRetOK);
    EXPECT_EQ(zhost::commandNames(L"TESTPLUG").size(), 8u);
    EXPECT_EQ(plugin.entry(AcRx::kUnloadAppMsg, plugin.appId()), AcRx::kRetOK);
    EXPECT_TRUE(zhost::commandGroups().empty());
}

TEST_F(AppHostProgram, ScriptRunsHeadlessAndPrintsTheCommandLine)
{
    const QString script = writeScript(tempDir(), QStringLiteral("e2e.scr"), kScript);
    const HostRun run =
        runHostProgram({QStringLiteral("--headless"), QStringLiteral("--plugin"),
                        QStringLiteral(ZENTA_TESTPLUGIN_PATH), QStringLiteral("--script"), script});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_GE(run.out.size(), std::strlen(kExpectedTranscript));
    EXPECT_EQ(run.out.substr(0, std::strlen(kExpectedTranscript)), kExpectedTranscript);
    const std::string dump = run.out.substr(std::strlen(kExpectedTranscript));
    EXPECT_NE(dump.find("TESTBLOCK"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"NAME\"=\"Test \xF0\x9F\x98\x80\""), std::string::npos) << dump;

    // The same script in this process with the same plug-in gives the same command line,
    // dump included (this process has no active window).
    zhost::clearCommands();
    LoadedTestPlugin plugin;
    ASSERT_NE(plugin.entry, nullptr);
    plugin.entry(AcRx::kInitAppMsg, plugin.appId());
    zhost::ScriptRunner runner;
    runner.run(zhost::ScriptRunner::parse(kScript));
    plugin.entry(AcRx::kUnloadAppMsg, plugin.appId());
    std::string expected = run.out;
    const std::string active = "Active window: ZENTA host\n";
    expected.replace(expected.find(active), active.size(), "Active window: (none)\n");
    EXPECT_EQ(transcript(), expected);
}

TEST_F(AppHostProgram, ExampleScriptRuns)
{
    const HostRun run =
        runHostProgram({QStringLiteral("--headless"), QStringLiteral("--plugin"),
                        QStringLiteral(ZENTA_TESTPLUGIN_PATH), QStringLiteral("--script"),
                        QStringLiteral(ZENTA_SOURCE_DIR "/examples/testplugin.scr")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Selected 1 block reference(s) of TESTBLOCK."), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Regenerating model."), std::string::npos) << run.out;
}

TEST_F(AppHostProgram, SavedDrawingOpensAgain)
{
    const QString saved = tempDir() + QStringLiteral("/drawing.dxf");
    const QString script =
        writeScript(tempDir(), QStringLiteral("save.scr"),
                    "DRAWTEST\n0,0\n2,2\nescape\nsave " + saved.toStdString() + "\ndump\n");
    const HostRun first =
        runHostProgram({QStringLiteral("--plugin"), QStringLiteral(ZENTA_TESTPLUGIN_PATH),
                        QStringLiteral("--script"), script, QStringLiteral("--headless")});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.out.find("Saved " + saved.toStdString() + "\n"), std::string::npos)
        << first.out;
    const std::string dumped = first.out.substr(first.out.find("LAYERS"));

    const QString dumpOnly = writeScript(tempDir(), QStringLiteral("dump.scr"), "dump\n");
    const HostRun second =
        runHostProgram({QStringLiteral("--headless"), QStringLiteral("--script"), dumpOnly, saved});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.out, dumped);
}

TEST_F(AppHostProgram, FailuresGiveAClearMessageAndNonZeroExit)
{
    const QString script = writeScript(tempDir(), QStringLiteral("ok.scr"), "REGENALL\n");
    struct Case
    {
        const char* name;
        QStringList arguments;
        const char* message;
    };
    const Case cases[] = {
        {"missing plug-in",
         {QStringLiteral("--headless"), QStringLiteral("--plugin"),
          tempDir() + QStringLiteral("/none.so"), QStringLiteral("--script"), script},
         "not found"},
        {"no entry point",
         {QStringLiteral("--headless"), QStringLiteral("--plugin"),
          QStringLiteral(ZENTA_BINARY_DIR "/host/libzentahost.so"), QStringLiteral("--script"),
          script},
         "has no entry point acrxEntryPoint"},
        {"missing script",
         {QStringLiteral("--headless"), QStringLiteral("--script"),
          tempDir() + QStringLiteral("/none.scr")},
         "cannot read script"},
        {"missing drawing",
         {QStringLiteral("--headless"), QStringLiteral("--script"), script,
          tempDir() + QStringLiteral("/none.dxf")},
         "cannot open drawing"},
    };
    for (const Case& c : cases) {
        const HostRun run = runHostProgram(c.arguments);
        EXPECT_NE(run.exitCode, 0) << c.name;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find("zenta-host: "), std::string::npos) << c.name;
    }
}

TEST_F(AppHostProgram, ScriptWithoutPluginStopsAtAnUnknownCommand)
{
    const QString script =
        writeScript(tempDir(), QStringLiteral("plain.scr"), "REGENALL\nDRAWTEST\nREGENALL\n");
    const HostRun run =
        runHostProgram({QStringLiteral("--headless"), QStringLiteral("--script"), script});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out, "Command: REGENALL\n"
                       "Regenerating model.\n"
                       "Command: DRAWTEST\n"
                       "Unknown command \"DRAWTEST\".\n"
                       "Script line 2: unknown command \"DRAWTEST\".\n");
    EXPECT_NE(run.err.find("Script line 2: unknown command"), std::string::npos) << run.err;
}

TEST_F(AppHostProgram, JigDragsInAScript)
{
    const QString script =
        writeScript(tempDir(), QStringLiteral("jig.scr"),
                    "JIGTEST\nmove 1,1\nmove 2,2\n3,4,5\nJIGTEST\nmove 1,1\nescape\ndump\n");
    const HostRun run =
        runHostProgram({QStringLiteral("--headless"), QStringLiteral("--plugin"),
                        QStringLiteral(ZENTA_TESTPLUGIN_PATH), QStringLiteral("--script"), script});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string expected = "Command: JIGTEST\n"
                                 "Insertion point: 3,4,5\n"
                                 "Drag status 0 after 3 updates.\n"
                                 "Command: JIGTEST\n"
                                 "Insertion point: *Cancel*\n"
                                 "Drag status -4 after 1 updates.\n";
    ASSERT_GE(run.out.size(), expected.size());
    EXPECT_EQ(run.out.substr(0, expected.size()), expected);
    EXPECT_NE(run.out.find("INSERT block=\"TESTBLOCK\" layer=\"0\" at (3.0000,4.0000,5.0000)"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("INSERT", run.out.find("INSERT") + 1), std::string::npos)
        << "one reference only";
}

TEST_F(AppHostProgram, ModalWindowNoScriptCanAnswerIsClosedAndReported)
{
    const QString script =
        writeScript(tempDir(), QStringLiteral("modal.scr"), "MODALTEST\nREGENALL\n");
    const HostRun run =
        runHostProgram({QStringLiteral("--headless"), QStringLiteral("--plugin"),
                        QStringLiteral(ZENTA_TESTPLUGIN_PATH), QStringLiteral("--script"), script});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Command: MODALTEST\n"
                       "*Modal window closed, no script answer* TESTPLUG Error: Exception:\nboom\n"
                       "MODALTEST went on.\n"
                       "Command: REGENALL\n"
                       "Regenerating model.\n");
}
