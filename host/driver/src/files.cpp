#include "zhost_files.h"

#include "acstring.h"
#include "earlier_copies.h"
#include "file_steps.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace zhost {

using namespace filesteps;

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

int reserveSpace(int fd, size_t length)
{
    return attempt(SaveStep::Reserve, [&] {
        return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) == 0;
    });
}

// Why the user may not write the file at path, 0 when they may: the system's answer for this
// user (its permissions, a read-only mount, an immutable flag); a file no one may write by its
// permissions was protected by its owner, and an editor refuses it also to root.
int writeRefusal(const std::string& path, const struct stat& old)
{
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    return (old.st_mode & 0222) == 0 ? EACCES : 0;
}

enum class Outcome {
    Written,
    Failed,
    CannotReserve,
    NoNewFile,
    OwnerNotKept,
    AttributeNotKept,
    NotRenamed,
    NoCopy
};

// A list of attributes or an attribute's value, whose size is asked first: asked again when it
// grew in between (ERANGE).
template <typename Get>
int readSized(Get get, std::string& bytes)
{
    for (;;) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0)
            return errno;
        bytes.assign(static_cast<size_t>(size), '\0');
        ssize_t n = 0;
        const int code = attempt(SaveStep::ReadAttributes, [&] {
            n = get(bytes.data(), bytes.size());
            return n >= 0;
        });
        if (code == 0) {
            bytes.resize(static_cast<size_t>(n));
            return 0;
        }
        if (code != ERANGE)
            return code;
    }
}

// The extended attributes of a file (by path, or open), added to names; none where its file
// system keeps none (ENOTSUP, as NFS v3 answers).
int attributeNames(const std::string& path, int fd, std::vector<std::string>& names)
{
    std::string list;
    const int code = readSized(
        [&](char* buffer, size_t size) {
            return fd < 0 ? ::listxattr(path.c_str(), buffer, size)
                          : ::flistxattr(fd, buffer, size);
        },
        list);
    if (code != 0)
        return code == ENOTSUP ? 0 : code;
    for (size_t at = 0; at < list.size();) {
        const std::string name(list.c_str() + at);
        at += name.size() + 1;
        if (!name.empty())
            names.push_back(name);
    }
    return 0;
}

int attributeValue(const std::string& path, const std::string& name, std::string& value)
{
    return readSized(
        [&](char* buffer, size_t size) {
            return ::getxattr(path.c_str(), name.c_str(), buffer, size);
        },
        value);
}

// Gives the new file fd the extended attributes of the file at path (its ACL among them) and
// takes away those it got from elsewhere (a folder's default ACL); which names the one that
// could not be given or taken.
int carryAttributes(const std::string& path, int fd, std::string& which)
{
    std::vector<std::string> names, made;
    which.clear();
    int code = attributeNames(path, -1, names);
    for (const std::string& name : names) {
        std::string value;
        which = name;
        code = code != 0 ? code : attributeValue(path, name, value);
        if (code == 0)
            code = attempt(SaveStep::Attributes, [&] {
                return ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) == 0;
            });
        if (code != 0)
            return code;
    }
    code = attributeNames(path, fd, made);
    for (const std::string& name : made) {
        which = name;
        if (code == 0 && std::find(names.begin(), names.end(), name) == names.end())
            code = attempt(SaveStep::Attributes,
                           [&] { return ::fremovexattr(fd, name.c_str()) == 0; });
        if (code != 0)
            return code;
    }
    which.clear();
    return code;
}

// Puts the earlier text back over the file, where the new text reached (touched bytes), so a
// file-size limit that stopped the new text does not stop its undoing.
int putBack(int fd, const std::string& earlier, size_t touched)
{
    int code = writeAt(fd, earlier.data(), std::min(touched, earlier.size()), SaveStep::Restore);
    if (code == 0)
        code = attempt(SaveStep::Restore,
                       [&] { return ::ftruncate(fd, static_cast<off_t>(earlier.size())) == 0; });
    if (code == 0)
        code = attempt(SaveStep::Restore, [&] { return ::fsync(fd) == 0; });
    return code;
}

