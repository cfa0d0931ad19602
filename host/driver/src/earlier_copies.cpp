/*
 * Keeps a copy of a file's earlier text before a save and, when the file is opened again, tells
 * whether that save was torn. Each copy starts with a text record: the file's device, inode and
 * birth time, its path, when the save started, and the size and hash of both the earlier and the
 * later text; the earlier bytes follow the record. KeptCopy::keep writes the copy beside the file,
 * or in the user's data folder when the file's folder refuses new files. When the file also has
 * hard links in other folders, keep adds a symbolic link to the copy in the data folder, and drop
 * removes the copy and then the link. review scans the data folder first and then the file's
 * folder, sorts what it finds into unfinished, stale, leftover and dangling, and judges the newest
 * unfinished copy; removeAll and removeDangling delete what review reported.
 */
#include "earlier_copies.h"

#include "file_steps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <vector>

#include <QByteArray>
#include <QCryptographicHash>

namespace zhost::earlier {

using namespace filesteps;

namespace {

constexpr const char* kBesideStem = ".zenta-earlier-"; // a copy beside its file
constexpr const char* kDataStem = "zenta-earlier-"; // a copy, or a link to one, in the data folder
constexpr const char* kSaveStem = ".zenta-save-";   // the new file of a save by rename
constexpr const char* kOldMark = ".zenta-earlier-"; // after ".NAME" in copies of older hosts
constexpr const char* kMagic = "zenta-host earlier text 1\n";
// This is the length of the unique suffix that review expects after the save and older-host stems.
constexpr size_t kRandomPart = 6;
constexpr size_t kHeaderRoom = 16384; // a record with the longest path the system allows
// Files are hashed and compared in pieces of 1 MiB.
constexpr size_t kPiece = 1 << 20;

using Hash = QCryptographicHash;
// Each hash is 32 bytes, which is 64 lowercase hex characters in a record.
constexpr Hash::Algorithm kHashKind = Hash::Blake2b_256;

std::string hexOf(const QByteArray& bytes)
{
    return bytes.toHex().toStdString();
}

std::string hashOf(std::string_view text)
{
    return hexOf(
        Hash::hash(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())), kHashKind));
}

// A short hash of a name, so the names made from it always fit the file system.
std::string nameHash(const std::string& name)
{
    // The first 16 hex characters keep 64 bits of the hash.
    return hashOf(name).substr(0, 16);
}

long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool identityOf(int dirFd, const char* path, int flags, FileIdentity& id)
{
    struct statx info = {};
    if (::statx(dirFd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
        return false;
    // The device is packed as major in the high 32 bits and minor in the low bits.
    id.device = (static_cast<unsigned long long>(info.stx_dev_major) << 32) | info.stx_dev_minor;
    id.inode = info.stx_ino;
    // born is in nanoseconds, or -1 when the file system reports no birth time. review treats -1
    // as unknown.
    id.born = (info.stx_mask & STATX_BTIME)
                  ? info.stx_btime.tv_sec * 1000000000ll + info.stx_btime.tv_nsec
                  : -1;
    return true;
}

// Retries only on EINTR. It returns the byte count, 0 at end of file, or -1 on any other error.
int readSome(int fd, char* buffer, size_t size, off_t at)
{
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, size, at);
        if (n >= 0 || errno != EINTR)
            return static_cast<int>(n);
    }
}

// The hash of size bytes of an open file from start, read piece by piece; false when it is
// shorter or cannot be read.
bool hashOfFile(int fd, off_t start, long long size, std::string& hash)
{
    Hash hasher(kHashKind);
    std::vector<char> piece(kPiece);
    for (long long done = 0; done < size;) {
        const size_t want = static_cast<size_t>(std::min<long long>(size - done, kPiece));
        // A short read is fine because done advances by n. A read of 0 or less before size bytes
        // means false.
        const int n = readSome(fd, piece.data(), want, start + static_cast<off_t>(done));
        if (n <= 0)
            return false;
        hasher.addData(QByteArrayView(piece.data(), n));
        done += n;
    }
    hash = hexOf(hasher.result());
    return true;
}

bool sameBytes(int a, off_t fromA, int b, off_t fromB, long long size)
{
    std::vector<char> left(kPiece), right(kPiece);
    for (long long done = 0; done < size;) {
        const size_t want = static_cast<size_t>(std::min<long long>(size - done, kPiece));
        const off_t at = static_cast<off_t>(done);
        // Each piece must be read whole from both files. A short read counts as a difference.
        if (readSome(a, left.data(), want, fromA + at) != static_cast<int>(want)
            || readSome(b, right.data(), want, fromB + at) != static_cast<int>(want)
            || !std::equal(left.begin(), left.begin() + static_cast<long>(want), right.begin()))
            return false;
        done += static_cast<long long>(want);
    }
    return true;
}

