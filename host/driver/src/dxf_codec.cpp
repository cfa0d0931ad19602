// DXF string values: UTF-8 (AC1021+) or a Windows code page with \U+XXXX escapes (older
// files), and the caret notation DXF uses for control characters.
#include "zhost_dxf.h"

#include <cstdint>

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

std::wstring fromCodepage(std::string_view bytes, zhost::DxfCodepage codepage)
{
    std::wstring out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes) {
        if (b < 0x80)
            out += static_cast<ACHAR>(b);
        else if (codepage == zhost::DxfCodepage::kAnsi1251)
            out += static_cast<ACHAR>(kCp1251High[b - 0x80]);
        else if (b < 0xA0)
            out += static_cast<ACHAR>(kCp1252High[b - 0x80]);
        else
            out += static_cast<ACHAR>(b);
    }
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

// The code unit of "\U+XXXX" at s[i], or -1.
long escapeAt(const std::wstring& s, size_t i)
{
    if (i + 7 > s.size() || s[i] != L'\\' || (s[i + 1] != L'U' && s[i + 1] != L'u')
        || s[i + 2] != L'+')
        return -1;
    long v = 0;
    for (size_t k = i + 3; k < i + 7; ++k) {
        int h = hexValue(s[k]);
        if (h < 0)
            return -1;
        v = v * 16 + h;
    }
    return v;
}

} // namespace

std::string zhost::dxfEncodeString(const std::wstring& text)
{
    std::wstring caret;
    caret.reserve(text.size());
    for (ACHAR c : text) {
        auto u = static_cast<std::uint32_t>(c);
        if (u < 0x20) {
            caret += L'^';
            caret += static_cast<ACHAR>(u + 64);
        } else if (c == L'^') {
            caret += L"^ ";
        } else {
            caret += c;
        }
    }
    return wideToUtf8(caret);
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
            long unit = escapeAt(s, i);
            if (unit >= 0) {
                i += 7;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    long low = escapeAt(s, i);
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        s[w++] =
                            static_cast<ACHAR>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                        i += 7;
                        continue;
                    }
                    unit = 0xFFFD;
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    unit = 0xFFFD;
                }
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
