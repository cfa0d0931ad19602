// What the open of a drawing does with what saves of it left: a copy that no longer belongs to
// the file is named with its date and size and kept; a save still running in another process is
// left alone; another drawing's leftovers stay; a torn drawing saved again (or failing to) keeps
// its earlier text; and the host program itself opens a torn drawing from its copy.
#include "files_support.h"
#include "hostprocess.h"
#include "zentatest.h"

#include <fcntl.h>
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

// A copy whose file is gone, was replaced by another, or was made anew under its name in the
// inode number the old one freed, and a copy an older host left (named by the drawing's name):
// each open names it with its date and size and leaves it to the user.
TEST_F(FileCopies, ACopyThatNoLongerBelongsToTheFileIsNamedWithItsDateAndSize)
{
    const std::string dir = QFile::encodeName(tempDir()).toStdString();
    const EnvironmentAs data("XDG_DATA_HOME", dir + "/data");
    const Drawings& texts = drawings(dir);
    enum class Then { Replaced, Removed, MadeAnew, OlderHost };
    const std::pair<Then, const char*> cases[] = {
        {Then::Replaced, "the file replaced by another"},
        {Then::Removed, "the file removed"},
        {Then::MadeAnew, "the file made anew in the inode number the old one freed"},
        {Then::OlderHost, "a copy an older host left"},
    };
    int folder = 0;
    for (const auto& [then, what] : cases) {
        SCOPED_TRACE(what);
        const std::string d = dir + "/case" + std::to_string(folder++);
        const std::vector<std::string> names = twoNames(d, texts.small);
        std::string copy = d + "/.plan.dxf.zenta-earlier-Ab12Cd";
        if (then == Then::OlderHost) {
            ASSERT_TRUE(zhost::writeFileWhole(copy, texts.small, nullptr));
        } else {
            ASSERT_TRUE(killedSave(names[0], texts.large, kTear));
            copy = zhost::earlierCopiesOf(names[0]).at(0);
        }
        const ino_t inode = statOf(names[0]).st_ino;
        if (then != Then::OlderHost) {
            ASSERT_EQ(::unlink(names[0].c_str()), 0);
        }
        if (then == Then::Replaced) {
            ASSERT_TRUE(zhost::writeFileWhole(names[0], texts.large, nullptr));
        }
        if (then == Then::Removed || then == Then::MadeAnew) {
            ASSERT_EQ(::unlink(names[1].c_str()), 0);
        }
        if (then == Then::MadeAnew) {
            // New files until one is given the freed inode number; it becomes the drawing.
            std::vector<std::string> probes;
            for (int n = 0; n < 200 && statOf(names[0]).st_ino != inode; ++n) {
                probes.push_back(d + "/probe" + std::to_string(n));
                const int fd = ::open(probes.back().c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                ASSERT_GE(fd, 0);
                const bool again = statOf(probes.back()).st_ino == inode;
                if (again) {
                    EXPECT_EQ(::write(fd, texts.large.data(), texts.large.size()),
                              static_cast<ssize_t>(texts.large.size()));
                }
                ::close(fd);
                if (again) {
                    ASSERT_EQ(::rename(probes.back().c_str(), names[0].c_str()), 0);
                }
            }
            for (const std::string& probe : probes)
                ::unlink(probe.c_str());
            if (statOf(names[0]).st_ino != inode) {
                std::fprintf(stderr, "No inode number given again here: \"%s\" not run.\n", what);
                continue;
            }
        }
        const std::string named = copy + " holds an earlier text of " + names[0] + " from "
                                  + dateOf(copy) + " (" + withThousands(statOf(copy).st_size)
                                  + " bytes), left by a save that did not finish; the file has "
                                    "changed since, so the copy is yours to keep or delete.";
        const int lines = then == Then::OlderHost ? texts.smallLines
                          : then == Then::Removed ? -1
                                                  : texts.largeLines;
        for (int open = 0; open < 2; ++open) {
            const Opened opened = openAsTheUser(names[0]);
            EXPECT_EQ(opened.lines, lines);
            EXPECT_NE(opened.said.find(named), std::string::npos) << opened.said;
            EXPECT_EQ(opened.said.find("is torn"), std::string::npos) << opened.said;
            EXPECT_GT(statOf(copy).st_size, 0);
        }
        // The name that kept the old file (a link of the torn one) still reads its copy.
        if (then == Then::Replaced) {
            const Opened other = openAsTheUser(names[1]);
            EXPECT_EQ(other.lines, texts.smallLines);
            EXPECT_NE(other.said.find("is torn"), std::string::npos) << other.said;
        }
    }
}

// A save that still runs in another process (stopped at a step) holds its files: an open neither
// removes nor names them (it reads a drawing that save tore from its copy). Once that save is
// dead, the next open settles what it left. Another drawing's open in the folder leaves them.
TEST_F(FileCopies, ASaveStillRunningIsLeftAloneAndAnotherDrawingsLeftoversStay)
{
    const std::string dir = QFile::encodeName(tempDir()).toStdString();
    const EnvironmentAs data("XDG_DATA_HOME", dir + "/data");
    const Drawings& texts = drawings(dir);
    enum class After { Removed, Silent, Torn }; // once the save is dead
    struct Case
    {
        const char* what;
        bool inPlace;
        Fault stop;
        After after;
    };
    const Case cases[] = {
        {"by rename, before the rename", false, {SaveStep::Rename}, After::Removed},
        {"in place, writing the copy", true, {SaveStep::Copy, 1000000}, After::Removed},
        {"in place, at the first byte", true, {SaveStep::Write}, After::Silent},
        {"in place, midway", true, {SaveStep::Write, 1000000}, After::Torn},
    };
    int folder = 0;
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        const std::string d = dir + "/case" + std::to_string(folder++);
        std::vector<std::string> names = {d + "/plan.dxf"};
        if (c.inPlace) {
            names = twoNames(d, texts.small);
        } else {
            ASSERT_EQ(::mkdir(d.c_str(), 0755), 0);
            ASSERT_TRUE(zhost::writeFileWhole(names[0], texts.small, nullptr));
        }
        const std::string neighbour = d + "/neighbour.dxf";
        ASSERT_TRUE(zhost::writeFileWhole(neighbour, texts.small, nullptr));
        c.stop.code = EIO;
        c.stop.stop = true;
        pid_t running = 0;
        ASSERT_TRUE(killedSave(names[0], texts.large, c.stop, false, &running));
        ASSERT_EQ(leftOver(d), 1);
        const bool torn = c.after == After::Torn;
        for (const std::string& name : {neighbour, names[0]}) {
            const Opened opened = openAsTheUser(name);
            EXPECT_EQ(opened.said.find("did not finish before it changed"), std::string::npos)
                << opened.said;
            EXPECT_EQ(opened.lines, texts.smallLines);
            EXPECT_EQ(opened.said.find("is torn") != std::string::npos, torn && name == names[0])
                << opened.said;
        }
        EXPECT_EQ(leftOver(d), 1);
        endStoppedSave(running);
        // The neighbour's open leaves this drawing's leftover; this drawing's open settles it.
        EXPECT_EQ(openAsTheUser(neighbour).said.find("did not finish"), std::string::npos);
        EXPECT_EQ(leftOver(d), 1);
        const Opened opened = openAsTheUser(names[0]);
        EXPECT_EQ(opened.lines, texts.smallLines);
        EXPECT_EQ(opened.said.find("is torn") != std::string::npos, torn) << opened.said;
        EXPECT_EQ(zentatest::occurrences(opened.said, "A save of " + names[0]
                                                          + " did not finish before it changed "
                                                            "the file: "),
                  c.after == After::Removed ? 1u : 0u)
            << opened.said;
        EXPECT_EQ(leftOver(d), torn ? 1 : 0);
    }
}