// Writes data over the file at path where it stands, keeping the file itself (owner, links,
// permissions, attributes). No byte changes before the new size is reserved, so a full disk
// leaves the old text whole, and before a whole copy of the earlier text is on the disk; a write
// that fails midway puts it back, and after says what became of it. The earlier text is the
// file's own, or where a save before tore it, the one that save kept (torn). CannotReserve: the
// file system cannot reserve; NoCopy: no copy can be kept (after says why); the file is
// untouched either way.
Outcome rewriteInPlace(const std::string& path, std::string_view data, const std::string* torn,
                       int& code, std::string& after)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        code = errno;
        return Outcome::Failed;
    }
    struct stat info = {};
    code = ::fstat(fd, &info) == 0 ? 0 : errno;
    if (code == 0 && !data.empty())
        code = reserveSpace(fd, data.size());
    if (code == EOPNOTSUPP || code == ENOSYS) {
        ::close(fd);
        return Outcome::CannotReserve;
    }
    std::string own;
    if (code == 0 && !torn)
        code = readAll(fd, static_cast<size_t>(info.st_size), own);
    if (code != 0) {
        ::close(fd);
        return Outcome::Failed;
    }
    const std::string& earlier = torn ? *torn : own;
    earlier::KeptCopy copy;
    code = copy.keep(path, fd, earlier, data, after);
    if (code != 0) {
        ::close(fd);
        after += "; the file is unchanged";
        return Outcome::NoCopy;
    }
    size_t touched = 0;
    code = writeAt(fd, data.data(), data.size(), SaveStep::Write, &touched);
    if (code == 0) {
        if (data.size() < earlier.size())
            touched = earlier.size();
        code = attempt(SaveStep::Size,
                       [&] { return ::ftruncate(fd, static_cast<off_t>(data.size())) == 0; });
    }
    if (code == 0)
        code = attempt(SaveStep::Sync, [&] { return ::fsync(fd) == 0; });
    bool copyNeeded = false;
    if (code != 0) {
        // A torn file's bytes past those written are not its earlier text: all of it goes back.
        const int lost = putBack(fd, earlier, torn ? earlier.size() : touched);
        copyNeeded = lost != 0;
        if (lost == 0)
            after = "the earlier text is back in place";
        else
            after = "the earlier text could not be put back (" + systemReason(lost)
                    + "); it is kept in \"" + copy.path() + "\"";
    }
    ::close(fd); // after a whole flush, nothing is left for the close to report
    if (!copyNeeded)
        copy.drop();
    return code == 0 ? Outcome::Written : Outcome::Failed;
}

