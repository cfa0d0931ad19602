// DXF string values: UTF-8 (AC1021+) or a Windows code page with \U+XXXX escapes (older
// files), and the caret notation DXF uses for control characters.
#include "zhost_dxf.h"

#include <cstdint>
#include <functional>

namespace {

// Windows-1252, 0x80..0x9F (the rest is Latin-1); undefined bytes keep their value.
const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Windows-1251, 0x80..0xFF.
const char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

ACHAR codepageChar(unsigned char b, zhost::DxfCodepage codepage)
{
    if (b < 0x80)
        return static_cast<ACHAR>(b);
    if (codepage == zhost::DxfCodepage::kAnsi1251)
        return static_cast<ACHAR>(kCp1251High[b - 0x80]);
    if (b < 0xA0)
        return static_cast<ACHAR>(kCp1252High[b - 0x80]);
    return static_cast<ACHAR>(b);
}

std::wstring fromCodepage(std::string_view bytes, zhost::DxfCodepage codepage)
{
    std::wstring out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes)
        out += codepageChar(b, codepage);
    return out;
}

int hexValue(ACHAR c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return -1;
}

// The code unit of "\U+XXXX" at s[i], or -1. s is a wide string or the bytes of a value: an
// escape is ASCII, so it reads the same before and after the code page.
template <class Text>
long escapeAt(const Text& s, size_t i)
{
    if (i + 7 > s.size() || s[i] != '\\' || (s[i + 1] != 'U' && s[i + 1] != 'u') || s[i + 2] != '+')
        return -1;
    long v = 0;
    for (size_t k = i + 3; k < i + 7; ++k) {
        int h = hexValue(static_cast<ACHAR>(s[k]));
        if (h < 0)
            return -1;
        v = v * 16 + h;
    }
    return v;
}

// The character of the "\\U+XXXX" escape at s[i] (a surrogate pair's two joined, a lone
// surrogate U+FFFD), i moved past it; -1, i unmoved, where none stands.
template <class Text>
long escapedChar(const Text& s, size_t& i)
{
    long unit = escapeAt(s, i);
    if (unit < 0)
        return -1;
    i += 7;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        const long low = escapeAt(s, i);
        if (low >= 0xDC00 && low <= 0xDFFF) {
            i += 7;
            return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        return 0xFFFD;
    }
    return unit >= 0xDC00 && unit <= 0xDFFF ? 0xFFFD : unit;
}

// How far a long value is read between two reports of what is read.
constexpr size_t kReadStep = size_t{1} << 20;

// The bytes of the pieces of one value read as one; a position is found from the last one asked
// for, as the reader moves on a few bytes at a time.
class JoinedBytes
{
public:
    explicit JoinedBytes(const std::vector<std::string_view>& pieces) : m_pieces(pieces)
    {
        for (std::string_view p : pieces)
            m_size += p.size();
    }
    size_t size() const { return m_size; }
    unsigned char operator[](size_t at) const
    {
        while (at < m_start)
            m_start -= m_pieces[--m_piece].size();
        while (at >= m_start + m_pieces[m_piece].size())
            m_start += m_pieces[m_piece++].size();
        return static_cast<unsigned char>(m_pieces[m_piece][at - m_start]);
    }

private:
    const std::vector<std::string_view>& m_pieces;
    size_t m_size = 0;
    mutable size_t m_piece = 0;
    mutable size_t m_start = 0; // of m_piece
};

// An older code page's value read as dxfDecodeString reads it, each character handed to put.
// passed(i) is told now and then that the bytes before i are read.
template <class Put, class Passed>
void decodeCodepage(const JoinedBytes& s, zhost::DxfCodepage codepage, Put&& put, Passed&& passed)
{
    size_t next = kReadStep;
    for (size_t i = 0; i < s.size();) {
        if (i >= next) {
            passed(i);
            next = i + kReadStep;
        }
        const unsigned char c = s[i];
        if (c == '^' && i + 1 < s.size()) {
            const unsigned char n = s[i + 1];
            if (n == ' ' || (n >= 0x40 && n <= 0x5F)) {
                put(n == ' ' ? U'^' : static_cast<char32_t>(n - 64));
                i += 2;
                continue;
            }
        }
        if (c == '\\') {
            const long unit = escapedChar(s, i);
            if (unit >= 0) {
                put(static_cast<char32_t>(unit));
                continue;
            }
        }
        put(static_cast<char32_t>(codepageChar(c, codepage)));
        ++i;
    }
    passed(s.size());
}

size_t utf8Length(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

} // namespace

std::string zhost::dxfEncodeString(const std::wstring& text)
{
    std::string out;
    dxfAppendEncoded(out, wideToUtf8(text));
    return out;
}