std::string recordText(const Record& r)
{
    // The path is prefixed by its length, so a path holding newlines or spaces still parses.
    // Example: "/a b" is written as "name 4\n/a b".
    return std::string(kMagic) + "file " + std::to_string(r.file.device) + " "
           + std::to_string(r.file.inode) + " " + std::to_string(r.file.born) + "\nname "
           + std::to_string(r.path.size()) + "\n" + r.path + "\nstarted "
           + std::to_string(r.started) + "\nearlier " + std::to_string(r.earlierSize) + " "
           + r.earlierHash + "\nlater " + std::to_string(r.laterSize) + " " + r.laterHash
           + "\nend\n";
}

// Reads a record written by recordText; *length gets where the earlier text starts.
class RecordReader
{
public:
    // Only a reference to text is held, so the text must outlive the reader.
    explicit RecordReader(const std::string& text) : m_text(text) {}

    bool read(Record& r, size_t& length)
    {
        long long size = 0;
        const bool ok =
            literal(kMagic) && literal("file ") && natural(r.file.device) && literal(" ")
            && natural(r.file.inode) && literal(" ") && integer(r.file.born) && literal("\nname ")
            && count(size) && literal("\n") && bytes(size, r.path) && literal("\nstarted ")
            && integer(r.started) && literal("\nearlier ") && count(r.earlierSize) && literal(" ")
            && word(r.earlierHash) && literal("\nlater ") && count(r.laterSize) && literal(" ")
            && word(r.laterHash) && literal("\nend\n");
        // length is set even when parsing fails, and then it points to where parsing stopped.
        length = m_at;
        return ok;
    }

private:
    bool literal(const char* text)
    {
        const std::string_view want(text);
        if (m_text.compare(m_at, want.size(), want) != 0)
            return false;
        m_at += want.size();
        return true;
    }
    // Decimal digits, at least one, of a number that fits.
    bool natural(unsigned long long& value)
    {
        const size_t from = m_at;
        value = 0;
        for (; m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9'; ++m_at) {
            const unsigned digit = static_cast<unsigned>(m_text[m_at] - '0');
            // This rejects a digit that would push value * 10 + digit past ULLONG_MAX.
            if (value > (ULLONG_MAX - digit) / 10)
                return false;
            value = value * 10 + digit;
        }
        return m_at > from;
    }
    bool count(long long& value)
    {
        unsigned long long magnitude = 0;
        if (!natural(magnitude) || magnitude > static_cast<unsigned long long>(LLONG_MAX))
            return false;
        value = static_cast<long long>(magnitude);
        return true;
    }
    bool integer(long long& value)
    {
        // An optional leading '-' is allowed, and "-0" reads as 0.
        const bool negative = m_at < m_text.size() && m_text[m_at] == '-';
        m_at += negative ? 1 : 0;
        if (!count(value))
            return false;
        value = negative ? -value : value;
        return true;
    }
    bool bytes(long long size, std::string& out)
    {
        // size is never negative here because it comes from count.
        if (static_cast<size_t>(size) > m_text.size() - m_at)
            return false;
        out = m_text.substr(m_at, static_cast<size_t>(size));
        m_at += static_cast<size_t>(size);
        return true;
    }
    bool word(std::string& out)
    {
        // Only lowercase hex digits are taken. A word with nothing after it fails, but a valid
        // record always follows it with a newline.
        const size_t end = m_text.find_first_not_of("0123456789abcdef", m_at);
        if (end == std::string::npos || end == m_at)
            return false;
        out = m_text.substr(m_at, end - m_at);
        m_at = end;
        return true;
    }

    const std::string& m_text;
    size_t m_at = 0;
};

// Makes the folders of path that are missing, for the user alone (as the data folder's are).
int makeFolders(const std::string& path)
{
    // Each prefix up to a slash is created in turn, starting the search at index 1 so the root is
    // skipped. Example: "/a/b" tries "/a" and then "/a/b". A folder that already exists is not an
    // error.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (slash == std::string::npos)
            return 0;
    }
}

// Whether the file open as fd has names outside folder (hard links elsewhere).
bool namesElsewhere(int fd, const std::string& folder)
{
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || info.st_nlink <= 1)
        return false;
    // This counts the entries in folder that carry the file's inode. When folder cannot be opened
    // the count stays 0, so a file with more than one link counts as named elsewhere.
    nlink_t here = 0;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            here += entry->d_ino == info.st_ino ? 1 : 0;
        ::closedir(dir);
    }
    return here < info.st_nlink;
}

