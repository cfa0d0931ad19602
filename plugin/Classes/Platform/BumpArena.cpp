#include "Classes/Platform/BumpArena.h"

#include <algorithm>
#include <cstdint>

#include "Classes/Platform/PageAdvice.h"

// Without AddressSanitizer its poisoning macros do nothing.
#include <sanitizer/asan_interface.h>

namespace {

// Under AddressSanitizer what is not handed out (or was handed out before a rewind) may not be
// touched: a piece kept past its arena's rewind is caught where it is used.
void forbid([[maybe_unused]] char* from, [[maybe_unused]] size_t bytes)
{
    ASAN_POISON_MEMORY_REGION(from, bytes);
}

void allow([[maybe_unused]] char* from, [[maybe_unused]] size_t bytes)
{
    ASAN_UNPOISON_MEMORY_REGION(from, bytes);
}

} // namespace

namespace zenta {

void* BumpArena::allocate(size_t bytes, size_t alignment)
{
    const auto aligned = [alignment](char* at) {
        const uintptr_t address = reinterpret_cast<uintptr_t>(at);
        return reinterpret_cast<char*>((address + alignment - 1) & ~uintptr_t(alignment - 1));
    };
    char* at = m_next ? aligned(m_next) : nullptr;
    if (!at || at > m_end || bytes > static_cast<size_t>(m_end - at)) {
        if (bytes > size_t(-1) - kBlock)
            throw std::bad_alloc();
        // A request larger than a block gets a block of its own.
        const size_t size = std::max(kBlock, bytes + alignment);
        std::unique_ptr<char, BlockFree> made(static_cast<char*>(allocateInHugePages(size)),
                                              BlockFree{size});
        m_blocks.push_back(std::move(made));
        char* block = m_blocks.back().get();
        forbid(block, size);
        m_next = block;
        m_end = block + size;
        at = aligned(m_next);
    }
    m_next = at + bytes;
    allow(at, bytes);
    return at;
}

void BumpArena::BlockFree::operator()(char* block) const
{
    freeInHugePages(block, bytes);
}

void BumpArena::rewind()
{
    if (m_blocks.empty())
        return;
    m_blocks.resize(1);
    m_next = m_blocks.front().get();
    const size_t size = m_blocks.front().get_deleter().bytes;
    m_end = m_next + size;
    forbid(m_next, size);
}

BumpArena* BumpArenas::take()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_free.empty()) {
        m_arenas.push_back(std::make_unique<BumpArena>());
        return m_arenas.back().get();
    }
    BumpArena* arena = m_free.back();
    m_free.pop_back();
    return arena;
}

void BumpArenas::give(BumpArena* arena)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_free.push_back(arena);
}

} // namespace zenta
