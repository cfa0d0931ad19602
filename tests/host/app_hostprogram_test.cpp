// The host program end to end, and the test plug-in loaded the way the host loads it.
#include "hostprocess.h"
#include "zentatest.h"

#include <dlfcn.h>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "arxhost.h"
#include "zhost.h"
#include "zhost_dxf.h"
#include "zhost_files.h"

namespace {

using zentatest::HostRun;
using zentatest::runHostProgram;

// Writes text to dir/name and returns the path whether or not the open succeeded. A write failure
// therefore only shows once the host tries to read the script.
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
    // RTLD_NOW resolves every symbol at load time, and RTLD_LOCAL keeps the plug-in's symbols out
    // of later lookups. entry stays null if either dlopen or the acrxEntryPoint lookup fails, and
    // the tests assert on that before calling it.
    LoadedTestPlugin()
    {
        m_handle = dlopen(ZENTA_TESTPLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        if (m_handle)
            entry = reinterpret_cast<EntryPoint>(dlsym(m_handle, "acrxEntryPoint"));
    }
    // The library is unloaded when the object is destroyed, so entry must not be called after the
    // object goes out of scope.
    ~LoadedTestPlugin()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    // The dlopen handle serves as the app id sent with each message, and the linker-call check
    // compares against it.
    void* appId() const { return m_handle; }
    EntryPoint entry = nullptr;

private:
    void* m_handle = nullptr;
};

// The comment line leaves no trace in the transcript below. Every other non-empty line is either a
// command or an answer to the prompt the running command waits at, as kExpectedTranscript pairs
// them. The empty line is not echoed.
const char* const kScript = "; comment\n"
                            "DRAWTEST\n"
                            "1,1\n"
                            "5,3\n"
                            "pick 5,3\n"
                            "\n"
                            "queuetest\n"
                            "dump\n";

// The queued REGENALL runs right after QUEUETEST ends and before the script's next line. That next
// line is dump, whose output follows this text and is checked on its own.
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
    // Clearing first means the TESTPLUG group holds only what this init registers, whatever an
    // earlier test registered.
    zhost::clearCommands();
    LoadedTestPlugin plugin;
    ASSERT_NE(plugin.entry, nullptr);
    EXPECT_EQ(plugin.entry(AcRx::kInitAppMsg, plugin.appId()), AcRx::kRetOK);
    // The vector comparison is order-sensitive, so commandNames must return the eight names in
    // exactly this order.
    EXPECT_EQ(zhost::commandNames(L"TESTPLUG"),
              (std::vector<std::wstring>{L"DRAWTEST", L"QUEUETEST", L"JIGTEST", L"MODALTEST",
                                         L"LEAVEOPENTEST", L"LEAVELOCKEDTEST", L"CLOSETWICETEST",
                                         L"FILEDIALOGTEST"}));
    const auto calls = zhost::linkerCalls();
    // The init message is expected to cause exactly two linker calls, the first carrying the
    // plug-in's handle as its app id.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].appId, plugin.appId());
    // A message code other than init and unload must still return kRetOK and leave all eight
    // commands registered.
    EXPECT_EQ(plugin.entry(static_cast<AcRx::AppMsgCode>(7), plugin.appId()), AcRx::kRetOK);
    EXPECT_EQ(zhost::commandNames(L"TESTPLUG").size(), 8u);
    // Unload must remove the whole group, leaving no command group at all.
    EXPECT_EQ(plugin.entry(AcRx::kUnloadAppMsg, plugin.appId()), AcRx::kRetOK);
    EXPECT_TRUE(zhost::commandGroups().empty());
}

