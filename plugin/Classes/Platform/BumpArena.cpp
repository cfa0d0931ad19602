#include "Classes/Platform/BumpArena.h"

#include <algorithm>
#include <cstdint>

#include "Classes/Platform/PageAdvice.h"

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
        m_blocks.emplace_back(new char[size]);
        char* block = m_blocks.back().get();
        adviseHugePages(block, size);
        m_next = block;
        m_end = block + size;
        at = aligned(m_next);
    }
    m_next = at + bytes;
    return at;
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
