#pragma once

#include <cstddef>
#include <new>
#include <thread>

namespace zenta {

// A large array about to be filled: on Linux it is faulted in 2 MB pages rather than 4 kB ones,
// which for the rows of a long list costs a fraction of the time. Only advice.
void adviseHugePages(const void* data, size_t bytes);

// The pages of a large array about to be filled, faulted in on a thread of its own while the
// caller fills it: the caller finds them there instead of waiting for each fault. What the array
// holds is left as it is. The thread is joined when this goes; without a thread, or where the
// system cannot, nothing happens.
class PagesFaultedAhead
{
public:
    PagesFaultedAhead(const void* data, size_t bytes);
    ~PagesFaultedAhead();
    PagesFaultedAhead(const PagesFaultedAhead&) = delete;
    PagesFaultedAhead& operator=(const PagesFaultedAhead&) = delete;

private:
    std::thread m_thread;
};

// Memory for a large array about to be filled, starting and ending on 2 MB boundaries and advised
// as above: all of it is faulted in 2 MB pages, not only the pages between the first and last
// boundaries inside a block wherever the heap puts it. Less than a megabyte comes from the heap.
// Given back by freeInHugePages with the same size.
void* allocateInHugePages(size_t bytes);
void freeInHugePages(void* memory, size_t bytes) noexcept;

// A standard allocator by allocateInHugePages, for vectors of many rows.
template <typename T>
class HugePageAllocator
{
public:
    using value_type = T;

    HugePageAllocator() = default;
    template <typename U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(allocateInHugePages(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { freeInHugePages(p, n * sizeof(T)); }

    template <typename U>
    bool operator==(const HugePageAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const HugePageAllocator<U>&) const noexcept
    {
        return false;
    }
};

} // namespace zenta
