/*
 * Converts a wchar_t view to a QString, copying 16-bit units directly where wchar_t is 32 bits and
 * every unit lies in the Basic Multilingual Plane outside the surrogate range.
 */
#include "Classes/Platform/WideText.h"

#include <cstdint>

QString WideText(std::wstring_view text)
{
    const auto decoded = [text] {
        return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
    };
    // UTF-16 already, or nothing to copy.
    if (sizeof(wchar_t) != 4 || text.empty() || text.front() == 0xFEFF)
        return decoded();
    QString result(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    for (const wchar_t unit : text) {
        const auto code = static_cast<uint32_t>(unit);
        // Such a unit abandons the partial copy and decodes the whole text with Qt instead.
        if (code > 0xFFFF || (code >= 0xD800 && code < 0xE000))
            return decoded();
        *out++ = static_cast<char16_t>(code);
    }
    return result;
}
