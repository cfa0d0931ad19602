// Memory for large arrays in 2 MB pages: whole pages on 2 MB boundaries from a megabyte on, the
// heap's below, each given back the way it came, and vectors on it holding what plain ones do.
// Pages of an array faulted in ahead while the caller writes it: what is written stays.
#include "Classes/Platform/PageAdvice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "threadsrefused.h"

namespace {

using zenta::allocateInHugePages;
using zenta::freeInHugePages;
using zenta::HugePageAllocator;
using zenta::PagesFaultedAhead;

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

// A fresh mapping, none of it faulted in; the array starts and ends inside pages. The caller
// writes its first quarter while the pages are faulted in, the rest is left unwritten.
TEST(PagesFaultedAhead, WhatTheCallerWritesMeanwhileStaysAndTheRestIsThereAsZeros)
{
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t mapped = 24 << 20;
    void* mapping =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    char* base = static_cast<char*>(mapping);
    char* data = base + 1000;
    const size_t bytes = mapped - 3000;
    const size_t written = bytes / 4;
    {
        const PagesFaultedAhead ahead(data, bytes);
        for (size_t i = 0; i < written; ++i)
            data[i] = static_cast<char>(i % 251 + 1);
    }
    size_t wrong = 0;
    for (size_t i = 0; i < bytes; ++i)
        wrong += data[i] != (i < written ? static_cast<char>(i % 251 + 1) : 0);
    EXPECT_EQ(wrong, 0u);

    // Where the system faults pages in ahead, the unwritten whole pages were there before they
    // were read above.
    if (::madvise(base + mapped - page, page, MADV_POPULATE_WRITE) == 0) {
        void* fresh =
            ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(fresh, MAP_FAILED);
        char* start = static_cast<char*>(fresh) + 1000;
        {
            const PagesFaultedAhead ahead(start, bytes);
        }
        std::vector<unsigned char> resident(mapped / page);
        ASSERT_EQ(::mincore(fresh, mapped, resident.data()), 0);
        size_t missing = 0;
        for (size_t i = 1; i + 1 < resident.size(); ++i)
            missing += (resident[i] & 1) == 0;
        EXPECT_EQ(missing, 0u);
        ::munmap(fresh, mapped);
    }
    ::munmap(mapping, mapped);
}

// No thread to be had: nothing is faulted in, and the caller goes on.
TEST(PagesFaultedAhead, WithoutAThreadNothingIsFaultedIn)
{
    const zentatest::ThreadsRefused refused;
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t mapped = 8 << 20;
    void* fresh =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(fresh, MAP_FAILED);
    {
        const PagesFaultedAhead ahead(fresh, mapped);
    }
    std::vector<unsigned char> resident(mapped / page);
    ASSERT_EQ(::mincore(fresh, mapped, resident.data()), 0);
    size_t there = 0;
    for (const unsigned char state : resident)
        there += state & 1;
    EXPECT_EQ(there, 0u);
    ::munmap(fresh, mapped);
}

} // namespace
