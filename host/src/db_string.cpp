// AcString and the printf-like formatter shared with acutPrintf.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwctype>

#include <QString>

#include "db_internal.h"

namespace {

// The same six whitespace characters that trimmed uses.
bool isWideBlank(ACHAR c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\f' || c == L'\v'; }

} // namespace

// Case-folds text for comparison. Pure ASCII text has A to Z lowered in place, e.g. L"Layer0"
// becomes L"layer0"; any code at or above 0x80 sends the whole string through Qt's case folding.
std::wstring ZDb::fold(const std::wstring& s)
{
    bool ascii = std::all_of(s.begin(), s.end(), [](ACHAR c) { return c < 0x80; });
    if (ascii) {
        std::wstring r(s);
        for (auto& c : r)
            if (c >= L'A' && c <= L'Z')
                c = c - L'A' + L'a';
        return r;
    }
    return QString::fromWCharArray(s.c_str(), static_cast<qsizetype>(s.size())).toCaseFolded().toStdWString();
}

namespace {

std::wstring foldCase(const std::wstring& s) { return ZDb::fold(s); }

// Pads only; the caller applies precision first. A width at or below the text length, including -1
// for none, adds nothing.
void appendPadded(std::wstring& out, const std::wstring& text, int width, bool left)
{
    int pad = width - static_cast<int>(text.size());
    if (pad > 0 && !left)
        out.append(static_cast<size_t>(pad), L' ');
    out += text;
    if (pad > 0 && left)
        out.append(static_cast<size_t>(pad), L' ');
}

} // namespace

namespace zhost {

// Accepts only lead bytes 0xC2 to 0xF4. On any error it writes one U+FFFD and moves on by a single
// byte, so the bytes after a bad lead are read again; e.g. 0xE2 0x82 0x41 gives U+FFFD for 0xE2,
// another for the stray 0x82, then 'A'.
std::wstring utf8ToWide(const std::string& utf8)
{
    std::wstring out;
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            out += static_cast<ACHAR>(c);
            ++i;
            continue;
        }
        int len = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; minimum = 0x80; }
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; minimum = 0x800; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; minimum = 0x10000; }
        // A sequence that runs past the end of the input gives one U+FFFD for each remaining byte.
        if (len == 0 || i + static_cast<size_t>(len) > n) {
            out += static_cast<ACHAR>(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            unsigned char cc = s[i + static_cast<size_t>(k)];
            if ((cc & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += static_cast<ACHAR>(0xFFFD);
            ++i;
            continue;
        }
        out += static_cast<ACHAR>(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

// The unsigned cast stops sign extension, and surrogates or values past 0x10FFFF become U+FFFD
// before the one-to-four-byte encoding.
std::string wideToUtf8(const std::wstring& wide)
{
    std::string out;
    out.reserve(wide.size());
    for (ACHAR wc : wide) {
        auto cp = static_cast<char32_t>(static_cast<std::make_unsigned_t<ACHAR>>(wc));
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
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
    return out;
}

// Parses the directives itself: C's wide printf reads %s as a narrow string and has no %hs.
std::wstring formatWide(const ACHAR* fmt, va_list args)
{
    std::wstring out;
    if (!fmt)
        return out;
    va_list ap;
    // Arguments are read from a copy, so this call does not advance the caller's args; the caller
    // still owns args and must end it.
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
        std::string flags;
        // The *p test is needed because wcschr also matches the terminating null, which would
        // otherwise be taken as a flag and read past the end. Repeated flags are kept as written.
        while (*p && std::wcschr(L"-+ #0", *p))
            flags += static_cast<char>(*p++);
        int width = -1;
        if (*p == L'*') {
            width = va_arg(ap, int);
            // e.g. a '*' width of -5 adds '-' and sets width 5.
            if (width < 0) {
                flags += '-';
                width = -width;
            }
            ++p;
        } else if (*p >= L'0' && *p <= L'9') {
            width = 0;
            while (*p >= L'0' && *p <= L'9')
                width = width * 10 + (*p++ - L'0');
        }
        int precision = -1;
        if (*p == L'.') {
            ++p;
            precision = 0;
            if (*p == L'*') {
                // A negative '*' precision is stored as it is and then acts as absent, since every
                // later check tests precision >= 0.
                precision = va_arg(ap, int);
                ++p;
            } else {
                while (*p >= L'0' && *p <= L'9')
                    precision = precision * 10 + (*p++ - L'0');
            }
        }
        std::string length;
        // The same *p guard as for the flags keeps the terminator out of the length.
        while (*p && std::wcschr(L"hlLqjzt", *p))
            length += static_cast<char>(*p++);
        ACHAR conv = *p;
        if (!conv) {
            out.append(start);
            break;
        }
        ++p;
        // This reads the flags after a negative '*' width may have added '-'.
        bool left = flags.find('-') != std::string::npos;
        // Builds the narrow snprintf directive from the parsed flags, width and precision, with
        // the chosen length and conversion; e.g. "%08.3hx" becomes "%08.3llx".
        auto numberSpec = [&](const std::string& len, char c) {
            std::string directive = "%" + flags;
            if (width >= 0)
                directive += std::to_string(width);
            if (precision >= 0)
                directive += "." + std::to_string(precision);
            return directive + len + c;
        };
        // Widens each byte of snprintf's output as an unsigned value, one wchar_t per byte.
        auto emitNarrow = [&](const char* text) {
            for (const char* q = text; *q; ++q)
                out += static_cast<ACHAR>(static_cast<unsigned char>(*q));
        };
        char buf[512];
        switch (conv) {
        case L's':
        case L'S': {
            std::wstring text;
            if (length == "h") {
                const char* s = va_arg(ap, const char*);
                text = s ? utf8ToWide(s) : std::wstring(L"(null)");
            } else {
                const ACHAR* s = va_arg(ap, const ACHAR*);
                text = s ? std::wstring(s) : std::wstring(L"(null)");
            }
            // Precision cuts the string to that many wchar_t units before padding; e.g. "%.2ls"
            // with L"abc" gives L"ab".
            if (precision >= 0 && static_cast<int>(text.size()) > precision)
                text.resize(static_cast<size_t>(precision));
            appendPadded(out, text, width, left);
            break;
        }
        case L'c':
        case L'C': {
            int c = va_arg(ap, int);
            // %c and %C both read an int, and h cuts it to one byte; precision is not applied to
            // characters.
            std::wstring text(1, length == "h" ? static_cast<ACHAR>(static_cast<unsigned char>(c))
                                               : static_cast<ACHAR>(c));
            appendPadded(out, text, width, left);
            break;
        }
        case L'd':
        case L'i': {
            long long v;
            // q and L read long long here; z, t and j read long.
            if (length == "l") v = va_arg(ap, long);
            else if (length == "ll" || length == "q" || length == "L") v = va_arg(ap, long long);
            else if (length == "z" || length == "t" || length == "j") v = va_arg(ap, long);
            else v = va_arg(ap, int);
            // h and hh narrow the value after it is read; e.g. 70000 with %hd prints 4464.
            if (length == "h") v = static_cast<short>(v);
            if (length == "hh") v = static_cast<signed char>(v);
            std::snprintf(buf, sizeof buf, numberSpec("ll", 'd').c_str(), v);
            emitNarrow(buf);
            break;
        }
        case L'u':
        case L'x':
        case L'X':
        case L'o': {
            unsigned long long v;
            if (length == "l") v = va_arg(ap, unsigned long);
            else if (length == "ll" || length == "q" || length == "L") v = va_arg(ap, unsigned long long);
            else if (length == "z" || length == "t" || length == "j") v = va_arg(ap, unsigned long);
            else v = va_arg(ap, unsigned int);
            if (length == "h") v = static_cast<unsigned short>(v);
            if (length == "hh") v = static_cast<unsigned char>(v);
            std::snprintf(buf, sizeof buf, numberSpec("ll", static_cast<char>(conv)).c_str(), v);
            emitNarrow(buf);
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
            if (length == "L") {
                long double v = va_arg(ap, long double);
                std::snprintf(buf, sizeof buf, numberSpec("L", static_cast<char>(conv)).c_str(), v);
            } else {
                double v = va_arg(ap, double);
                std::snprintf(buf, sizeof buf, numberSpec("", static_cast<char>(conv)).c_str(), v);
            }
            emitNarrow(buf);
            break;
        }
        case L'p': {
            void* v = va_arg(ap, void*);
            // Flags and precision are not passed to snprintf; only width and '-' take effect,
            // through appendPadded.
            std::snprintf(buf, sizeof buf, "%p", v);
            appendPadded(out, utf8ToWide(buf), width, left);
            break;
        }
        case L'n':
            (void)va_arg(ap, void*);
            break;
        default:
            // An unknown directive is copied unchanged, from '%' to its last letter.
            out.append(start, p);
            break;
        }
    }
    va_end(ap);
    return out;
}

// A variadic form for callers that hold the arguments themselves instead of a va_list.
std::wstring formatWideV(const ACHAR* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::wstring r = formatWide(fmt, args);
    va_end(args);
    return r;
}

} // namespace zhost

// A null pointer leaves the string empty.
AcString::AcString(const ACHAR* text)
{
    if (text)
        m_text = text;
}

// Exactly count characters are copied, so text must hold at least that many readable characters;
// null characters inside that range are kept.
AcString::AcString(const ACHAR* text, unsigned int count)
{
    if (text)
        m_text.assign(text, count);
}

// Assigning null empties the string.
AcString& AcString::operator=(const ACHAR* text)
{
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

std::string AcString::utf8() const { return zhost::wideToUtf8(m_text); }

AcString AcString::fromUtf8(const char* utf8)
{
    // A null pointer gives an empty string.
    return AcString(utf8 ? zhost::utf8ToWide(utf8) : std::wstring());
}

ACHAR AcString::getAt(int index) const
{
    // An index that is negative or past the end returns 0 instead of failing.
    if (index < 0 || static_cast<size_t>(index) >= m_text.size())
        return 0;
    return m_text[static_cast<size_t>(index)];
}

int AcString::compare(const ACHAR* other) const
{
    // Compares wchar_t values in order and reduces the result to -1, 0 or 1; null compares as the
    // empty string.
    int r = m_text.compare(other ? other : L"");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int AcString::compareNoCase(const ACHAR* other) const
{
    // Both sides are folded with ZDb::fold first, so e.g. L"ABC" and L"abc" compare as 0.
    int r = foldCase(m_text).compare(foldCase(other ? other : L""));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

AcString AcString::operator+(const AcString& other) const { return AcString(m_text + other.m_text); }

AcString AcString::operator+(const ACHAR* other) const
{
    // A null pointer adds nothing.
    return AcString(other ? m_text + other : m_text);
}

AcString AcString::operator+(ACHAR ch) const { return AcString(m_text + ch); }

AcString operator+(const ACHAR* a, const AcString& b)
{
    // A null left side gives a copy of b.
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
    // A null needle searches for the empty string, which is found at index 0.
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
    // A null or empty needle matches at the end: for L"abc" the result is 3.
    size_t i = m_text.rfind(text ? text : L"");
    return i == std::wstring::npos ? -1 : static_cast<int>(i);
}

bool AcString::startsWith(const ACHAR* prefix) const
{
    std::wstring p(prefix ? prefix : L"");
    // A null or empty prefix matches any string.
    return m_text.compare(0, p.size(), p) == 0 && m_text.size() >= p.size();
}

bool AcString::endsWith(const ACHAR* suffix) const
{
    std::wstring s(suffix ? suffix : L"");
    // The size test comes first, so m_text.size() - s.size() never wraps below zero.
    return m_text.size() >= s.size() && m_text.compare(m_text.size() - s.size(), s.size(), s) == 0;
}

AcString AcString::substr(int start, int count) const
{
    // A negative start counts as 0, a start at or past the end gives an empty string, and a
    // negative count means up to the end; e.g. for L"abcdef", (2, 3) gives L"cde" and (4, 10)
    // gives L"ef".
    if (start < 0)
        start = 0;
    if (static_cast<size_t>(start) >= m_text.size())
        return AcString();
    size_t n = count < 0 ? std::wstring::npos : static_cast<size_t>(count);
    return AcString(m_text.substr(static_cast<size_t>(start), n));
}

AcString AcString::substrRev(int count) const
{
    // Returns the last count characters, or the whole string when count exceeds its length; e.g.
    // L"abcdef" with 2 gives L"ef". A zero or negative count gives an empty string.
    if (count <= 0)
        return AcString();
    size_t n = std::min(m_text.size(), static_cast<size_t>(count));
    return AcString(m_text.substr(m_text.size() - n));
}

AcString& AcString::makeUpper()
{
    // The conversion goes through QString, so letters outside A to Z follow Qt's Unicode case
    // rules.
    m_text = QString::fromWCharArray(m_text.c_str(), static_cast<qsizetype>(m_text.size())).toUpper().toStdWString();
    return *this;
}

AcString& AcString::makeLower()
{
    m_text = QString::fromWCharArray(m_text.c_str(), static_cast<qsizetype>(m_text.size())).toLower().toStdWString();
    return *this;
}

// Strips characters matched by isWideBlank from both ends.
AcString& AcString::trim() { return trimRight().trimLeft(); }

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
    // An empty search text would match at every position, so nothing is replaced and 0 is
    // returned.
    if (f.empty())
        return 0;
    int count = 0;
    size_t pos = 0;
    while ((pos = m_text.find(f, pos)) != std::wstring::npos) {
        m_text.replace(pos, f.size(), t);
        // The search resumes after the inserted text, so that text is never searched again:
        // replacing L"a" with L"aa" in L"aa" gives L"aaaa" and returns 2.
        pos += t.size();
        ++count;
    }
    return count;
}

AcString& AcString::format(const ACHAR* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    // The formatted text replaces the whole content; appendFormat adds it to the end instead.
    m_text = zhost::formatWide(fmt, args);
    va_end(args);
    return *this;
}

AcString& AcString::formatV(const ACHAR* fmt, va_list args)
{
    // The caller keeps ownership of args and must still call va_end on it.
    m_text = zhost::formatWide(fmt, args);
    return *this;
}

AcString& AcString::appendFormat(const ACHAR* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    m_text += zhost::formatWide(fmt, args);
    va_end(args);
    return *this;
}
