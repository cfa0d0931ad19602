/*
 * Opens a ZIP archive read-only through libzip and reads entries by name into memory. read()
 * checks an entry's stat for encryption, declared size and packing method before opening it, then
 * unpacks it in 64 KiB chunks, checked against a bound for the entry and a running total shared by
 * all reads of the same reader. Problems throw std::runtime_error naming the path and a reason; a
 * missing entry is only a false answer.
 */
#include "Classes/Excel/ZipReader.h"

#include <zip.h>

#include <memory>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const std::string& path, const std::string& why)
{
    throw std::runtime_error("Cannot read the archive " + path + ": " + why);
}

// Turns libzip open error codes into short reasons; any other code falls back to libzip's own
// message text.
std::string openError(int code)
{
    switch (code) {
    case ZIP_ER_NOZIP:
        return "it is no ZIP archive";
    case ZIP_ER_OPEN:
    case ZIP_ER_NOENT:
        return "the file cannot be opened";
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        return "the file cannot be read";
    case ZIP_ER_INCONS:
        return "it is truncated or damaged";
    case ZIP_ER_MEMORY:
        return "there is not enough memory";
    default: {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return text;
    }
    }
}

struct FileCloser
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

} // namespace

ZipReader::ZipReader(const std::string& path, uint64_t maxEntrySize, uint64_t maxTotalSize)
    : m_path(path)
    , m_maxEntrySize(maxEntrySize)
    , m_maxTotalSize(maxTotalSize)
{
    int code = ZIP_ER_OK;
    // ZIP_CHECKCONS makes the open fail on an inconsistent archive, reported through openError as
    // truncated or damaged.
    m_archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (m_archive == nullptr)
        fail(path, openError(code));
}

ZipReader::~ZipReader()
{
    zip_discard(m_archive); // opened read-only: nothing to write back
}

bool ZipReader::contains(const std::string& name) const
{
    return zip_name_locate(m_archive, name.c_str(), ZIP_FL_NOCASE) >= 0;
}

bool ZipReader::read(const std::string& name, QByteArray& data) const
{
    const zip_int64_t index = zip_name_locate(m_archive, name.c_str(), ZIP_FL_NOCASE);
    if (index < 0)
        return false;
    const zip_uint64_t at = static_cast<zip_uint64_t>(index);
    // The name as stored in the archive, which may differ in case from the one asked for, goes
    // into every message below.
    const std::string what = "the entry " + std::string(zip_get_name(m_archive, at, 0));

    zip_stat_t stat;
    if (zip_stat_index(m_archive, at, 0, &stat) != 0)
        fail(m_path, what + " is damaged");
    // A stat field counts only when its valid bit is set; an entry with no declared size passes
    // here and is bounded while unpacking.
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        fail(m_path, what + " is encrypted");
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > m_maxEntrySize)
        fail(m_path, what + " is too large");
    if ((stat.valid & ZIP_STAT_COMP_METHOD)
        && !zip_compression_method_supported(stat.comp_method, 0))
        fail(m_path, what + " is packed by an unknown method");

    const std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(m_archive, at, 0));
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(m_archive));
        if (code == ZIP_ER_COMPNOTSUPP)
            fail(m_path, what + " is packed by an unknown method");
        if (code == ZIP_ER_ENCRNOTSUPP || code == ZIP_ER_NOPASSWD)
            fail(m_path, what + " is encrypted");
        fail(m_path, what + " is damaged");
    }

    // The declared size may lie: count what really comes out and stop at the bounds.
    QByteArray out;
    if (stat.valid & ZIP_STAT_SIZE)
        out.reserve(static_cast<qsizetype>(stat.size));
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0)
            fail(m_path, what + " is damaged"); // checksum, size or inflate failure
        if (n == 0)
            break;
        const uint64_t got = static_cast<uint64_t>(n);
        // The total grows before the checks, so a refused chunk still counts. With the default
        // bounds, after two reads of 60 MiB each, a third entry of 10 MiB fails once the total
        // passes 128 MiB, though it alone is under 64 MiB.
        m_inflated += got;
        if (static_cast<uint64_t>(out.size()) + got > m_maxEntrySize)
            fail(m_path, what + " is too large");
        if (m_inflated > m_maxTotalSize)
            fail(m_path, "it unpacks to more than " + std::to_string(m_maxTotalSize) + " bytes");
        out.append(buffer, static_cast<qsizetype>(n));
    }
    // data is assigned only after the whole entry came out, so a throw leaves the caller's buffer
    // untouched.
    data = out;
    return true;
}