// A copy cut short anywhere in its record, or with a number of its record left out or past any
// number, is a leftover of a save that never changed the file: the open removes it and says so.
TEST_F(FileCopies, ACopyCutShortInItsRecordIsALeftoverOfASaveThatChangedNothing)
{
    const std::string dir = QFile::encodeName(tempDir()).toStdString();
    const EnvironmentAs data("XDG_DATA_HOME", dir + "/data");
    const std::string earlier(3000, 'e'), later(4000, 'n');
    const std::vector<std::string> names = twoNames(dir + "/drawing", earlier);
    // A whole copy with its record, from a save killed before its first byte.
    ASSERT_TRUE(killedSave(names[0], later, {SaveStep::Write, 0, EIO, -1, true}));
    const std::string copy = zhost::earlierCopiesOf(names[0]).at(0);
    const std::string whole = textOf(copy);
    const size_t record = whole.size() - earlier.size();
    std::vector<std::string> broken;
    for (size_t cut = 0; cut < record; ++cut)
        broken.push_back(whole.substr(0, cut));
    // Each number of the record left out, or past what any number holds.
    for (size_t at = 0; at < record;) {
        const size_t start = whole.find_first_of("0123456789", at);
        if (start == std::string::npos || start >= record)
            break;
        const size_t end = whole.find_first_not_of("0123456789", start);
        // (Digits inside a hash are not a number of their own.)
        if (whole[start - 1] == ' ' || whole[start - 1] == '-') {
            broken.push_back(whole.substr(0, start) + whole.substr(end));
            broken.push_back(whole.substr(0, start) + "99999999999999999999" + whole.substr(end));
        }
        at = end;
    }
    for (const std::string& text : broken) {
        SCOPED_TRACE(text.size());
        ASSERT_TRUE(zhost::writeFileWhole(copy, text, nullptr));
        const zhost::UnfinishedSaves open = zhost::settleUnfinishedSaves(names[0]);
        EXPECT_EQ(open.tornCopy, "");
        ASSERT_EQ(open.said.size(), 1u);
        EXPECT_EQ(open.said[0], "A save of " + names[0]
                                    + " did not finish before it changed the file: " + copy
                                    + ", which it left, was removed.");
        EXPECT_EQ(leftOver(dir + "/drawing"), 0);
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
// open still reads the copy's text). Where the file system cannot reserve, the save replaces the
// name saved only, and the copy stays for the other name, still torn.
TEST_F(FileCopies, ATornDrawingSavedAgainKeepsTheEarlierTextOfItsCopy)
{
    const std::string dir = QFile::encodeName(tempDir()).toStdString();
    const EnvironmentAs data("XDG_DATA_HOME", dir + "/data");
    const Drawings& texts = drawings(dir);
    enum class Save { Failing, Killed, ThisNameOnly };
    const std::pair<Save, const char*> cases[] = {
        {Save::Failing, "failing"},
        {Save::Killed, "killed in turn"},
        {Save::ThisNameOnly, "with no reservation"},
    };
    int folder = 0;
    for (const auto& [save, what] : cases) {
        SCOPED_TRACE(what);
        const std::string d = dir + "/case" + std::to_string(folder++);
        const std::vector<std::string> names = twoNames(d, texts.small);
        ASSERT_TRUE(killedSave(names[0], texts.large, kTear));
        const std::string torn = textOf(names[0]);
        ASSERT_FALSE(torn == texts.small || torn == texts.large);
        std::string error;
        if (save == Save::Killed) {
            ASSERT_TRUE(
                killedSave(names[1], texts.large, {SaveStep::Write, 500000, EIO, -1, true}));
        } else if (save == Save::Failing) {
            FaultAs faults({{SaveStep::Write, 500000, EIO}});
            EXPECT_FALSE(zhost::writeFileWhole(names[1], texts.large, &error));
            EXPECT_EQ(error, "cannot write \"" + names[1]
                                 + "\": Input/output error; the earlier text is back in place");
            for (const std::string& name : names)
                EXPECT_TRUE(textOf(name) == texts.small) << name;
        } else {
            const ReserveAs reserve(Reserve::Unsupported);
            EXPECT_TRUE(zhost::writeFileWhole(names[0], texts.large, &error)) << error;
            EXPECT_TRUE(textOf(names[0]) == texts.large);
            EXPECT_TRUE(textOf(names[1]) == torn);
        }
        // The name saved holds the new text; every other reads the copy's earlier text.
        for (const std::string& name : names) {
            const bool saved = save == Save::ThisNameOnly && name == names[0];
            const Opened opened = openAsTheUser(name);
            EXPECT_EQ(opened.lines, saved ? texts.largeLines : texts.smallLines) << name;
            EXPECT_EQ(opened.said.find("is torn") != std::string::npos,
                      save != Save::Failing && !saved)
                << opened.said;
        }
        // Killed: both saves' copies wait for the user's save; failed: the file is whole again.
        EXPECT_EQ(leftOver(d), save == Save::Killed ? 2 : save == Save::Failing ? 0 : 1);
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