bool heldByASave(int fd)
{
    // keep holds LOCK_EX on a copy while its save runs. A shared lock then fails with EWOULDBLOCK,
    // even from another open in the same process.
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

// A copy's record and state; false when path is no regular file that can be opened.
bool inspect(const std::string& path, Found& found)
{
    // O_NONBLOCK keeps the open from waiting when the path is a FIFO. Such paths are then rejected
    // as not regular.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info = {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (regular) {
        found.path = path;
        found.size = info.st_size;
        found.modified = info.st_mtim.tv_sec;
        found.running = heldByASave(fd);
        // At most kHeaderRoom bytes are read. A record that does not fit leaves parsed false.
        std::string head(kHeaderRoom, '\0');
        const int n = readSome(fd, head.data(), head.size(), 0);
        head.resize(static_cast<size_t>(std::max(n, 0)));
        size_t length = 0;
        found.parsed = RecordReader(head).read(found.record, length);
    }
    ::close(fd);
    return regular;
}

size_t recordLength(const Record& r)
{
    // The length is rebuilt from the parsed fields. Since recordText is deterministic, this is
    // where the earlier text starts in the copy.
    return recordText(r).size();
}

// Whether the copy holds its whole earlier text, as its record says.
bool bodyWhole(const Found& copy)
{
    const off_t start = static_cast<off_t>(recordLength(copy.record));
    // The copy must be exactly the record plus earlierSize bytes, no more and no less.
    if (copy.size != start + copy.record.earlierSize)
        return false;
    const int fd = ::open(copy.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string hash;
    const bool whole =
        hashOfFile(fd, start, copy.record.earlierSize, hash) && hash == copy.record.earlierHash;
    ::close(fd);
    return whole;
}

// Whether the file holds the copy's later text or its earlier one, whole.
bool fileWhole(const std::string& target, const Found& copy)
{
    // The file counts as whole when it matches the later text by size and hash, or the earlier
    // text byte for byte against the copy's body.
    const int file = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0)
        return false;
    struct stat info = {};
    bool whole = false;
    if (::fstat(file, &info) == 0) {
        std::string hash;
        if (info.st_size == copy.record.laterSize)
            whole = hashOfFile(file, 0, info.st_size, hash) && hash == copy.record.laterHash;
        if (!whole && info.st_size == copy.record.earlierSize) {
            const int kept = ::open(copy.path.c_str(), O_RDONLY | O_CLOEXEC);
            whole = kept >= 0
                    && sameBytes(file, 0, kept, static_cast<off_t>(recordLength(copy.record)),
                                 info.st_size);
            if (kept >= 0)
                ::close(kept);
        }
    }
    ::close(file);
    return whole;
}

bool readBody(const Found& copy, std::string& text)
{
    const int fd = ::open(copy.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    text.assign(static_cast<size_t>(copy.record.earlierSize), '\0');
    const off_t start = static_cast<off_t>(recordLength(copy.record));
    size_t done = 0;
    while (done < text.size()) {
        const int n = readSome(fd, text.data() + done, std::min(text.size() - done, kPiece),
                               start + static_cast<off_t>(done));
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    // The read must fill every byte and hash to earlierHash. Otherwise text holds a partial body
    // and the result is false.
    return done == text.size() && hashOf(text) == copy.record.earlierHash;
}

bool startsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

} // namespace

std::string temporaryStem(const std::string& path)
{
    // The name is hashed rather than used directly, so the stem's length does not depend on the
    // file name.
    return kSaveStem + nameHash(baseOf(path)) + "-";
}

std::string dataFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    // Only absolute values are used. An empty string means neither XDG_DATA_HOME nor HOME names
    // the data folder.
    if (data && data[0] == '/')
        return std::string(data) + "/zenta-host/earlier";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/share/zenta-host/earlier";
    return std::string();
}

