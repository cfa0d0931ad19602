#pragma once

#include <QByteArray>

#include <cstdint>
#include <string>

struct zip;

// Reads entries out of a ZIP archive through libzip (stored or deflated, ZIP64 included, the
// archive's consistency and every entry's checksum checked); writes nothing.
//
// What a hostile archive may unpack to is bounded: one entry, and all entries read through one
// reader together. A read past either bound is refused before the memory is spent.
class ZipReader
{
public:
    // No part of a device list comes near these.
    static constexpr uint64_t kDefaultMaxEntrySize = 64ull * 1024 * 1024;
    static constexpr uint64_t kDefaultMaxTotalSize = 128ull * 1024 * 1024;

    // Throws std::runtime_error when the file cannot be read or is no ZIP archive.
    explicit ZipReader(const std::string& path, uint64_t maxEntrySize = kDefaultMaxEntrySize,
                       uint64_t maxTotalSize = kDefaultMaxTotalSize);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Entry names compare without regard to ASCII letter case, as Excel does.
    bool contains(const std::string& name) const;
    // False when the archive has no such entry; throws std::runtime_error when the entry is
    // damaged, encrypted, packed by a method libzip cannot unpack, or past a bound.
    bool read(const std::string& name, QByteArray& data) const;

    // Bytes unpacked by every read so far, refused ones included.
    uint64_t inflatedBytes() const { return m_inflated; }

private:
    std::string m_path;
    zip* m_archive = nullptr;
    uint64_t m_maxEntrySize;
    uint64_t m_maxTotalSize;
    mutable uint64_t m_inflated = 0;
};