void zhost::dxfAppendEncoded(std::string& out, std::string_view utf8)
{
    // Read as utf8ToWide reads it (a byte of no character is U+FFFD), written back as
    // wideToUtf8 would write it: the text a wide string of it would give.
    for (size_t i = 0; i < utf8.size();) {
        const char32_t c = nextUtf8(utf8, i);
        if (c < 0x20) {
            out += '^';
            out += static_cast<char>(c + 64);
        } else if (c == U'^') {
            out += "^ ";
        } else {
            appendUtf8(out, c);
        }
    }
}

std::string zhost::dxfSpelledUtf8(std::string_view value, DxfCodepage codepage)
{
    if (codepage == DxfCodepage::kUtf8)
        return std::string(value);
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size();) {
        const long escaped = value[i] == '\\' ? escapedChar(value, i) : -1;
        if (escaped < 0) {
            appendUtf8(out, static_cast<char32_t>(
                                codepageChar(static_cast<unsigned char>(value[i++]), codepage)));
        } else if (escaped < 0x20 || escaped == '^') {
            // An escaped caret or control character would read as caret notation: spelled so.
            dxfAppendEncoded(out, std::string(1, static_cast<char>(escaped)));
        } else {
            appendUtf8(out, static_cast<char32_t>(escaped));
        }
    }
    return out;
}

bool zhost::dxfSpelledOtherwise(std::string_view value)
{
    for (size_t i = 0; i < value.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c < 0x20)
            return true;
        if (c != '^')
            continue;
        const unsigned char n = i + 1 < value.size() ? static_cast<unsigned char>(value[i + 1]) : 0;
        if (n != ' ' && (n < 0x40 || n > 0x5F))
            return true;
        ++i;
    }
    return false;
}

std::wstring zhost::dxfDecodeString(std::string_view value, DxfCodepage codepage)
{
    const bool escapes = codepage != DxfCodepage::kUtf8;
    std::wstring s = escapes ? fromCodepage(value, codepage) : utf8ToWide(value);
    // Undone in place: what is written never passes what is read, so a long string is held
    // once.
    size_t w = 0;
    for (size_t i = 0; i < s.size();) {
        ACHAR c = s[i];
        if (c == L'^' && i + 1 < s.size()) {
            ACHAR n = s[i + 1];
            if (n == L' ') {
                s[w++] = L'^';
                i += 2;
                continue;
            }
            if (n >= 0x40 && n <= 0x5F) {
                s[w++] = static_cast<ACHAR>(n - 64);
                i += 2;
                continue;
            }
        }
        if (escapes && c == L'\\') {
            const long unit = escapedChar(s, i);
            if (unit >= 0) {
                s[w++] = static_cast<ACHAR>(unit);
                continue;
            }
        }
        s[w++] = c;
        ++i;
    }
    s.resize(w);
    return s;
}

std::string zhost::dxfDecodeUtf8(std::string value)
{
    size_t w = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '^' && i + 1 < value.size()) {
            const char n = value[i + 1];
            if (n == ' ') {
                ++i;
            } else if (n >= 0x40 && n <= 0x5F) {
                c = static_cast<char>(n - 64);
                ++i;
            }
        }
        value[w++] = c;
    }
    value.resize(w);
    return value;
}

std::string zhost::dxfDecodeToUtf8(const std::vector<std::string_view>& pieces,
                                   DxfCodepage codepage,
                                   const std::function<void(std::string_view)>& read)
{
    const auto report = [&](std::string_view bytes) {
        if (read)
            read(bytes);
    };
    size_t size = 0;
    for (std::string_view p : pieces)
        size += p.size();
    std::string out;
    if (codepage == DxfCodepage::kUtf8) {
        // Carets are undone in place: the pieces are copied as they are.
        out.reserve(size);
        for (std::string_view p : pieces) {
            for (size_t at = 0; at < p.size(); at += kReadStep) {
                out += p.substr(at, kReadStep);
                report(p.substr(0, at + kReadStep));
            }
        }
        return dxfDecodeUtf8(std::move(out));
    }
    const JoinedBytes bytes(pieces);
    size = 0;
    decodeCodepage(
        bytes, codepage, [&](char32_t c) { size += utf8Length(c); }, [](size_t) {});
    out.reserve(size);
    size_t whole = 0, start = 0; // the pieces read whole, where the next one starts
    decodeCodepage(
        bytes, codepage, [&](char32_t c) { appendUtf8(out, c); },
        [&](size_t upTo) {
            for (; whole < pieces.size() && start + pieces[whole].size() <= upTo; ++whole) {
                report(pieces[whole]);
                start += pieces[whole].size();
            }
            if (whole < pieces.size() && upTo > start)
                report(pieces[whole].substr(0, upTo - start));
        });
    return out;
}
