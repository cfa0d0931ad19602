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
// new file beside it (.zenta-save-HASH-XXXXXX, HASH from the file's name), flushed and checked
// (a full disk shows there), then renamed over it, with the old file's owner, group, permissions
// and extended attributes (POSIX ACLs among them); a new file gets what open(O_CREAT, 0666)
// gives it in its folder (the folder's default ACL, or the umask). A link stays a link: its
// target is the file replaced, or made when it is missing; a chain of links that never ends is
// refused. A file the user may not write (its permissions, a read-only mount, an immutable flag;
// a file no one may write by its permissions also for root) is refused with the system's
// reason before anything is written.
//
// A file of several names (hard links), one whose owner or attributes a new file cannot take, one
// in a folder that takes no new file and one that cannot be renamed over (a mount point) is
// written over where it stands, and only after its new size is reserved and a whole copy of its
// earlier text is on the disk: beside it (.zenta-earlier-HASH-XXXXXX), or where its folder takes
// no new file, in the user's data folder (earlierCopyFolder()); a link there leads names of the
// file in other folders to a copy beside it. The copy records the file (device, inode, name) and
// the new text's size and hash; where none can be made, the save is refused before any byte
// changes. A write that fails midway puts the earlier text back, and the copy goes once the new
// text is whole and flushed. A save ended by a kill leaves the copy for the next open
// (settleUnfinishedSaves). A save that succeeds removes the copies earlier saves of the file left
// unfinished. Where the file system cannot reserve, a file of several names is replaced under
// this name only (*notice, when given, says that its other names keep the earlier text); the
// others are refused. On any failure the new file is removed, the old one is left whole under
// every name and *error (when given) says "cannot write \"PATH\": REASON", followed, in place, by
// "; the earlier text is back in place", or where even that failed by why and the copy that
// holds it.
bool writeFileWhole(const std::string& path, std::string_view data, std::string* error,
                    std::string* notice = nullptr);

// What the open of the drawing at path learns from the copies and leftovers of its saves that
// did not finish (a kill, a crash), settled before the drawing is read. A leftover of a save
// killed before it changed the file is removed, and said once; a copy whose save finished, or
// whose file holds its earlier text whole, is removed without a word. A file that holds neither
// (torn) is not to be read: earlierText is read in its place, from tornCopy, and neither file
// changes until the drawing is saved. A copy that no longer belongs to an unfinished save of the
// file is named with its date and size.
struct UnfinishedSaves
{
    std::vector<std::string> said; // lines for the user
    std::string tornCopy;          // the copy whose earlier text opens in place of the torn file
    std::string earlierText;
    bool unreadable = false; // the file is torn and its copy cannot be read: nothing opens
};
UnfinishedSaves settleUnfinishedSaves(const std::string& path);

// The copies of the earlier text of the drawing at path that saves ended midway (by a kill, a
// crash) left, beside it or in the data folder, found by the file itself under any of its names
// or by its name, in the order of their paths.
std::vector<std::string> earlierCopiesOf(const std::string& path);

// The folder of the user's data where a save keeps the copy of a file's earlier text when the
// file's folder takes no new file: zenta-host/earlier under $XDG_DATA_HOME, else under
// ~/.local/share. Empty when neither is set.
std::string earlierCopyFolder();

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
    Copy,           // the copy of the earlier text, its record and flush
    Restore,        // the earlier text written back in place
    Read,           // a read of a file
    Create,         // a new file made: the new text's, the copy, a link to the copy (EEXIST: the
                    // name is taken, another is tried)
    Drop,           // the copy removed, once the new text is whole and flushed
};
using SaveFault = int (*)(SaveStep step, long long offset, long long& length);
void setSaveFaultForTest(SaveFault fault);

// Reads a whole regular file of at most maxSize bytes into data.
enum class ReadResult { Ok, Missing, NotRegular, TooLarge, Unreadable };
// *size gets the file's size (TooLarge), *reason the system's reason (Unreadable).
ReadResult readRegularFile(const std::string& path, long long maxSize, std::string& data,
                           long long* size, std::string* reason);

} // namespace zhost
