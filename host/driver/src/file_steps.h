// Stand-in only: the steps a save of a file takes, each of which asks the test seam
// (setSaveFaultForTest) first; shared by the save and the copies of earlier text it keeps.
#pragma once

#include "zhost_files.h"

#include <sys/types.h>

#include <cerrno>
#include <functional>
#include <string>

namespace zhost::filesteps {

std::string systemReason(int code);
std::string folderOf(const std::string& path);
std::string baseOf(const std::string& path);

// The file a name stands for: a chain of symbolic links followed to its end, which need not
// exist (a dangling link names the file to make). False for a chain that never ends.
bool linkTarget(const std::string& given, std::string& path);

// What a test answers for a step; 0 lets it run.
int injected(SaveStep step, long long offset, long long& length);

// One call of a step: 0 or the errno it failed with, tried again when a signal interrupted it.
template <typename Call>
int attempt(SaveStep step, Call call)
{
    for (;;) {
        long long length = 0;
        int code = injected(step, 0, length);
        if (code == 0)
            code = call() ? 0 : errno;
        if (code != EINTR)
            return code;
    }
}

// Writes size bytes of data into the file from offset start; *written (when given) counts those
// that reached it, also when a write failed. The seam is asked at each offset into data.
int writeAt(int fd, const char* data, size_t size, SaveStep step, size_t* written = nullptr,
            off_t start = 0);

// Reads an open file of size bytes from offset start (fewer when it ends sooner).
int readAll(int fd, size_t size, std::string& data, off_t start = 0);

// Closing the new file is where a network file system reports a write it could not make.
int closeFile(int fd);

// Flushes a folder, so the names made or removed in it survive a crash.
void syncFolder(const std::string& folder);

// Makes a new name in folder: stem followed by six random letters and digits, another when
// make(name) answers that the name is taken (EEXIST). 0 and *made, or the errno.
int makeUnique(const std::string& folder, const std::string& stem, std::string& made,
               const std::function<int(const std::string&)>& make);

// A new file under a unique name (makeUnique), made as open(O_CREAT | O_EXCL, mode) makes it:
// the folder's default ACL or the umask decide what mode leaves. Open for reading and writing.
int createUnique(const std::string& folder, const std::string& stem, mode_t mode, std::string& made,
                 int& fd);

} // namespace zhost::filesteps
