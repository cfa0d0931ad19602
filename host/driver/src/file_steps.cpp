/*
 * Carries out the low-level steps of a save: splitting paths, following links, writing and reading
 * at offsets, closing, flushing folders and creating files under unique names. Before each
 * fallible call, a step asks injected, which consults the fault function that setSaveFaultForTest
 * installs, so a test can fail a step or shorten its length. An answer of 0 lets the real call
 * run. Reads and writes loop until their whole length is handled, treating EINTR as a reason to go
 * on, and each step reports an errno value rather than throwing.
 */
#include "file_steps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zhost {

namespace {

// Null until a test installs a fault; while it is null, injected answers 0 for every step.
SaveFault g_fault = nullptr;

// The next of a sequence of well-mixed numbers (splitmix64), seeded from the clock and the
// process; names need not be unpredictable, since a name made exclusively cannot be taken over.
uint64_t nextRandom()
{
    static std::atomic<uint64_t> state{
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())
        ^ (static_cast<uint64_t>(::getpid()) << 32)};
    // fetch_add returns the old state, so adding the increment once more gives the state this call
    // alone advanced to, even across threads.
    uint64_t z = state.fetch_add(0x9E3779B97F4A7C15ull) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

void setSaveFaultForTest(SaveFault fault)
{
    g_fault = fault;
}

namespace filesteps {

std::string systemReason(int code)
{
    return std::strerror(code);
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // A name directly under the root, such as "/a", gives "/" rather than an empty folder.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool linkTarget(const std::string& given, std::string& path)
{
    constexpr int kMaxLinks = 40; // as the kernel's own limit
    path = given;
    for (int links = 0;; ++links) {
        struct stat info = {};
        // A missing name or a name that is no link ends the chain, so a dangling link resolves to
        // the path it points at.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        // Checked only after another link is seen: a chain of 40 links still resolves, and the
        // 41st fails.
        if (links == kMaxLinks)
            return false;
        std::vector<char> buffer(static_cast<size_t>(PATH_MAX) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size() - 1);
        // An unreadable link ends the walk at the link's own path.
        if (n <= 0)
            return true;
        const std::string target(buffer.data(), static_cast<size_t>(n));
        // A relative target counts from the link's folder, not the working folder: /a/b pointing
        // to "c" leads to /a/c.
        path = target[0] == '/' ? target : folderOf(path) + "/" + target;
    }
}

int injected(SaveStep step, long long offset, long long& length)
{
    return g_fault ? g_fault(step, offset, length) : 0;
}

int writeAt(int fd, const char* data, size_t size, SaveStep step, size_t* written, off_t start)
{
    size_t done = 0;
    int code = 0;
    while (done < size && code == 0) {
        // The fault may shorten length, so a test can force a partial write at this offset.
        long long length = static_cast<long long>(size - done);
        code = injected(step, static_cast<long long>(done), length);
        if (code == 0) {
            const ssize_t n = ::pwrite(fd, data + done, static_cast<size_t>(length),
                                       start + static_cast<off_t>(done));
            if (n < 0)
                code = errno;
            else
                done += static_cast<size_t>(n);
        }
        if (code == EINTR) // interrupted: written on
            code = 0;
    }
    if (written)
        *written = done;
    return code;
}

int readAll(int fd, size_t size, std::string& data, off_t start)
{
    data.assign(size, '\0');
    size_t done = 0;
    int code = 0;
    while (done < data.size()) {
        long long length = static_cast<long long>(data.size() - done);
        code = injected(SaveStep::Read, static_cast<long long>(done), length);
        ssize_t n = 0;
        if (code == 0) {
            n = ::pread(fd, data.data() + done, static_cast<size_t>(length),
                        start + static_cast<off_t>(done));
            code = n < 0 ? errno : 0;
        }
        if (code == EINTR)
            continue;
        // A failure, or end of file (n == 0), stops with the bytes read so far, which the resize
        // keeps.
        if (code != 0 || n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    data.resize(done);
    return code;
}

int closeFile(int fd)
{
    // The fault is asked only after the real close, so the descriptor never stays open.
    int code = ::close(fd) == 0 ? 0 : errno;
    long long length = 0;
    if (code == 0)
        code = injected(SaveStep::Close, 0, length);
    return code == EINTR ? 0 : code; // the descriptor is closed all the same
}

void syncFolder(const std::string& folder)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Errors in opening or flushing the folder are ignored, since the function has no way to
    // report them.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

int makeUnique(const std::string& folder, const std::string& stem, std::string& made,
               const std::function<int(const std::string&)>& make)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int kTries = 100;
    int code = EEXIST;
    // Only EEXIST draws another name; any other error, or 100 taken names, ends the loop with that
    // code.
    for (int tries = 0; tries < kTries && code == EEXIST; ++tries) {
        uint64_t bits = nextRandom();
        std::string name = folder + "/" + stem;
        // Each character takes bits % 62 before the rest is divided by 62, giving six base-62
        // digits from the low end.
        for (int i = 0; i < 6; ++i, bits /= 62)
            name += kLetters[bits % 62];
        code = attempt(SaveStep::Create, [&] {
            // make's answer goes into errno so that attempt reports it, and attempt retries EINTR
            // with the same name.
            errno = make(name);
            return errno == 0;
        });
        if (code == 0)
            made = name;
    }
    return code;
}

int createUnique(const std::string& folder, const std::string& stem, mode_t mode, std::string& made,
                 int& fd)
{
    return makeUnique(folder, stem, made, [&](const std::string& name) {
        fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        return fd < 0 ? errno : 0;
    });
}

} // namespace filesteps

} // namespace zhost
