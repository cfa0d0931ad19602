// AcString: the host's wide string. It holds a std::wstring, one Unicode code point per
// element (wchar_t is 32 bits). A default-constructed string is empty; the pointer accessors
// never return null ("" when empty).
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "adesk.h"

class AcString
{
public:
    AcString() = default;
    AcString(const ACHAR* text); // null gives the empty string
    AcString(const ACHAR* text, unsigned int count);
    AcString(const std::wstring& text) : m_text(text) {}
    AcString(std::wstring&& text) : m_text(std::move(text)) {}
    explicit AcString(ACHAR ch) : m_text(1, ch) {}
    AcString(const AcString&) = default;
    AcString(AcString&&) noexcept = default;
    AcString& operator=(const AcString&) = default;
    AcString& operator=(AcString&&) noexcept = default;
    AcString& operator=(const ACHAR* text);
    AcString& operator=(const std::wstring& text);

    // Never null.
    const ACHAR* kwszPtr() const { return m_text.c_str(); }
    const ACHAR* constPtr() const { return m_text.c_str(); }
    const ACHAR* kACharPtr() const { return m_text.c_str(); }
    const ACHAR* kTCharPtr() const { return m_text.c_str(); }
    operator const ACHAR*() const { return m_text.c_str(); }

    // Stand-in convenience: the text as a standard wide string.
    const std::wstring& wstring() const { return m_text; }
    // Stand-in convenience: UTF-8 (values that are no code point become U+FFFD).
    std::string utf8() const;
    static AcString fromUtf8(const char* utf8);

    bool isEmpty() const { return m_text.empty(); }
    // Number of code points.
    unsigned int length() const { return static_cast<unsigned int>(m_text.size()); }
    unsigned int tcharLength() const { return length(); }
    AcString& setEmpty()
    {
        m_text.clear();
        return *this;
    }

    ACHAR getAt(int index) const;

    // Comparisons: exact (code point by code point) or ignoring case.
    int compare(const ACHAR* other) const;
    int compare(const AcString& other) const { return compare(other.kwszPtr()); }
    int compareNoCase(const ACHAR* other) const;
    int compareNoCase(const AcString& other) const { return compareNoCase(other.kwszPtr()); }
    bool operator==(const AcString& other) const { return m_text == other.m_text; }
    bool operator!=(const AcString& other) const { return m_text != other.m_text; }
    bool operator==(const ACHAR* other) const { return compare(other) == 0; }
    bool operator!=(const ACHAR* other) const { return compare(other) != 0; }
    bool operator<(const AcString& other) const { return m_text < other.m_text; }
    bool operator>(const AcString& other) const { return m_text > other.m_text; }
    friend bool operator==(const ACHAR* a, const AcString& b) { return b.compare(a) == 0; }
    friend bool operator!=(const ACHAR* a, const AcString& b) { return b.compare(a) != 0; }

    AcString operator+(const AcString& other) const;
    AcString operator+(const ACHAR* other) const;
    AcString operator+(ACHAR ch) const;
    friend AcString operator+(const ACHAR* a, const AcString& b);
    AcString& operator+=(const AcString& other);
    AcString& operator+=(const ACHAR* other);
    AcString& operator+=(ACHAR ch);
    AcString& append(const AcString& other) { return *this += other; }
    AcString& append(const ACHAR* other) { return *this += other; }

    // Searching: index of the first (last) occurrence, -1 when absent.
    int find(ACHAR ch) const;
    int find(const ACHAR* text) const;
    int find(const AcString& text) const { return find(text.kwszPtr()); }
    int findRev(ACHAR ch) const;
    int findRev(const ACHAR* text) const;
    bool startsWith(const ACHAR* prefix) const;
    bool endsWith(const ACHAR* suffix) const;

    // Parts: substr(pos) is the text from pos to the end; a count of -1 means "to the end".
    AcString substr(int start, int count = -1) const;
    AcString mid(int start, int count = -1) const { return substr(start, count); }
    AcString substrRev(int count) const;
    AcString left(int count) const { return substr(0, count); }
    AcString right(int count) const { return substrRev(count); }

    AcString& makeUpper();
    AcString& makeLower();
    AcString& trim();
    AcString& trimLeft();
    AcString& trimRight();
    // Replaces every occurrence; returns the number of replacements.
    int replace(const ACHAR* from, const ACHAR* to);

    // printf-like formatting. Directives: %ls and %s (const ACHAR*), %hs (UTF-8 const char*),
    // %c/%lc, %d %i %u %x %X %o with the h, l, ll, z length modifiers, %f %e %g (and upper
    // case), %p, %%; flags, width and precision as in printf (also '*').
    AcString& format(const ACHAR* fmt, ...);
    AcString& formatV(const ACHAR* fmt, va_list args);
    AcString& appendFormat(const ACHAR* fmt, ...);

private:
    std::wstring m_text;
};

namespace zhost {
// The formatter behind AcString::format and acutPrintf (directives as listed above).
std::wstring formatWide(const ACHAR* fmt, va_list args);
std::wstring formatWideV(const ACHAR* fmt, ...);
// UTF-8 <-> wide, one code point per element; bad input becomes U+FFFD, never an error.
std::wstring utf8ToWide(std::string_view utf8);
// The character of utf8 at byte i, i moved past it: a byte that starts no valid sequence is
// U+FFFD and moves i by one, as utf8ToWide reads it.
char32_t nextUtf8(std::string_view utf8, size_t& i);
std::string wideToUtf8(const std::wstring& wide);
// Appends the UTF-8 bytes of c as it is (no check: a surrogate gets its three bytes).
void appendUtf8(std::string& out, char32_t c);
} // namespace zhost
