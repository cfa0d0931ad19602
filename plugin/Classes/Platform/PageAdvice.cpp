/*
 * Gives large arrays 2 MB pages on Linux. It does this by advice on ranges rounded inward to 2 MB
 * boundaries, by faulting pages in on a helper thread, or by allocating whole 2 MB-aligned blocks.
 * Elsewhere the advice calls do nothing and only the aligned allocation remains.
 */
#include "Classes/Platform/PageAdvice.h"

#include "Classes/Platform/Workers.h"

#include <cstdint>
#include <system_error>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace zenta {

namespace {

constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
// Advice for less is not worth a call.
constexpr size_t kLeastAdvised = 2 * kHugePage;
// Less is not worth a 2 MB page of its own.
constexpr size_t kLeastInHugePages = kHugePage / 2;

} // namespace

void adviseHugePages(const void* data, size_t bytes)
{
#ifdef __linux__
    if (bytes < kLeastAdvised)
        return;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(data);
    // Rounds inward to whole 2 MB pages. For example, data at 1 MB with 5 MB of bytes gives first
    // 2 MB and last 6 MB, so 4 MB are advised.
    const uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

PagesFaultedAhead::PagesFaultedAhead(const void* data, size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Below 4 MB no thread is started.
    if (bytes < kLeastAdvised)
        return;
    constexpr uintptr_t kPage = 4096;
    // The range is rounded inward to whole 4 kB pages, so no page outside the array is written.
    const uintptr_t first = (reinterpret_cast<uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kPage - 1);
    try {
        // Faults in what is not there yet, as a write would, without writing.
        m_thread = StartThread([first, last] {
            madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
        });
    } catch (const std::system_error&) {
    }
#else
    (void)data;
    (void)bytes;
#endif
}

PagesFaultedAhead::~PagesFaultedAhead()
{
    if (m_thread.joinable())
        m_thread.join();
}

void* allocateInHugePages(size_t bytes)
{
    // Under 1 MB the memory comes from plain operator new; freeInHugePages tells the two kinds
    // apart by the same threshold on the size it is given.
    if (bytes < kLeastInHugePages)
        return ::operator new(bytes);
    if (bytes > size_t(-1) - kHugePage)
        throw std::bad_alloc();
    // Rounds up to whole 2 MB pages, e.g. 3 MB becomes 4 MB, so the block ends on a boundary too.
    const size_t whole = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    void* memory = ::operator new(whole, std::align_val_t(kHugePage));
#ifdef __linux__
    madvise(memory, whole, MADV_HUGEPAGE);
#endif
    return memory;
}

void freeInHugePages(void* memory, size_t bytes) noexcept
{
    if (bytes < kLeastInHugePages)
        ::operator delete(memory);
    else
        ::operator delete(memory, std::align_val_t(kHugePage));
}

} // namespace zenta
