// acutPrintf: the host's directives, parsed by the stand-in.
#include "zentatest.h"

#include <clocale>
#include <functional>

#include "arxhost.h"

namespace {

// Expected is what both printed() and transcript() must hold after the call runs.
struct PrintCase
{
    const char* name;
    std::function<int()> print;
    std::string expected; // UTF-8
};

} // namespace

using AppPrintf = ZentaTest;

TEST_F(AppPrintf, DirectivesTable)
{
    // Here %s takes a wide string like %ls, while %hs takes narrow UTF-8. %c takes a wide
    // character and comes out as UTF-8. Null string arguments print "(null)", invalid UTF-8 bytes
    // become U+FFFD, and an unknown directive or a trailing lone % is copied as written. Width,
    // precision, flags and a star width work for numbers and wide strings alike.
    const PrintCase cases[] = {
        {"wide %ls", [] { return acutPrintf(L"%ls|%ls", L"a", L"b"); }, "a|b"},
        {"%s is wide", [] { return acutPrintf(L"\nLayer issues '%s'", L"Device_Border"); },
         "\nLayer issues 'Device_Border'"},
        {"%hs is narrow UTF-8",
         [] {
             return acutPrintf(L"\nException: %hs", "b\xC3\xA4"
                                                    "d");
         },
         "\nException: b\xC3\xA4"
         "d"},
        {"%ld", [] { return acutPrintf(L"item %ld.", 123456789012L); }, "item 123456789012."},
        {"%lu", [] { return acutPrintf(L"Number of polylines selected: %lu\n", 4294967296UL); },
         "Number of polylines selected: 4294967296\n"},
        {"%d negative", [] { return acutPrintf(L"%d", -42); }, "-42"},
        {"width and flags", [] { return acutPrintf(L"[%5d|%-5d|%05d|%+d]", 42, 42, 42, 42); },
         "[   42|42   |00042|+42]"},
        {"%f", [] { return acutPrintf(L"%f", 1.5); }, "1.500000"},
        {"%.2f", [] { return acutPrintf(L"%.2f", 3.14159); }, "3.14"},
        {"%g", [] { return acutPrintf(L"%g %g", 0.0001, 1e20); }, "0.0001 1e+20"},
        {"%%", [] { return acutPrintf(L"100%%"); }, "100%"},
        {"%x and %c", [] { return acutPrintf(L"%x %X %c", 255, 255, L'\u20AC'); },
         "ff FF \xE2\x82\xAC"},
        {"wide width and precision",
         [] { return acutPrintf(L"[%6ls][%-4ls][%.2ls]", L"abc", L"ab", L"abcdef"); },
         "[   abc][ab  ][ab]"},
        {"star width", [] { return acutPrintf(L"[%*d]", 4, 7); }, "[   7]"},
        {"emoji wide", [] { return acutPrintf(L"%ls", L"\U0001F600"); }, "\xF0\x9F\x98\x80"},
        {"emoji narrow", [] { return acutPrintf(L"%hs", "\xF0\x9F\x98\x80"); }, "\xF0\x9F\x98\x80"},
        {"null strings",
         [] {
             return acutPrintf(L"%ls %hs", static_cast<const wchar_t*>(nullptr),
                               static_cast<const char*>(nullptr));
         },
         "(null) (null)"},
        {"bad UTF-8 becomes U+FFFD", [] { return acutPrintf(L"%hs", "a\xFFz"); }, "a\xEF\xBF\xBDz"},
        {"unknown directive kept", [] { return acutPrintf(L"%y|%"); }, "%y|%"},
        {"plain text", [] { return acutPrintf(L"\nNo blocks selected."); },
         "\nNo blocks selected."},
    };
    for (const PrintCase& c : cases) {
        // clearTranscript also empties what printed() returns, which each row's first check
        // depends on.
        zhost::clearTranscript();
        c.print();
        EXPECT_EQ(zhost::printed(), c.expected) << c.name;
        EXPECT_EQ(zhost::transcript(), c.expected) << c.name;
    }
}

TEST_F(AppPrintf, ReturnsCodePointsWritten)
{
    // The count is of code points, not bytes or UTF-16 units: the emoji and "x" count 2, and
    // "1234" counts 4.
    EXPECT_EQ(acutPrintf(L"%ls", L"\U0001F600x"), 2);
    EXPECT_EQ(acutPrintf(L"%d", 1234), 4);
}

TEST_F(AppPrintf, NumbersIgnoreTheProcessLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the returned string. "C" is
    // used when there is none.
    const std::string saved = previous ? previous : "C";
    // Any locale with a decimal comma, when the machine has one; the point must stay.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    // If neither locale exists, the numeric locale stays as it was and the check still holds.
    acutPrintf(L"%.1f", 2.5);
    // The saved locale is restored before the check, so a failing expectation cannot leave the
    // locale changed for later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(printed(), "2.5");
}

TEST_F(AppPrintf, SinkReceivesEveryText)
{
    std::string seen;
    // While set, the sink gets text from both acutPrintf and writeCommandLine. printed() keeps
    // only acutPrintf text, and transcript() keeps both whether a sink is set or not.
    zhost::setCommandLineSink([&seen](const std::string& text) { seen += text; });
    acutPrintf(L"one ");
    zhost::writeCommandLine("two");
    zhost::setCommandLineSink(nullptr);
    acutPrintf(L" three");
    EXPECT_EQ(seen, "one two");
    EXPECT_EQ(printed(), "one  three");
    EXPECT_EQ(transcript(), "one two three");
}
