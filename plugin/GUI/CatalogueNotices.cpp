/*
 * Keeps two mutex-guarded records for the catalogue readers. The first holds entries that stat
 * shows are not regular files; each is queued once and printed on the command line once. The
 * second holds troubles, which are locked or unreadable files, queued once per path until
 * TakeTroubles empties the queue. The stat helpers read only metadata, and only IsRegularFile
 * records what it finds.
 */
#include "GUI/CatalogueNotices.h"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <set>

#include "arxhost.h"

#include "Classes/Attributes/CommonMethods.h"

namespace zenta::catalogue {

namespace {

// Guards the three containers below, each time any of them is read or changed.
std::mutex guard;
// Paths already printed; this set is never cleared, so each path is printed at most once.
std::set<std::string> skippedNamed;
std::vector<std::string> skippedPending;
std::vector<Trouble> troublesPending;

// The first note for a path wins: a later note, even one with another reason, is dropped until the
// queue is taken.
void note(const std::string& path, const std::string& unreadable)
{
    const std::lock_guard<std::mutex> lock(guard);
    for (const Trouble& noted : troublesPending)
        if (noted.path == path)
            return;
    troublesPending.push_back({path, unreadable});
}

} // namespace

const char* const kEmptyFileReason = "the file is empty";

bool IsRegularFile(const std::string& path)
{
    struct stat status
    {
    };
    // A path that does not exist, or that stat cannot examine, returns false without being noted.
    if (::stat(path.c_str(), &status) != 0)
        return false;
    if (S_ISREG(status.st_mode))
        return true;
    const std::lock_guard<std::mutex> lock(guard);
    // The path is queued only if it was neither printed before nor queued already.
    if (!skippedNamed.count(path)
        && std::find(skippedPending.begin(), skippedPending.end(), path) == skippedPending.end())
        skippedPending.push_back(path);
    return false;
}

bool IsOtherThanRegularFile(const std::string& path)
{
    struct stat status
    {
    };
    return ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

bool IsEmptyFile(const std::string& path)
{
    struct stat status
    {
    };
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0;
}

void NoteLocked(const std::string& path)
{
    note(path, std::string());
}

void NoteUnreadable(const std::string& path, const std::string& reason)
{
    note(path, reason);
}

std::vector<Trouble> TakeTroubles()
{
    const std::lock_guard<std::mutex> lock(guard);
    std::vector<Trouble> taken;
    taken.swap(troublesPending);
    return taken;
}

void NameSkippedEntries()
{
    std::vector<std::string> named;
    {
        const std::lock_guard<std::mutex> lock(guard);
        // The queue is swapped out under the lock and printed after it is released, so acutPrintf
        // runs without holding the mutex.
        named.swap(skippedPending);
        skippedNamed.insert(named.begin(), named.end());
    }
    for (const std::string& path : named) {
        const std::wstring text = CommonMethods::Utf8ToWstring(path);
        acutPrintf(L"\nSkipped %ls in the catalogue folder: it is not a regular file.\n",
                   text.c_str());
    }
}

} // namespace zenta::catalogue