KeptCopy::~KeptCopy()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Returns 0 on success, or an error number with why filled in. fd is the file being saved.
int KeptCopy::keep(const std::string& path, int fd, std::string_view earlier,
                   std::string_view later, std::string& why)
{
    const std::string absolute = absolutePath(path);
    Record record;
    identityOf(fd, "", AT_EMPTY_PATH, record.file);
    record.path = absolute;
    record.started = nowNs();
    record.earlierSize = static_cast<long long>(earlier.size());
    record.earlierHash = hashOf(earlier);
    record.laterSize = static_cast<long long>(later.size());
    record.laterHash = hashOf(later);
    const std::string header = recordText(record);
    // Removes and closes a partly written copy. It returns ENOENT when no error number applies, so
    // the caller still sees a failure.
    const auto failed = [&](int code, const std::string& text) {
        why = text + (code ? " (" + systemReason(code) + ")" : std::string());
        if (m_fd >= 0) {
            ::unlink(m_copy.c_str());
            ::close(m_fd);
        }
        m_fd = -1;
        m_copy.clear();
        return code ? code : ENOENT;
    };
    const std::string data = dataFolder();
    const std::string noData =
        "no whole copy of its earlier text can be kept: its folder takes no new file, and "
        "neither XDG_DATA_HOME nor HOME names the user's data folder";

    std::string folder = folderOf(absolute);
    int code =
        createUnique(folder, kBesideStem + nameHash(baseOf(absolute)) + "-", 0600, m_copy, m_fd);
    // Only permission and read-only errors move the copy to the data folder. Any other error fails
    // below.
    const bool beside = code != EACCES && code != EPERM && code != EROFS;
    if (!beside) {
        // The folder takes no new file: the user's own data folder does.
        if (data.empty())
            return failed(0, noData);
        folder = data;
        code = makeFolders(folder);
        if (code == 0)
            code = createUnique(folder, kDataStem + nameHash(absolute) + "-", 0600, m_copy, m_fd);
    }
    const std::string cannot =
        "no whole copy of its earlier text can be kept in \"" + folder + "\"";
    if (code != 0)
        return failed(code, cannot);
    ::flock(m_fd, LOCK_EX | LOCK_NB); // an open in another process leaves it alone meanwhile
    // The record, then the earlier text right after it, then fsync, then a folder sync, so the
    // copy and its name are both on disk before the save goes on.
    code = writeAt(m_fd, header.data(), header.size(), SaveStep::Copy);
    if (code == 0)
        code = writeAt(m_fd, earlier.data(), earlier.size(), SaveStep::Copy, nullptr,
                       static_cast<off_t>(header.size()));
    if (code == 0)
        code = attempt(SaveStep::Copy, [&] { return ::fsync(m_fd) == 0; });
    if (code != 0)
        return failed(code, cannot);
    syncFolder(folder);
    // No link is needed when the copy is already in the data folder or the file has no names in
    // other folders.
    if (!beside || !namesElsewhere(fd, folder))
        return 0;
    // Names of the file in other folders find the copy through a link in the data folder.
    const std::string unled = "its names in other folders cannot be led to the copy of its "
                              "earlier text";
    if (data.empty())
        return failed(0, unled + ": neither XDG_DATA_HOME nor HOME names the user's data folder");
    code = makeFolders(data);
    if (code == 0)
        code = makeUnique(data, kDataStem + nameHash(absolute) + "-", m_link,
                          [&](const std::string& name) {
                              // The link holds the copy's path, and review follows it back to the
                              // copy.
                              return ::symlink(m_copy.c_str(), name.c_str()) == 0 ? 0 : errno;
                          });
    if (code != 0)
        return failed(code, unled + " through \"" + data + "\"");
    syncFolder(data);
    return 0;
}

void KeptCopy::drop()
{
    // A copy that cannot be removed is whole: the next open of its file removes it.
    if (attempt(SaveStep::Drop, [&] { return ::unlink(m_copy.c_str()) == 0; }) == 0
        && !m_link.empty())
        ::unlink(m_link.c_str());
}

