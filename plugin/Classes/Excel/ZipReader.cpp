#include "ZipReader.h"

#include <QFile>
#include <QString>

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

const uint32_t kEndOfDirectory = 0x06054b50;
const uint32_t kZip64Locator = 0x07064b50;
const uint32_t kZip64EndOfDirectory = 0x06064b50;
const uint32_t kDirectoryEntry = 0x02014b50;
const uint32_t kLocalHeader = 0x04034b50;

// No part of a workbook comes near this; a larger size is a damaged or hostile archive.
const uint64_t kMaxEntrySize = 1024ull * 1024 * 1024;

[[noreturn]] void fail(const std::string& path, const std::string& why)
{
    throw std::runtime_error("Cannot read the archive " + path + ": " + why);
}

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Little-endian reads inside the archive's bytes; every read is bounds-checked.
class Bytes
{
public:
    Bytes(const QByteArray& bytes, const std::string& path) : m_bytes(bytes), m_path(path) {}

    uint64_t size() const { return static_cast<uint64_t>(m_bytes.size()); }

    void need(uint64_t offset, uint64_t length) const
    {
        if (offset > size() || length > size() - offset)
            fail(m_path, "it is truncated or damaged");
    }

    uint64_t number(uint64_t offset, int width) const
    {
        need(offset, static_cast<uint64_t>(width));
        uint64_t value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(m_bytes[static_cast<qsizetype>(offset) + i]);
        return value;
    }
    uint16_t u16(uint64_t offset) const { return static_cast<uint16_t>(number(offset, 2)); }
    uint32_t u32(uint64_t offset) const { return static_cast<uint32_t>(number(offset, 4)); }
    uint64_t u64(uint64_t offset) const { return number(offset, 8); }

    const char* at(uint64_t offset, uint64_t length) const
    {
        need(offset, length);
        return m_bytes.constData() + offset;
    }

private:
    const QByteArray& m_bytes;
    const std::string& m_path;
};

} // namespace

ZipReader::ZipReader(const std::string& path) : m_path(path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        fail(path, "the file cannot be opened");
    m_bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(path, "the file cannot be read");
    readDirectory();
}

void ZipReader::readDirectory()
{
    const Bytes bytes(m_bytes, m_path);
    if (bytes.size() < 22)
        fail(m_path, "it is no ZIP archive");

    // The end record sits last, followed only by a comment of up to 65535 bytes.
    uint64_t end = 0;
    bool found = false;
    const uint64_t lowest = bytes.size() > 22 + 65535 ? bytes.size() - 22 - 65535 : 0;
    for (uint64_t offset = bytes.size() - 22 + 1; offset-- > lowest;) {
        if (bytes.u32(offset) == kEndOfDirectory) {
            end = offset;
            found = true;
            break;
        }
    }
    if (!found)
        fail(m_path, "it is no ZIP archive");

    uint64_t count = bytes.u16(end + 10);
    uint64_t directorySize = bytes.u32(end + 12);
    uint64_t directoryOffset = bytes.u32(end + 16);
    if (end >= 20 && bytes.u32(end - 20) == kZip64Locator) {
        const uint64_t record = bytes.u64(end - 20 + 8);
        if (bytes.u32(record) != kZip64EndOfDirectory)
            fail(m_path, "its ZIP64 directory record is damaged");
        count = bytes.u64(record + 32);
        directorySize = bytes.u64(record + 40);
        directoryOffset = bytes.u64(record + 48);
    }
    bytes.need(directoryOffset, directorySize);

    uint64_t offset = directoryOffset;
    for (uint64_t i = 0; i < count; ++i) {
        if (bytes.u32(offset) != kDirectoryEntry)
            fail(m_path, "its directory is damaged");
        Entry entry;
        entry.flags = bytes.u16(offset + 8);
        entry.method = bytes.u16(offset + 10);
        entry.crc = bytes.u32(offset + 16);
        entry.compressedSize = bytes.u32(offset + 20);
        entry.size = bytes.u32(offset + 24);
        const uint16_t nameLength = bytes.u16(offset + 28);
        const uint16_t extraLength = bytes.u16(offset + 30);
        const uint16_t commentLength = bytes.u16(offset + 32);
        entry.localHeaderOffset = bytes.u32(offset + 42);
        entry.name.assign(bytes.at(offset + 46, nameLength), nameLength);

        // ZIP64: the sizes and offset that did not fit stand in the extra field, in order.
        const uint64_t extra = offset + 46 + nameLength;
        for (uint64_t field = extra; field + 4 <= extra + extraLength;) {
            const uint16_t id = bytes.u16(field);
            const uint16_t length = bytes.u16(field + 2);
            if (id == 0x0001) {
                uint64_t value = field + 4;
                const uint64_t limit = field + 4 + length;
                if (entry.size == 0xFFFFFFFFu && value + 8 <= limit) {
                    entry.size = bytes.u64(value);
                    value += 8;
                }
                if (entry.compressedSize == 0xFFFFFFFFu && value + 8 <= limit) {
                    entry.compressedSize = bytes.u64(value);
                    value += 8;
                }
                if (entry.localHeaderOffset == 0xFFFFFFFFu && value + 8 <= limit)
                    entry.localHeaderOffset = bytes.u64(value);
            }
            field += 4 + length;
        }
        offset = extra + extraLength + commentLength;
        m_entries[lowerAscii(entry.name)] = entry;
    }
}

