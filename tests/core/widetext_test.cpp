// Host texts made into QStrings: the copied fast path gives exactly what Qt's decoder gives.
#include "Classes/Platform/WideText.h"

#include <gtest/gtest.h>

#include <string>

#include "zentatest.h"

namespace {

// A case name and its wide text. wchar_t is 32 bits on some platforms and 16 on others, so one
// unit is a whole code point on the first and a UTF-16 unit on the second.
struct Wide
{
    const char* name;
    std::wstring text;
};

class WideTextCase : public ::testing::TestWithParam<Wide>
{
};

TEST_P(WideTextCase, IsWhatFromWCharArrayMakes)
{
    const std::wstring& text = GetParam().text;
    // QString::fromWCharArray is the reference: WideText must match it in content, length and
    // nullness for every case, malformed units included.
    const QString expected = QString::fromWCharArray(text.data(), qsizetype(text.size()));
    const QString made = WideText(text);
    EXPECT_EQ(made, expected);
    EXPECT_EQ(made.size(), expected.size());
    EXPECT_EQ(made.isNull(), expected.isNull());
}

// Builds texts unit by unit so that values no wide literal may hold, such as lone surrogates or
// units above 0x10FFFF, can be tested. With a signed 32-bit wchar_t, 0xFFFFFFFF becomes -1.
std::wstring withUnits(std::initializer_list<unsigned> units)
{
    std::wstring text;
    for (unsigned unit : units)
        text += static_cast<wchar_t>(unit);
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WideTextCase,
    ::testing::Values(Wide{"empty", L""}, Wide{"ascii", L"Extron DTP HDMI 4K 330 Tx"},
                      Wide{"latin and cyrillic", L"Gr\u00f6\u00dfe \u0448\u043a\u0430\u0444"},
                      Wide{"embedded nul", std::wstring(L"a\0b", 3)},
                      Wide{"beyond the plane", withUnits({'x', 0x1F600, 'y'})},
                      Wide{"lone high surrogate", withUnits({'a', 0xD800, 'b'})},
                      Wide{"lone low surrogate", withUnits({0xDFFF})},
                      Wide{"out of range", withUnits({'a', 0x110000})},
                      Wide{"negative unit", withUnits({'a', 0xFFFFFFFFu})},
                      Wide{"leading byte order mark", withUnits({0xFEFF, 'a'})},
                      Wide{"inner byte order mark", withUnits({'a', 0xFEFF})},
                      Wide{"swapped mark first", withUnits({0xFFFE, 'a'})},
                      Wide{"last of the plane", withUnits({0xFFFF, 0xE000, 0xD7FF})}),
    zentatest::CaseName());

TEST(WideTextNull, NullGivesAnEmptyText)
{
    // A null pointer must give an empty text rather than be read.
    EXPECT_TRUE(WideText(static_cast<const wchar_t*>(nullptr)).isEmpty());
    EXPECT_EQ(WideText(L"abc"), QStringLiteral("abc"));
}

} // namespace
