// What the open of a drawing does with what saves of it left: a copy that no longer belongs to
// the file is named with its date and size and kept; a save still running in another process is
// left alone; another drawing's leftovers stay; a torn drawing saved again (or failing to) keeps
// its earlier text; and the host program itself opens a torn drawing from its copy.
#include "files_support.h"
#include "hostprocess.h"
#include "zentatest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <QFile>

#include "zhost.h"
#include "zhost_dxf.h"
#include "zhost_files.h"

namespace {

using FileCopies = ZentaTest;
using namespace filestest;
using zhost::SaveStep;

// A drawing of two names in a folder of its own, holding text.
std::vector<std::string> twoNames(const std::string& folder, const std::string& text)
{
    EXPECT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::vector<std::string> names = {folder + "/plan.dxf", folder + "/other.dxf"};
    EXPECT_TRUE(zhost::writeFileWhole(names[0], text, nullptr));
    EXPECT_EQ(::link(names[0].c_str(), names[1].c_str()), 0);
    return names;
}

// What the open of name said (its transcript, or why it failed) and the lines it opened (-1: none).
struct Opened
{
    std::string said;
    int lines = -1;
};

Opened openAsTheUser(const std::string& name)
{
    zhost::clearTranscript();
    Opened opened;
    std::string error;
    AcApDocument* doc = zhost::openDocument(zhost::pathToWide(name), &error);
    opened.said = zhost::transcript() + error;
    if (doc) {
        opened.lines = linesOf(doc->database());
        zhost::closeDocument(doc);
    }
    return opened;
}

std::string dateOf(const std::string& path)
{
    const std::time_t time = statOf(path).st_mtim.tv_sec;
    std::tm local = {};
    ::localtime_r(&time, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

std::string withThousands(long long value)
{
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

const Fault kTear = {SaveStep::Write, 1000000, EIO, -1, true};

} // namespace

// A copy of a file since replaced by another, and a copy an older host left (named by the
// drawing's name): each open names it with its date and size, and leaves it to the user.
TEST_F(FileCopies, ACopyThatNoLongerBelongsToTheFileIsNamedWithItsDateAndSize)
{
    const std::string dir = QFile::encodeName(tempDir()).toStdString();
    const EnvironmentAs data("XDG_DATA_HOME", dir + "/data");
    const Drawings& texts = drawings(dir);
    for (const bool olderHost : {false, true}) {
        SCOPED_TRACE(olderHost ? "a copy of an older host" : "a file replaced since");
        const std::vector<std::string> names =
            twoNames(dir + (olderHost ? "/older" : "/replaced"), texts.small);
        std::string copy;
        if (olderHost) {
            copy = dir + "/older/.plan.dxf.zenta-earlier-Ab12Cd";
            ASSERT_TRUE(zhost::writeFileWhole(copy, texts.small, nullptr));
        } else {
            ASSERT_TRUE(killedSave(names[0], texts.large, kTear));
            const std::vector<std::string> copies = zhost::earlierCopiesOf(names[0]);
            ASSERT_EQ(copies.size(), 1u);
            copy = copies[0];
            // The user puts another file in its place.
            ASSERT_EQ(::unlink(names[0].c_str()), 0);
            ASSERT_TRUE(zhost::writeFileWhole(names[0], texts.large, nullptr));
        }
        const std::string named = copy + " holds an earlier text of " + names[0] + " from "
                                  + dateOf(copy) + " (" + withThousands(statOf(copy).st_size)
                                  + " bytes), left by a save that did not finish; the file has "
                                    "changed since, so the copy is yours to keep or delete.";
        for (int open = 0; open < 2; ++open) {
            const Opened opened = openAsTheUser(names[0]);
            EXPECT_EQ(opened.lines, olderHost ? texts.smallLines : texts.largeLines);
            EXPECT_NE(opened.said.find(named), std::string::npos) << opened.said;
            EXPECT_EQ(opened.said.find("is torn"), std::string::npos) << opened.said;
            EXPECT_EQ(statOf(copy).st_size > 0, true);
        }
        // The name that kept the old file (a link of the torn one) still reads its copy.
        if (!olderHost) {
            const Opened other = openAsTheUser(names[1]);
            EXPECT_EQ(other.lines, texts.smallLines);
            EXPECT_NE(other.said.find("is torn"), std::string::npos) << other.said;
        }
    }
}

// A save that still runs in another process (stopped midway) holds its files: an open neither
// removes nor names them, and reads a drawing it tore from its copy. Once that save is dead, its
// leftover goes with the next open. Another drawing's open in the folder leaves them alone.
TEST_F(FileCopies, ASaveStillRunningIsLeftAloneAndAnotherDrawingsLeftoversStay)
{
    const std::string dir = QFile::encodeName(tempDir()).toStdString();
    const EnvironmentAs data("XDG_DATA_HOME", dir + "/data");
    const Drawings& texts = drawings(dir);
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "by rename");
        const std::string folder = dir + (inPlace ? "/inplace" : "/rename");
        std::vector<std::string> names = {folder + "/plan.dxf"};
        if (inPlace) {
            names = twoNames(folder, texts.small);
        } else {
            ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
            ASSERT_TRUE(zhost::writeFileWhole(names[0], texts.small, nullptr));
        }
        const std::string neighbour = folder + "/neighbour.dxf";
        ASSERT_TRUE(zhost::writeFileWhole(neighbour, texts.small, nullptr));
        Fault stop = kTear;
        stop.kill = false;
        stop.stop = true;
        pid_t running = 0;
        ASSERT_TRUE(killedSave(names[0], texts.large, stop, false, &running));
        ASSERT_EQ(leftOver(folder), 1);
        for (const std::string& name : {neighbour, names[0]}) {
            const Opened opened = openAsTheUser(name);
            EXPECT_EQ(opened.said.find("did not finish before it changed"), std::string::npos)
                << opened.said;
            EXPECT_EQ(opened.lines, texts.smallLines);
            EXPECT_EQ(opened.said.find("is torn") != std::string::npos, inPlace && name == names[0])
                << opened.said;
        }
        EXPECT_EQ(leftOver(folder), 1);
        endStoppedSave(running);
        // The neighbour's open leaves this drawing's leftover; this drawing's open removes it.
        EXPECT_EQ(openAsTheUser(neighbour).said.find("did not finish"), std::string::npos);
        EXPECT_EQ(leftOver(folder), 1);
        const Opened opened = openAsTheUser(names[0]);
        EXPECT_EQ(opened.lines, texts.smallLines);
        if (inPlace) {
            EXPECT_NE(opened.said.find("is torn"), std::string::npos) << opened.said;
            continue;
        }
        EXPECT_EQ(zentatest::occurrences(opened.said, "A save of " + names[0]
                                                          + " did not finish before it changed "
                                                            "the file: "),
                  1u)
            << opened.said;
        EXPECT_EQ(leftOver(folder), 0);
    }
}

// A link in the data folder to a copy that is gone concerns no drawing: any open removes it.
TEST_F(FileCopies, ALinkToACopyThatIsGoneGoesWithTheNextOpen)
{
    const std::string dir = QFile::encodeName(tempDir()).toStdString();
    const EnvironmentAs data("XDG_DATA_HOME", dir + "/data");
    const std::string folder = zhost::earlierCopyFolder();
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(folder.c_str())));
    const std::string link = folder + "/zenta-earlier-0123456789abcdef-Ab12Cd";
    ASSERT_EQ(::symlink((dir + "/.zenta-earlier-gone").c_str(), link.c_str()), 0);
    const std::string file = dir + "/plan.dxf";
    std::string error;
    ASSERT_TRUE(zhost::saveDxf(database(), file, &error)) << error;
    const Opened opened = openAsTheUser(file);
    EXPECT_GE(opened.lines, 0) << opened.said;
    EXPECT_EQ(inDataFolder(), 0);
}

