#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace zenta {

// Memory handed out in order from large blocks faulted in 2 MB pages (PageAdvice), all given back
// together when the arena goes: for arrays a thread fills once and keeps until all of them are
// dropped at once. A fresh process faults in every page it writes; on 2 MB pages that costs a
// fraction of what it does on 4 kB ones. One thread at a time.
class BumpArena
{
public:
    BumpArena() = default;
    BumpArena(const BumpArena&) = delete;
    BumpArena& operator=(const BumpArena&) = delete;

    void* allocate(size_t bytes, size_t alignment);
    // Forgets everything handed out; the first block is kept for what comes next, its pages
    // already faulted in.
    void rewind();

private:
    static constexpr size_t kBlock = size_t(8) << 20;
    // Blocks lie on 2 MB boundaries (allocateInHugePages): none of a block is faulted in 4 kB
    // pages.
    struct BlockFree
    {
        void operator()(char* block) const;
        size_t bytes;
    };

    std::vector<std::unique_ptr<char, BlockFree>> m_blocks;
    char* m_next = nullptr;
    char* m_end = nullptr;
};

// Arenas lent to one thread at a time and all kept until the set goes.
class BumpArenas
{
public:
    BumpArena* take();
    void give(BumpArena* arena);

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<BumpArena>> m_arenas;
    std::vector<BumpArena*> m_free;
};

// A copy of `count` characters of `text` in the arena.
template <typename Char>
Char* copyInto(BumpArena& arena, const Char* text, size_t count)
{
    auto* copy = static_cast<Char*>(arena.allocate(count * sizeof(Char), alignof(Char)));
    std::char_traits<Char>::copy(copy, text, count);
    return copy;
}

// A standard allocator drawing from an arena (freeing nothing), or from the heap without one.
template <typename T>
class ArenaAllocator
{
public:
    using value_type = T;
    using propagate_on_container_copy_assignment = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    ArenaAllocator() = default;
    explicit ArenaAllocator(BumpArena* arena) : m_arena(arena) {}
    template <typename U>
    ArenaAllocator(const ArenaAllocator<U>& other) : m_arena(other.arena())
    {
    }

    T* allocate(size_t n)
    {
        if (!m_arena)
            return std::allocator<T>().allocate(n);
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(m_arena->allocate(n * sizeof(T), alignof(T)));
    }
    void deallocate(T* p, size_t n)
    {
        if (!m_arena)
            std::allocator<T>().deallocate(p, n);
    }
    BumpArena* arena() const { return m_arena; }

    template <typename U>
    bool operator==(const ArenaAllocator<U>& other) const
    {
        return m_arena == other.arena();
    }
    template <typename U>
    bool operator!=(const ArenaAllocator<U>& other) const
    {
        return m_arena != other.arena();
    }

private:
    BumpArena* m_arena = nullptr;
};

} // namespace zenta
