// AcString and the printf-like formatter shared with acutPrintf.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <initializer_list>
#include <locale.h>

#include <QString>

#include "db_internal.h"

namespace {

bool isWideBlank(ACHAR c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\f' || c == L'\v';
}

} // namespace

std::wstring ZDb::fold(const std::wstring& s)
{
    // ASCII text takes a fast path that lowers only A to Z; anything else goes through Qt case
    // folding. Application names and compareNoCase are keyed on the result.
    bool ascii = std::all_of(s.begin(), s.end(), [](ACHAR c) { return c < 0x80; });
    if (ascii) {
        std::wstring r(s);
        for (auto& c : r)
            if (c >= L'A' && c <= L'Z')
                c = c - L'A' + L'a';
        return r;
    }
    return QString::fromWCharArray(s.c_str(), static_cast<qsizetype>(s.size()))
        .toCaseFolded()
        .toStdWString();
}

namespace {

std::wstring foldCase(const std::wstring& s)
{
    return ZDb::fold(s);
}

// Numbers are written in the C locale whatever the process's locale is (Qt sets it from the
// environment), so a command line and a formatted text read the same everywhere.
class CLocaleScope
{
public:
    CLocaleScope()
    {
        // The C locale is created once and kept for the life of the process. If creating it fails,
        // the scope does nothing and numbers follow the current locale.
        static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (cLocale)
            m_previous = uselocale(cLocale);
    }
    ~CLocaleScope()
    {
        // uselocale affects only the calling thread, and the previous locale is restored when the
        // scope ends.
        if (m_previous)
            uselocale(m_previous);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous = static_cast<locale_t>(nullptr);
};

// One parsed directive: flags, width, precision, length modifier and conversion.
struct Directive
{
    // Each flag character appears at most once, in the order first seen.
    std::string flags;
    int width = -1;
    // -1 means no precision was given. 0 comes from a bare ".", so "%.s" prints nothing.
    int precision = -1;
    std::string length;
    ACHAR conversion = 0;