// A torn drawing saved again: the save's earlier text is the one its copy kept, not the torn
// one, whether that save fails (the copy's text is put back) or is killed in turn (the next
// open still reads the copy's text).
TEST_F(FileCopies, ATornDrawingSavedAgainKeepsTheEarlierTextOfItsCopy)
{
    const std::string dir = QFile::encodeName(tempDir()).toStdString();
    const EnvironmentAs data("XDG_DATA_HOME", dir + "/data");
    const Drawings& texts = drawings(dir);
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed in turn" : "failing");
        const std::string folder = dir + (killed ? "/killed" : "/failing");
        const std::vector<std::string> names = twoNames(folder, texts.small);
        ASSERT_TRUE(killedSave(names[0], texts.large, kTear));
        const std::string torn = textOf(names[0]);
        ASSERT_FALSE(torn == texts.small || torn == texts.large);
        std::string error;
        if (killed) {
            ASSERT_TRUE(
                killedSave(names[1], texts.large, {SaveStep::Write, 500000, EIO, -1, true}));
        } else {
            FaultAs faults({{SaveStep::Write, 500000, EIO}});
            EXPECT_FALSE(zhost::writeFileWhole(names[1], texts.large, &error));
            EXPECT_EQ(error, "cannot write \"" + names[1]
                                 + "\": Input/output error; the earlier text is back in place");
            for (const std::string& name : names)
                EXPECT_TRUE(textOf(name) == texts.small) << name;
        }
        for (const std::string& name : names) {
            const Opened opened = openAsTheUser(name);
            EXPECT_EQ(opened.lines, texts.smallLines) << name;
            EXPECT_EQ(opened.said.find("is torn") != std::string::npos, killed) << opened.said;
        }
        // Killed: both saves' copies wait for the user's save; failed: the file is whole again.
        EXPECT_EQ(leftOver(folder), killed ? 2 : 0);
    }
}