// Writes data to a new file beside path and renames it over path: the old file stays whole
// until the new one is on the disk. The new file takes the old one's owner, group, permissions
// and extended attributes (old, when replacing), or those a new file gets in its folder.
// NoNewFile: the folder takes no new file; OwnerNotKept, AttributeNotKept (which names it): the
// new file cannot take the old one's; NotRenamed: the old file cannot be replaced (a mount
// point, EBUSY or EXDEV).
Outcome replaceByNewFile(const std::string& path, std::string_view data, const struct stat* old,
                         int& code, std::string& which)
{
    std::string temporary;
    int fd = -1;
    // Made as open(O_CREAT, 0666) makes any new file there (the folder's default ACL and its
    // mask, or the umask); a file that replaces another takes that one's mode below.
    code = createUnique(folderOf(path), earlier::temporaryStem(path), old ? 0600 : 0666, temporary,
                        fd);
    if (code != 0)
        return Outcome::NoNewFile;
    // Held to the rename, so an open in another process does not take the file for a leftover.
    ::flock(fd, LOCK_EX | LOCK_NB);
    const int lock = ::dup(fd);
    const auto drop = [&](Outcome why) {
        ::unlink(temporary.c_str());
        if (lock >= 0)
            ::close(lock);
        return why;
    };
    code = 0;
    struct stat made = {};
    if (old && ::fstat(fd, &made) == 0 && (made.st_uid != old->st_uid || made.st_gid != old->st_gid)
        && ::fchown(fd, old->st_uid, old->st_gid) != 0) {
        code = errno;
        ::close(fd);
        return drop(Outcome::OwnerNotKept);
    }
    // After the owner, whose change clears some attributes; before the mode, which an ACL sets.
    if (old && (code = carryAttributes(path, fd, which)) != 0) {
        ::close(fd);
        return drop(Outcome::AttributeNotKept);
    }
    if (old && ::fchmod(fd, old->st_mode & 07777) != 0)
        code = errno;
    if (code == 0)
        code = writeAt(fd, data.data(), data.size(), SaveStep::Write);
    if (code == 0)
        code = attempt(SaveStep::Sync, [&] { return ::fsync(fd) == 0; });
    const int closed = closeFile(fd);
    if (code == 0)
        code = closed;
    if (code == 0)
        code = attempt(SaveStep::Rename,
                       [&] { return ::rename(temporary.c_str(), path.c_str()) == 0; });
    if (code == EBUSY || code == EXDEV)
        return drop(Outcome::NotRenamed);
    if (code != 0)
        return drop(Outcome::Failed);
    if (lock >= 0)
        ::close(lock);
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
    if (replacing) {
        if (const int refused = writeRefusal(path, old))
            return fail(refused);
    }
    // Copies that saves of this file ended midway left: the newest tells whether it is torn,
    // and they go once the file holds a whole new text.
    earlier::Review unfinished;
    if (replacing)
        unfinished = earlier::review(path);
    const std::string* torn =
        unfinished.torn && unfinished.earlierRead ? &unfinished.earlier : nullptr;
    const auto saved = [&] {
        earlier::removeAll(unfinished.unfinished);
        return true;
    };
    int code = 0;
    std::string which, after;
    const auto failedInPlace = [&] {
        return failWith(systemReason(code) + (after.empty() ? std::string() : "; " + after));
    };
    // Neither way keeps the old text whole on a full disk: nothing is written.
    const auto refuse = [&](Outcome why, int whyCode, const std::string& whyName) {
        std::string cause = "it cannot be replaced by a new file (" + systemReason(whyCode) + ")";
        if (why == Outcome::NoNewFile)
            cause = "no new file can be made beside it (" + systemReason(whyCode) + ")";
        else if (why == Outcome::OwnerNotKept)
            cause = "a new file cannot keep its owner and group";
        else if (why == Outcome::AttributeNotKept)
            cause =
                "a new file cannot keep its extended "
                + (whyName.empty() ? std::string("attributes") : "attribute \"" + whyName + "\"")
                + " (" + systemReason(whyCode) + ")";
        return failWith(
            "this file system cannot reserve the space to write it where it stands, and " + cause
            + "; the file is unchanged");
    };
    // This is where the way of a save is chosen. A file of several names (hard links) is
    // rewritten where it stands, so that every name shows the new text; where its space cannot
    // be reserved, only this name takes the new text.
    if (replacing && old.st_nlink > 1) {
        Outcome done = rewriteInPlace(path, data, torn, code, after);
        if (done == Outcome::NoCopy)
            return failWith(after);
        if (done == Outcome::Failed)
            return failedInPlace();
        if (done == Outcome::Written)
            return saved();
        done = replaceByNewFile(path, data, &old, code, which);
        if (done == Outcome::Failed)
            return fail(code);
        if (done != Outcome::Written)
            return refuse(done, code, which);
        if (notice) {
            const nlink_t others = old.st_nlink - 1;
            *notice = "\"" + given + "\" is a new file: its " + std::to_string(others)
                      + (others == 1 ? " other name keeps" : " other names keep")
                      + " the earlier text (this file system cannot reserve the space to write it "
                        "where it stands)";
        }
        return true; // the copies stay for the other names, which keep the earlier file
    }
    Outcome done = replaceByNewFile(path, data, replacing ? &old : nullptr, code, which);
    if (done == Outcome::Written)
        return saved();
    if (done == Outcome::Failed || !replacing)
        return fail(code);
    // A folder that takes no new file, a new file that cannot take the old one's owner or
    // attributes, a file that cannot be renamed over: the old file takes the text where it
    // stands.
    const Outcome why = done;
    const int whyCode = code;
    const std::string whyName = which;
    done = rewriteInPlace(path, data, torn, code, after);
    if (done == Outcome::Written)
        return saved();
    if (done == Outcome::NoCopy)
        return failWith(after);
    return done == Outcome::CannotReserve ? refuse(why, whyCode, whyName) : failedInPlace();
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
        if (const int code = readAll(fd, static_cast<size_t>(info.st_size), data))
            result = unreadable(code);
    }
    ::close(fd);
    return result;
}

} // namespace zhost
