#pragma once

#include <string_view>

#include <QString>

// A host text as QString::fromWCharArray makes it. Text of the Basic Multilingual Plane, nearly
// all a drawing holds, is copied unit for unit; anything else (surrogate values, code points
// beyond the plane or out of range, a leading byte order mark) goes through Qt's decoder, whose
// UTF-32 path costs some thousand instructions a call.
QString WideText(std::wstring_view text);

// The same for a text that may be null (an empty text then).
inline QString WideText(const wchar_t* text)
{
    return text ? WideText(std::wstring_view(text)) : QString();
}