// The host program itself: a drawing torn by a killed save opens from its copy, saying so, and
// its save makes every name whole and removes the copy.
TEST_F(FileCopies, TheHostProgramOpensATornDrawingFromItsCopyAndItsSaveMakesItWhole)
{
    const std::string dir = QFile::encodeName(tempDir()).toStdString();
    const Drawings& texts = drawings(dir);
    const std::vector<std::string> names = twoNames(dir + "/drawing", texts.small);
    const std::string data = dir + "/data";
    {
        const EnvironmentAs home("XDG_DATA_HOME", data);
        ASSERT_TRUE(killedSave(names[0], texts.large, kTear));
    }
    const std::string copy = zhost::earlierCopiesOf(names[0]).at(0);
    const std::string script = dir + "/open.scr";
    ASSERT_TRUE(zhost::writeFileWhole(script, "open " + names[1] + "\nsave\n", nullptr));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), QFile::decodeName(data.c_str()));
    const zentatest::HostRun run =
        zentatest::runHostProgram({QStringLiteral("--headless"), QStringLiteral("--script"),
                                   QFile::decodeName(script.c_str())},
                                  env);
    EXPECT_TRUE(zentatest::endedCleanly(run));
    EXPECT_NE(run.out.find(names[1]
                           + " is torn: a save of it did not finish. Its earlier text is "
                             "read from "
                           + copy + " instead; neither file changes until you save."),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Saved " + names[1]), std::string::npos) << run.out;
    for (const std::string& name : names) {
        std::unique_ptr<AcDbDatabase> back(zhost::loadDxf(name, nullptr));
        ASSERT_NE(back, nullptr) << name;
        EXPECT_EQ(linesOf(back.get()), texts.smallLines);
    }
    EXPECT_EQ(leftOver(dir + "/drawing"), 0);
}