bool ZipReader::contains(const std::string& name) const
{
    return m_entries.find(lowerAscii(name)) != m_entries.end();
}

bool ZipReader::read(const std::string& name, QByteArray& data) const
{
    const auto found = m_entries.find(lowerAscii(name));
    if (found == m_entries.end())
        return false;
    const Entry& entry = found->second;
    const Bytes bytes(m_bytes, m_path);
    const std::string what = "the entry " + entry.name;

    if (entry.flags & 0x0001)
        fail(m_path, what + " is encrypted");
    if (entry.size > kMaxEntrySize)
        fail(m_path, what + " is too large");
    if (bytes.u32(entry.localHeaderOffset) != kLocalHeader)
        fail(m_path, what + " is damaged");
    const uint64_t start = entry.localHeaderOffset + 30 + bytes.u16(entry.localHeaderOffset + 26)
                           + bytes.u16(entry.localHeaderOffset + 28);
    const char* packed = bytes.at(start, entry.compressedSize);

    QByteArray out;
    if (entry.method == 0) {
        if (entry.compressedSize != entry.size)
            fail(m_path, what + " is damaged");
        out = QByteArray(packed, static_cast<qsizetype>(entry.size));
    } else if (entry.method == 8) {
        out.resize(static_cast<qsizetype>(entry.size));
        z_stream stream{};
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            fail(m_path, what + " cannot be unpacked");
        // zlib counts in uInt: feed and drain in pieces that fit.
        const uint64_t piece = std::numeric_limits<uInt>::max();
        uint64_t in = 0;
        uint64_t produced = 0;
        int status = Z_OK;
        while (status == Z_OK) {
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed + in));
            stream.avail_in = static_cast<uInt>(std::min(piece, entry.compressedSize - in));
            stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
            stream.avail_out = static_cast<uInt>(std::min(piece, entry.size - produced));
            const uInt availIn = stream.avail_in;
            const uInt availOut = stream.avail_out;
            status = inflate(&stream, Z_NO_FLUSH);
            in += availIn - stream.avail_in;
            produced += availOut - stream.avail_out;
            if (status == Z_OK && availIn == stream.avail_in && availOut == stream.avail_out)
                status = Z_BUF_ERROR; // no progress: input or room ran out early
        }
        inflateEnd(&stream);
        if (status != Z_STREAM_END || produced != entry.size)
            fail(m_path, what + " is damaged");
    } else {
        fail(m_path, what + " is packed by an unknown method");
    }

    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(out.constData()),
                            static_cast<uInt>(out.size()));
    if (static_cast<uint32_t>(crc) != entry.crc)
        fail(m_path, what + " is damaged");
    data = out;
    return true;
}
