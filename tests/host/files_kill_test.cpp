// A save killed at any moment, on every way a save takes, costs nothing: a child process saving a
// drawing of a few MB is killed (SIGKILL) at each step of the save and at random bytes of its
// writes; then the drawing is opened under each of its names as the user opens it. Every name
// holds the old or the new text byte for byte, or the open read the earlier text from the copy
// and said so; a torn text never opens as the drawing; no leftover outlives that open.
#include "files_support.h"
#include "hostprocess.h"
#include "zentatest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <QFile>

#include "zhost.h"
#include "zhost_dxf.h"
#include "zhost_files.h"

namespace {

using namespace filestest;
using zhost::SaveStep;

// The ways a save takes.
enum class Way {
    Rename,      // one name: a new file renamed over it
    LongRename,  // the same, under a name of 250 bytes
    Beside,      // two names in one folder: in place, the copy beside
    LongBeside,  // the same, the drawing's name of 250 bytes
    OtherFolder, // two names in two folders: in place, the copy beside, a link in the data folder
    DataFolder,  // an ordinary user's file of two names in a folder they cannot write: in
                 // place, the copy in their data folder
};

struct WayRow
{
    const char* name;
    Way way;
};

const WayRow kWays[] = {
    {"Rename", Way::Rename},           {"LongRename", Way::LongRename},
    {"Beside", Way::Beside},           {"LongBeside", Way::LongBeside},
    {"OtherFolder", Way::OtherFolder}, {"DataFolder", Way::DataFolder},
};

// gtest prints a row by its name.
void PrintTo(const WayRow& row, std::ostream* out)
{
    *out << row.name;
}

bool inPlace(Way way)
{
    return way != Way::Rename && way != Way::LongRename;
}

// A name of 250 bytes: 82 three-byte characters and ".dxf".
std::string longName()
{
    std::string name;
    for (int i = 0; i < 82; ++i)
        name += "\xE5\x9B\xBE"; // 图
    return name + ".dxf";
}

// A drawing's names for one row, and the folders a save may leave something in.
struct Place
{
    std::vector<std::string> names;
    std::vector<std::string> folders;
};

Place makePlace(const std::string& row, Way way, const std::string& text)
{
    Place place;
    const std::string first = row + "/a", second = row + "/b";
    EXPECT_EQ(::mkdir(row.c_str(), 0755), 0);
    EXPECT_EQ(::mkdir(first.c_str(), 0755), 0);
    place.folders.push_back(first);
    const bool isLong = way == Way::LongRename || way == Way::LongBeside;
    place.names.push_back(first + "/" + (isLong ? longName() : "plan.dxf"));
    EXPECT_TRUE(zhost::writeFileWhole(place.names[0], text, nullptr));
    if (inPlace(way)) {
        std::string other = first + "/other.dxf";
        if (way == Way::OtherFolder) {
            EXPECT_EQ(::mkdir(second.c_str(), 0755), 0);
            place.folders.push_back(second);
            other = second + "/other.dxf";
        }
        EXPECT_EQ(::link(place.names[0].c_str(), other.c_str()), 0);
        place.names.push_back(other);
    }
    if (way == Way::DataFolder) {
        // The user owns the drawing, not its folder, which stays root's.
        EXPECT_EQ(::chown(place.names[0].c_str(), kOrdinaryUid, kOrdinaryGid), 0);
        openTheWayTo(first);
    }
    return place;
}

// Where a kill strikes: the step, from which byte (a random one when random), after how many
// asks of the step; whether it leaves something of a save that never changed the file, which
// the open removes and names.
struct Kill
{
    const char* what;
    SaveStep step;
    long long at = 0;
    int pass = 0;
    bool random = false;
    bool shorter = false; // the new text is the shorter one
    bool leftover = false;
};

std::vector<Kill> killsFor(Way way)
{
    const bool rename = !inPlace(way);
    std::vector<Kill> kills = {
        {"at the first byte", SaveStep::Write, 0, 0, false, false, rename},
        {"at a random byte", SaveStep::Write, 0, 0, true, false, rename},
        {"at another random byte", SaveStep::Write, 0, 0, true, false, rename},
        {"at a random byte of a shorter text", SaveStep::Write, 0, 0, true, true, rename},
        {"at the last byte", SaveStep::Write, -1, 0, false, false, rename},
        {"at the flush", SaveStep::Sync, 0, 0, false, false, rename},
    };
    if (rename) {
        kills.push_back({"making the new file", SaveStep::Create});
        kills.push_back({"at the close", SaveStep::Close, 0, 0, false, false, true});
        kills.push_back({"at the rename", SaveStep::Rename, 0, 0, false, false, true});
        return kills;
    }
    // A file of two names is written in place at once: the copy beside is asked for first,
    // then (the folder refusing it) the copy in the data folder.
    const int copyAsk = way == Way::DataFolder ? 1 : 0;
    kills.push_back({"at the reservation", SaveStep::Reserve});
    kills.push_back({"reading the earlier text", SaveStep::Read, 0, 0, true});
    kills.push_back({"making the copy", SaveStep::Create, 0, copyAsk});
    kills.push_back({"writing the copy's record", SaveStep::Copy, 50, 0, false, false, true});
    kills.push_back({"at a random byte of the copy", SaveStep::Copy, 0, 0, true, false, true});
    kills.push_back({"at the copy's flush", SaveStep::Copy, 0, 2});
    if (way == Way::OtherFolder)
        kills.push_back({"making the link to the copy", SaveStep::Create, 0, 1});
    kills.push_back({"at the new size", SaveStep::Size});
    kills.push_back({"at the new size of a shorter text", SaveStep::Size, 0, 0, false, true});
    kills.push_back({"at the copy's removal", SaveStep::Drop});
    kills.push_back(
        {"at the copy's removal after a shorter text", SaveStep::Drop, 0, 0, false, true});
    return kills;
}

// Files a save left in the folders and in the data folder.
int leftAnywhere(const Place& place)
{
    int left = inDataFolder();
    for (const std::string& folder : place.folders)
        left += leftOver(folder);
    return left;
}

class FileKills : public ZentaTest, public ::testing::WithParamInterface<WayRow>
{
};

} // namespace

