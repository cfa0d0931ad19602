// Where a save written in place keeps the earlier text (beside the file, else in the user's data
// folder), that it is refused where no whole copy fits, that a name already taken is tried again
// under another, and what permissions a new drawing gets in its folder.
#include "files_support.h"
#include "filesizelimit.h"
#include "sealedpath.h"
#include "zentatest.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <QFile>

#include "zhost.h"
#include "zhost_files.h"

namespace {

using FileKeeping = ZentaTest;
using namespace filestest;
using zhost::SaveStep;

std::string pattern(char first, size_t size)
{
    std::string text(size, first);
    for (size_t i = 0; i < size; i += 64)
        text[i] = '\n';
    return text;
}

// A drawing of two names, or of one in a folder that takes no new file (sealed for the scope).
struct Drawing
{
    Drawing(const std::string& dir, bool sealed, const std::string& text) : folder(dir)
    {
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            ADD_FAILURE() << std::strerror(errno);
        names.push_back(folder + "/plan.dxf");
        EXPECT_TRUE(zhost::writeFileWhole(names[0], text, nullptr));
        if (sealed) {
            seal = std::make_unique<zentatest::SealedPath>(QFile::decodeName(folder.c_str()));
        } else {
            names.push_back(folder + "/other.dxf");
            EXPECT_EQ(::link(names[0].c_str(), names[1].c_str()), 0);
        }
    }
    bool ready() const { return !seal || seal->isSealed(); }

