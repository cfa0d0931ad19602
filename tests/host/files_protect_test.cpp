// A save refuses a file the user may not write, keeps the extended attributes (ACLs among them)
// of the file it replaces, and writes a file that cannot be renamed over where it stands.
#include "files_support.h"
#include "sealedpath.h"
#include "zentatest.h"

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
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QFile>

#include "zhost.h"
#include "zhost_dxf.h"
#include "zhost_files.h"

namespace {

using FileProtection = ZentaTest;
using namespace filestest;

// A mount for one scope; mounted() says whether this machine allowed it.
class Mount
{
public:
    // Mounts at construction, and a refused mount does not fail the test: it is recorded with its
    // reason, so callers can skip a case and print why. The target is kept so that the destructor
    // can detach it.
    Mount(const std::string& source, const std::string& target, const char* type,
          unsigned long flags, const char* options)
        : m_target(target)
    {
        m_mounted = ::mount(source.c_str(), target.c_str(), type, flags, options) == 0;
        // errno is read at once, before any other call can change it.
        m_reason = m_mounted ? std::string() : std::strerror(errno);
    }
    // Unmounts only what this object mounted. MNT_DETACH detaches lazily, so it succeeds even
    // while something under the mount is still open. Its result is ignored.
    ~Mount()
    {
        if (m_mounted)
            ::umount2(m_target.c_str(), MNT_DETACH);
    }
    // Not copyable: two copies would both unmount the same target.
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& reason() const { return m_reason; }
    // Remounts the existing mount read-only in place. Files already written on it stay readable,
    // and any write after this fails with EROFS. Returns false if the remount is refused, with
    // errno set for the caller's message.
    bool makeReadOnly()
    {
        return ::mount(nullptr, m_target.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string m_target;
    // Stays false when the mount in the constructor was refused, and then the destructor does
    // nothing.
    bool m_mounted = false;
    std::string m_reason;
};

// Every extended attribute of a file, by name.
std::map<std::string, std::string> attributesOf(const std::string& path)
{
    // Equal maps mean no attribute was lost, added or changed by a save.
    std::map<std::string, std::string> attributes;
    std::vector<char> names(65536);
    // listxattr fills the buffer with names, each ending in a zero byte. If it fails, n is -1, the
    // loop below never runs and the map is empty.
    const ssize_t n = ::listxattr(path.c_str(), names.data(), names.size());
    for (ssize_t at = 0; at < n;) {
        const std::string name(names.data() + at);
        // Steps past the name and its zero byte to the next name.
        at += static_cast<ssize_t>(name.size()) + 1;
        std::vector<char> value(65536);
        const ssize_t size = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        // A failed getxattr gives -1, which is clamped to an empty value. The value is built with
        // its length, so zero bytes inside it survive.
        attributes[name] =
            std::string(value.data(), static_cast<size_t>(std::max<ssize_t>(size, 0)));
    }
    return attributes;
}

// The later text is shorter than the earlier one, so a save in place that kept the old size would
// leave a tail of the earlier text and fail the byte-for-byte checks.
const std::string kEarlier = "the earlier text, whole\n";
const std::string kLater = "the later text\n";

} // namespace

// Each case writes the earlier text, forbids writing it in one of three ways, then saves the later
// text under a fault watch. It expects the exact refusal message, no step taken, the earlier text
// under every name and no leftover. A case this machine cannot set up is printed to stderr and
// skipped, not failed.
TEST_F(FileProtection, AFileTheUserMayNotWriteIsRefusedOnEveryWayBeforeAnythingIsWritten)
{
    const std::string dir = QFile::encodeName(tempDir()).toStdString();
    const bool root = ::geteuid() == 0;
    enum class By { Mode, Seal, ReadOnlyMount };
    struct Case
    {
        const char* what;
        int names;
        bool sealedFolder; // the folder takes no new file either
        By by;
        // The errno whose strerror text must end the refusal message. For a sealed file it depends
        // on whether the test runs as root: EPERM as root, EACCES otherwise.
        int code; // the system's reason
    };
    const Case cases[] = {
        {"made read-only by its owner, one name", 1, false, By::Mode, EACCES},
        {"made read-only by its owner, two names", 2, false, By::Mode, EACCES},
        {"made read-only by its owner, a folder that takes no new file", 1, true, By::Mode, EACCES},
        {"sealed, one name", 1, false, By::Seal, root ? EPERM : EACCES},
        {"sealed, two names", 2, false, By::Seal, root ? EPERM : EACCES},
        {"on a read-only mount, one name", 1, false, By::ReadOnlyMount, EROFS},
        {"on a read-only mount, two names", 2, false, By::ReadOnlyMount, EROFS},
    };
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder per case, so leftOver(d) counts only this case's leftovers.
        std::string d = dir + "/case" + std::to_string(folder++);
        ASSERT_EQ(::mkdir(d.c_str(), 0755), 0);
        std::unique_ptr<Mount> mount;
        // The tmpfs is mounted before the files are written and made read-only only after them, so
        // the files exist on a file system that then refuses every write.
        if (c.by == By::ReadOnlyMount) {
            // The files are made on a mount made read-only after them.
            mount = std::make_unique<Mount>("tmpfs", d, "tmpfs", 0, "size=1m");
            if (!mount->mounted()) {
                std::fprintf(stderr, "No tmpfs mount here (%s): \"%s\" not run.\n",
                             mount->reason().c_str(), c.what);
                continue;
            }
        }
        std::vector<std::string> names = {d + "/plan.dxf"};
        ASSERT_TRUE(zhost::writeFileWhole(names[0], kEarlier, nullptr));
        if (c.names > 1) {
            names.push_back(d + "/other.dxf");
            // The second name is a hard link to the same file, so a save that touched either name
            // would show under both.
            ASSERT_EQ(::link(names[0].c_str(), names[1].c_str()), 0);
        }
        // The seal is held until just after the save. If sealing is not possible here, the case is
        // skipped and the unique_ptrs undo whatever was set up when the iteration ends.
        std::unique_ptr<zentatest::SealedPath> sealedFile;
        if (c.by == By::Mode) {
            ASSERT_EQ(::chmod(names[0].c_str(), 0444), 0);
        } else if (c.by == By::Seal) {
            sealedFile =
                std::make_unique<zentatest::SealedPath>(QFile::decodeName(names[0].c_str()));
            if (!sealedFile->isSealed()) {
                std::fprintf(stderr, "No file can be sealed here: \"%s\" not run.\n", c.what);
                continue;
            }
        } else {
            ASSERT_TRUE(mount->makeReadOnly()) << std::strerror(errno);
        }
        std::unique_ptr<zentatest::SealedPath> sealedFolder;
        if (c.sealedFolder) {
            sealedFolder = std::make_unique<zentatest::SealedPath>(QFile::decodeName(d.c_str()));
            if (!sealedFolder->isSealed()) {
                std::fprintf(stderr, "No folder here takes no new file: \"%s\" not run.\n", c.what);
                continue;
            }
        }
        std::string error;
        bool saved = true;
        {
            // A fault with no step only watches the save. stepsTaken() is read inside this scope,
            // while the watch is in place; zero means the refusal came before any step of the
            // save.
            FaultAs watch({});
            saved = zhost::writeFileWhole(names[0], kLater, &error);
            EXPECT_EQ(stepsTaken(), 0); // refused before anything was written
        }
        // The folder's seal is lifted before the file's, the reverse of the order they were made.
        sealedFolder.reset();
        sealedFile.reset();
        EXPECT_FALSE(saved);
        // For example, on the read-only mount the message ends in strerror(EROFS), "Read-only file
        // system".
        EXPECT_EQ(error, "cannot write \"" + names[0] + "\": " + std::strerror(c.code));
        for (const std::string& name : names)
            EXPECT_EQ(textOf(name), kEarlier) << name;
        EXPECT_EQ(leftOver(d), 0);
    }
}

// Another user's file that user may not write, in a folder they may: refused, as the system
// refuses that user the file.
TEST_F(FileProtection, AFileOfAnotherUserIsRefusedToAUserTheSystemRefuses)
{
    // Only root can switch to another user in the child below.
    if (::geteuid() != 0)
        GTEST_SKIP() << "becoming another user takes root";
    const std::string dir = QFile::encodeName(tempDir()).toStdString() + "/shared";
    // mkdir's mode is cut down by the umask, so chmod sets 0777 for certain. Another user may then
    // make files here, and only the file's own mode refuses them.
    ASSERT_EQ(::mkdir(dir.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    const std::string file = dir + "/plan.dxf";
    ASSERT_TRUE(zhost::writeFileWhole(file, kEarlier, nullptr));
    // 0644: other users may read the file but not write it.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    // The save runs in a child that becomes uid 4321 and gid 4322. The group is changed first
    // because, once the uid is dropped, the process can no longer change its group. The child
    // reports by exit code: 2 if it could not switch, 0 if the save was refused with the exact
    // message, 1 otherwise. _exit skips the parent's test teardown in the child.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setresgid(4322, 4322, 4322) != 0 || ::setresuid(4321, 4321, 4321) != 0)
            ::_exit(2);
        std::string error;
        const bool saved = zhost::writeFileWhole(file, kLater, &error);
        ::_exit(!saved && error == "cannot write \"" + file + "\": Permission denied" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The parent checks the file itself after the child ends.
    EXPECT_EQ(textOf(file), kEarlier);
    EXPECT_EQ(leftOver(dir), 0);
}

// On the user's path: the host's save of a drawing its owner made read-only.
TEST_F(FileProtection, TheHostRefusesToSaveADrawingMadeReadOnly)
{
    // Runs through the host's own save command. The refusal must stop the script with the system's
    // message, print no "Saved", and leave both the text and the 0444 mode as they were.
    const std::string file = QFile::encodeName(tempDir()).toStdString() + "/plan.dxf";
    std::string error;
    ASSERT_TRUE(zhost::saveDxf(database(), file, &error)) << error;
    const std::string earlier = textOf(file);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    ASSERT_NE(zhost::openDocument(zhost::pathToWide(file), &error), nullptr) << error;
    zhost::clearTranscript();
    zhost::ScriptRunner runner;
    runner.run({"save"});
    EXPECT_TRUE(runner.stopped());
    EXPECT_NE(runner.error().find("cannot write \"" + file + "\": Permission denied"),
              std::string::npos)
        << runner.error();
    EXPECT_EQ(transcript().find("Saved"), std::string::npos) << transcript();
    EXPECT_TRUE(textOf(file) == earlier);
    // Masked with 07777 so that only permission bits are compared; the refused save left the mode
    // alone.
    EXPECT_EQ(statOf(file).st_mode & 07777, 0444u);
}

// Every extended attribute of the file replaced, its ACL among them, on the temporary folder's
// file system and on a tmpfs mount, whichever way the save takes.
TEST_F(FileProtection, EveryExtendedAttributeAndTheAclSurviveASave)
{
    const std::string dir = QFile::encodeName(tempDir()).toStdString();
    // acl() builds a POSIX ACL attribute value from entries of tag, permission bits and id: 6 is
    // read and write, 4 read, 7 read, write and execute, 5 read and execute. kNoId marks entries
    // that name nobody. The mask of 6 lets user 4321's read and write through.
    const std::string access = acl({{kUserObj, 6, kNoId},
                                    {kUser, 6, 4321},
                                    {kGroupObj, 4, kNoId},
                                    {kMask, 6, kNoId},
                                    {kOther, 4, kNoId}});
    // The folder's default ACL differs from the file's. If a save took it up for a new file, the
    // file's attributes would change and the map comparison would fail.
    const std::string inherited = acl({{kUserObj, 7, kNoId},
                                       {kUser, 7, 4321},
                                       {kGroupObj, 5, kNoId},
                                       {kMask, 7, kNoId},
                                       {kOther, 5, kNoId}});
    struct Case
    {
        const char* what;
        int names;
        bool withAcl;
        bool folderDefault; // the folder gives new files an ACL the file has not
    };
    const Case cases[] = {
        {"one name", 1, true, false},
        {"two names", 2, true, false},
        {"no ACL, in a folder that gives new files one", 1, false, true},
    };
    const std::string mounted = dir + "/tmpfs";
    ASSERT_EQ(::mkdir(mounted.c_str(), 0755), 0);
    // A second file system to try. If this machine refuses the mount, only the temporary folder is
    // used.
    Mount tmpfs("tmpfs", mounted, "tmpfs", 0, "size=1m");
    std::vector<std::string> places = {dir};
    if (tmpfs.mounted())
        places.push_back(mounted);
    else
        std::fprintf(stderr, "No tmpfs mount here (%s): the temporary folder alone.\n",
                     tmpfs.reason().c_str());
    int tried = 0;
    int folder = 0;
    for (const std::string& place : places) {
        for (const Case& c : cases) {
            SCOPED_TRACE(place + ": " + c.what);
            const std::string d = place + "/case" + std::to_string(folder++);
            ASSERT_EQ(::mkdir(d.c_str(), 0755), 0);
            const std::string file = d + "/plan.dxf";
            ASSERT_TRUE(zhost::writeFileWhole(file, kEarlier, nullptr));
            // The user value is 16 bytes, "kept" (4), a zero byte (1) and "with a zero" (11), so
            // it checks that values are kept past an embedded zero. The trusted attribute has an
            // empty value. If any setxattr is refused, the case is skipped, and the folder number
            // has already advanced.
            if (::setxattr(file.c_str(), "user.zenta.note", "kept\0with a zero", 16, 0) != 0
                || ::setxattr(file.c_str(), "trusted.zenta", "", 0, 0) != 0
                || (c.withAcl
                    && ::setxattr(file.c_str(), "system.posix_acl_access", access.data(),
                                  access.size(), 0)
                           != 0)
                || (c.folderDefault
                    && ::setxattr(d.c_str(), "system.posix_acl_default", inherited.data(),
                                  inherited.size(), 0)
                           != 0)) {
                std::fprintf(stderr, "%s keeps no such attributes here (%s): not run.\n",
                             place.c_str(), std::strerror(errno));
                continue;
            }
            // Counts only cases that really ran. If none did, the test ends as skipped rather than
            // passing on nothing.
            ++tried;
            if (c.names > 1) {
                ASSERT_EQ(::link(file.c_str(), (d + "/other.dxf").c_str()), 0);
            }
            const auto before = attributesOf(file);
            const struct stat was = statOf(file);
            std::string error;
            ASSERT_TRUE(zhost::writeFileWhole(file, kLater, &error)) << error;
            EXPECT_EQ(textOf(file), kLater);
            EXPECT_EQ(attributesOf(file), before);
            EXPECT_EQ(statOf(file).st_mode, was.st_mode);
            // The inode stays the same exactly when the file has two names (written where it
            // stands). A file of one name may be replaced by a new file.
            EXPECT_EQ(statOf(file).st_ino == was.st_ino, c.names > 1);
            EXPECT_EQ(leftOver(d), 0);
        }
    }
    if (tried == 0)
        GTEST_SKIP() << "no file system here keeps user attributes and ACLs";
}

// A drawing bind-mounted over another name cannot be renamed over: it is written where it
// stands, and both names show the new text.
TEST_F(FileProtection, ABindMountedDrawingSaves)
{
    // The source is bind-mounted over the target, so both names are one file. Renaming over a
    // mount point fails, so the save must write in place, and both names show the later text.
    const std::string dir = QFile::encodeName(tempDir()).toStdString();
    const std::string source = dir + "/plan.dxf", target = dir + "/mounted.dxf";
    ASSERT_TRUE(zhost::writeFileWhole(source, kEarlier, nullptr));
    ASSERT_TRUE(zhost::writeFileWhole(target, "the file under the mount\n", nullptr));
    Mount bind(source, target, nullptr, MS_BIND, nullptr);
    if (!bind.mounted())
        GTEST_SKIP() << "no bind mount here: " << bind.reason();
    std::string error;
    EXPECT_TRUE(zhost::writeFileWhole(target, kLater, &error)) << error;
    EXPECT_EQ(textOf(target), kLater);
    EXPECT_EQ(textOf(source), kLater);
    EXPECT_EQ(leftOver(dir), 0);
}
