// A save that fails at any step, on every way a save takes, leaves the earlier text whole under
// every name and says what became of it. (What a kill leaves: files_kill_test.cpp.)
#include "files_support.h"
#include "hostprocess.h"
#include "sealedpath.h"
#include "zentatest.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QFile>

#include "zhost.h"
#include "zhost_dxf.h"
#include "zhost_files.h"

namespace {

using FileFaults = ZentaTest;
using namespace filestest;
using zhost::SaveStep;

// The ways a save takes.
enum class Way {
    NewFile,     // one name: a new file renamed over it
    InPlace,     // two names: written where it stands, the earlier text copied beside it
    InPlaceData, // one name in a folder that takes no new file: the copy in the data folder
};

const char* wayName(Way way)
{
    return way == Way::NewFile   ? "new file"
           : way == Way::InPlace ? "in place"
                                 : "in place, the copy in the data folder";
}

std::string pattern(char first, size_t size)
{
    std::string text(size, first);
    for (size_t i = 0; i < size; i += 64)
        text[i] = '\n';
    return text;
}

// A drawing's folder for one case, with its names, and the folder sealed for Way::InPlaceData.
struct Drawing
{
    Drawing(const std::string& dir, Way way, const std::string& earlier) : folder(dir)
    {
        EXPECT_EQ(::mkdir(folder.c_str(), 0755), 0);
        names.push_back(folder + "/plan.dxf");
        EXPECT_TRUE(zhost::writeFileWhole(names[0], earlier, nullptr));
        if (way == Way::InPlace) {
            names.push_back(folder + "/other.dxf");
            EXPECT_EQ(::link(names[0].c_str(), names[1].c_str()), 0);
        }
        if (way == Way::InPlaceData)
            seal = std::make_unique<zentatest::SealedPath>(QFile::decodeName(folder.c_str()));
    }
    bool ready() const { return !seal || seal->isSealed(); }

    std::string folder;
    std::vector<std::string> names;
    std::unique_ptr<zentatest::SealedPath> seal;
};

} // namespace