    std::string folder;
    std::vector<std::string> names;
    std::unique_ptr<zentatest::SealedPath> seal;
};

// A tmpfs mount for one scope; mounted() says whether this machine allowed it.
class SmallDisk
{
public:
    SmallDisk(const std::string& target, const char* size) : m_target(target)
    {
        const std::string options = std::string("size=") + size;
        m_mounted = ::mount("tmpfs", target.c_str(), "tmpfs", 0, options.c_str()) == 0;
        m_reason = m_mounted ? std::string() : std::strerror(errno);
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_target.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& reason() const { return m_reason; }

private:
    std::string m_target;
    bool m_mounted = false;
    std::string m_reason;
};

std::string accessAcl(const std::string& path)
{
    std::vector<char> value(4096);
    const ssize_t n =
        ::getxattr(path.c_str(), "system.posix_acl_access", value.data(), value.size());
    return n > 0 ? std::string(value.data(), static_cast<size_t>(n)) : std::string();
}

// Whether uid may open path for writing, as the kernel answers a process of that user.
bool writableBy(uid_t uid, gid_t gid, const std::string& path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0
            || ::setresuid(uid, uid, uid) != 0)
            ::_exit(2);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ::_exit(fd >= 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << status;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// With its folder closed to new files, the copy goes to the user's data folder: XDG_DATA_HOME,
// else ~/.local/share (also where XDG_DATA_HOME is not absolute, as the convention says); with
// neither, or where the data folder cannot be made, the save is refused before any byte changes.
// The copy is found again by the next open.
TEST_F(FileKeeping, TheCopyGoesToTheUsersDataFolderWhereTheFolderTakesNoNewFile)
{
    const std::string dir = QFile::encodeName(tempDir()).toStdString();
    const std::string home = dir + "/home";
    ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    const std::string earlier = pattern('e', 300000), later = pattern('n', 400000);
    ASSERT_TRUE(zhost::writeFileWhole(dir + "/plain", "a file, not a folder", nullptr));
    struct Case
    {
        const char* what;
        const char* data; // XDG_DATA_HOME; null: unset
        const char* home; // HOME; null: unset
        std::string folder;
        bool made; // the folder can be made
    };
    const Case cases[] = {
        {"XDG_DATA_HOME", "/data", "/home", dir + "/data/zenta-host/earlier", true},
        {"HOME", nullptr, "/home", home + "/.local/share/zenta-host/earlier", true},
        {"a relative XDG_DATA_HOME", "data", "/home", home + "/.local/share/zenta-host/earlier",
         true},
        {"an XDG_DATA_HOME under a file", "/plain/data", "/home",
         dir + "/plain/data/zenta-host/earlier", false},
        {"neither", nullptr, nullptr, std::string(), false},
    };
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EnvironmentAs data(
            "XDG_DATA_HOME", c.data ? (c.data[0] == '/' ? dir + c.data : c.data).c_str() : nullptr);
        const EnvironmentAs user("HOME", c.home ? (dir + c.home).c_str() : nullptr);
        EXPECT_EQ(zhost::earlierCopyFolder(), c.folder);
        Drawing drawing(dir + "/case" + std::to_string(folder++), true, earlier);
        if (!drawing.ready())
            GTEST_SKIP() << "no folder here takes no new file";
        std::string error;
        if (c.folder.empty()) {
            EXPECT_FALSE(zhost::writeFileWhole(drawing.names[0], later, &error));
            EXPECT_EQ(error, "cannot write \"" + drawing.names[0]
                                 + "\": no whole copy of its earlier text can be kept: its folder "
                                   "takes no new file, and neither XDG_DATA_HOME nor HOME names "
                                   "the user's data folder; the file is unchanged");
            EXPECT_TRUE(textOf(drawing.names[0]) == earlier);
            continue;
        }
        if (!c.made) {
            EXPECT_FALSE(zhost::writeFileWhole(drawing.names[0], later, &error));
            EXPECT_EQ(error, "cannot write \"" + drawing.names[0]
                                 + "\": no whole copy of its earlier text can be kept in \""
                                 + c.folder + "\" (" + std::strerror(ENOTDIR)
                                 + "); the file is unchanged");
            EXPECT_TRUE(textOf(drawing.names[0]) == earlier);
            continue;
        }
        ASSERT_TRUE(killedSave(drawing.names[0], later, {SaveStep::Write, 200000, EIO, -1, true}));
        // Copies of other drawings beside it stay as they are, wherever the folder lists them.
        std::vector<std::string> others;
        for (int n = 0; n < 8; ++n) {
            others.push_back(c.folder + "/zenta-earlier-0123456789abcdef-Other"
                             + std::to_string(n));
            ASSERT_TRUE(zhost::writeFileWhole(others.back(), "another drawing's", nullptr));
        }
        const std::vector<std::string> copies = zhost::earlierCopiesOf(drawing.names[0]);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copies[0].rfind(c.folder + "/zenta-earlier-", 0), 0u) << copies[0];
        EXPECT_EQ(statOf(c.folder).st_mode & 07777, 0700u);
        const zhost::UnfinishedSaves open = zhost::settleUnfinishedSaves(drawing.names[0]);
        EXPECT_EQ(open.tornCopy, copies[0]);
        EXPECT_TRUE(open.earlierText == earlier);
        drawing.seal.reset();
        // The user's save makes the file whole and the copy goes.
        EXPECT_TRUE(zhost::writeFileWhole(drawing.names[0], later, &error)) << error;
        EXPECT_EQ(inDataFolder(), static_cast<int>(others.size()));
        for (const std::string& other : others)
            EXPECT_EQ(textOf(other), "another drawing's");
        for (const std::string& other : others)
            ::unlink(other.c_str());
    }
    // A drawing with a name in another folder needs the data folder for the link to its copy.
    const EnvironmentAs noData("XDG_DATA_HOME", nullptr);
    const EnvironmentAs noHome("HOME", nullptr);
    const std::string file = dir + "/case0/linked.dxf", other = home + "/linked.dxf";
    ASSERT_TRUE(zhost::writeFileWhole(file, earlier, nullptr));
    ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
    std::string error;
    EXPECT_FALSE(zhost::writeFileWhole(file, later, &error));
    EXPECT_EQ(error,
              "cannot write \"" + file
                  + "\": its names in other folders cannot be led to the copy of its earlier "
                    "text: neither XDG_DATA_HOME nor HOME names the user's data folder; the "
                    "file is unchanged");
    EXPECT_TRUE(textOf(other) == earlier);
    // Names all in one folder find the copy beside them: no data folder is needed.
    const std::string both = dir + "/case0/both.dxf", second = dir + "/case0/second.dxf";
    ASSERT_TRUE(zhost::writeFileWhole(both, earlier, nullptr));
    ASSERT_EQ(::link(both.c_str(), second.c_str()), 0);
    EXPECT_TRUE(zhost::writeFileWhole(both, later, &error)) << error;
    EXPECT_TRUE(textOf(second) == later);
    EXPECT_EQ(statOf(second).st_ino, statOf(both).st_ino);
    EXPECT_EQ(leftOver(dir + "/case0"), 0);
}

// Where no whole copy of the earlier text fits (a full disk, a file-size limit), the save in
// place is refused before any byte changes, beside the file or in the data folder.
TEST_F(FileKeeping, NoRoomForTheCopyRefusesTheSaveBeforeAnyByteChanges)
{
    const std::string dir = QFile::encodeName(tempDir()).toStdString();
    const EnvironmentAs data("XDG_DATA_HOME", dir + "/data");
    // The copy (with its record) is larger than the limit, the new text is not.
    const std::string earlier = pattern('e', 600000), later = pattern('n', 300000);
    struct Case
    {
        const char* what;
        bool sealed;
        bool smallDisk; // else a file-size limit
    };
    const Case cases[] = {
        {"beside it, a file-size limit", false, false},
        {"in the data folder, a file-size limit", true, false},
        {"beside it, a full disk", false, true},
    };
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string d = dir + "/case" + std::to_string(folder++);
        std::unique_ptr<SmallDisk> disk;
        if (c.smallDisk) {
            ASSERT_EQ(::mkdir(d.c_str(), 0755), 0);
            // Room for the file and its new size, not for a copy as well.
            disk = std::make_unique<SmallDisk>(d, "1m");
            if (!disk->mounted()) {
                std::fprintf(stderr, "No tmpfs mount here (%s): \"%s\" not run.\n",
                             disk->reason().c_str(), c.what);
                continue;
            }
        }
        Drawing drawing(d, c.sealed, earlier);
        if (!drawing.ready()) {
            std::fprintf(stderr, "No folder here takes no new file: \"%s\" not run.\n", c.what);
            continue;
        }
        const ino_t inode = statOf(drawing.names[0]).st_ino;
        std::string error;
        bool saved = true;
        {
            zentatest::FileSizeLimit limit(c.smallDisk ? RLIM_INFINITY : 500000);
            ASSERT_TRUE(limit.active());
            saved = zhost::writeFileWhole(drawing.names[0], later, &error);
        }
        drawing.seal.reset();
        EXPECT_FALSE(saved);
        const std::string copyFolder = c.sealed ? zhost::earlierCopyFolder() : d;
        EXPECT_EQ(error, "cannot write \"" + drawing.names[0]
                             + "\": no whole copy of its earlier text can be kept in \""
                             + copyFolder + "\" (" + std::strerror(c.smallDisk ? ENOSPC : EFBIG)
                             + "); the file is unchanged");
        for (const std::string& name : drawing.names)
            EXPECT_TRUE(textOf(name) == earlier) << name;
        EXPECT_EQ(statOf(drawing.names[0]).st_ino, inode);
        EXPECT_EQ(leftOver(d), 0);
        EXPECT_EQ(inDataFolder(), 0);
    }
}

