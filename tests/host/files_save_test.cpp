// Saving over a file: no byte of the old text changes before the new size is reserved, and a
// failed save leaves the old text whole under every name of the file.
#include "files_support.h"
#include "filesizelimit.h"
#include "sealedpath.h"
#include "zentatest.h"

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>

#include "zhost.h"
#include "zhost_dxf.h"
#include "zhost_files.h"

namespace {

using FileSave = ZentaTest;

using namespace filestest;

// 24 bytes, far below the later text's 4096.
const std::string kEarlier = "the earlier text, whole\n";

} // namespace

// Each case saves 4096 bytes over a file of 24 under a chosen reservation, folder seal and size
// limit, then checks the outcome, the message and what every name holds. A case this machine
// cannot seal is printed and skipped.
TEST_F(FileSave, AFailedSaveLeavesTheEarlierTextUnderEveryNameAndASaveNamesWhatItLeft)
{
    const std::string dir = QFile::encodeName(tempDir()).toStdString();
    const bool root = ::geteuid() == 0;
    // Larger than the 1024-byte limit of the "disk full midway" cases, so those writes hit the
    // limit partway through.
    const std::string later(4096, 'n');
    struct Case
    {
        const char* name;
        int names; // the file's names (hard links)
        // How reserving the new size behaves during the save: granted, refused for lack of space,
        // or not supported.
        Reserve reserve;
        bool sealed; // its folder takes no new file
        bool full;   // the disk fills after 1 KB
        bool saved;
        const char* error;  // in the message of a failed save
        // A substring of the notice a successful save gives when it wrote a new file under this
        // name only; null when no notice is expected.
        const char* notice; // in the message of a save under this name only
    };
    // With two or more names and no reservation, the save makes a new file and counts the other
    // names that keep the earlier text: two names give "1 other name", three give "2 other names".
    // A sealed folder then leaves no way to write, so the save fails.
    const Case cases[] = {
        {"two names, reserved", 2, Reserve::Real, false, false, true, nullptr, nullptr},
        {"two names, the disk full at the reservation", 2, Reserve::NoSpace, false, false, false,
         "No space left on device", nullptr},
        {"two names, no reservation, the disk full midway", 2, Reserve::Unsupported, false, true,
         false, "File too large", nullptr},
        {"two names, no reservation", 2, Reserve::Unsupported, false, false, true, nullptr,
         "its 1 other name keeps the earlier text"},
        {"three names, no reservation", 3, Reserve::Unsupported, false, false, true, nullptr,
         "its 2 other names keep the earlier text"},
        {"two names, no reservation, a folder that takes no new file", 2, Reserve::Unsupported,
         true, false, false, "no new file can be made beside it", nullptr},
        {"one name, no reservation", 1, Reserve::Unsupported, false, false, true, nullptr, nullptr},
        {"one name, no reservation, the disk full midway", 1, Reserve::Unsupported, false, true,
         false, "File too large", nullptr},
        {"one name, a folder that takes no new file", 1, Reserve::Real, true, false, true, nullptr,
         nullptr},
        {"one name, a folder that takes no new file, the disk full at the reservation", 1,
         Reserve::NoSpace, true, false, false, "No space left on device", nullptr},
        {"one name, a folder that takes no new file, no reservation", 1, Reserve::Unsupported, true,
         false, false,
         "this file system cannot reserve the space to write it where it stands, and no new "
         "file can be made beside it",
         nullptr},
    };
    int folder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string d = dir + "/case" + std::to_string(folder++);
        ASSERT_EQ(::mkdir(d.c_str(), 0755), 0);
        const std::string file = d + "/plan.dxf";
        std::string error, notice;
        ASSERT_TRUE(zhost::writeFileWhole(file, kEarlier, &error)) << error;
        // 0640 and, as root, owner 4321 and group 4322, so that the checks below can see these
        // kept whichever way the file was written.
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        if (root) {
            ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
        }
        std::vector<std::string> others;
        for (int n = 1; n < c.names; ++n) {
            others.push_back(d + "/other" + std::to_string(n) + ".dxf");
            ASSERT_EQ(::link(file.c_str(), others.back().c_str()), 0);
        }
        const struct stat before = statOf(file);
        bool saved = false;
        {
            // The seal lives only in this block, so it is lifted before leftOver and textOf run.
            // The optional makes it only when the case asks for one.
            std::optional<zentatest::SealedPath> seal;
            if (c.sealed)
                seal.emplace(QFile::decodeName(d.c_str()));
            if (c.sealed && !seal->isSealed()) {
                std::fprintf(stderr, "No folder here takes no new file: \"%s\" not run.\n", c.name);
                continue;
            }
            const ReserveAs reserve(c.reserve);
            // Files are limited to 1024 bytes in the "disk full midway" cases. A write past that
            // fails with strerror(EFBIG), "File too large", the text these cases expect.
            zentatest::FileSizeLimit limit(c.full ? 1024 : RLIM_INFINITY);
            ASSERT_TRUE(limit.active());
            saved = zhost::writeFileWhole(file, later, &error, &notice);
        }
        EXPECT_EQ(saved, c.saved) << error;
        EXPECT_EQ(leftOver(d), 0);
        if (!c.saved) {
            // rfind at position 0 checks that the message starts with this prefix.
            EXPECT_EQ(error.rfind("cannot write \"" + file + "\": ", 0), 0u) << error;
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_EQ(textOf(file), kEarlier);
            for (const std::string& other : others)
                EXPECT_EQ(textOf(other), kEarlier) << other;
            continue;
        }
        EXPECT_TRUE(textOf(file) == later);
        const struct stat after = statOf(file);
        // The file keeps its owner, group and permissions whichever way it was written.
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        if (c.notice) {
            EXPECT_EQ(notice.rfind("\"" + file + "\" is a new file: ", 0), 0u) << notice;
            EXPECT_NE(notice.find(c.notice), std::string::npos) << notice;
            EXPECT_NE(after.st_ino, before.st_ino);
            for (const std::string& other : others) {
                EXPECT_EQ(textOf(other), kEarlier) << other;
                // The saved name now points at a new file, so each other name has one link fewer.
                // With three names, each of the two others shows 2.
                EXPECT_EQ(statOf(other).st_nlink, static_cast<nlink_t>(c.names - 1)) << other;
            }
        } else {
            EXPECT_EQ(notice, "");
            for (const std::string& other : others)
                EXPECT_TRUE(textOf(other) == later) << other;
            // Only these cases must be written in place. A file of one name in a folder open to
            // new files may be replaced, so its inode is not checked.
            if (c.names > 1 || c.sealed) {
                EXPECT_EQ(after.st_ino, before.st_ino); // written where it stands
            }
        }
    }
}

