#pragma once

#include <QByteArray>

#include <cstdint>
#include <map>
#include <string>

struct zip;

// Reads entries out of a ZIP archive (stored or deflated, ZIP64 sizes included) through
// libzip, which checks the archive's consistency and every entry's checksum; writes nothing.
// Hostile archives are bounded: no entry inflates past kMaxPartSize, and all entries read
// from one archive together past kMaxTotalSize.
class ZipReader
{
public:
    static constexpr uint64_t kMaxPartSize = 32ull * 1024 * 1024;
    static constexpr uint64_t kMaxTotalSize = 96ull * 1024 * 1024;

    // Throws std::runtime_error when the file cannot be read or is no ZIP archive.
    explicit ZipReader(const std::string& path);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Entry names compare without regard to ASCII letter case, as Excel does.
    bool contains(const std::string& name) const;
    // False when the archive has no such entry; throws std::runtime_error when the entry is
    // damaged, encrypted, packed by a method other than store and deflate, or too large.
    bool read(const std::string& name, QByteArray& data) const;

private:
    std::string m_path;
    zip* m_archive = nullptr;
    std::map<std::string, uint64_t> m_entries; // lower-case name -> index
    mutable uint64_t m_inflated = 0;           // bytes read so far, for the total cap
};