// A name already taken (EEXIST) is tried again under another, for the new file of a save by
// rename, the copy beside, the copy in the data folder and the link to a copy; where every name
// is taken, the save is refused and nothing changed.
TEST_F(FileKeeping, ANameAlreadyTakenIsTriedAgainUnderAnother)
{
    const std::string dir = QFile::encodeName(tempDir()).toStdString();
    const EnvironmentAs data("XDG_DATA_HOME", dir + "/data");
    const std::string earlier = pattern('e', 3000), later = pattern('n', 4000);
    enum class Way { NewFile, Beside, DataFolder, OtherFolder };
    const std::string store = zhost::earlierCopyFolder();
    const std::string noCopy = "no whole copy of its earlier text can be kept in \"";
    struct Case
    {
        const char* what;
        Way way;
        int pass;            // the asks for a new name let through before the taken one
        int asks;            // the asks when every name is taken
        std::string refused; // then why, the folder of the case where it is empty
    };
    const Case cases[] = {
        {"the new file", Way::NewFile, 0, 200, std::string()},
        {"the copy beside", Way::Beside, 0, 100, std::string()},
        {"the copy in the data folder", Way::DataFolder, 2, 100, noCopy + store + "\""},
        {"the link to the copy", Way::OtherFolder, 1, 100,
         "its names in other folders cannot be led to the copy of its earlier text through \""
             + store + "\""},
    };
    int folder = 0;
    for (const Case& c : cases) {
        for (const bool always : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (always ? ", every name taken" : ", one taken"));
            const std::string d = dir + "/case" + std::to_string(folder++);
            ASSERT_EQ(::mkdir(d.c_str(), 0755), 0);
            std::vector<std::string> names = {d + "/plan.dxf"};
            ASSERT_TRUE(zhost::writeFileWhole(names[0], earlier, nullptr));
            if (c.way == Way::Beside || c.way == Way::OtherFolder) {
                const std::string other = c.way == Way::Beside
                                              ? d + "/other.dxf"
                                              : dir + "/other" + std::to_string(folder) + ".dxf";
                ASSERT_EQ(::link(names[0].c_str(), other.c_str()), 0);
                names.push_back(other);
            }
            std::unique_ptr<zentatest::SealedPath> seal;
            if (c.way == Way::DataFolder) {
                seal = std::make_unique<zentatest::SealedPath>(QFile::decodeName(d.c_str()));
                if (!seal->isSealed())
                    GTEST_SKIP() << "no folder here takes no new file";
            }
            std::string error;
            bool saved = false;
            {
                FaultAs taken({{SaveStep::Create, 0, EEXIST, always ? -1 : 1, false, c.pass}});
                saved = zhost::writeFileWhole(names[0], later, &error);
                EXPECT_EQ(FaultAs::struck(), always ? c.asks : 1);
            }
            seal.reset();
            EXPECT_EQ(saved, !always) << error;
            for (const std::string& name : names)
                EXPECT_TRUE(textOf(name) == (always ? earlier : later)) << name;
            EXPECT_EQ(leftOver(d), 0);
            EXPECT_EQ(inDataFolder(), 0);
            if (always) {
                EXPECT_EQ(error, "cannot write \"" + names[0]
                                     + "\": " + (c.refused.empty() ? noCopy + d + "\"" : c.refused)
                                     + " (" + std::strerror(EEXIST) + "); the file is unchanged");
            }
        }
    }
}

