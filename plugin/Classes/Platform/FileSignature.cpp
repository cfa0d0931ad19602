/*
 * Builds one text naming the state of a database file and of its "-wal" companion, so any change
 * to either yields a different text.
 */
#include "Classes/Platform/FileSignature.h"

#include <sys/stat.h>

namespace zenta {

std::string FileSignature(const std::string& path)
{
    std::string signature;
    for (const std::string& file : {path, path + "-wal"}) {
        struct stat info
        {
        };
        // An empty path gives "missing;missing;" without calling stat.
        if (path.empty() || ::stat(file.c_str(), &info) != 0) {
            signature += "missing;";
            continue;
        }
        signature += std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":"
                     + std::to_string(info.st_size) + ":" + std::to_string(info.st_mtim.tv_sec)
                     + "." + std::to_string(info.st_mtim.tv_nsec) + ":"
                     + std::to_string(info.st_ctim.tv_sec) + "."
                     + std::to_string(info.st_ctim.tv_nsec) + ";";
    }
    return signature;
}

} // namespace zenta
