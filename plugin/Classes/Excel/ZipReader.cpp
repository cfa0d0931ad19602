#include "ZipReader.h"

#include <QFile>

#include <zip.h>

#include <memory>
#include <stdexcept>

namespace {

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

std::string errorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

} // namespace

ZipReader::ZipReader(const std::string& path) : m_path(path)
{
    int code = 0;
    const QByteArray local = QFile::encodeName(QString::fromStdString(path));
    m_archive = zip_open(local.constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!m_archive) {
        if (code == ZIP_ER_NOENT || code == ZIP_ER_OPEN || code == ZIP_ER_READ)
            fail(path, "the file cannot be read (" + errorText(code) + ")");
        fail(path, "it is no ZIP archive (" + errorText(code) + ")");
    }
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(m_archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (name)
            m_entries.emplace(lowerAscii(name), static_cast<uint64_t>(i));
    }
}

ZipReader::~ZipReader()
{
    if (m_archive)
        zip_discard(m_archive);
}

bool ZipReader::contains(const std::string& name) const
{
    return m_entries.count(lowerAscii(name)) > 0;
}

bool ZipReader::read(const std::string& name, QByteArray& data) const
{
    const auto found = m_entries.find(lowerAscii(name));
    if (found == m_entries.end())
        return false;
    const zip_uint64_t index = found->second;
    const std::string what = "the part " + name;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_archive, index, 0, &stat) != 0)
        fail(m_path, what + " is damaged");
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        fail(m_path, what + " is encrypted");
    if ((stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method != ZIP_CM_STORE
        && stat.comp_method != ZIP_CM_DEFLATE)
        fail(m_path, what + " is packed by an unknown method");
    // The declared size is checked first; the bytes read are counted too, since it can lie.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > kMaxPartSize)
        fail(m_path, what + " is too large");
    if ((stat.valid & ZIP_STAT_SIZE) && m_inflated + stat.size > kMaxTotalSize)
        fail(m_path, "its parts are too large together");

    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(m_archive, index, 0),
                                                          zip_fclose);
    if (!file)
        fail(m_path, what + " cannot be unpacked (" + zip_strerror(m_archive) + ")");
    QByteArray out;
    char buffer[65536];
    while (true) {
        const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
        if (got < 0)
            fail(m_path, what + " is damaged (" + zip_file_strerror(file.get()) + ")");
        if (got == 0)
            break;
        if (static_cast<uint64_t>(out.size()) + static_cast<uint64_t>(got) > kMaxPartSize)
            fail(m_path, what + " is too large");
        if (m_inflated + static_cast<uint64_t>(got) > kMaxTotalSize)
            fail(m_path, "its parts are too large together");
        m_inflated += static_cast<uint64_t>(got);
        out.append(buffer, static_cast<qsizetype>(got));
    }
    data = out;
    return true;
}