// A file whose owner this process cannot give a new file is written where it stands, and only
// when its new size can be reserved.
TEST_F(FileSave, AnOwnerThatCannotBeKeptInANewFileIsWrittenInPlaceOnlyWhenReserved)
{
    // Only root can give the file to 4321:4322.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file away takes root";
    const std::string dir = QFile::encodeName(tempDir()).toStdString();
    for (const Reserve how : {Reserve::Real, Reserve::Unsupported}) {
        const bool reserved = how == Reserve::Real;
        SCOPED_TRACE(reserved ? "reserved" : "no reservation");
        const std::string file = dir + (reserved ? "/reserved.dxf" : "/unreserved.dxf");
        ASSERT_TRUE(zhost::writeFileWhole(file, kEarlier, nullptr));
        ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
        const pid_t child = ::fork();
        // The child drops CAP_CHOWN from its effective set, so it cannot give a new file the owner
        // and group 4321:4322. caps[0] holds capabilities 0 to 31, CAP_CHOWN among them. The exit
        // code is 2 if the capability was not dropped, 0 if the save succeeded exactly when
        // reservation was real and a refusal gave the expected message, 1 otherwise.
        if (child == 0) {
            __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct caps[2] = {};
            bool dropped = ::syscall(SYS_capget, &header, caps) == 0;
            caps[0].effective &= ~(1u << CAP_CHOWN);
            dropped = dropped && ::syscall(SYS_capset, &header, caps) == 0;
            const ReserveAs reserve(how);
            std::string error;
            const bool saved = zhost::writeFileWhole(file, "the later text\n", &error);
            const bool told =
                error.find("a new file cannot keep its owner and group; the file is unchanged")
                != std::string::npos;
            ::_exit(!dropped ? 2 : saved == reserved && (saved || told) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A raw status of 0 means that the child exited normally with code 0.
        EXPECT_EQ(status, 0);
        EXPECT_EQ(textOf(file), reserved ? "the later text\n" : kEarlier);
        EXPECT_EQ(statOf(file).st_uid, 4321u);
        EXPECT_EQ(statOf(file).st_gid, 4322u);
        EXPECT_EQ(leftOver(dir), 0);
    }
}

// On the user's path: the save says what the file's other names hold.
TEST_F(FileSave, ASaveUnderOneOfTheNamesSaysTheOthersKeepTheEarlierText)
{
    // The host's save over a file of two names with reservation unsupported. The saved name must
    // become a new file, and the transcript must say that the other name keeps the earlier text.
    const std::string dir = QFile::encodeName(tempDir()).toStdString();
    const std::string file = dir + "/plan.dxf", other = dir + "/copy.dxf";
    std::string error;
    ASSERT_TRUE(zhost::saveDxf(database(), file, &error)) << error;
    ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
    const std::string earlier = textOf(other);
    AcApDocument* doc = zhost::openDocument(zhost::pathToWide(file), &error);
    ASSERT_NE(doc, nullptr) << error;
    zhost::clearTranscript();
    {
        const ReserveAs reserve(Reserve::Unsupported);
        zhost::ScriptRunner runner;
        runner.run({"save"});
        EXPECT_FALSE(runner.stopped()) << runner.error();
    }
    const std::string said = transcript();
    EXPECT_NE(said.find("Saved " + file), std::string::npos) << said;
    EXPECT_NE(said.find("\"" + file + "\" is a new file: its 1 other name keeps the earlier text"),
              std::string::npos)
        << said;
    EXPECT_EQ(textOf(other), earlier);
    // Different inodes: the two names no longer share a file.
    EXPECT_NE(statOf(file).st_ino, statOf(other).st_ino);
}