// A new drawing gets what open(O_CREAT, 0666) gives any new file in its folder: 0666 less the
// umask, or under the folder's default ACL its entries and mask, so the user the ACL names may
// write it. The kernel's own new file beside it is the reference.
TEST_F(FileKeeping, ANewDrawingGetsThePermissionsOfANewFileInItsFolder)
{
    const std::string dir = QFile::encodeName(tempDir()).toStdString();
    const std::string shared = acl({{kUserObj, 6, kNoId},
                                    {kUser, 6, kOrdinaryUid},
                                    {kGroupObj, 4, kNoId},
                                    {kMask, 6, kNoId},
                                    {kOther, 4, kNoId}});
    struct Case
    {
        const char* what;
        mode_t umask;
        bool defaultAcl;
    };
    const Case cases[] = {
        {"umask 022", 022, false},
        {"umask 027", 027, false},
        {"a default ACL naming a colleague, umask 077", 077, true},
    };
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string d = dir + "/case" + std::to_string(folder++);
        ASSERT_EQ(::mkdir(d.c_str(), 0777), 0);
        ASSERT_EQ(::chmod(d.c_str(), 0777), 0);
        if (c.defaultAcl
            && ::setxattr(d.c_str(), "system.posix_acl_default", shared.data(), shared.size(), 0)
                   != 0) {
            std::fprintf(stderr, "No ACLs here (%s): \"%s\" not run.\n", std::strerror(errno),
                         c.what);
            continue;
        }
        const mode_t was = ::umask(c.umask);
        const std::string made = d + "/made-by-the-kernel", file = d + "/plan.dxf";
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        std::string error;
        zhost::ScriptRunner runner;
        runner.run({"save " + file});
        ::umask(was);
        ASSERT_GE(fd, 0);
        ::close(fd);
        EXPECT_FALSE(runner.stopped()) << runner.error();
        EXPECT_EQ(statOf(file).st_mode, statOf(made).st_mode);
        EXPECT_EQ(accessAcl(file), accessAcl(made));
        EXPECT_EQ(leftOver(d), 0);
        if (!c.defaultAcl) {
            EXPECT_EQ(statOf(file).st_mode & 07777, 0666u & ~c.umask);
            continue;
        }
        EXPECT_FALSE(accessAcl(file).empty());
        if (::geteuid() != 0) {
            std::fprintf(stderr, "Becoming another user takes root: the colleague not tried.\n");
            continue;
        }
        openTheWayTo(d);
        EXPECT_TRUE(writableBy(kOrdinaryUid, kOrdinaryGid, file));
        EXPECT_FALSE(writableBy(4323, 4323, file)); // not named: others' r--
    }
}
