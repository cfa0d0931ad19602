// acutPrintf: the directives are parsed here because C's wide printf reads %s as a narrow
// string and has no %hs, while the host's %s and %ls take wide text and %hs narrow UTF-8.
#include "app_internal.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

#include "aced.h"

namespace zhost::detail {

namespace {

// Numbers are written in the C locale whatever the process's locale is (Qt sets it from the
// environment), so a command line reads the same everywhere.
class CLocaleScope {
public:
    CLocaleScope()
    {
        // The C locale object is made once per process, on first use, and every later scope reuses
        // it; if newlocale fails, cLocale stays null and numbers are written in whatever locale
        // the thread already has.
        static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (cLocale)
            m_previous = uselocale(cLocale);
    }
    // uselocale returned the thread's previous locale (LC_GLOBAL_LOCALE when the thread followed
    // the global one), so restoring it here puts back exactly what was active; a null m_previous
    // means nothing was switched and nothing is restored.
    ~CLocaleScope()
    {
        if (m_previous)
            uselocale(m_previous);
    }
    // Copying is barred so that only one object restores a given previous locale.
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous = static_cast<locale_t>(nullptr);
};

// One parsed directive: flags holds each of "-+ #0" at most once, in first-seen order; width and
// precision are -1 when absent; length holds the raw length letters such as "hh" or "ll";
// conversion is the letter that ends the directive.
struct Spec {
    std::string flags;
    int width = -1;
    int precision = -1;
    std::string length;
    wchar_t conversion = 0;
};

bool hasFlag(const Spec& s, char f)
{
    return s.flags.find(f) != std::string::npos;
}

// Rebuilds a narrow snprintf directive from the parsed flags, width and precision, with the
// caller's length and conversion in place of the originals; e.g. "%-8hd" yields "%-8lld", because
// every signed value is widened to long long before printing.
std::string narrowSpec(const Spec& s, const char* length, char conversion)
{
    std::string f = "%" + s.flags;
    if (s.width >= 0)
        f += std::to_string(s.width);
    if (s.precision >= 0)
        f += "." + std::to_string(s.precision);
    f += length;
    f += conversion;
    return f;
}

// snprintf first writes into the 128-byte buffer and returns the full length; only when the text
// does not fit is it formatted again into a string of n+1 bytes and then cut back to n. A zero or
// negative n leaves the result empty. Each byte is widened unchanged into a wchar_t, which keeps
// the ASCII digits, signs and letters that snprintf writes.
template <class T>
std::wstring formatNumber(const std::string& spec, T value)
{
    CLocaleScope cLocale;
    char buffer[128];
    int n = std::snprintf(buffer, sizeof buffer, spec.c_str(), value);
    std::string text;
    if (n >= static_cast<int>(sizeof buffer)) {
        text.resize(static_cast<size_t>(n) + 1);
        std::snprintf(text.data(), text.size(), spec.c_str(), value);
        text.resize(static_cast<size_t>(n));
    } else if (n > 0) {
        text.assign(buffer, static_cast<size_t>(n));
    }
    return std::wstring(text.begin(), text.end());
}

// Applies printf's string rules in wide characters. Precision first cuts the text to at most that
// many units, then width pads it with spaces, on the right when '-' is set and on the left
// otherwise; e.g. width 6, precision 3, '-' and L"abcdef" give L"abc   ". The '0' flag is not
// applied here.
void appendPadded(std::wstring& out, const std::wstring& text, const Spec& s)
{
    std::wstring body = text;
    if (s.precision >= 0 && body.size() > static_cast<size_t>(s.precision))
        body.resize(static_cast<size_t>(s.precision));
    const size_t width = s.width > 0 ? static_cast<size_t>(s.width) : 0;
    if (body.size() >= width) {
        out += body;
    } else if (hasFlag(s, '-')) {
        out += body;
        out.append(width - body.size(), L' ');
    } else {
        out.append(width - body.size(), L' ');
        out += body;
    }
}

} // namespace

// Walks the format once, copying plain text and reading one argument per directive in order; a '*'
// width or precision takes its int before the value. Numbers go through formatNumber, and text and
// characters through appendPadded.
std::wstring formatWide(const wchar_t* format, va_list args)
{
    std::wstring out;
    if (!format)
        return out;
    const wchar_t* p = format;
    while (*p) {
        if (*p != L'%') {
            out += *p++;
            continue;
        }
        const wchar_t* start = p++;
        if (*p == L'%') {
            out += L'%';
            ++p;
            continue;
        }
        Spec s;
        // The same flag may appear more than once in the format, but it is stored only once.
        while (*p == L'-' || *p == L'+' || *p == L' ' || *p == L'#' || *p == L'0') {
            if (!hasFlag(s, static_cast<char>(*p)))
                s.flags += static_cast<char>(*p);
            ++p;
        }
        if (*p == L'*') {
            int w = va_arg(args, int);
            // As in printf, a negative '*' width means left alignment at the absolute width: -5
            // becomes the '-' flag with width 5.
            if (w < 0) {
                if (!hasFlag(s, '-'))
                    s.flags += '-';
                w = -w;
            }
            s.width = w;
            ++p;
        } else if (*p >= L'0' && *p <= L'9') {
            s.width = 0;
            while (*p >= L'0' && *p <= L'9')
                s.width = s.width * 10 + (*p++ - L'0');
        }
        if (*p == L'.') {
            ++p;
            // A bare '.' with no digits after it means precision 0.
            s.precision = 0;
            if (*p == L'*') {
                const int prec = va_arg(args, int);
                // A negative '*' precision counts as no precision.
                s.precision = prec < 0 ? -1 : prec;
                ++p;
            } else {
                while (*p >= L'0' && *p <= L'9')
                    s.precision = s.precision * 10 + (*p++ - L'0');
            }
        }
        // All length letters are gathered into one string and matched as a whole below, so an
        // unlisted mix such as "lh" falls through to the plain int or unsigned int read.
        while (*p == L'h' || *p == L'l' || *p == L'L' || *p == L'z' || *p == L'j' || *p == L't')
            s.length += static_cast<char>(*p++);
        s.conversion = *p;
        if (!s.conversion) {
            // A directive cut off by the end of the text is written as it stands.
            out += start;
            break;
        }
        ++p;
        switch (s.conversion) {
        case L'd':
        case L'i': {
            // Each length reads the type the caller's argument was promoted to, then hh and h
            // narrow it back; e.g. 300 passed to %hhd prints 44.
            long long v;
            if (s.length == "hh")
                v = static_cast<signed char>(va_arg(args, int));
            else if (s.length == "h")
                v = static_cast<short>(va_arg(args, int));
            else if (s.length == "l")
                v = va_arg(args, long);
            else if (s.length == "ll" || s.length == "j")
                v = va_arg(args, long long);
            else if (s.length == "z" || s.length == "t")
                v = static_cast<long long>(va_arg(args, ptrdiff_t));
            else
                v = va_arg(args, int);
            out += formatNumber(narrowSpec(s, "ll", 'd'), v);
            break;
        }
        case L'u':
        case L'x':
        case L'X':
        case L'o': {
            unsigned long long v;
            if (s.length == "hh")
                v = static_cast<unsigned char>(va_arg(args, unsigned int));
            else if (s.length == "h")
                v = static_cast<unsigned short>(va_arg(args, unsigned int));
            else if (s.length == "l")
                v = va_arg(args, unsigned long);
            else if (s.length == "ll" || s.length == "j")
                v = va_arg(args, unsigned long long);
            else if (s.length == "z" || s.length == "t")
                v = va_arg(args, size_t);
            else
                v = va_arg(args, unsigned int);
            out += formatNumber(narrowSpec(s, "ll", static_cast<char>(s.conversion)), v);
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
            // Only L selects long double; l is accepted and has no effect, since float and double
            // arguments both arrive as double.
            if (s.length == "L") {
                const long double v = va_arg(args, long double);
                out += formatNumber(narrowSpec(s, "L", static_cast<char>(s.conversion)), v);
            } else {
                const double v = va_arg(args, double);
                out += formatNumber(narrowSpec(s, "", static_cast<char>(s.conversion)), v);
            }
            break;
        }
        case L'c': {
            const int v = va_arg(args, int);
            // With h the int is cut to one byte and widened as unsigned, so byte values 0x80 to
            // 0xFF stay positive.
            wchar_t ch = s.length == "h" ? static_cast<wchar_t>(static_cast<unsigned char>(v))
                                         : static_cast<wchar_t>(v);
            // Precision means nothing for %c; dropping it lets "%.0c" still write the character
            // instead of an empty string.
            Spec padding = s;
            padding.precision = -1;
            appendPadded(out, std::wstring(1, ch), padding);
            break;
        }
        case L's':
        case L'S': {
            std::wstring text;
            // %hs is narrow UTF-8; %s, %ls and %S are wide, as on the host.
            if (s.length == "h") {
                const char* narrow = va_arg(args, const char*);
                // A null pointer writes "(null)" for both narrow and wide strings, padded and cut
                // like any other text.
                text = narrow ? fromUtf8(narrow) : std::wstring(L"(null)");
            } else {
                const wchar_t* wide = va_arg(args, const wchar_t*);
                text = wide ? std::wstring(wide) : std::wstring(L"(null)");
            }
            appendPadded(out, text, s);
            break;
        }
        case L'p': {
            const void* v = va_arg(args, void*);
            // Precision is dropped for pointers; flags and width still go into the directive, and
            // snprintf chooses the pointer's text.
            Spec plain = s;
            plain.precision = -1;
            out += formatNumber(narrowSpec(plain, "", 'p'), v);
            break;
        }
        case L'n':
            // Writing through a pointer taken from the format is never done.
            (void)va_arg(args, void*);
            break;
        default:
            // Unknown directive: written as it stands, no argument taken.
            out.append(start, p);
            break;
        }
    }
    return out;
}

} // namespace zhost::detail

// Returns the count of wchar_t units in the formatted text, which is the text handed to
// writePrinted.
int acutPrintf(const ACHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::wstring text = zhost::detail::formatWide(format, args);
    va_end(args);
    zhost::detail::writePrinted(text);
    return static_cast<int>(text.size());
}
