#pragma once

#include <string>
#include <vector>

// What the catalogue readers could not read, kept for the user: entries of the catalogue folder
// that are no regular file, files a writer held locked past the wait, and files that cannot be
// read as catalogues. Safe on any thread.
namespace zenta::catalogue {

// Why a catalogue file of no bytes cannot be read: SQLite takes it for a database without tables,
// so no message of its own tells.
extern const char* const kEmptyFileReason;

// Whether the path names a regular file (a link to one counts). It is examined without being
// opened, so a pipe, socket or device whose other end never answers cannot hold the caller. One
// that exists and is no regular file is noted to be named once on the command line.
bool IsRegularFile(const std::string& path);

// Whether something other than a regular file stands at the path (a link is followed): a pipe,
// socket, device or folder, which SQLite would open and might wait on for ever. Nothing is noted.
bool IsOtherThanRegularFile(const std::string& path);

// Whether the path names a file of no bytes (a link is followed).
bool IsEmptyFile(const std::string& path);

// A catalogue file a read could not use.
struct Trouble
{
    std::string path;
    // Empty when a writer held the file locked past the wait; otherwise why it cannot be read
    // (SQLite's message, or kEmptyFileReason).
    std::string unreadable;
};

// Notes a catalogue file that a read found locked.
void NoteLocked(const std::string& path);

// Notes a catalogue file that cannot be read as a catalogue, and why.
void NoteUnreadable(const std::string& path, const std::string& reason);

// The files noted since the last call, each once (the first note of a file kept), in the order
// noted.
std::vector<Trouble> TakeTroubles();

// Names on the command line the skipped entries not named yet (each once per session); on the
// host's main thread only.
void NameSkippedEntries();

} // namespace zenta::catalogue