    bool hasFlag(char f) const { return flags.find(f) != std::string::npos; }
    bool lengthIs(std::initializer_list<const char*> any) const
    {
        return std::any_of(any.begin(), any.end(), [this](const char* l) { return length == l; });
    }
};

// The directive as narrow printf text with the given length modifier and conversion.
std::string narrowDirective(const Directive& d, const char* length, char conversion)
{
    // Example: flags "-", width 8, precision 3, length "ll" and conversion 'd' give "%-8.3lld".
    std::string f = "%" + d.flags;
    if (d.width >= 0)
        f += std::to_string(d.width);
    if (d.precision >= 0)
        f += "." + std::to_string(d.precision);
    f += length;
    f += conversion;
    return f;
}

// snprintf in the C locale, however long the result.
template <class T>
std::wstring formatNumber(const std::string& directive, T value)
{
    CLocaleScope cLocale;
    char buffer[128];
    // snprintf reports the full length even when it truncates, so output of 128 characters or more
    // is formatted a second time into a buffer of exactly that size plus the terminator. A
    // negative result yields empty text. Each byte becomes one character.
    const int n = std::snprintf(buffer, sizeof buffer, directive.c_str(), value);
    std::string text;
    if (n >= static_cast<int>(sizeof buffer)) {
        text.resize(static_cast<size_t>(n) + 1);
        std::snprintf(text.data(), text.size(), directive.c_str(), value);
        text.resize(static_cast<size_t>(n));
    } else if (n > 0) {
        text.assign(buffer, static_cast<size_t>(n));
    }
    return std::wstring(text.begin(), text.end());
}

// Text cut to the precision and padded to the width (left-justified with '-').
void appendPadded(std::wstring& out, const std::wstring& text, const Directive& d)
{
    // Precision cuts the text first, then width pads it. Example: "abcdef" with precision 3 and
    // width 5 gives "  abc", or "abc  " with the '-' flag.
    std::wstring body = text;
    if (d.precision >= 0 && body.size() > static_cast<size_t>(d.precision))
        body.resize(static_cast<size_t>(d.precision));
    const size_t width = d.width > 0 ? static_cast<size_t>(d.width) : 0;
    if (body.size() >= width) {
        out += body;
    } else if (d.hasFlag('-')) {
        out += body;
        out.append(width - body.size(), L' ');
    } else {
        out.append(width - body.size(), L' ');
        out += body;
    }
}

} // namespace

namespace zhost {

char32_t nextUtf8(std::string_view utf8, size_t& i)
{
    // Decodes one code point starting at i and moves i past it; i must be less than the size. A
    // malformed sequence yields U+FFFD and advances by one byte, so decoding resumes at the next
    // byte. That covers a bad lead byte, truncated input, a bad continuation byte, an overlong
    // form, a surrogate and a value past 0x10FFFF.
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    const unsigned char c = s[i];
    if (c < 0x80) {
        ++i;
        return c;
    }
    int len = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    // Lead bytes 0xC0 and 0xC1 are excluded because they could only start overlong two-byte forms.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
        minimum = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
        minimum = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
        minimum = 0x10000;
    }
    if (len == 0 || i + static_cast<size_t>(len) > n) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        const unsigned char cc = s[i + static_cast<size_t>(k)];
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // minimum rejects overlong forms: for example, a three-byte sequence that decodes below 0x800
    // is a longer spelling of a shorter one.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += static_cast<size_t>(len);
    return cp;
}

std::wstring utf8ToWide(std::string_view utf8)
{
    std::wstring out;
    out.reserve(utf8.size());
    // Each decoded code point becomes one ACHAR.
    for (size_t i = 0; i < utf8.size();)
        out += static_cast<ACHAR>(nextUtf8(utf8, i));
    return out;
}

std::string wideToUtf8(const std::wstring& wide)
{
    std::string out;
    out.reserve(wide.size());
    for (ACHAR wc : wide) {
        // The character is read as unsigned so no value is sign-extended before the range checks.
        // Out-of-range and surrogate values are written as U+FFFD.
        auto cp = static_cast<char32_t>(static_cast<std::make_unsigned_t<ACHAR>>(wc));
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0xFFFD;
        appendUtf8(out, cp);
    }
    return out;
}

void appendUtf8(std::string& out, char32_t c)
{
    // Example: U+00E9 is below 0x800, so it takes two bytes: 0xC0 | 3 = 0xC3 and 0x80 | 0x29 =
    // 0xA9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Parses the directives itself: C's wide printf reads %s as a narrow string and has no %hs.
std::wstring formatWide(const ACHAR* fmt, va_list args)
{
    std::wstring out;
    if (!fmt)
        return out;
    va_list ap;
    // Works on a copy of the argument list, so the caller's list stays usable and is still ended
    // by the caller. A null format gives empty text.
    va_copy(ap, args);
    const ACHAR* p = fmt;
    while (*p) {
        if (*p != L'%') {
            out += *p++;
            continue;
        }
        const ACHAR* start = p++;
        if (*p == L'%') {
            out += L'%';
            ++p;
            continue;
        }
        Directive d;
        // A flag may repeat in the format, but it is stored only once.
        while (*p && std::wcschr(L"-+ #0", *p)) {
            if (!d.hasFlag(static_cast<char>(*p)))
                d.flags += static_cast<char>(*p);
            ++p;
        }
        if (*p == L'*') {
            int w = va_arg(ap, int);
            // A negative '*' width means left-justify at the absolute width, as in C: -6 becomes
            // width 6 plus the '-' flag.
            if (w < 0) {
                if (!d.hasFlag('-'))
                    d.flags += '-';
                w = -w;
            }
            d.width = w;
            ++p;
        } else if (*p >= L'0' && *p <= L'9') {
            d.width = 0;
            while (*p >= L'0' && *p <= L'9')
                d.width = d.width * 10 + (*p++ - L'0');
        }
        if (*p == L'.') {
            ++p;
            d.precision = 0;
            if (*p == L'*') {
                const int precision = va_arg(ap, int);
                // A negative '*' precision counts as no precision at all.
                d.precision = precision < 0 ? -1 : precision;
                ++p;
            } else {
                while (*p >= L'0' && *p <= L'9')
                    d.precision = d.precision * 10 + (*p++ - L'0');
            }
        }
        // Length letters are collected as typed, so "ll" and "hh" stay two letters and are matched
        // as whole strings below.
        while (*p && std::wcschr(L"hlLqjzt", *p))
            d.length += static_cast<char>(*p++);
        d.conversion = *p;
        if (!d.conversion) {
            // A directive cut off by the end of the text is written as it stands.
            out.append(start);
            break;
        }
        ++p;
        switch (d.conversion) {
        case L's':
        case L'S': {
            std::wstring text;
            // %hs is narrow UTF-8; %s, %ls and %S are wide, as on the host.
            if (d.length == "h") {
                const char* narrow = va_arg(ap, const char*);
                text = narrow ? utf8ToWide(narrow) : std::wstring(L"(null)");
            } else {
                const ACHAR* wide = va_arg(ap, const ACHAR*);
                text = wide ? std::wstring(wide) : std::wstring(L"(null)");
            }
            appendPadded(out, text, d);
            break;
        }
        case L'c':
        case L'C': {
            const int c = va_arg(ap, int);
            // With h, the argument is cut to one byte before widening, so values above 255 wrap.
            // Without it, the int becomes the character directly.
            const ACHAR ch = d.length == "h" ? static_cast<ACHAR>(static_cast<unsigned char>(c))
                                             : static_cast<ACHAR>(c);
            Directive padding = d;
            // Precision is dropped so it cannot cut the single character away.
            padding.precision = -1;
            appendPadded(out, std::wstring(1, ch), padding);
            break;
        }
        case L'd':
        case L'i': {
            long long v;
            // Every signed length is widened to long long and printed with "ll", so one snprintf
            // form serves them all. The narrowing casts keep C's truncation: 70000 printed with
            // %hd gives 4464.
            if (d.length == "hh")
                v = static_cast<signed char>(va_arg(ap, int));
            else if (d.length == "h")
                v = static_cast<short>(va_arg(ap, int));
            else if (d.length == "l")
                v = va_arg(ap, long);
            else if (d.lengthIs({"ll", "q", "L", "j"}))
                v = va_arg(ap, long long);
            else if (d.lengthIs({"z", "t"}))
                v = static_cast<long long>(va_arg(ap, ptrdiff_t));
            else
                v = va_arg(ap, int);
            out += formatNumber(narrowDirective(d, "ll", 'd'), v);
            break;
        }
        case L'u':
        case L'x':
        case L'X':
        case L'o': {
            unsigned long long v;
            // Unsigned conversions follow the same scheme with unsigned long long, and x, X and o
            // keep their own conversion letter.
            if (d.length == "hh")
                v = static_cast<unsigned char>(va_arg(ap, unsigned int));
            else if (d.length == "h")
                v = static_cast<unsigned short>(va_arg(ap, unsigned int));
            else if (d.length == "l")
                v = va_arg(ap, unsigned long);
            else if (d.lengthIs({"ll", "q", "L", "j"}))
                v = va_arg(ap, unsigned long long);
            else if (d.lengthIs({"z", "t"}))
                v = va_arg(ap, size_t);
            else
                v = va_arg(ap, unsigned int);
            out += formatNumber(narrowDirective(d, "ll", static_cast<char>(d.conversion)), v);
            break;
        }
        case L'f':
        case L'F':
        case L'e':
        case L'E':
        case L'g':
        case L'G':
        case L'a':
        case L'A': {
            // Only L reads a long double. Any other length reads a double, the type that float
            // arguments are promoted to.
            if (d.length == "L") {
                const long double v = va_arg(ap, long double);
                out += formatNumber(narrowDirective(d, "L", static_cast<char>(d.conversion)), v);
            } else {
                const double v = va_arg(ap, double);
                out += formatNumber(narrowDirective(d, "", static_cast<char>(d.conversion)), v);
            }
            break;
        }
        case L'p': {
            const void* v = va_arg(ap, void*);
            Directive plain = d;
            // Precision is cleared for %p, so only flags and width reach snprintf.
            plain.precision = -1;
            out += formatNumber(narrowDirective(plain, "", 'p'), v);
            break;
        }
        case L'n':
            // Writing through a pointer taken from the format is never done.
            (void)va_arg(ap, void*);
            break;
        default:
            // Unknown directive: written as it stands, no argument taken.
            out.append(start, p);
            break;
        }
    }
    va_end(ap);
    return out;
}

// Builds a va_list from its own arguments and hands it to formatWide.
std::wstring formatWideV(const ACHAR* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::wstring r = formatWide(fmt, args);
    va_end(args);
    return r;
}

} // namespace zhost

AcString::AcString(const ACHAR* text)
{
    // A null pointer leaves the string empty instead of failing.
    if (text)
        m_text = text;
}

AcString::AcString(const ACHAR* text, unsigned int count)
{
    // Exactly count characters are copied, embedded terminators included; the caller must supply
    // at least that many.
    if (text)
        m_text.assign(text, count);
}

AcString& AcString::operator=(const ACHAR* text)
{
    // Assigning null empties the string.
    if (text)
        m_text = text;
    else
        m_text.clear();
    return *this;
}

AcString& AcString::operator=(const std::wstring& text)
{
    m_text = text;
    return *this;
}

std::string AcString::utf8() const
{
    return zhost::wideToUtf8(m_text);
}

AcString AcString::fromUtf8(const char* utf8)
{
    return AcString(utf8 ? zhost::utf8ToWide(utf8) : std::wstring());
}

ACHAR AcString::getAt(int index) const
{
    // Indexes out of range, negative ones included, return 0.
    if (index < 0 || static_cast<size_t>(index) >= m_text.size())
        return 0;
    return m_text[static_cast<size_t>(index)];
}

int AcString::compare(const ACHAR* other) const
{
    // The result is reduced to -1, 0 or 1, whatever size the standard comparison returns; null
    // compares as empty.
    int r = m_text.compare(other ? other : L"");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int AcString::compareNoCase(const ACHAR* other) const
{
    // Both sides are case-folded before an ordinal comparison, so the order follows folded code
    // units and not the locale.
    int r = foldCase(m_text).compare(foldCase(other ? other : L""));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

AcString AcString::operator+(const AcString& other) const
{
    return AcString(m_text + other.m_text);
}

AcString AcString::operator+(const ACHAR* other) const
{
    return AcString(other ? m_text + other : m_text);
}

AcString AcString::operator+(ACHAR ch) const
{
    return AcString(m_text + ch);
}

AcString operator+(const ACHAR* a, const AcString& b)
{
    return AcString(a ? std::wstring(a) + b.m_text : b.m_text);
}

AcString& AcString::operator+=(const AcString& other)
{
    m_text += other.m_text;
    return *this;
}

AcString& AcString::operator+=(const ACHAR* other)
{
    if (other)
        m_text += other;
    return *this;
}

AcString& AcString::operator+=(ACHAR ch)
{
    m_text += ch;
    return *this;
}

int AcString::find(ACHAR ch) const
{
    size_t i = m_text.find(ch);
    return i == std::wstring::npos ? -1 : static_cast<int>(i);
}

int AcString::find(const ACHAR* text) const
{
    size_t i = m_text.find(text ? text : L"");
    return i == std::wstring::npos ? -1 : static_cast<int>(i);
}

int AcString::findRev(ACHAR ch) const
{
    size_t i = m_text.rfind(ch);
    return i == std::wstring::npos ? -1 : static_cast<int>(i);
}

int AcString::findRev(const ACHAR* text) const
{
    // A null or empty text matches at the end and returns the length.
    size_t i = m_text.rfind(text ? text : L"");
    return i == std::wstring::npos ? -1 : static_cast<int>(i);
}

bool AcString::startsWith(const ACHAR* prefix) const
{
    std::wstring p(prefix ? prefix : L"");
    return m_text.compare(0, p.size(), p) == 0 && m_text.size() >= p.size();
}

bool AcString::endsWith(const ACHAR* suffix) const
{
    std::wstring s(suffix ? suffix : L"");
    return m_text.size() >= s.size() && m_text.compare(m_text.size() - s.size(), s.size(), s) == 0;
}

AcString AcString::substr(int start, int count) const
{
    // A negative start counts as 0, a start at or past the end gives an empty string, and a
    // negative count takes everything to the end. Example: "drawing" from 3 with count 2 gives
    // "wi".
    if (start < 0)
        start = 0;
    if (static_cast<size_t>(start) >= m_text.size())
        return AcString();
    size_t n = count < 0 ? std::wstring::npos : static_cast<size_t>(count);
    return AcString(m_text.substr(static_cast<size_t>(start), n));
}

AcString AcString::substrRev(int count) const
{
    // Returns the last count characters: all of them when count exceeds the length, none when
    // count is zero or negative.
    if (count <= 0)
        return AcString();
    size_t n = std::min(m_text.size(), static_cast<size_t>(count));
    return AcString(m_text.substr(m_text.size() - n));
}

AcString& AcString::makeUpper()
{
    // Qt's case mapping covers non-ASCII letters, and the length can change where one letter maps
    // to several.
    m_text = QString::fromWCharArray(m_text.c_str(), static_cast<qsizetype>(m_text.size()))
                 .toUpper()
                 .toStdWString();
    return *this;
}

AcString& AcString::makeLower()
{
    m_text = QString::fromWCharArray(m_text.c_str(), static_cast<qsizetype>(m_text.size()))
                 .toLower()
                 .toStdWString();
    return *this;
}

AcString& AcString::trim()
{
    // The right side is trimmed first, then the left; both strip only the six ASCII blank
    // characters.
    return trimRight().trimLeft();
}

AcString& AcString::trimLeft()
{
    size_t i = 0;
    while (i < m_text.size() && isWideBlank(m_text[i]))
        ++i;
    m_text.erase(0, i);
    return *this;
}

AcString& AcString::trimRight()
{
    while (!m_text.empty() && isWideBlank(m_text.back()))
        m_text.pop_back();
    return *this;
}

int AcString::replace(const ACHAR* from, const ACHAR* to)
{
    std::wstring f(from ? from : L"");
    std::wstring t(to ? to : L"");
    // An empty search text returns 0 at once, since it would match at every position without end.
    if (f.empty())
        return 0;
    int count = 0;
    size_t pos = 0;
    while ((pos = m_text.find(f, pos)) != std::wstring::npos) {
        m_text.replace(pos, f.size(), t);
        // Scanning resumes after each inserted text, so a replacement that contains the searched
        // text is not replaced again. Example: "aa" with "a" replaced by "aa" gives "aaaa" and a
        // count of 2.
        pos += t.size();
        ++count;
    }
    return count;
}

AcString& AcString::format(const ACHAR* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    m_text = zhost::formatWide(fmt, args);
    va_end(args);
    return *this;
}

AcString& AcString::formatV(const ACHAR* fmt, va_list args)
{
    m_text = zhost::formatWide(fmt, args);
    return *this;
}

AcString& AcString::appendFormat(const ACHAR* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    // Unlike format, which replaces the text, this appends the formatted result to what is already
    // there.
    m_text += zhost::formatWide(fmt, args);
    va_end(args);
    return *this;
}
