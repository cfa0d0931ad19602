// Writes ZIP archives of deflated parts that are made of a repeated text, so a test can build
// a small archive that unpacks to hundreds of megabytes (a zip bomb) without holding it.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace zipbomb {

// One part: head, then unit repeated count times, then tail.
struct Part
{
    std::string name;
    std::string head;
    std::string unit;
    uint64_t count = 0;
    std::string tail;
    // When set, the headers claim this unpacked size instead of the true one.
    bool lie = false;
    uint32_t claimedSize = 0;
};

// The part's deflated bytes, its CRC and its true unpacked size.
struct Packed
{
    std::string data;
    uint32_t crc = 0;
    uint64_t size = 0;
};

inline Packed deflatePart(const Part& part)
{
    Packed packed;
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<unsigned char> out(1 << 16);
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto feed = [&](const std::string& text, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        stream.avail_in = static_cast<uInt>(text.size());
        crc =
            crc32(crc, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
        packed.size += text.size();
        int status = Z_OK;
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            status = deflate(&stream, flush);
            packed.data.append(reinterpret_cast<const char*>(out.data()),
                               out.size() - stream.avail_out);
        } while (flush == Z_FINISH ? status == Z_OK : stream.avail_out == 0);
    };
    feed(part.head, Z_NO_FLUSH);
    // Many units per call keep the number of calls small.
    std::string block;
    const uint64_t perBlock =
        part.unit.empty() ? 0 : std::max<uint64_t>(1, 65536 / part.unit.size());
    for (uint64_t i = 0; i < perBlock; ++i)
        block += part.unit;
    uint64_t left = part.count;
    while (perBlock > 0 && left >= perBlock) {
        feed(block, Z_NO_FLUSH);
        left -= perBlock;
    }
    std::string rest;
    for (uint64_t i = 0; i < left; ++i)
        rest += part.unit;
    feed(rest, Z_NO_FLUSH);
    feed(part.tail, Z_FINISH);
    deflateEnd(&stream);
    packed.crc = static_cast<uint32_t>(crc);
    return packed;
}

// Writes the archive; every part must unpack to less than 4 GB.
inline void write(const std::string& path, const std::vector<Part>& parts)
{
    std::string out;
    std::string directory;
    const auto put = [](std::string& to, uint64_t value, int width) {
        for (int i = 0; i < width; ++i)
            to.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    for (const Part& part : parts) {
        const Packed packed = deflatePart(part);
        ASSERT_LT(packed.size, 0xFFFFFFFFull);
        const uint32_t size = part.lie ? part.claimedSize : static_cast<uint32_t>(packed.size);
        const auto offset = static_cast<uint32_t>(out.size());
        const auto header = [&](std::string& to, bool central) {
            put(to, central ? 0x02014b50 : 0x04034b50, 4);
            if (central)
                put(to, 20, 2); // made by
            put(to, 20, 2);     // version needed
            put(to, 0, 2);      // flags
            put(to, 8, 2);      // deflated
            put(to, 0, 4);      // time and date
            put(to, packed.crc, 4);
            put(to, packed.data.size(), 4);
            put(to, size, 4);
            put(to, part.name.size(), 2);
            put(to, 0, 2); // extra
            if (central) {
                put(to, 0, 2); // comment
                put(to, 0, 2); // disk
                put(to, 0, 2); // internal attributes
                put(to, 0, 4); // external attributes
                put(to, offset, 4);
            }
            to += part.name;
        };
        header(out, false);
        out += packed.data;
        header(directory, true);
    }
    const auto directoryOffset = static_cast<uint32_t>(out.size());
    out += directory;
    put(out, 0x06054b50, 4);
    put(out, 0, 4);
    put(out, parts.size(), 2);
    put(out, parts.size(), 2);
    put(out, directory.size(), 4);
    put(out, directoryOffset, 4);
    put(out, 0, 2);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    ASSERT_TRUE(file.good()) << path;
}

// The parts every workbook needs besides its sheet and shared strings: one sheet "S" at
// xl/worksheets/sheet1.xml and the shared strings at xl/sharedStrings.xml.
inline std::vector<Part> workbookParts()
{
    const auto plain = [](const char* name, const char* text) {
        Part part;
        part.name = name;
        part.head = text;
        return part;
    };
    return {
        plain(
            "xl/workbook.xml",
            R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)"),
        plain(
            "xl/_rels/workbook.xml.rels",
            R"(<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="x/sharedStrings" Target="sharedStrings.xml"/></Relationships>)"),
    };
}

} // namespace zipbomb
