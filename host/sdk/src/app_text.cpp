// Text helpers of the application half: trimming, case-insensitive names.
#include "app_internal.h"

#include <QString>

namespace zhost::detail {

std::string trimmed(const std::string& text)
{
    // The six ASCII characters the C locale counts as space; an empty or all-whitespace string
    // returns empty before last is computed, so substr never sees npos.
    const char* ws = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(ws);
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(ws);
    return text.substr(first, last - first + 1);
}

std::string lower(const std::string& text)
{
    std::string out = text;
    // Only bytes A to Z change; every other byte passes unchanged, so letters outside ASCII keep
    // their case.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool equalsNoCase(const std::wstring& a, const std::wstring& b)
{
    // Strings of different length never match; QString's case-insensitive compare folds letters
    // beyond ASCII too.
    if (a.size() != b.size())
        return false;
    return QString::fromWCharArray(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QString::fromWCharArray(b.data(), static_cast<qsizetype>(b.size())),
                        Qt::CaseInsensitive)
           == 0;
}

} // namespace zhost::detail
