// The tests' one ZIP writer: parts stored or deflated, optionally with ZIP64 directory records
// as writers use for huge files, and parts made of a repeated text, so a test can build a small
// archive that unpacks to hundreds of megabytes (a zip bomb) without holding it.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zipwriter {

// One part: head, then unit repeated count times, then tail.
struct Part
{
    Part() = default;
    // A part written whole.
    Part(std::string partName, std::string content)
        : name(std::move(partName))
        , head(std::move(content))
    {
    }

    std::string name;
    std::string head;
    std::string unit;
    uint64_t count = 0;
    std::string tail;
    // When set, the headers claim this unpacked size instead of the true one.
    bool lie = false;
    uint32_t claimedSize = 0;
};

enum class Method : uint16_t { Stored = 0, Deflated = 8 };

// The part's packed bytes, its CRC and its true unpacked size.
struct Packed
{
    std::string data;
    uint32_t crc = 0;
    uint64_t size = 0;
};

// Hands the part's text to `take` in pieces; many units per piece keep the number of calls
// small. `last` is true for the final piece.
inline void forEachPiece(const Part& part,
                         const std::function<void(const std::string&, bool last)>& take)
{
    take(part.head, false);
    std::string block;
    const uint64_t perBlock =
        part.unit.empty() ? 0 : std::max<uint64_t>(1, 65536 / part.unit.size());
    for (uint64_t i = 0; i < perBlock; ++i)
        block += part.unit;
    uint64_t left = part.count;
    while (perBlock > 0 && left >= perBlock) {
        take(block, false);
        left -= perBlock;
    }
    std::string rest;
    for (uint64_t i = 0; i < left; ++i)
        rest += part.unit;
    take(rest, false);
    take(part.tail, true);
}

inline Packed pack(const Part& part, Method method)
{
    Packed packed;
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto count = [&](const std::string& text) {
        crc =
            crc32(crc, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
        packed.size += text.size();
    };
    if (method == Method::Stored) {
        forEachPiece(part, [&](const std::string& text, bool) {
            count(text);
            packed.data += text;
        });
        packed.crc = static_cast<uint32_t>(crc);
        return packed;
    }
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<unsigned char> out(1 << 16);
    forEachPiece(part, [&](const std::string& text, bool last) {
        count(text);
        const int flush = last ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        stream.avail_in = static_cast<uInt>(text.size());
        int status = Z_OK;
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            status = deflate(&stream, flush);
            packed.data.append(reinterpret_cast<const char*>(out.data()),
                               out.size() - stream.avail_out);
        } while (flush == Z_FINISH ? status == Z_OK : stream.avail_out == 0);
    });
    deflateEnd(&stream);
    packed.crc = static_cast<uint32_t>(crc);
    return packed;
}

// Writes the archive; every part must unpack to less than 4 GB. zip64 puts the sizes and
// offsets of the central directory in ZIP64 fields and records.
inline void write(const std::string& path, const std::vector<Part>& parts,
                  Method method = Method::Stored, bool zip64 = false)
{
    std::string out;
    std::string directory;
    const auto put = [](std::string& to, uint64_t value, int width) {
        for (int i = 0; i < width; ++i)
            to.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    for (const Part& part : parts) {
        const Packed packed = pack(part, method);
        ASSERT_LT(packed.size, 0xFFFFFFFFull);
        const uint32_t size = part.lie ? part.claimedSize : static_cast<uint32_t>(packed.size);
        const auto offset = static_cast<uint32_t>(out.size());
        const auto header = [&](std::string& to, bool central) {
            const bool wide = central && zip64;
            put(to, central ? 0x02014b50 : 0x04034b50, 4);
            if (central)
                put(to, 20, 2); // made by
            put(to, 20, 2);     // version needed
            put(to, 0, 2);      // flags
            put(to, static_cast<uint16_t>(method), 2);
            put(to, 0, 4); // time and date
            put(to, packed.crc, 4);
            put(to, wide ? 0xFFFFFFFFu : packed.data.size(), 4);
            put(to, wide ? 0xFFFFFFFFu : size, 4);
            put(to, part.name.size(), 2);
            put(to, wide ? 28 : 0, 2); // extra
            if (central) {
                put(to, 0, 2); // comment
                put(to, 0, 2); // disk
                put(to, 0, 2); // internal attributes
                put(to, 0, 4); // external attributes
                put(to, wide ? 0xFFFFFFFFu : offset, 4);
            }
            to += part.name;
            if (wide) {
                put(to, 0x0001, 2);
                put(to, 24, 2);
                put(to, size, 8);
                put(to, packed.data.size(), 8);
                put(to, offset, 8);
            }
        };
        header(out, false);
        out += packed.data;
        header(directory, true);
    }
    const auto directoryOffset = static_cast<uint32_t>(out.size());
    out += directory;
    if (zip64) {
        const auto record = static_cast<uint64_t>(out.size());
        put(out, 0x06064b50, 4);
        put(out, 44, 8);
        put(out, 45, 2);
        put(out, 45, 2);
        put(out, 0, 4);
        put(out, 0, 4);
        put(out, parts.size(), 8);
        put(out, parts.size(), 8);
        put(out, directory.size(), 8);
        put(out, directoryOffset, 8);
        put(out, 0x07064b50, 4);
        put(out, 0, 4);
        put(out, record, 8);
        put(out, 1, 4);
    }
    put(out, 0x06054b50, 4);
    put(out, 0, 2);
    put(out, 0, 2);
    put(out, zip64 ? 0xFFFF : parts.size(), 2);
    put(out, zip64 ? 0xFFFF : parts.size(), 2);
    put(out, zip64 ? 0xFFFFFFFFu : directory.size(), 4);
    put(out, zip64 ? 0xFFFFFFFFu : directoryOffset, 4);
    put(out, 0, 2);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    ASSERT_TRUE(file.good()) << path;
}

} // namespace zipwriter
