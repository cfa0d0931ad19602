#pragma once

#include <string>
#include <vector>

// What the catalogue readers could not read, kept for the user: entries of the catalogue folder
// that are no regular file, and files a writer held locked past the wait. Safe on any thread.
namespace zenta::catalogue {

// Whether the path names a regular file (a link to one counts). It is examined without being
// opened, so a pipe, socket or device whose other end never answers cannot hold the caller. One
// that exists and is no regular file is noted to be named once on the command line.
bool IsRegularFile(const std::string& path);

// Whether something other than a regular file stands at the path (a link is followed): a pipe,
// socket, device or folder, which SQLite would open and might wait on for ever. Nothing is noted.
bool IsOtherThanRegularFile(const std::string& path);

// Notes a catalogue file that a list build found locked.
void NoteLocked(const std::string& path);

// The locked files noted since the last call, each once, in the order noted.
std::vector<std::string> TakeLocked();

// Names on the command line the skipped entries not named yet (each once per session); on the
// host's main thread only.
void NameSkippedEntries();

} // namespace zenta::catalogue
