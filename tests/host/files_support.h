// The saves of the host's files under test: faults planted in a save's steps, saves killed in a
// child process, what a save left on the disk, the environment that says where the user's data
// folder is, and drawings of a few MB to save.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>

#include "arxhost.h"
#include "drawingbuilder.h"
#include "drawingprobe.h"
#include "zentatest.h"
#include "zhost_dxf.h"
#include "zhost_files.h"

namespace filestest {

// A fault planted in the saves of a scope: the step it strikes, from which byte of a write, the
// errno it answers, how many times (every time when negative), whether it ends the process there
// instead, and how many calls of the step it lets through first.
struct Fault
{
    zhost::SaveStep step = zhost::SaveStep::Write;
    long long at = 0;
    int code = 0;
    int times = -1;
    bool kill = false;
    int pass = 0;
    int struck = 0;
    bool stop = false; // the process stops there (SIGSTOP) instead, as a save still running
};

inline std::vector<Fault>& planted()
{
    static std::vector<Fault> faults;
    return faults;
}

// Every step the saves of the scope took.
inline int& stepsTaken()
{
    static int steps = 0;
    return steps;
}

inline int strike(zhost::SaveStep step, long long offset, long long& length)
{
    ++stepsTaken();
    for (Fault& fault : planted()) {
        if (step != fault.step || fault.code == 0
            || (fault.times >= 0 && fault.struck >= fault.times))
            continue;
        if (offset < fault.at) {
            // The bytes before the fault reach the file.
            length = std::min(length, fault.at - offset);
            return 0;
        }
        if (fault.pass > 0) {
            --fault.pass;
            return 0;
        }
        ++fault.struck;
        if (fault.kill)
            ::raise(SIGKILL);
        if (fault.stop)
            ::raise(SIGSTOP);
        return fault.code;
    }
    return 0;
}

class FaultAs
{
public:
    explicit FaultAs(std::initializer_list<Fault> faults)
    {
        planted().assign(faults.begin(), faults.end());
        stepsTaken() = 0;
        zhost::setSaveFaultForTest(strike);
    }
    ~FaultAs()
    {
        zhost::setSaveFaultForTest(nullptr);
        planted().clear();
    }
    FaultAs(const FaultAs&) = delete;
    FaultAs& operator=(const FaultAs&) = delete;