TEST_F(FileFaults, AFaultAtAnyStepOfEveryWayLeavesTheEarlierTextUnderEveryNameAndSaysSo)
{
    const std::string dir = QFile::encodeName(tempDir()).toStdString();
    const std::string earlier = pattern('e', 5000);
    // What became of the earlier text in place.
    const std::string back = "; the earlier text is back in place";
    const std::string lost = "; the earlier text could not be put back (Input/output error)";
    struct Case
    {
        const char* what;
        std::vector<Fault> faults; // Fault::at < 0: counted back from the new text's end
        std::vector<Way> ways;     // the ways the save fails on; it succeeds on the others
    };
    const std::vector<Way> all = {Way::NewFile, Way::InPlace, Way::InPlaceData};
    const std::vector<Way> inPlace = {Way::InPlace, Way::InPlaceData};
    const Case cases[] = {
        {"the first byte", {{SaveStep::Write, 0, EIO}}, all},
        {"a byte midway", {{SaveStep::Write, 1500, EIO}}, all},
        {"the last byte", {{SaveStep::Write, -1, EIO}}, all},
        {"a file-size limit midway", {{SaveStep::Write, 1500, EFBIG}}, all},
        {"the new size", {{SaveStep::Size, 0, EIO}}, inPlace},
        {"the flush to the disk", {{SaveStep::Sync, 0, EIO}}, all},
        {"the close of the new file", {{SaveStep::Close, 0, EIO}}, {Way::NewFile}},
        {"the rename", {{SaveStep::Rename, 0, EIO}}, {Way::NewFile}},
        {"the reservation", {{SaveStep::Reserve, 0, ENOSPC}}, inPlace},
        {"the read of the earlier text", {{SaveStep::Read, 0, EIO}}, inPlace},
        {"the copy, then a byte midway",
         {{SaveStep::Copy, 100, EIO}, {SaveStep::Write, 1500, EIO}},
         all},
        {"a byte midway, then its undoing",
         {{SaveStep::Write, 1500, EIO}, {SaveStep::Restore, 0, EIO}},
         all},
        {"a byte midway, then the undoing's flush",
         {{SaveStep::Write, 1500, EIO}, {SaveStep::Restore, 0, EIO, -1, false, 2}},
         all},
    };
    int folder = 0;
    for (const size_t laterSize : {8000u, 3000u}) {
        const std::string later = pattern('n', laterSize);
        for (const Case& c : cases) {
            for (const Way way : all) {
                const std::string label = std::string(c.what) + ", " + wayName(way) + ", "
                                          + std::to_string(laterSize) + " bytes";
                SCOPED_TRACE(label);
                Drawing drawing(dir + "/case" + std::to_string(folder++), way, earlier);
                if (!drawing.ready())
                    GTEST_SKIP() << "no folder here takes no new file";
                const bool fails = std::find(c.ways.begin(), c.ways.end(), way) != c.ways.end();
                std::string error;
                bool saved = false;
                std::vector<std::string> copies;
                {
                    FaultAs faults({});
                    for (Fault fault : c.faults) {
                        if (fault.at < 0)
                            fault.at += static_cast<long long>(later.size());
                        planted().push_back(fault);
                    }
                    saved = zhost::writeFileWhole(drawing.names[0], later, &error);
                    copies = zhost::earlierCopiesOf(drawing.names[0]);
                    // The fault that fails the save struck (the copy's only where one is made).
                    if (fails) {
                        const bool copied = way != Way::NewFile;
                        EXPECT_GT(
                            FaultAs::struck(c.faults[0].step == SaveStep::Copy && !copied ? 1 : 0),
                            0);
                    }
                }
                drawing.seal.reset();
                EXPECT_EQ(saved, !fails) << error;
                if (!fails) {
                    for (const std::string& name : drawing.names)
                        EXPECT_TRUE(textOf(name) == later) << name;
                    EXPECT_EQ(leftOver(drawing.folder), 0);
                    EXPECT_EQ(inDataFolder(), 0);
                    continue;
                }
                const std::string reason = std::strerror(c.faults[0].code);
                std::string said = "cannot write \"" + drawing.names[0] + "\": ";
                const bool undone = c.faults.size() < 2 || c.faults[1].step != SaveStep::Restore;
                const bool copyFailed = c.faults[0].step == SaveStep::Copy && way != Way::NewFile;
                const bool changed = way != Way::NewFile && c.faults[0].step != SaveStep::Reserve
                                     && c.faults[0].step != SaveStep::Read && !copyFailed;
                const std::string copyFolder =
                    way == Way::InPlace ? drawing.folder : zhost::earlierCopyFolder();
                if (copyFailed) {
                    // No whole copy of the earlier text: refused before any byte changed.
                    said += "no whole copy of its earlier text can be kept in \"" + copyFolder
                            + "\" (" + reason + "); the file is unchanged";
                } else if (c.faults[0].step == SaveStep::Copy) {
                    said += std::strerror(c.faults[1].code);
                } else if (!changed) {
                    said += reason;
                } else if (undone) {
                    said += reason + back;
                } else {
                    said += reason + lost;
                    ASSERT_EQ(copies.size(), 1u);
                    said += "; it is kept in \"" + copies[0] + "\"";
                }
                EXPECT_EQ(error, said);
                if (!undone && changed) {
                    // The file is torn; the copy, beside it or in the data folder, is whole: the
                    // next open reads the earlier text from it.
                    EXPECT_EQ(copies[0].rfind(copyFolder + "/", 0), 0u) << copies[0];
                    EXPECT_EQ(leftOver(drawing.folder) + inDataFolder(), 1);
                    // (Where only the undoing's flush failed, the earlier text is whole again.)
                    const bool torn = textOf(drawing.names[0]) != earlier;
                    const zhost::UnfinishedSaves open =
                        zhost::settleUnfinishedSaves(drawing.names[0]);
                    EXPECT_EQ(open.tornCopy, torn ? copies[0] : std::string());
                    EXPECT_TRUE(!torn || open.earlierText == earlier);
                    ::unlink(copies[0].c_str());
                    continue;
                }
                for (const std::string& name : drawing.names)
                    EXPECT_TRUE(textOf(name) == earlier) << name;
                EXPECT_EQ(statOf(drawing.names[0]).st_nlink, drawing.names.size());
                EXPECT_EQ(leftOver(drawing.folder), 0);
                EXPECT_EQ(inDataFolder(), 0);
            }
        }
    }
}

