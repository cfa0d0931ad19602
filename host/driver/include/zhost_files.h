// Stand-in only: the host program's files by the names the file system gives them. A name is
// bytes, not necessarily UTF-8 (a folder made on another system), and Qt 6 cannot hold every such
// name in a QString, so the host reads and writes its files by the bytes of their names.
#pragma once

#include <string>
#include <string_view>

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
// the old file's owner, group and permissions. A link stays a link: its target is the file
// replaced, or made when it is missing; a chain of links that never ends is refused. A file of
// several names (hard links), one whose owner this process cannot give away, or one in a folder
// that takes no new file is written over where it stands, and only after its new size is
// reserved. Where the file system cannot reserve, a file of several names is replaced under this
// name only (*notice, when given, says that its other names keep the earlier text); the other
// two are refused. On any failure the new file is removed, the old one is left whole under
// every name and *error (when given) says "cannot write \"PATH\": REASON".
bool writeFileWhole(const std::string& path, std::string_view data, std::string* error,
                    std::string* notice = nullptr);

// Tests only: the reservation of a file's new size (returns 0 or an errno value), in place of
// fallocate; null restores it. EOPNOTSUPP acts as a file system that cannot reserve.
using ReserveSpace = int (*)(int fd, long long length);
void setReserveSpaceForTest(ReserveSpace reserve);

// Reads a whole regular file of at most maxSize bytes into data.
enum class ReadResult { Ok, Missing, NotRegular, TooLarge, Unreadable };
// *size gets the file's size (TooLarge), *reason the system's reason (Unreadable).
ReadResult readRegularFile(const std::string& path, long long maxSize, std::string& data,
                           long long* size, std::string* reason);

} // namespace zhost
