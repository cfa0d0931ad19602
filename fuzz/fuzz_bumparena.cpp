// The arena's pieces and the containers on it against the heap's. Each input byte pair is one
// step: a piece of any size (up to past a block) and alignment, written whole, or a text appended
// to a string and a number pushed on a vector on the arena, beside plain ones, or a rewind that
// starts all of them over; no two pieces overlap, each is aligned, and the containers hold what
// the plain ones do.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Classes/Platform/BumpArena.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zenta::BumpArena arena;
    using Text = std::basic_string<char, std::char_traits<char>, zenta::ArenaAllocator<char>>;
    Text text{zenta::ArenaAllocator<char>(&arena)};
    std::vector<uint32_t, zenta::ArenaAllocator<uint32_t>> numbers{
        zenta::ArenaAllocator<uint32_t>(&arena)};
    std::string plainText;
    std::vector<uint32_t> plainNumbers;
    std::map<uintptr_t, size_t> pieces;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const uint8_t op = data[i];
        const uint8_t value = data[i + 1];
        if (op == 0xff && value == 0xff) {
            // Swapped out: an assignment would keep the string's own buffer.
            Text(zenta::ArenaAllocator<char>(&arena)).swap(text);
            decltype(numbers)(zenta::ArenaAllocator<uint32_t>(&arena)).swap(numbers);
            plainText.clear();
            plainNumbers.clear();
            pieces.clear();
            arena.rewind();
        } else if (op % 3 == 0) {
            // Mostly small pieces, now and then one of megabytes.
            const size_t bytes = op & 0x80 ? (size_t(value) << 15) : value;
            const size_t alignment = size_t(1) << ((op >> 2) % 7);
            char* piece = static_cast<char*>(arena.allocate(bytes, alignment));
            if (reinterpret_cast<uintptr_t>(piece) % alignment != 0)
                std::abort();
            std::memset(piece, value, bytes);
            const uintptr_t at = reinterpret_cast<uintptr_t>(piece);
            const auto next = pieces.lower_bound(at);
            if (next != pieces.end() && bytes > 0 && next->first < at + bytes)
                std::abort();
            if (next != pieces.begin() && std::prev(next)->first + std::prev(next)->second > at)
                std::abort();
            if (bytes > 0)
                pieces[at] = bytes;
        } else if (op % 3 == 1) {
            const std::string piece(value, static_cast<char>('a' + op % 26));
            text.append(piece);
            plainText.append(piece);
        } else {
            numbers.push_back(uint32_t(op) << 8 | value);
            plainNumbers.push_back(uint32_t(op) << 8 | value);
        }
    }
    if (std::string(text.data(), text.size()) != plainText
        || !std::equal(numbers.begin(), numbers.end(), plainNumbers.begin(), plainNumbers.end()))
        std::abort();
    return 0;
}
