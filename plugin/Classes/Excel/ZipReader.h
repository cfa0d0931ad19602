#pragma once

#include <QByteArray>

#include <cstdint>
#include <map>
#include <string>

// Reads entries out of a ZIP archive (stored or deflated, ZIP64 sizes included); writes
// nothing. The archive is read whole into memory, which suits workbooks.
//
// Written on zlib rather than QuaZip: QuaZip exports its own copy of minizip's functions
// under minizip's names, and the process also holds libxlsxwriter, whose minizip calls would
// then land in QuaZip's copy and crash.
class ZipReader
{
public:
    // Throws std::runtime_error when the file cannot be read or is no ZIP archive.
    explicit ZipReader(const std::string& path);

    // Entry names compare without regard to ASCII letter case, as Excel does.
    bool contains(const std::string& name) const;
    // False when the archive has no such entry; throws std::runtime_error when the entry is
    // damaged, encrypted or packed by a method other than store and deflate.
    bool read(const std::string& name, QByteArray& data) const;

private:
    struct Entry
    {
        std::string name;
        uint16_t flags = 0;
        uint16_t method = 0;
        uint32_t crc = 0;
        uint64_t compressedSize = 0;
        uint64_t size = 0;
        uint64_t localHeaderOffset = 0;
    };

    void readDirectory();

    std::string m_path;
    QByteArray m_bytes;
    std::map<std::string, Entry> m_entries; // by lower-case name
};