TEST_F(AppHostProgram, ScriptRunsHeadlessAndPrintsTheCommandLine)
{
    const QString script = writeScript(tempDir(), QStringLiteral("e2e.scr"), kScript);
    // The program runs as a separate process with --headless. Its stdout must begin with exactly
    // the expected transcript, and everything after that is the dump.
    const HostRun run =
        runHostProgram({QStringLiteral("--headless"), QStringLiteral("--plugin"),
                        QStringLiteral(ZENTA_TESTPLUGIN_PATH), QStringLiteral("--script"), script});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_GE(run.out.size(), std::strlen(kExpectedTranscript));
    EXPECT_EQ(run.out.substr(0, std::strlen(kExpectedTranscript)), kExpectedTranscript);
    const std::string dump = run.out.substr(std::strlen(kExpectedTranscript));
    EXPECT_NE(dump.find("TESTBLOCK"), std::string::npos) << dump;
    // The dump must carry the attribute value's multi-byte UTF-8 bytes through to stdout
    // unchanged.
    EXPECT_NE(dump.find("\"NAME\"=\"Test \xF0\x9F\x98\x80\""), std::string::npos) << dump;

    // The same script in this process with the same plug-in gives the same command line,
    // dump included (this process has no active window).
    zhost::clearCommands();
    LoadedTestPlugin plugin;
    ASSERT_NE(plugin.entry, nullptr);
    plugin.entry(AcRx::kInitAppMsg, plugin.appId());
    // parse splits the same script text, so both runs execute identical lines.
    zhost::ScriptRunner runner;
    runner.run(zhost::ScriptRunner::parse(kScript));
    plugin.entry(AcRx::kUnloadAppMsg, plugin.appId());
    // The two runs differ only in the active window line, so swapping that line turns the child's
    // stdout into what this process's transcript must hold.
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
    // escape answers the selection prompt DRAWTEST reaches after its two points, so save runs as
    // the next command. The dump that follows is what the reopened file must reproduce.
    const QString script =
        writeScript(tempDir(), QStringLiteral("save.scr"),
                    "DRAWTEST\n0,0\n2,2\nescape\nsave " + saved.toStdString() + "\ndump\n");
    const HostRun first =
        runHostProgram({QStringLiteral("--plugin"), QStringLiteral(ZENTA_TESTPLUGIN_PATH),
                        QStringLiteral("--script"), script, QStringLiteral("--headless")});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.out.find("Saved " + saved.toStdString() + "\n"), std::string::npos)
        << first.out;
    // Everything from LAYERS on is the dump.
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
    // Each case must exit non-zero and print on stderr both its own message and the "zenta-host: "
    // prefix. The host's own library stands in for a shared object that lacks acrxEntryPoint.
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
         "does not exist"},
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
    // A second search starting past the first INSERT must find nothing, so the cancelled drag
    // added no block reference.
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

