// Stand-in only: the copies of a file's earlier text that a save written in place keeps on disk
// while it writes, and what the copies and the leftovers of killed saves tell about that file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zhost::earlier {

// Which file a copy belongs to, under whichever name it is reached: its device and inode, and
// its birth time where the file system keeps one (a freed inode number is given out again).
struct FileIdentity
{
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long born = -1; // nanoseconds since the epoch; -1 where not known
};

// What a copy records besides the earlier text.
struct Record
{
    FileIdentity file;
    std::string path;      // the name it was saved under (absolute, links followed)
    long long started = 0; // when the save began, nanoseconds since the epoch
    long long earlierSize = 0;
    std::string earlierHash;
    long long laterSize = 0;
    std::string laterHash;
};

// The copy one save written in place keeps: a whole, flushed copy of the earlier text with its
// record, beside the file or in the user's data folder. Its lock tells an open in another
// process that the save still runs; the copy stays on disk until drop().
class KeptCopy
{
public:
    KeptCopy() = default;
    ~KeptCopy();
    KeptCopy(const KeptCopy&) = delete;
    KeptCopy& operator=(const KeptCopy&) = delete;

    // Keeps earlier, the text of the open file fd at path, before later is written over it.
    // 0, or an errno with why no copy could be kept.
    int keep(const std::string& path, int fd, std::string_view earlier, std::string_view later,
             std::string& why);
    const std::string& path() const { return m_copy; }
    // The save is whole: the copy, and the link that leads other names to it, go.
    void drop();

private:
    std::string m_copy;
    std::string m_link;
    int m_fd = -1;
};

// A copy or a leftover of a save, found for one file.
struct Found
{
    std::string path; // the copy (a link in the data folder followed)
    std::string link; // the link in the data folder that led to it, if any
    Record record;
    bool temporary = false; // the new file of a save by rename, not a copy
    bool parsed = false;    // its record could be read
    bool running = false;   // a save in another process holds it
    long long size = 0;     // its size on disk
    long long modified = 0; // seconds since the epoch
};

// What the copies and leftovers beside a file and in the data folder say about it.
struct Review
{
    std::vector<Found> leftovers;  // of a save killed before it changed the file
    std::vector<Found> unfinished; // copies of saves of this file that did not finish, newest first
    std::vector<Found> stale;      // copies that name the file but no longer belong to it
    std::vector<std::string> dangling; // links in the data folder to copies that are gone
    bool torn = false;        // the file is neither the newest copy's earlier nor later text
    std::string earlier;      // the newest copy's earlier text, when torn
    bool earlierRead = false; // whether it could be read
};

// Reviews the file at target (links followed). Copies are found beside it and in the data
// folder: by its device and inode (also through its other names), by the name they were made
// for, or by their own name's hash of it.
Review review(const std::string& target);

// Removes what the review found that no running save holds: the copies and their links.
void removeAll(const std::vector<Found>& found);
void removeDangling(const std::vector<std::string>& links);

// The start of the name of a save's new file beside path (six random characters follow).
std::string temporaryStem(const std::string& path);

// The folder in the user's data where copies go whose file's folder takes no new file.
std::string dataFolder();

} // namespace zhost::earlier