// A step a signal interrupted is taken again: the save goes through.
TEST_F(FileFaults, AStepASignalInterruptedIsTakenAgain)
{
    const std::string dir = QFile::encodeName(tempDir()).toStdString();
    const std::string earlier = pattern('e', 3000), later = pattern('n', 4000);
    const SaveStep steps[] = {SaveStep::Reserve, SaveStep::Read,           SaveStep::Copy,
                              SaveStep::Write,   SaveStep::Size,           SaveStep::Sync,
                              SaveStep::Close,   SaveStep::ReadAttributes, SaveStep::Attributes,
                              SaveStep::Rename,  SaveStep::Create,         SaveStep::Drop};
    // The steps each way takes (the attributes', when the file has one).
    const auto taken = [](Way way, SaveStep step, bool attribute) {
        switch (step) {
        case SaveStep::Write:
        case SaveStep::Sync:
        case SaveStep::Create:
            return true;
        case SaveStep::Close:
        case SaveStep::Rename:
            return way == Way::NewFile;
        case SaveStep::ReadAttributes:
        case SaveStep::Attributes:
            return way == Way::NewFile && attribute;
        case SaveStep::Copy:
        case SaveStep::Drop:
            return way != Way::NewFile;
        default:
            return way != Way::NewFile;
        }
    };
    int folder = 0;
    for (const Way way : {Way::NewFile, Way::InPlace, Way::InPlaceData}) {
        for (const SaveStep step : steps) {
            SCOPED_TRACE(std::string(wayName(way)) + ", step " + std::to_string(int(step)));
            Drawing drawing(dir + "/case" + std::to_string(folder++), way, earlier);
            if (!drawing.ready())
                GTEST_SKIP() << "no folder here takes no new file";
            // An attribute for the new file to take.
            const bool attribute =
                ::setxattr(drawing.names[0].c_str(), "user.zenta", "1", 1, 0) == 0;
            std::string error;
            bool saved = false;
            {
                FaultAs faults({{step, 0, EINTR, 1}});
                saved = zhost::writeFileWhole(drawing.names[0], later, &error);
                EXPECT_EQ(FaultAs::struck(), taken(way, step, attribute) ? 1 : 0);
            }
            drawing.seal.reset();
            EXPECT_TRUE(saved) << error;
            for (const std::string& name : drawing.names)
                EXPECT_TRUE(textOf(name) == later) << name;
            EXPECT_EQ(leftOver(drawing.folder), 0);
            EXPECT_EQ(inDataFolder(), 0);
        }
    }
    // Also the undoing of a failed write.
    Drawing drawing(dir + "/undoing", Way::InPlace, earlier);
    std::string error;
    {
        FaultAs faults({{SaveStep::Write, 100, EIO}, {SaveStep::Restore, 0, EINTR, 1}});
        EXPECT_FALSE(zhost::writeFileWhole(drawing.names[0], later, &error));
        EXPECT_EQ(FaultAs::struck(1), 1);
    }
    EXPECT_NE(error.find("the earlier text is back in place"), std::string::npos) << error;
    EXPECT_TRUE(textOf(drawing.names[1]) == earlier);
}

