// Memory handed out in order from large blocks: every piece aligned, none overlapping another,
// a piece larger than a block whole, and containers on it holding what they hold as on the heap.
#include "Classes/Platform/BumpArena.h"

#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using zenta::ArenaAllocator;
using zenta::BumpArena;
using zenta::BumpArenas;

TEST(BumpArena, PiecesAreAlignedAndApartWhateverTheirSizes)
{
    BumpArena arena;
    std::mt19937 random(7);
    // Sizes from nothing to past a block, with every alignment a container asks for.
    std::vector<size_t> sizes{0,
                              1,
                              3,
                              4096,
                              (size_t(8) << 20) - 1,
                              size_t(8) << 20,
                              (size_t(8) << 20) + 1,
                              size_t(20) << 20};
    for (int i = 0; i < 3000; ++i)
        sizes.push_back(random() % 5000);
    std::vector<std::pair<uintptr_t, size_t>> pieces;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const size_t alignment = size_t(1) << (i % 7);
        char* piece = static_cast<char*>(arena.allocate(sizes[i], alignment));
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(piece) % alignment, 0u) << "piece " << i;
        // Every byte can be written: the whole piece lies in one block.
        std::memset(piece, static_cast<int>(i), sizes[i]);
        pieces.emplace_back(reinterpret_cast<uintptr_t>(piece), sizes[i]);
    }
    std::sort(pieces.begin(), pieces.end());
    for (size_t i = 1; i < pieces.size(); ++i)
        EXPECT_LE(pieces[i - 1].first + pieces[i - 1].second, pieces[i].first) << "overlap";
}

TEST(BumpArena, PiecesFollowOneAnotherWithoutGaps)
{
    // Rows of one kind, one after the other, take what they need and no more.
    BumpArena arena;
    char* first = static_cast<char*>(arena.allocate(24, 8));
    for (size_t i = 1; i < 1000; ++i)
        EXPECT_EQ(static_cast<char*>(arena.allocate(24, 8)), first + 24 * i) << "piece " << i;
}

TEST(BumpArena, ContainersOnItHoldWhatTheyHoldOnTheHeap)
{
    BumpArenas arenas;
    BumpArena* arena = arenas.take();
    using Text = std::basic_string<char, std::char_traits<char>, ArenaAllocator<char>>;
    using Numbers = std::vector<uint64_t, ArenaAllocator<uint64_t>>;
    Text text{ArenaAllocator<char>(arena)};
    Numbers numbers{ArenaAllocator<uint64_t>(arena)};
    std::string plainText;
    std::vector<uint64_t> plainNumbers;
    // Grown one piece at a time past several blocks, regrown and copied as it goes.
    for (uint64_t i = 0; i < 600000; ++i) {
        const std::string piece = std::to_string(i * 2654435761u);
        text.append(piece);
        plainText.append(piece);
        numbers.push_back(i * i);
        plainNumbers.push_back(i * i);
    }
    EXPECT_EQ(std::string(text.data(), text.size()), plainText);
    EXPECT_TRUE(
        std::equal(numbers.begin(), numbers.end(), plainNumbers.begin(), plainNumbers.end()));
    arenas.give(arena);
    // A returned arena is lent again; one still lent is not.
    BumpArena* again = arenas.take();
    EXPECT_EQ(again, arena);
    EXPECT_NE(arenas.take(), again);
}

#if defined(__SANITIZE_ADDRESS__)
#define ARENA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARENA_TEST_ASAN 1
#endif
#endif

#ifdef ARENA_TEST_ASAN
constexpr bool kAsan = true;
#else
constexpr bool kAsan = false;
#endif

// Whether AddressSanitizer forbids this byte (false without it).
bool forbidden([[maybe_unused]] const void* byte)
{
#ifdef ARENA_TEST_ASAN
    return __asan_address_is_poisoned(byte) != 0;
#else
    return false;
#endif
}

TEST(BumpArena, ARewindHandsTheFirstBlockOutAgainAndForbidsWhatItHeld)
{
    struct Case
    {
        const char* name;
        std::vector<size_t> sizes; // handed out before the rewind, the first in the kept block
    };
    const std::vector<Case> cases{
        {"nothing handed out", {}},
        {"pieces in one block", {24, 100, 4096}},
        {"pieces over three blocks", {size_t(5) << 20, size_t(5) << 20, size_t(5) << 20}},
        {"a first piece larger than a block", {size_t(20) << 20, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BumpArena arena;
        std::vector<char*> pieces;
        for (size_t size : c.sizes) {
            pieces.push_back(static_cast<char*>(arena.allocate(size, 8)));
            std::memset(pieces.back(), 1, size);
            // What lies beyond a piece in its block was never handed out.
            EXPECT_EQ(forbidden(pieces.back() + size), kAsan);
        }
        arena.rewind();
        // Under AddressSanitizer every piece handed out before is caught when touched.
        for (char* piece : pieces)
            EXPECT_EQ(forbidden(piece), kAsan);
        if (pieces.empty()) {
            EXPECT_NE(arena.allocate(16, 8), nullptr);
            continue;
        }
        // The first block again, from its start and as large as it was.
        char* again = static_cast<char*>(arena.allocate(c.sizes.front(), 8));
        EXPECT_EQ(again, pieces.front());
        std::memset(again, 2, c.sizes.front());
        EXPECT_FALSE(forbidden(again));
        // What follows fits or takes a block of its own.
        char* next = static_cast<char*>(arena.allocate(size_t(3) << 20, 16));
        std::memset(next, 3, size_t(3) << 20);
        EXPECT_TRUE(next >= again + c.sizes.front() || next + (size_t(3) << 20) <= again);
    }
}

TEST(BumpArena, AllocatorsAreEqualExactlyWhenOneCanFreeWhatTheOtherGave)
{
    BumpArena one;
    BumpArena other;
    EXPECT_TRUE(ArenaAllocator<char>(&one) == ArenaAllocator<uint64_t>(&one));
    EXPECT_FALSE(ArenaAllocator<char>(&one) != ArenaAllocator<uint64_t>(&one));
    EXPECT_TRUE(ArenaAllocator<char>(&one) != ArenaAllocator<char>(&other));
    EXPECT_FALSE(ArenaAllocator<char>(&one) == ArenaAllocator<char>());
    EXPECT_TRUE(ArenaAllocator<char>() == ArenaAllocator<int>());
}

TEST(BumpArena, AnAllocatorWithoutArenaUsesTheHeap)
{
    std::vector<std::string, ArenaAllocator<std::string>> onHeap;
    for (int i = 0; i < 1000; ++i)
        onHeap.push_back(std::string(100, static_cast<char>('a' + i % 26)));
    EXPECT_EQ(onHeap[999], std::string(100, static_cast<char>('a' + 999 % 26)));
}

} // namespace
