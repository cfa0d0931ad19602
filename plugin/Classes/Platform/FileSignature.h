#pragma once

#include <string>

namespace zenta {

// Identity and state of a file (device, inode, size, change times), with those of its
// write-ahead log: what tells the caches that keep what they read from a database file that
// it changed. "missing" for a file that cannot be examined.
std::string FileSignature(const std::string& path);

} // namespace zenta