// What the file system answers decides the way: a reservation it cannot make (EOPNOTSUPP, or
// ENOSYS where fallocate is missing), a file it cannot rename over (EBUSY, EXDEV), an attribute a
// new file cannot take.
TEST_F(FileFaults, EveryAnswerOfTheFileSystemTakesItsWay)
{
    const std::string dir = QFile::encodeName(tempDir()).toStdString();
    const std::string earlier = pattern('e', 3000), later = pattern('n', 4000);
    const std::string noReserve =
        "this file system cannot reserve the space to write it where it stands, and ";
    struct Case
    {
        const char* what;
        Way way;
        std::vector<Fault> faults;
        const char* said; // the failure, or the notice of a save under this name only
        bool saved;
        bool sameFile;         // written where it stands
        bool attribute = true; // the file keeps its attribute
    };
    const Case cases[] = {
        {"no fallocate, two names",
         Way::InPlace,
         {{SaveStep::Reserve, 0, ENOSYS}},
         "its 1 other name keeps the earlier text",
         true,
         false},
        {"no reservation, two names",
         Way::InPlace,
         {{SaveStep::Reserve, 0, EOPNOTSUPP}},
         "its 1 other name keeps the earlier text",
         true,
         false},
        {"no fallocate, a folder that takes no new file",
         Way::InPlaceData,
         {{SaveStep::Reserve, 0, ENOSYS}},
         "no new file can be made beside it",
         false,
         true},
        {"busy", Way::NewFile, {{SaveStep::Rename, 0, EBUSY}}, nullptr, true, true},
        {"another file system", Way::NewFile, {{SaveStep::Rename, 0, EXDEV}}, nullptr, true, true},
        {"busy, no reservation",
         Way::NewFile,
         {{SaveStep::Rename, 0, EBUSY}, {SaveStep::Reserve, 0, EOPNOTSUPP}},
         "it cannot be replaced by a new file (Device or resource busy)",
         false,
         true},
        {"another file system, no fallocate",
         Way::NewFile,
         {{SaveStep::Rename, 0, EXDEV}, {SaveStep::Reserve, 0, ENOSYS}},
         "it cannot be replaced by a new file (Invalid cross-device link)",
         false,
         true},
        {"an attribute a new file cannot take",
         Way::NewFile,
         {{SaveStep::Attributes, 0, EPERM}},
         nullptr,
         true,
         true},
        {"an attribute a new file cannot take, no reservation",
         Way::NewFile,
         {{SaveStep::Attributes, 0, EPERM}, {SaveStep::Reserve, 0, EOPNOTSUPP}},
         "a new file cannot keep its extended attribute \"user.zenta\" (Operation not permitted)",
         false,
         true},
        {"a file system that keeps no attributes",
         Way::NewFile,
         {{SaveStep::ReadAttributes, 0, ENOTSUP}},
         nullptr,
         true,
         false,
         false},
        {"attributes that grew while they were read",
         Way::NewFile,
         {{SaveStep::ReadAttributes, 0, ERANGE, 1}},
         nullptr,
         true,
         false},
        {"attributes that cannot be read",
         Way::NewFile,
         {{SaveStep::ReadAttributes, 0, EIO}},
         nullptr,
         true,
         true},
        {"attributes that cannot be read, no reservation",
         Way::NewFile,
         {{SaveStep::ReadAttributes, 0, EIO}, {SaveStep::Reserve, 0, EOPNOTSUPP}},
         "a new file cannot keep its extended attributes (Input/output error)",
         false,
         true},
    };
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drawing drawing(dir + "/case" + std::to_string(folder++), c.way, earlier);
        if (!drawing.ready())
            GTEST_SKIP() << "no folder here takes no new file";
        if (::setxattr(drawing.names[0].c_str(), "user.zenta", "kept", 4, 0) != 0)
            GTEST_SKIP() << "the temporary folder keeps no user attributes: "
                         << std::strerror(errno);
        const ino_t before = statOf(drawing.names[0]).st_ino;
        std::string error, notice;
        bool saved = false;
        {
            FaultAs faults({});
            planted().assign(c.faults.begin(), c.faults.end());
            saved = zhost::writeFileWhole(drawing.names[0], later, &error, &notice);
            for (size_t n = 0; n < c.faults.size(); ++n)
                EXPECT_GT(FaultAs::struck(n), 0) << n;
        }
        drawing.seal.reset();
        EXPECT_EQ(saved, c.saved) << error;
        EXPECT_EQ(leftOver(drawing.folder), 0);
        EXPECT_EQ(statOf(drawing.names[0]).st_ino == before, c.sameFile);
        if (!c.saved) {
            EXPECT_EQ(
                error.rfind("cannot write \"" + drawing.names[0] + "\": " + noReserve + c.said, 0),
                0u)
                << error;
            EXPECT_EQ(error.substr(error.size() - 23), "; the file is unchanged") << error;
            EXPECT_TRUE(textOf(drawing.names[0]) == earlier);
            continue;
        }
        EXPECT_TRUE(textOf(drawing.names[0]) == later);
        EXPECT_EQ(notice.find(c.said ? c.said : "none") != std::string::npos, c.said != nullptr)
            << notice;
        char value[8] = {};
        EXPECT_EQ(::getxattr(drawing.names[0].c_str(), "user.zenta", value, sizeof value),
                  c.attribute ? 4 : -1);
        EXPECT_STREQ(value, c.attribute ? "kept" : "");
    }
}

// The host under a file-size limit (ulimit -f): the save of a drawing of two names fails as on a
// full disk, the earlier text is put back under both, and the host goes on to exit with 1.
TEST_F(FileFaults, TheHostUnderAFileSizeLimitPutsTheEarlierTextBackUnderEveryName)
{
    const std::string dir = QFile::encodeName(tempDir()).toStdString();
    const std::string start = dir + "/start.dxf", file = dir + "/plan.dxf",
                      other = dir + "/other.dxf";
    std::string error;
    ASSERT_TRUE(zhost::saveDxf(database(), start, &error)) << error;
    // The copy of the earlier text fits under the limit; the new text does not.
    const rlim_t limit = textOf(start).size() / 2;
    const std::string earlier = pattern('e', limit / 2);
    ASSERT_TRUE(zhost::writeFileWhole(file, earlier, &error)) << error;
    ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
    const std::string script = dir + "/save.scr";
    ASSERT_TRUE(zhost::writeFileWhole(script, "save " + file + "\n", &error)) << error;
    const zentatest::HostRun run = zentatest::runHostProgram(
        {QStringLiteral("--headless"), QStringLiteral("--script"),
         QFile::decodeName(script.c_str()), QFile::decodeName(start.c_str())},
        QProcessEnvironment::systemEnvironment(), 120000, QString(), [limit] {
            // As a shell leaves it: the signal ends a process that does not ignore it.
            ::signal(SIGXFSZ, SIG_DFL);
            const rlimit size = {limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &size);
        });
    const std::string said = run.out + run.err;
    EXPECT_EQ(run.exitCode, 1) << said;
    EXPECT_NE(said.find("cannot write \"" + file
                        + "\": File too large; the earlier text is back in place"),
              std::string::npos)
        << said;
    EXPECT_TRUE(textOf(file) == earlier);
    EXPECT_TRUE(textOf(other) == earlier);
    EXPECT_EQ(leftOver(dir), 0);
}