Review review(const std::string& target)
{
    Review result;
    const std::string absolute = absolutePath(target);
    const std::string folder = folderOf(absolute), base = baseOf(absolute);
    FileIdentity id;
    const bool exists = identityOf(AT_FDCWD, absolute.c_str(), 0, id);
    const std::string besideStem = kBesideStem + nameHash(base) + "-";
    const std::string saveStem = kSaveStem + nameHash(base) + "-";
    const std::string dataStem = kDataStem + nameHash(absolute) + "-";
    const std::string oldStem = "." + base + kOldMark;
    std::vector<Found> candidates;
    // Sorts one copy: of this file, naming it (ownName: by its own name's hash), or of another.
    const auto sort = [&](const Found& found, bool ownName) {
        const Record& r = found.record;
        // A copy belongs when its record matches the target's device and inode, and their birth
        // times when both are known. Without birth times, the path in the record must still
        // resolve to that device and inode.
        const bool belongs = found.parsed && exists && r.file.device == id.device
                             && r.file.inode == id.inode
                             && (r.file.born >= 0 && id.born >= 0 ? r.file.born == id.born : [&] {
                                    FileIdentity named;
                                    return identityOf(AT_FDCWD, r.path.c_str(), 0, named)
                                           && named.device == id.device && named.inode == id.inode;
                                }());
        // Only a copy that belongs and holds its whole body can show a torn save.
        if (belongs && bodyWhole(found))
            candidates.push_back(found);
        else if (found.running) // a copy that a running save still writes
            return;
        else if (belongs || (!found.parsed && ownName))
            result.leftovers.push_back(found); // not whole: the save never changed the file
        else if (found.parsed && (r.path == absolute || ownName))
            (bodyWhole(found) ? result.stale : result.leftovers).push_back(found);
    };
    // The data folder first: a link there to a copy beside the file is removed with the copy.
    std::vector<std::pair<dev_t, ino_t>> linked;
    const std::string data = dataFolder();
    DIR* dir = data.empty() ? nullptr : ::opendir(data.c_str());
    while (const dirent* entry = dir ? ::readdir(dir) : nullptr) {
        const std::string name = entry->d_name, path = data + "/" + name;
        struct stat info = {};
        Found found;
        if (!startsWith(name, kDataStem) || ::lstat(path.c_str(), &info) != 0)
            continue;
        // A regular file in the data folder is a copy that was kept there directly.
        if (!S_ISLNK(info.st_mode)) {
            if (inspect(path, found))
                sort(found, startsWith(name, dataStem));
            continue;
        }
        struct stat copy = {};
        // Only a link whose target is gone, with ENOENT, is reported as dangling. Other stat
        // errors skip the link.
        if (::stat(path.c_str(), &copy) != 0) {
            if (errno == ENOENT)
                result.dangling.push_back(path);
            continue;
        }
        std::vector<char> to(static_cast<size_t>(PATH_MAX) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), to.data(), to.size() - 1);
        if (n <= 0 || !inspect(std::string(to.data(), static_cast<size_t>(n)), found))
            continue;
        found.link = path;
        linked.emplace_back(copy.st_dev, copy.st_ino);
        const std::string copyName = baseOf(found.path);
        // A copy reached through a link counts as named for this file when it lies in the file's
        // folder under the file's beside stem.
        sort(found, folderOf(found.path) == folder && startsWith(copyName, besideStem));
    }
    if (dir)
        ::closedir(dir);
    dir = ::opendir(folder.c_str());
    while (const dirent* entry = dir ? ::readdir(dir) : nullptr) {
        const std::string name = entry->d_name, path = folder + "/" + name;
        Found found;
        // The exact length of the suffix keeps names that merely start with the stem from
        // matching. Save files that a running save still holds are left alone.
        if (startsWith(name, saveStem) && name.size() == saveStem.size() + kRandomPart) {
            found.temporary = true;
            if (inspect(path, found) && !found.running)
                result.leftovers.push_back(found);
        } else if (startsWith(name, oldStem) && name.size() == oldStem.size() + kRandomPart) {
            if (inspect(path, found))
                result.stale.push_back(found);
        } else if (startsWith(name, kBesideStem)) {
            struct stat info = {};
            const bool seen =
                ::stat(path.c_str(), &info) == 0
                && std::find(linked.begin(), linked.end(), std::make_pair(info.st_dev, info.st_ino))
                       != linked.end();
            if (!seen && inspect(path, found))
                sort(found, startsWith(name, besideStem));
        }
    }
    if (dir)
        ::closedir(dir);
    // The newest save of the file decides; the older ones are of the same file's past.
    std::sort(candidates.begin(), candidates.end(), [](const Found& a, const Found& b) {
        // Newest started first. Equal start times are ordered by path in descending order, so the
        // order is fixed.
        return a.record.started != b.record.started ? a.record.started > b.record.started
                                                    : a.path > b.path;
    });
    // The save is torn when the newest whole copy exists but the file holds neither its later text
    // nor its earlier text.
    result.torn = !candidates.empty() && !fileWhole(absolute, candidates.front());
    // The earlier text is read only for a torn save, and earlierRead says whether the read
    // succeeded.
    result.earlierRead = result.torn && readBody(candidates.front(), result.earlier);
    result.unfinished = std::move(candidates);
    return result;
}

void removeAll(const std::vector<Found>& found)
{
    for (const Found& one : found) {
        // Copies still held by a running save are kept. Each removed copy takes its data-folder
        // link with it.
        if (one.running)
            continue;
        ::unlink(one.path.c_str());
        if (!one.link.empty())
            ::unlink(one.link.c_str());
    }
}

void removeDangling(const std::vector<std::string>& links)
{
    for (const std::string& link : links)
        ::unlink(link.c_str());
}

} // namespace zhost::earlier
