#include "zhost_files.h"

#include "acstring.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace zhost {

namespace {

constexpr wchar_t kEscapeBase = 0xDC00;

// Length of the well-formed UTF-8 sequence at text[i], 0 when there is none.
size_t sequenceLength(const std::string& text, size_t i, char32_t& code)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    size_t length = 0;
    char32_t min = 0;
    if (b0 < 0x80) {
        code = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        length = 2, code = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, code = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, code = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

std::string systemReason(int code)
{
    return std::strerror(code);
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool writeAll(int fd, std::string_view data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The file a name stands for: a chain of symbolic links followed to its end, which need not
// exist (a dangling link names the file to make). False for a chain that never ends.
bool linkTarget(const std::string& given, std::string& path)
{
    constexpr int kMaxLinks = 40; // as the kernel's own limit
    path = given;
    for (int links = 0;; ++links) {
        struct stat info = {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        if (links == kMaxLinks)
            return false;
        std::vector<char> buffer(static_cast<size_t>(PATH_MAX) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size() - 1);
        if (n <= 0)
            return true;
        const std::string target(buffer.data(), static_cast<size_t>(n));
        path = target[0] == '/' ? target : folderOf(path) + "/" + target;
    }
}

// The reservation of a file's new size; a test puts a file system that cannot reserve in its place.
ReserveSpace g_reserve = nullptr;

int reserveSpace(int fd, long long length)
{
    if (g_reserve)
        return g_reserve(fd, length);
    int code = 0;
    do
        code = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) == 0 ? 0 : errno;
    while (code == EINTR);
    return code;
}

enum class Outcome { Written, Failed, CannotReserve, NoNewFile, OwnerNotKept };

// Writes data over the file at path, keeping the file itself (owner, links, permissions). No
// byte changes before the new size is reserved, so a full disk leaves the old text whole; a
// file system that cannot reserve leaves the file untouched (CannotReserve).
Outcome rewriteInPlace(const std::string& path, std::string_view data, int& code)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        code = errno;
        return Outcome::Failed;
    }
    code = data.empty() ? 0 : reserveSpace(fd, static_cast<long long>(data.size()));
    if (code == EOPNOTSUPP || code == ENOSYS) {
        ::close(fd);
        return Outcome::CannotReserve;
    }
    if (code == 0
        && (!writeAll(fd, data) || ::ftruncate(fd, static_cast<off_t>(data.size())) != 0
            || ::fsync(fd) != 0))
        code = errno;
    if (::close(fd) != 0 && code == 0)
        code = errno;
    return code == 0 ? Outcome::Written : Outcome::Failed;
}

// Writes data to a new file beside path and renames it over path: the old file stays whole
// until the new one is on the disk. The new file takes the old one's owner, group and
// permissions (old, when replacing), or those a new file gets. NoNewFile: the folder takes no
// new file; OwnerNotKept: the old file's owner or group cannot be given to the new one.
Outcome replaceByNewFile(const std::string& path, std::string_view data, const struct stat* old,
                         int& code)
{
    std::string temporary = folderOf(path) + "/.zenta-save-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        code = errno;
        return Outcome::NoNewFile;
    }
    mode_t mode = 0;
    if (old) {
        mode = old->st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    code = 0;
    struct stat made = {};
    if (old && ::fstat(fd, &made) == 0 && (made.st_uid != old->st_uid || made.st_gid != old->st_gid)
        && ::fchown(fd, old->st_uid, old->st_gid) != 0) {
        code = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return Outcome::OwnerNotKept;
    }
    if (::fchmod(fd, mode) != 0 || !writeAll(fd, data) || ::fsync(fd) != 0)
        code = errno;
    if (::close(fd) != 0 && code == 0)
        code = errno;
    if (code == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        code = errno;
    if (code != 0) {
        ::unlink(temporary.c_str());
        return Outcome::Failed;
    }
    return Outcome::Written;
}

} // namespace

std::wstring pathToWide(const std::string& bytes)
{
    std::wstring wide;
    wide.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t code = 0;
        const size_t length = sequenceLength(bytes, i, code);
        if (length == 0) {
            wide += static_cast<wchar_t>(kEscapeBase + static_cast<unsigned char>(bytes[i]));
            ++i;
        } else {
            wide += static_cast<wchar_t>(code);
            i += length;
        }
    }
    return wide;
}

std::string pathFromWide(const std::wstring& path)
{
    std::string bytes;
    bytes.reserve(path.size());
    for (const wchar_t c : path) {
        const auto code = static_cast<char32_t>(c);
        if (code >= kEscapeBase + 0x80 && code <= kEscapeBase + 0xFF)
            bytes += static_cast<char>(code - kEscapeBase);
        else
            appendUtf8(bytes, code);
    }
    return bytes;
}

std::string absolutePath(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    std::vector<char> buffer(PATH_MAX + 1, '\0');
    if (!::getcwd(buffer.data(), buffer.size()))
        return path;
    std::string folder(buffer.data());
    std::string relative = path;
    while (relative.compare(0, 2, "./") == 0)
        relative.erase(0, 2);
    return folder + (folder.back() == '/' ? "" : "/") + relative;
}

bool writeFileWhole(const std::string& given, std::string_view data, std::string* error,
                    std::string* notice)
{
    if (notice)
        notice->clear();
    const auto failWith = [&](const std::string& reason) {
        if (error)
            *error = "cannot write \"" + given + "\": " + reason;
        return false;
    };
    const auto fail = [&](int code) { return failWith(systemReason(code)); };
    // A link stays a link: its target is the file replaced, or made when it is missing.
    std::string path;
    if (!linkTarget(given, path))
        return failWith("it is a link that leads back to itself");
    struct stat old = {};
    const bool replacing = ::stat(path.c_str(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode))
        return failWith("it is no regular file");
    // Neither way keeps the old text whole on a full disk: nothing is written.
    const auto refuse = [&](Outcome why, int code) {
        const std::string cause =
            why == Outcome::NoNewFile
                ? "no new file can be made beside it (" + systemReason(code) + ")"
                : std::string("a new file cannot keep its owner and group");
        return failWith(
            "this file system cannot reserve the space to write it where it stands, and " + cause
            + "; the file is unchanged");
    };
    int code = 0;
    // A file of several names (hard links) is rewritten where it stands, so that every name
    // shows the new text; where its space cannot be reserved, only this name takes the new text.
    if (replacing && old.st_nlink > 1) {
        Outcome done = rewriteInPlace(path, data, code);
        const bool newFile = done == Outcome::CannotReserve;
        if (newFile)
            done = replaceByNewFile(path, data, &old, code);
        if (done == Outcome::Failed)
            return fail(code);
        if (done != Outcome::Written)
            return refuse(done, code);
        if (newFile && notice) {
            const nlink_t others = old.st_nlink - 1;
            *notice = "\"" + given + "\" is a new file: its " + std::to_string(others)
                      + (others == 1 ? " other name keeps" : " other names keep")
                      + " the earlier text (this file system cannot reserve the space to write it "
                        "where it stands)";
        }
        return true;
    }
    Outcome done = replaceByNewFile(path, data, replacing ? &old : nullptr, code);
    if (done == Outcome::Written)
        return true;
    if (done == Outcome::Failed || !replacing)
        return fail(code);
    // A folder that takes no new file, or an owner this process cannot give a new file: the
    // old file takes the text where it stands.
    const Outcome why = done;
    const int whyCode = code;
    done = rewriteInPlace(path, data, code);
    if (done == Outcome::Written)
        return true;
    return done == Outcome::CannotReserve ? refuse(why, whyCode) : fail(code);
}

void setReserveSpaceForTest(ReserveSpace reserve)
{
    g_reserve = reserve;
}

ReadResult readRegularFile(const std::string& path, long long maxSize, std::string& data,
                           long long* size, std::string* reason)
{
    const auto unreadable = [&](int code) {
        if (reason)
            *reason = systemReason(code);
        return ReadResult::Unreadable;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : unreadable(errno);
    struct stat info = {};
    ReadResult result = ReadResult::Ok;
    if (::fstat(fd, &info) != 0) {
        result = unreadable(errno);
    } else if (!S_ISREG(info.st_mode)) {
        result = ReadResult::NotRegular;
    } else if (info.st_size > maxSize) {
        if (size)
            *size = info.st_size;
        result = ReadResult::TooLarge;
    } else {
        data.assign(static_cast<size_t>(info.st_size), '\0');
        size_t done = 0;
        while (done < data.size()) {
            const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result = unreadable(errno);
                break;
            }
            if (n == 0)
                break;
            done += static_cast<size_t>(n);
        }
        data.resize(done);
    }
    ::close(fd);
    return result;
}

} // namespace zhost
