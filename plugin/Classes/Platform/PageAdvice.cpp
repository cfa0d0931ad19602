#include "Classes/Platform/PageAdvice.h"

#include <cstdint>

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
    const uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void* allocateInHugePages(size_t bytes)
{
    if (bytes < kLeastInHugePages)
        return ::operator new(bytes);
    if (bytes > size_t(-1) - kHugePage)
        throw std::bad_alloc();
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
