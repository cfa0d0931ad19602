#pragma once

#include <cstddef>

namespace zenta {

// A large array about to be filled: on Linux it is faulted in 2 MB pages rather than 4 kB ones,
// which for the rows of a long list costs a fraction of the time. Only advice.
void adviseHugePages(const void* data, size_t bytes);

} // namespace zenta