namespace {

// A drawing of sixty lines saved as start.dxf in dir: each output of it is well over a few
// kilobytes.
void saveSixtyLines(AcDbDatabase* db, const QString& dir)
{
    AcDbBlockTableRecord* space = nullptr;
    // ASSERT in a void helper returns from the helper only, so the test goes on after a failure
    // here.
    ASSERT_EQ(acdbOpenObject(space, db->currentSpaceId(), AcDb::kForWrite), Acad::eOk);
    for (int i = 0; i < 60; ++i) {
        // Line i runs from (i,0,0) to (i,10+i,0) for i from 0 to 59, which gives sixty lines of
        // growing length.
        auto* line = new AcDbLine(AcGePoint3d(i, 0, 0), AcGePoint3d(i, 10 + i, 0));
        ASSERT_EQ(space->appendAcDbEntity(line), Acad::eOk);
        // Each line is closed after it is appended; an unclosed one would be reported as left
        // open.
        line->close();
    }
    space->close();
    std::string error;
    ASSERT_TRUE(zhost::saveDxf(db, (dir + QStringLiteral("/start.dxf")).toStdString(), &error))
        << error;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // An unreadable file yields a marker text rather than empty bytes, so a comparison against the
    // old content fails and shows why.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// A small tmpfs at dir, filled to the last byte; false where the machine allows no mount.
bool mountFullTmpfs(const QString& dir)
{
    QDir().mkpath(dir);
    const QByteArray where = QFile::encodeName(dir);
    // mount needs privileges the test process may lack. On failure this returns false and the
    // caller keeps only the size-limit place. The tmpfs holds 64k.
    if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=64k") != 0)
        return false;
    return true;
}

// Writes 512-byte blocks without buffering until a write comes back short, leaving the file system
// with no room. The filler file is removed at the end of each case.
void fillUp(const QString& dir)
{
    QFile filler(dir + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray block(512, 'x');
    while (filler.write(block) == block.size()) {
    }
}

} // namespace

TEST_F(AppHostProgram, AFailedWriteKeepsTheOldFileNamesItAndExitsWithOne)
{
    saveSixtyLines(database(), tempDir());
    const QString start = tempDir() + QStringLiteral("/start.dxf");
    struct Where
    {
        const char* what;
        QString folder;
        std::function<void()> childSetup;
    };
    // A full disk where the machine lets the test mount one, and a file size limit (the
    // same refusal of the write) everywhere.
    const QString full = tempDir() + QStringLiteral("/full");
    const bool mounted = mountFullTmpfs(full);
    // The setup restores the default action for SIGXFSZ and caps file size at 2048 bytes. The
    // final check shows that a save of the start drawing without this cap writes more than 2048
    // bytes.
    std::vector<Where> places = {{"file size limit", tempDir() + QStringLiteral("/limited"), [] {
                                      // The host itself ignores the signal.
                                      ::signal(SIGXFSZ, SIG_DFL);
                                      const rlimit limit = {2048, 2048};
                                      ::setrlimit(RLIMIT_FSIZE, &limit);
                                  }}};
    QDir().mkpath(places[0].folder);
    if (mounted)
        places.push_back({"full disk", full, {}});
    else
        std::fprintf(stderr, "No tmpfs mount here: the full disk is left to the size limit.\n");

    struct Case
    {
        const char* what;
        const char* file;
        std::string script; // "%" stands for the target
        bool pngOption;
    };
    // Four ways of writing: the save, dump and png commands with a path, and the --png option. For
    // the option, the script only runs REGENALL and the target comes from the arguments.
    const Case cases[] = {
        {"save", "old.dxf", "save %\n", false},
        {"dump FILE", "old.txt", "dump %\n", false},
        {"png", "old.png", "png %\n", false},
        {"--png", "old.png", "REGENALL\n", true},
    };
    // Each case starts from an existing file with this content, and the failed write must leave it
    // byte for byte.
    const QByteArray old = "the old file, whole\n";
    for (const Where& where : places) {
        for (const Case& c : cases) {
            const QString target = where.folder + QLatin1Char('/') + QLatin1String(c.file);
            QFile::remove(target);
            {
                QFile file(target);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << where.what;
                file.write(old);
            }
            // The disk is filled only after the old file is written, so the old file fits and the
            // host's write finds no room.
            if (std::string(where.what) == "full disk")
                fillUp(where.folder);
            std::string text = c.script;
            // The "%" in the case's script is replaced by the target path.
            text.replace(text.find('%') == std::string::npos ? text.size() : text.find('%'),
                         text.find('%') == std::string::npos ? 0 : 1, target.toStdString());
            const QString script = writeScript(tempDir(), QStringLiteral("write.scr"), text);
            QStringList arguments{QStringLiteral("--headless"), QStringLiteral("--script"), script};
            if (c.pngOption)
                arguments << QStringLiteral("--png") << target;
            arguments << start;
            // The timeout is 120000 ms, and the child setup applies only to the size-limit place.
            const HostRun run = runHostProgram(arguments, QProcessEnvironment::systemEnvironment(),
                                               120000, QString(), where.childSetup);
            // Messages may come on either stream, so both are searched together.
            const std::string said = run.out + run.err;
            EXPECT_EQ(run.exitCode, 1) << where.what << ", " << c.what << ": " << said;
            EXPECT_NE(said.find("cannot write \"" + target.toStdString() + "\""), std::string::npos)
                << where.what << ", " << c.what << ": " << said;
            // None of the three success messages may appear after a refused write.
            EXPECT_EQ(said.find("Saved "), std::string::npos) << said;
            EXPECT_EQ(said.find("written to"), std::string::npos) << said;
            EXPECT_EQ(said.find("Picture saved"), std::string::npos) << said;
            EXPECT_EQ(fileBytes(target), old) << where.what << ", " << c.what;
            // Nothing left beside it.
            QDir folder(where.folder);
            // Hidden files are included in the listing. The filter is a case-sensitive substring
            // match, so no file with ".zenta" anywhere in its name may remain in the folder.
            EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden)
                          .filter(QStringLiteral(".zenta"))
                          .size(),
                      0)
                << where.what << ", " << c.what;
            QFile::remove(where.folder + QStringLiteral("/filler"));
        }
    }
    if (mounted)
        ::umount(QFile::encodeName(full).constData());