TEST_P(FileKills, ASaveKilledAtAnyMomentLeavesEveryNameWholeOrOpensTheEarlierTextFromItsCopy)
{
    const Way way = GetParam().way;
    if (way == Way::DataFolder && ::geteuid() != 0)
        GTEST_SKIP() << "becoming another user takes root";
    const std::string dir = QFile::encodeName(tempDir()).toStdString();
    const Drawings& texts = drawings(dir);
    ASSERT_GT(texts.small.size(), 1000000u);
    // The ordinary user's data folder is theirs.
    const std::string data = dir + "/data";
    ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
    const EnvironmentAs home("XDG_DATA_HOME", data);
    if (way == Way::DataFolder) {
        ASSERT_EQ(::chown(data.c_str(), kOrdinaryUid, kOrdinaryGid), 0);
        openTheWayTo(data);
    }
    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    int row = 0;
    for (const Kill& kill : killsFor(way)) {
        const std::string& earlier = kill.shorter ? texts.large : texts.small;
        const std::string& later = kill.shorter ? texts.small : texts.large;
        const int earlierLines = kill.shorter ? texts.largeLines : texts.smallLines;
        const int laterLines = kill.shorter ? texts.smallLines : texts.largeLines;
        Fault fault{kill.step, kill.at, EIO, -1, true, kill.pass};
        const size_t written = kill.step == SaveStep::Copy || kill.step == SaveStep::Read
                                   ? earlier.size()
                                   : later.size();
        if (kill.random)
            fault.at = std::uniform_int_distribution<long long>(1, static_cast<long long>(written)
                                                                       - 1)(random);
        if (fault.at < 0)
            fault.at += static_cast<long long>(written);
        SCOPED_TRACE(std::string(GetParam().name) + ", killed " + kill.what + " (byte "
                     + std::to_string(fault.at) + ", seed " + std::to_string(seed) + ")");
        const Place place = makePlace(dir + "/row" + std::to_string(row++), way, earlier);
        ASSERT_TRUE(killedSave(place.names[0], later, fault, way == Way::DataFolder));

        // What each name holds: the old text, the new one, or a torn one.
        const std::string held = textOf(place.names[0]);
        for (const std::string& name : place.names)
            EXPECT_TRUE(textOf(name) == held) << name;
        const bool whole = held == earlier || held == later;
        std::string said;
        for (const std::string& name : place.names) {
            SCOPED_TRACE("opened as " + name);
            zhost::clearTranscript();
            std::string error;
            AcApDocument* doc = zhost::openDocument(zhost::pathToWide(name), &error);
            ASSERT_NE(doc, nullptr) << error;
            const std::string opened = transcript();
            said += opened;
            const int lines = linesOf(doc->database());
            zhost::closeDocument(doc);
            if (whole) {
                EXPECT_EQ(lines, held == earlier ? earlierLines : laterLines);
                EXPECT_EQ(opened.find("is torn"), std::string::npos) << opened;
                continue;
            }
            // Torn: the earlier text was read from the copy, the open said so and changed nothing.
            EXPECT_EQ(lines, earlierLines);
            const std::vector<std::string> copies = zhost::earlierCopiesOf(name);
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_NE(opened.find(zhost::absolutePath(name)
                                  + " is torn: a save of it did not "
                                    "finish. Its earlier text is read from "
                                  + copies[0] + " instead; neither file changes until you save."),
                      std::string::npos)
                << opened;
            EXPECT_TRUE(textOf(name) == held);
        }
        // A leftover was removed and said once; what stays is the torn file's copy (and its link).
        const std::string removed = "A save of " + zhost::absolutePath(place.names[0])
                                    + " did not finish before it changed the file: ";
        EXPECT_EQ(zentatest::occurrences(said, removed), kill.leftover ? 1u : 0u) << said;
        const int links = way == Way::OtherFolder ? 1 : 0;
        EXPECT_EQ(leftAnywhere(place), whole ? 0 : 1 + links) << said;
        if (whole)
            continue;
        // Until the user saves: then every name holds the drawing opened, and the copy goes.
        AcApDocument* doc = zhost::openDocument(zhost::pathToWide(place.names.back()), nullptr);
        ASSERT_NE(doc, nullptr);
        zhost::ScriptRunner runner;
        runner.run({"save"});
        EXPECT_FALSE(runner.stopped()) << runner.error();
        zhost::closeDocument(doc);
        const std::string saved = textOf(place.names[0]);
        for (const std::string& name : place.names) {
            EXPECT_TRUE(textOf(name) == saved) << name;
            std::unique_ptr<AcDbDatabase> back(zhost::loadDxf(name, nullptr));
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(linesOf(back.get()), earlierLines);
        }
        EXPECT_EQ(leftAnywhere(place), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWay, FileKills, ::testing::ValuesIn(kWays), zentatest::CaseName());
