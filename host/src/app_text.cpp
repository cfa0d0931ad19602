// Text helpers of the application half: UTF-8, trimming, case-insensitive names.
#include "app_internal.h"

#include <QString>

namespace zhost::detail {

namespace {

// Encodes one code point as one to four UTF-8 bytes, writing U+FFFD for surrogates and for values
// past 0x10FFFF; e.g. 0xE9 gives 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t cp)
{
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string toUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t ch : text)
        appendUtf8(out, static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(ch)));
    return out;
}

std::string toUtf8(const wchar_t* text)
{
    // A null pointer gives an empty string.
    return text ? toUtf8(std::wstring(text)) : std::string();
}

std::wstring fromUtf8(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            out += static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        // The lead byte sets how many continuation bytes follow and the smallest code point that
        // length may carry, which lets overlong forms be caught below.
        int extra = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        if ((b & 0xE0) == 0xC0) {
            extra = 1; cp = b & 0x1F; minimum = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2; cp = b & 0x0F; minimum = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3; cp = b & 0x07; minimum = 0x10000;
        } else {
            // A byte that cannot start a sequence, such as a stray continuation byte, gives one
            // U+FFFD on its own.
            out += L'\xFFFD';
            ++i;
            continue;
        }
        // j counts the lead byte plus each valid continuation byte read; e.g. 0xE2 0x82 0x41 stops
        // at j = 2, writes one U+FFFD, and decoding resumes at 0x41.
        size_t j = 1;
        for (; j <= static_cast<size_t>(extra); ++j) {
            if (i + j >= n || (s[i + j] & 0xC0) != 0x80)
                break;
            cp = (cp << 6) | (s[i + j] & 0x3F);
        }
        if (j <= static_cast<size_t>(extra)) {
            // Truncated sequence: one replacement, go on at the byte that broke it.
            out += L'\xFFFD';
            i += j;
            continue;
        }
        // A complete sequence that is overlong, out of range or a surrogate becomes one U+FFFD for
        // all its bytes; e.g. 0xC0 0x80 decodes to 0, below the minimum of 0x80.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0xFFFD;
        out += static_cast<wchar_t>(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::string trimmed(const std::string& text)
{
    const char* ws = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(ws);
    // Empty or all-whitespace input gives an empty string.
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(ws);
    return text.substr(first, last - first + 1);
}

// Only ASCII A to Z are changed; bytes of multi-byte UTF-8 sequences are left as they are.
std::string lower(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool equalsNoCase(const std::wstring& a, const std::wstring& b)
{
    // Strings of different lengths return false at once, before any case comparison.
    if (a.size() != b.size())
        return false;
    return QString::fromWCharArray(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QString::fromWCharArray(b.data(), static_cast<qsizetype>(b.size())),
                        Qt::CaseInsensitive)
        == 0;
}

} // namespace zhost::detail
