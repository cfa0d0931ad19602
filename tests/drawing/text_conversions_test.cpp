// Text conversions between toolkit strings, host wide strings and UTF-8, and the cable end
// string. Wide strings hold one code point per element; nothing here ever throws.
#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include "Classes/Attributes/CommonMethods.h"
#include "Classes/AutoCAD/AutoCADLayers.h"
#include "zentatest.h"

namespace {

// Builds a string from numeric byte values, so cases can hold byte runs that aren't valid UTF-8
// without writing them as string-literal hex escapes.
std::string bytes(std::initializer_list<unsigned char> list)
{
    return std::string(list.begin(), list.end());
}

// One decoder case: the raw UTF-8 bytes and the wide string expected, with one element per code
// point.
struct DecodeCase
{
    const char* name;
    std::string utf8;
    std::wstring wide;
};

// Tests are listed by the case name, not by bytes.
void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class Utf8Decoding : public ::testing::TestWithParam<DecodeCase>
{
};

// Both the direct decoder and toAcString must give the same wide string, so layer names decode
// exactly like other text.
TEST_P(Utf8Decoding, DecodesWithReplacement)
{
    const DecodeCase& c = GetParam();
    std::wstring got;
    EXPECT_NO_THROW(got = CommonMethods::Utf8ToWstring(c.utf8)) << c.name;
    EXPECT_EQ(got, c.wide) << c.name;
    // The layer names go through the same decoder.
    EXPECT_EQ(toAcString(c.utf8).wstring(), c.wide) << c.name;
}

// Each byte of a sequence that can never become valid is replaced on its own: overlong C0 AF gives
// two U+FFFD, and surrogate ED A0 80 gives three. A valid prefix cut short counts as one: F0 9F 98
// followed by 'A' gives U+FFFD then 'A'. The literals "...\x80" "B" are split because a hex escape
// would otherwise also take the 'B'.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Decoding,
    ::testing::Values(
        DecodeCase{"ascii", "Device_Border", L"Device_Border"}, DecodeCase{"empty", "", L""},
        DecodeCase{"cyrillic", "\xD0\x90\xD1\x83\xD0\xB4\xD0\xB8\xD0\xBE",
                   L"\u0410\u0443\u0434\u0438\u043E"},
        DecodeCase{"umlaut", "M\xC3\xBCller", L"M\u00FCller"},
        DecodeCase{"emoji is one element",
                   "A\xF0\x9F\x98\x80"
                   "B",
                   std::wstring{L'A', wchar_t(0x1F600), L'B'}},
        DecodeCase{"C3 28", bytes({0xC3, 0x28}), std::wstring{wchar_t(0xFFFD), L'('}},
        DecodeCase{"truncated at end", bytes({0x41, 0xE2, 0x82}),
                   std::wstring{L'A', wchar_t(0xFFFD)}},
        DecodeCase{"lone continuation", bytes({0x80, 0x41}), std::wstring{wchar_t(0xFFFD), L'A'}},
        DecodeCase{"overlong slash", bytes({0xC0, 0xAF}), std::wstring(2, wchar_t(0xFFFD))},
        DecodeCase{"overlong three bytes", bytes({0xE0, 0x80, 0xAF}),
                   std::wstring(3, wchar_t(0xFFFD))},
        DecodeCase{"encoded surrogate", bytes({0xED, 0xA0, 0x80}),
                   std::wstring(3, wchar_t(0xFFFD))},
        DecodeCase{"above U+10FFFF", bytes({0xF4, 0x90, 0x80, 0x80}),
                   std::wstring(4, wchar_t(0xFFFD))},
        DecodeCase{"invalid lead byte", bytes({0xFF, 0x41}), std::wstring{wchar_t(0xFFFD), L'A'}},
        DecodeCase{"cut four-byte sequence", bytes({0xF0, 0x9F, 0x98, 0x41}),
                   std::wstring{wchar_t(0xFFFD), L'A'}},
        DecodeCase{"highest code point", bytes({0xF4, 0x8F, 0xBF, 0xBF}),
                   std::wstring{wchar_t(0x10FFFF)}}),
    zentatest::CaseName());

// One encoder case: wide input and the exact UTF-8 bytes expected.
struct EncodeCase
{
    const char* name;
    std::wstring wide;
    std::string utf8;
};

// Tests are listed by the case name, not by bytes.
void PrintTo(const EncodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class WideEncoding : public ::testing::TestWithParam<EncodeCase>
{
};

TEST_P(WideEncoding, EncodesWithReplacement)
{
    const EncodeCase& c = GetParam();
    std::string got;
    EXPECT_NO_THROW(got = CommonMethods::AcStringToStdString(AcString(c.wide))) << c.name;
    EXPECT_EQ(got, c.utf8) << c.name;
}

// A high surrogate followed by a low one is joined into a single code point: D83D, DE00 gives
// 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is F0 9F 98 80. A lone surrogate, a value above
// 0x10FFFF, or -1 (outside the range whether wchar_t is signed or not) each becomes the three
// bytes EF BF BD.
INSTANTIATE_TEST_SUITE_P(
    Table, WideEncoding,
    ::testing::Values(
        EncodeCase{"empty", L"", ""}, EncodeCase{"ascii", L"SYSNAME", "SYSNAME"},
        EncodeCase{"cyrillic", L"\u0410\u0443\u0434\u0438\u043E",
                   "\xD0\x90\xD1\x83\xD0\xB4\xD0\xB8\xD0\xBE"},
        EncodeCase{"emoji code point", std::wstring{L'A', wchar_t(0x1F600), L'B'},
                   "A\xF0\x9F\x98\x80"
                   "B"},
        EncodeCase{"surrogate pair joined", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)},
                   "\xF0\x9F\x98\x80"},
        EncodeCase{"lone high surrogate", std::wstring{L'x', wchar_t(0xD83D), L'y'},
                   "x\xEF\xBF\xBDy"},
        EncodeCase{"lone low surrogate", std::wstring{wchar_t(0xDE00)}, "\xEF\xBF\xBD"},
        EncodeCase{"above U+10FFFF", std::wstring{wchar_t(0x110000)}, "\xEF\xBF\xBD"},
        EncodeCase{"negative element", std::wstring{wchar_t(-1)}, "\xEF\xBF\xBD"}),
    zentatest::CaseName());