    // How often the fault planted n-th struck.
    static int struck(size_t n = 0) { return planted().at(n).struck; }
};

// The file system's answer to a reservation, for one scope.
enum class Reserve { Real, Unsupported, NoSpace };

class ReserveAs
{
public:
    explicit ReserveAs(Reserve how)
        : m_fault({Fault{zhost::SaveStep::Reserve, 0,
                         how == Reserve::Real          ? 0
                         : how == Reserve::Unsupported ? EOPNOTSUPP
                                                       : ENOSPC}})
    {
    }

private:
    FaultAs m_fault;
};

inline std::string textOf(const std::string& path)
{
    std::string text;
    zhost::readRegularFile(path, 1 << 24, text, nullptr, nullptr);
    return text;
}

inline struct stat statOf(const std::string& path)
{
    struct stat info = {};
    ::stat(path.c_str(), &info);
    return info;
}

// Files the save left beside the ones named.
inline int leftOver(const std::string& folder)
{
    return QDir(QFile::decodeName(folder.c_str()))
        .entryList(QDir::Files | QDir::Hidden)
        .filter(QStringLiteral(".zenta"))
        .size();
}

// Copies and links a save left in the user's data folder.
inline int inDataFolder()
{
    return QDir(QFile::decodeName(zhost::earlierCopyFolder().c_str()))
        .entryList(QDir::Files | QDir::System | QDir::Hidden)
        .size();
}

// An environment variable set (or unset, when value is null) for one scope.
class EnvironmentAs
{
public:
    EnvironmentAs(const char* name, const char* value) : m_name(name)
    {
        if (const char* was = std::getenv(name))
            m_was = was;
        m_set = std::getenv(name) != nullptr;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    EnvironmentAs(const char* name, const std::string& value) : EnvironmentAs(name, value.c_str())
    {
    }
    ~EnvironmentAs()
    {
        if (m_set)
            ::setenv(m_name.c_str(), m_was.c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    EnvironmentAs(const EnvironmentAs&) = delete;
    EnvironmentAs& operator=(const EnvironmentAs&) = delete;

private:
    std::string m_name;
    std::string m_was;
    bool m_set = false;
};

// An ordinary user and their group, for the saves made as one.
constexpr uid_t kOrdinaryUid = 4321;
constexpr gid_t kOrdinaryGid = 4322;

// A POSIX ACL as the kernel keeps it in its attribute: (tag, permissions, id) entries.
inline std::string acl(std::initializer_list<std::array<uint32_t, 3>> entries)
{
    std::string bytes;
    const auto put = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(2, 4); // the format's version
    for (const auto& entry : entries) {
        put(entry[0], 2);
        put(entry[1], 2);
        put(entry[2], 4);
    }
    return bytes;
}

constexpr uint32_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
constexpr uint32_t kNoId = 0xFFFFFFFF;

// Saves data to path in a child process (as kUser when asUser) with the fault planted, and
// succeeds when the fault ended it (SIGKILL), or, with fault.stop, gives the stopped child in
// *running for the caller to end.
inline ::testing::AssertionResult killedSave(const std::string& path, const std::string& data,
                                             Fault fault, bool asUser = false,
                                             pid_t* running = nullptr)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (asUser
            && (::setresgid(kOrdinaryGid, kOrdinaryGid, kOrdinaryGid) != 0
                || ::setresuid(kOrdinaryUid, kOrdinaryUid, kOrdinaryUid) != 0))
            ::_exit(2);
        FaultAs faults({fault});
        std::string error;
        const bool saved = zhost::writeFileWhole(path, data, &error);
        std::fprintf(stderr, "The save was not stopped: %s\n", saved ? "saved" : error.c_str());
        ::_exit(3);
    }
    int status = 0;
    if (::waitpid(child, &status, fault.stop ? WUNTRACED : 0) != child)
        return ::testing::AssertionFailure() << "no child";
    if (fault.stop && WIFSTOPPED(status)) {
        *running = child;
        return ::testing::AssertionSuccess();
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the save ended with status " << status;
}

// Ends a child that killedSave left stopped.
inline void endStoppedSave(pid_t child)
{
    int status = 0;
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
}

// Lets others pass through the test's own folders (an ordinary user reaches a drawing there).
inline void openTheWayTo(const std::string& folder)
{
    const std::string tmp = QFile::encodeName(QDir::tempPath()).toStdString();
    for (std::string at = folder; at.size() > tmp.size() && at.rfind(tmp, 0) == 0;
         at = at.substr(0, at.find_last_of('/'))) {
        struct stat info = {};
        if (::stat(at.c_str(), &info) == 0)
            ::chmod(at.c_str(), (info.st_mode & 07777) | 0111);
    }
}

// Two drawings the host saved, of 9,000 and 11,000 lines (about 2 MB each): the old and new
// texts of a save, made once per process.
struct Drawings
{
    std::string small, large;
    int smallLines = 0, largeLines = 0;
};

inline const Drawings& drawings(const std::string& folder)
{
    static Drawings made;
    if (!made.small.empty())
        return made;
    for (const int lines : {9000, 11000}) {
        AcDbDatabase db;
        for (int i = 0; i < lines; ++i)
            zentatest::appendEntity(
                &db, new AcDbLine(AcGePoint3d(i, lines, 0), AcGePoint3d(i + 0.5, lines + 7.25, 0)));
        const std::string path = folder + "/drawing" + std::to_string(lines) + ".dxf";
        std::string error;
        EXPECT_TRUE(zhost::saveDxf(&db, path, &error)) << error;
        (lines == 9000 ? made.small : made.large) = textOf(path);
        (lines == 9000 ? made.smallLines : made.largeLines) = lines;
        ::unlink(path.c_str());
    }
    return made;
}

// The lines of a drawing's model space.
inline int linesOf(AcDbDatabase* db)
{
    AcDbBlockTableRecord* space = zentatest::openModelSpace(db, AcDb::kForRead);
    if (!space)
        return -1;
    const AcDbObjectId id = space->objectId();
    space->close();
    int count = 0;
    for (const auto& [layer, lines] : zentatest::linesPerLayer(id))
        count += lines;
    return count;
}

} // namespace filestest