    // Without the failure, the same writes go through.
    const QString target = places[0].folder + QStringLiteral("/old.dxf");
    const QString script =
        writeScript(tempDir(), QStringLiteral("write.scr"), "save " + target.toStdString() + "\n");
    const HostRun run =
        runHostProgram({QStringLiteral("--headless"), QStringLiteral("--script"), script, start});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_GT(fileBytes(target).size(), 2048);
}

TEST_F(AppHostProgram, DrawingsInAFolderWhoseNameIsNoUtf8OpenAndSave)
{
    // "café" in Latin-1: the byte 0xE9 alone is no UTF-8.
    const std::string folder = QFile::encodeName(tempDir()).toStdString() + "/caf\xE9";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string drawing = folder + "/plan.dxf";
    std::string error;
    ASSERT_TRUE(zhost::saveDxf(database(), drawing, &error)) << error;

    // In this process: the document keeps the name, and a save without one writes it again.
    AcApDocument* doc = zhost::openDocument(zhost::pathToWide(drawing), &error);
    ASSERT_NE(doc, nullptr) << error;
    EXPECT_EQ(zhost::pathFromWide(doc->fileName()), drawing);
    EXPECT_EQ(zhost::savedFileOf(doc), drawing);
    ::unlink(drawing.c_str());
    zhost::ScriptRunner runner;
    runner.run({"save", "dump " + folder + "/plan.txt", "png " + folder + "/plan.png"});
    EXPECT_FALSE(runner.stopped()) << runner.error();
    for (const char* name : {"/plan.dxf", "/plan.txt", "/plan.png"}) {
        struct stat info = {};
        EXPECT_EQ(::stat((folder + name).c_str(), &info), 0) << name;
        EXPECT_GT(info.st_size, 0) << name;
    }

    // The program, with the drawing, the script and the picture given by those bytes; a shell
    // passes them as they are.
    const std::string script = folder + "/open.scr";
    ASSERT_TRUE(zhost::writeFileWhole(script, "save\ndump\n", &error)) << error;
    QProcess shell;
    // $0 is the host program and $1 holds the octal escape "\351". The shell's printf turns that
    // escape into the raw byte, so the program receives the path as argv bytes with no Qt
    // conversion in between.
    shell.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
         QStringLiteral("d=$(printf \"$1\"); exec \"$0\" --headless --script \"$d/open.scr\" "
                        "--png \"$d/shot.png\" \"$d/plan.dxf\""),
         QStringLiteral(ZENTA_HOST_EXE),
         QString::fromStdString(QFile::encodeName(tempDir()).toStdString() + "/caf\\351")});
    ASSERT_TRUE(shell.waitForFinished(120000));
    const std::string out = shell.readAllStandardOutput().toStdString();
    const std::string err = shell.readAllStandardError().toStdString();
    EXPECT_EQ(shell.exitCode(), 0) << out << err;
    EXPECT_NE(out.find("Saved " + drawing + "\n"), std::string::npos) << out << err;
    struct stat info = {};
    EXPECT_EQ(::stat((folder + "/shot.png").c_str(), &info), 0) << out << err;

    // A file that is missing is said to be missing; one that cannot be read is not.
    struct Probe
    {
        std::string path;
        const char* message;
    };
    // Three failures told apart: a missing file, a path that goes through a regular file (cannot
    // read, not missing), and a folder. Each message must also name the path.
    const Probe probes[] = {{folder + "/none.dxf", "does not exist"},
                            {folder + "/plan.dxf/inside.dxf", "cannot read"},
                            {folder, "is not a drawing file"}};
    for (const Probe& probe : probes) {
        std::string why;
        // loadDxf returns null on failure. unique_ptr deletes any database it does return.
        std::unique_ptr<AcDbDatabase> db(zhost::loadDxf(probe.path, &why));
        EXPECT_EQ(db, nullptr) << probe.path;
        EXPECT_NE(why.find(probe.message), std::string::npos) << why;
        EXPECT_NE(why.find(probe.path), std::string::npos) << why;
    }
}