// QString counts UTF-16 units and AcString counts code points, so the emoji has a different length
// in each form, yet every conversion must rebuild the same text.
TEST(TextConversions, EmojiRoundTripsThroughEveryForm)
{
    const QString original = QString::fromUtf8("A\xF0\x9F\x98\x80"
                                               "B");
    // ASSERT stops the test here, because the later index and length checks depend on this split.
    ASSERT_EQ(original.size(), 4); // A, two surrogate halves, B

    const AcString host = CommonMethods::formatQStringToAcString(original);
    ASSERT_EQ(host.length(), 3u);
    EXPECT_EQ(host.getAt(1), wchar_t(0x1F600));

    const std::string utf8 = CommonMethods::AcStringToStdString(host);
    EXPECT_EQ(utf8, "A\xF0\x9F\x98\x80"
                    "B");
    // fromStdString decodes UTF-8, so equality shows the encoder produced the same bytes Qt would.
    EXPECT_EQ(QString::fromStdString(utf8), original);
    EXPECT_EQ(CommonMethods::Utf8ToWstring(utf8), host.wstring());
    // fromWCharArray reads up to the terminator and must turn the single 0x1F600 element back into
    // the two-unit pair.
    EXPECT_EQ(QString::fromWCharArray(host.kwszPtr()), original);
}

// A lone high surrogate can't form a code point, so it is replaced by U+FFFD in the wide string
// and by EF BF BD in UTF-8.
TEST(TextConversions, LoneSurrogateOfToolkitStringBecomesReplacement)
{
    QString text = QStringLiteral("a");
    text.append(QChar(0xD800));
    text.append(QStringLiteral("b"));
    const AcString host = CommonMethods::formatQStringToAcString(text);
    EXPECT_EQ(host.wstring(), (std::wstring{L'a', wchar_t(0xFFFD), L'b'}));
    EXPECT_EQ(CommonMethods::AcStringToStdString(host), "a\xEF\xBF\xBD"
                                                        "b");
}

// The buffer has one element per code point plus a trailing L'\0'. ü is the single element 0xFC.
// An empty QString still yields a one-element buffer holding only the terminator.
TEST(TextConversions, WideBufferHoldsCodePointsAndTerminator)
{
    const std::vector<wchar_t> buffer =
        CommonMethods::QStringToWCharBuffer(QString::fromUtf8("R\xC3\xBC\xF0\x9F\x98\x80"));
    EXPECT_EQ(buffer, (std::vector<wchar_t>{L'R', wchar_t(0xFC), wchar_t(0x1F600), L'\0'}));
    EXPECT_EQ(CommonMethods::QStringToWCharBuffer(QString()), std::vector<wchar_t>{L'\0'});
}

// formatStringToAcString joins its items with no separator, so empty items add nothing and an
// empty list gives an empty string.
TEST(TextConversions, ListConcatenation)
{
    EXPECT_TRUE(CommonMethods::formatStringToAcString({}).isEmpty());
    EXPECT_EQ(CommonMethods::formatStringToAcString({"CAB", "", "12"}).wstring(), L"CAB12");
    EXPECT_EQ(CommonMethods::formatQStringToAcString(QString()).wstring(), L"");
}

// MakeXDataString writes sysname|connector|port||location|model. The fourth field is always empty
// and connectorLayer is never written, so a default ConnectorInfo gives five bars.
TEST(CableEndString, JoinsFiveFieldsWithEmptyFourth)
{
    ConnectorInfo info;
    EXPECT_EQ(CommonMethods::MakeXDataString(info).wstring(), L"|||||");

    info.sysname = L"CAM1";
    info.location = L"R1, Unit 5, FRONT";
    info.connector = L"SDI";
    info.port = L"Out 1";
    info.model = L"Sony X1";
    info.connectorLayer = L"VideoD";
    EXPECT_EQ(CommonMethods::MakeXDataString(info).wstring(),
              L"CAM1|SDI|Out 1||R1, Unit 5, FRONT|Sony X1");

    info.sysname = std::wstring{L'C', wchar_t(0x1F600)};
    info.model = L"Panel";
    // Reading the result as UTF-8 shows the emoji in sysname stays one code point (F0 9F 98 80)
    // through the cable end string.
    EXPECT_EQ(CommonMethods::AcStringToStdString(CommonMethods::MakeXDataString(info)),
              "C\xF0\x9F\x98\x80|SDI|Out 1||R1, Unit 5, FRONT|Panel");
}

} // namespace
