// Memory for large arrays in 2 MB pages: whole pages on 2 MB boundaries from a megabyte on, the
// heap's below, each given back the way it came, and vectors on it holding what plain ones do.
#include "Classes/Platform/PageAdvice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using zenta::allocateInHugePages;
using zenta::freeInHugePages;
using zenta::HugePageAllocator;

constexpr size_t kHugePage = size_t(2) << 20;

TEST(HugePages, LargeBlocksLieOnTwoMegabyteBoundariesAndAllOfThemCanBeWritten)
{
    struct Case
    {
        size_t bytes;
        bool onBoundary;
    };
    const Case cases[] = {
        {0, false},
        {1, false},
        {4096, false},
        {kHugePage / 2 - 1, false},
        {kHugePage / 2, true},
        {kHugePage, true},
        {kHugePage + 1, true},
        {5 * kHugePage + 12345, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        char* block = static_cast<char*>(allocateInHugePages(c.bytes));
        ASSERT_NE(block, nullptr);
        if (c.onBoundary) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kHugePage, 0u);
        }
        std::memset(block, 0x5a, c.bytes);
        // Given back as it came: the sanitizer build catches a block freed the other way.
        freeInHugePages(block, c.bytes);
    }
}

TEST(HugePages, VectorsOnThemHoldWhatPlainOnesHold)
{
    // Grown one row at a time across the megabyte, then shrunk below it and copied.
    std::vector<std::string, HugePageAllocator<std::string>> rows;
    std::vector<std::string> plain;
    for (int i = 0; i < 60000; ++i) {
        rows.push_back("row " + std::to_string(i));
        plain.push_back("row " + std::to_string(i));
    }
    ASSERT_GE(rows.capacity() * sizeof(std::string), kHugePage / 2);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(rows.data()) % kHugePage, 0u);
    EXPECT_TRUE(std::equal(rows.begin(), rows.end(), plain.begin(), plain.end()));
    rows.resize(100);
    rows.shrink_to_fit();
    const std::vector<std::string, HugePageAllocator<std::string>> copy = rows;
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), plain.begin(), plain.begin() + 100));
    // Any one frees what another gave.
    EXPECT_TRUE(HugePageAllocator<int>() == HugePageAllocator<char>());
    EXPECT_FALSE(HugePageAllocator<int>() != HugePageAllocator<char>());
}

} // namespace
