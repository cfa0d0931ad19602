// Stand-in only: memory handed back to the system while it is still allocated.
#pragma once

#include <cstddef>

namespace zhost {

// Gives back the whole pages inside [data, data + bytes) of the caller's own memory; read again
// they hold zeros. Only for bytes that nothing reads again (a long string of a file read whole,
// once it has been copied out). Only advice: where the system has none, nothing changes.
void releaseWholePages(const void* data, size_t bytes);

} // namespace zhost
