// Stand-in only: the host program's files by the names the file system gives them. A name is
// bytes, not necessarily UTF-8 (a folder made on another system), and Qt 6 cannot hold every such
// name in a QString, so the host reads and writes its files by the bytes of their names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zhost {

// A file name's bytes as wide text and back, losslessly: bytes that are no UTF-8 are held as
// U+DC80 + byte (unpaired surrogates, never a character of valid text), so a document named
// from the file system opens and saves the same file again.
std::wstring pathToWide(const std::string& bytes);
std::string pathFromWide(const std::wstring& path);

// The path made absolute against the working folder (the bytes kept as given).
std::string absolutePath(const std::string& path);

// Writes data to path, replacing the file only when every byte reached the disk: written to a
// new file beside it, flushed and checked (a full disk shows there), then renamed over it, with
// the old file's owner, group, permissions and extended attributes (POSIX ACLs among them). A
// link stays a link: its target is the file replaced, or made when it is missing; a chain of
// links that never ends is refused. A file the user may not write (its permissions, a read-only
// mount, an immutable flag; a file no one may write by its permissions also for root) is refused
// with the system's reason before anything is written.
//
// A file of several names (hard links), one whose owner or attributes a new file cannot take, one
// in a folder that takes no new file and one that cannot be renamed over (a mount point) is
// written over where it stands, and only after its new size is reserved. Before its first byte
// changes, the earlier text is kept in a copy beside it (earlierCopiesOf), or in memory where
// the folder takes no new file; a write that fails midway puts the earlier text back, and the
// copy goes once the new text is whole and flushed. A save ended by a kill leaves the copy.
// Where the file system cannot reserve, a file of several names is replaced under this name
// only (*notice, when given, says that its other names keep the earlier text); the others are
// refused. On any failure the new file is removed, the old one is left whole under every name
// and *error (when given) says "cannot write \"PATH\": REASON", followed, in place, by "; the
// earlier text is back in place", or where even that failed by why and the copy that holds it.
bool writeFileWhole(const std::string& path, std::string_view data, std::string* error,
                    std::string* notice = nullptr);

// The copies of the earlier text that saves of path ended midway (by a kill, a crash) left
// beside the file, in the order of their names.
std::vector<std::string> earlierCopiesOf(const std::string& path);

// Tests only: each step of a save asks fault first; it answers 0 to let the step run or an errno
// value the step then fails with (EINTR: the step is tried again; for the reservation, EOPNOTSUPP
// or ENOSYS act as a file system that cannot reserve). A write asks at each offset it starts
// from and may be cut shorter (length), so a fault can strike at any byte. Null restores it.
enum class SaveStep {
    Reserve,        // the new size, reserved in place
    Write,          // the new text, in place or into the new file
    Size,           // the file cut to its new size
    Sync,           // the new text flushed to the disk
    Close,          // the new file closed
    ReadAttributes, // the list of a file's extended attributes, or one's value, read
    Attributes,     // an extended attribute given to the new file, or taken from it
    Rename,         // the new file renamed over the old
    Copy,           // the copy of the earlier text beside the file
    Restore,        // the earlier text written back in place
    Read,           // a read of a file
};
using SaveFault = int (*)(SaveStep step, long long offset, long long& length);
void setSaveFaultForTest(SaveFault fault);

// Reads a whole regular file of at most maxSize bytes into data.
enum class ReadResult { Ok, Missing, NotRegular, TooLarge, Unreadable };
// *size gets the file's size (TooLarge), *reason the system's reason (Unreadable).
ReadResult readRegularFile(const std::string& path, long long maxSize, std::string& data,
                           long long* size, std::string* reason);

} // namespace zhost
