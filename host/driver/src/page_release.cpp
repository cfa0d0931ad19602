/*
 * Rounds the range inward to whole pages and advises Linux to drop them; on any other system it
 * does nothing. For example, with 4096-byte pages, data at 0x1010 and 0x3000 bytes, only the page
 * from 0x2000 to 0x4000 is released.
 */
#include "page_release.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zhost {

void releaseWholePages(const void* data, size_t bytes)
{
#ifdef __linux__
    static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (begin + page - 1) & ~(page - 1);
    const uintptr_t last = (begin + bytes) & ~(page - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace zhost