TEST_F(AppHostProgram, AWriteReplacesTheFileAndKeepsItsModeAndLinks)
{
    const std::string dir = QFile::encodeName(tempDir()).toStdString();
    const std::string kept = dir + "/kept.txt", target = dir + "/target.txt",
                      link = dir + "/link.txt";
    std::string error;
    // kept carries mode 0640, which must survive. target is reached only through link. new.txt
    // does not exist beforehand.
    ASSERT_TRUE(zhost::writeFileWhole(kept, "old", &error)) << error;
    ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
    ASSERT_TRUE(zhost::writeFileWhole(target, "old", &error)) << error;
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    struct Case
    {
        std::string path;
        std::string readBack; // where the new text is found
    };
    // Each case pairs the path written with the place the new text must be read from. Writing
    // through the link must change target.
    const Case cases[] = {{kept, kept}, {link, target}, {dir + "/new.txt", dir + "/new.txt"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(zhost::writeFileWhole(c.path, "new text", &error)) << c.path << error;
        std::string text;
        EXPECT_EQ(zhost::readRegularFile(c.readBack, 1 << 20, text, nullptr, nullptr),
                  zhost::ReadResult::Ok);
        EXPECT_EQ(text, "new text") << c.path;
    }
    struct stat info = {};
    ASSERT_EQ(::stat(kept.c_str(), &info), 0);
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // lstat does not follow the link, so this checks that link is still a symbolic link after the
    // write.
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    // A folder is no file to replace.
    EXPECT_FALSE(zhost::writeFileWhole(dir, "x", &error));
    EXPECT_EQ(error, "cannot write \"" + dir + "\": it is no regular file");
}

// The file replaced stays the same file to everyone who knew it: its owner, its other names,
// the link that named it; a chain of links that never ends is refused.
TEST_F(AppHostProgram, AWriteKeepsTheOwnerOtherNamesAndLinksOfTheFileItReplaces)
{
    const std::string dir = QFile::encodeName(tempDir()).toStdString();
    const auto textOf = [](const std::string& path) {
        std::string text;
        zhost::readRegularFile(path, 1 << 20, text, nullptr, nullptr);
        return text;
    };
    const auto isLink = [](const std::string& path) {
        struct stat info = {};
        return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    };
    const auto statOf = [](const std::string& path) {
        struct stat info = {};
        ::stat(path.c_str(), &info);
        return info;
    };
    // Both of the first two case names contain "owner", so without root both are skipped: each one
    // chowns a file to an id other than the test's own.
    const bool root = ::geteuid() == 0;
    std::string error;
    struct Case
    {
        const char* name;
        std::function<void(const std::string&)> make;  // makes the case's files in a folder
        const char* written;                           // the name written, in that folder
        const char* readBack;                          // where the new text is found
        std::function<void(const std::string&)> check; // what else must hold
    };
    const Case cases[] = {
        {"another user's file keeps its owner, group and mode",
         [&](const std::string& d) {
             ASSERT_TRUE(zhost::writeFileWhole(d + "/plan.dxf", "old", &error)) << error;
             ASSERT_EQ(::chown((d + "/plan.dxf").c_str(), 4321, 4322), 0);
             ASSERT_EQ(::chmod((d + "/plan.dxf").c_str(), 0604), 0);
         },
         "plan.dxf", "plan.dxf",
         [&](const std::string& d) {
             const struct stat info = statOf(d + "/plan.dxf");
             EXPECT_EQ(info.st_uid, 4321u);
             EXPECT_EQ(info.st_gid, 4322u);
             EXPECT_EQ(info.st_mode & 07777, 0604u);
         }},
        {"a file whose group alone differs from the owner's keeps its group",
         [&](const std::string& d) {
             ASSERT_TRUE(zhost::writeFileWhole(d + "/plan.dxf", "old", &error)) << error;
             ASSERT_EQ(::chown((d + "/plan.dxf").c_str(), ::geteuid(), 4322), 0);
         },
         "plan.dxf", "plan.dxf",
         [&](const std::string& d) {
             const struct stat info = statOf(d + "/plan.dxf");
             EXPECT_EQ(info.st_uid, ::geteuid());
             EXPECT_EQ(info.st_gid, 4322u);
         }},
        {"a hard link shows the new text",
         [&](const std::string& d) {
             // The old text is longer than "new text", so a stale tail left behind would make the
             // exact text comparison fail.
             ASSERT_TRUE(zhost::writeFileWhole(d + "/plan.dxf", "older and longer", &error));
             ASSERT_EQ(::link((d + "/plan.dxf").c_str(), (d + "/other.dxf").c_str()), 0);
         },
         "plan.dxf", "other.dxf",
         [&](const std::string& d) {
             // Same inode and a link count of 2 mean the write changed the shared file rather than
             // replacing one of its names.
             EXPECT_EQ(statOf(d + "/plan.dxf").st_ino, statOf(d + "/other.dxf").st_ino);
             EXPECT_EQ(statOf(d + "/plan.dxf").st_nlink, 2u);
             EXPECT_EQ(textOf(d + "/plan.dxf"), "new text");
         }},
        {"a dangling link makes its target",
         [&](const std::string& d) {
             // link.dxf points at a made.dxf that does not exist. The write must create made.dxf
             // and leave link.dxf a link.
             ASSERT_EQ(::symlink((d + "/made.dxf").c_str(), (d + "/link.dxf").c_str()), 0);
         },
         "link.dxf", "made.dxf",
         [&](const std::string& d) { EXPECT_TRUE(isLink(d + "/link.dxf")); }},
        {"a relative chain of links ending nowhere makes its end",
         [&](const std::string& d) {
             // Relative links resolve from the folder holding each link: link.dxf leads to
             // sub/middle.dxf, which leads to end.dxf inside sub. The file made is therefore
             // sub/end.dxf, and both links stay links.
             ASSERT_EQ(::mkdir((d + "/sub").c_str(), 0755), 0);
             ASSERT_EQ(::symlink("sub/middle.dxf", (d + "/link.dxf").c_str()), 0);
             ASSERT_EQ(::symlink("end.dxf", (d + "/sub/middle.dxf").c_str()), 0);
         },
         "link.dxf", "sub/end.dxf",
         [&](const std::string& d) {
             EXPECT_TRUE(isLink(d + "/link.dxf"));
             EXPECT_TRUE(isLink(d + "/sub/middle.dxf"));
         }},
    };
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!root && std::string(c.name).find("owner") != std::string::npos)
            continue; // giving a file away takes root
        // Each case that runs gets its own folder, case0, case1 and so on. Skipped cases do not
        // advance the counter.
        const std::string d = dir + "/case" + std::to_string(folder++);
        ASSERT_EQ(::mkdir(d.c_str(), 0755), 0);
        c.make(d);
        ASSERT_TRUE(zhost::writeFileWhole(d + "/" + c.written, "new text", &error)) << error;
        EXPECT_EQ(textOf(d + "/" + c.readBack), "new text");
        c.check(d);
    }

    // A process that may not give a file away writes it where it stands: the owner stays.
    if (root) {
        const std::string file = dir + "/theirs.dxf";
        ASSERT_TRUE(zhost::writeFileWhole(file, "old", &error));
        ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
        // The child drops CAP_CHOWN from its effective set and then writes. It exits 0 only if
        // capget, capset and the write all succeed.
        const pid_t child = ::fork();
        if (child == 0) {
            // Version 3 capability headers take two data structs. CAP_CHOWN is below 32, so its
            // bit lies in caps[0].
            __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct caps[2] = {};
            bool written = ::syscall(SYS_capget, &header, caps) == 0;
            caps[0].effective &= ~(1u << CAP_CHOWN);
            written = written && ::syscall(SYS_capset, &header, caps) == 0
                      && zhost::writeFileWhole(file, "new text", nullptr);
            ::_exit(written ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A status of 0 means the child exited normally with code 0.
        EXPECT_EQ(status, 0);
        EXPECT_EQ(textOf(file), "new text");
        // The file keeps the other owner's uid even though the writer could not chown.
        EXPECT_EQ(statOf(file).st_uid, 4321u);
    }

    // A loop of links is refused and left as it was.
    const std::string a = dir + "/a.dxf", b = dir + "/b.dxf";
    ASSERT_EQ(::symlink(b.c_str(), a.c_str()), 0);
    ASSERT_EQ(::symlink(a.c_str(), b.c_str()), 0);
    EXPECT_FALSE(zhost::writeFileWhole(a, "new text", &error));
    EXPECT_EQ(error, "cannot write \"" + a + "\": it is a link that leads back to itself");
    EXPECT_TRUE(isLink(a));
    EXPECT_TRUE(isLink(b));
}
