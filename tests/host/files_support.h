// The saves of the host's files under test: faults planted in a save's steps, and what a save
// left on the disk.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <initializer_list>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>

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

} // namespace filestest
