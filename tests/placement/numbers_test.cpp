// The shared reading of quantity and number texts.
#include <gtest/gtest.h>

#include "Classes/Attributes/TextNumbers.h"

// Both readers accept leading spaces, then an optional sign directly followed by ASCII digits, and
// stop at the first non-digit, so "3 units" gives 3 and "2.0" gives 2. Text with no digits, or a
// value outside `int`, gives 1 as a quantity and 0 as a number.
TEST(TextNumbers, QuantityAndNumberTexts)
{
    struct Case
    {
        const char* text;
        int quantity; // none or out of range: 1
        int number;   // none or out of range: 0
    };
    const Case cases[] = {
        {"3", 3, 3},
        {"  3", 3, 3},
        {"+3", 3, 3},
        {"-2", -2, -2},
        {"3 units", 3, 3},
        {"2.0", 2, 2},
        {"07", 7, 7},
        {"", 1, 0},
        {"   ", 1, 0},
        {"abc", 1, 0},
        {"x7", 1, 0},
        {"+", 1, 0},
        {"- 3", 1, 0},
        {"2147483647", 2147483647, 2147483647},
        {"-2147483648", -2147483647 - 1, -2147483647 - 1},
        {"2147483648", 1, 0},
        {"99999999999", 1, 0},
        {"\xD9\xA3", 1, 0}, // Arabic-Indic three: not an ASCII digit
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(TextNumbers::QuantityFromText(text), c.quantity) << '"' << c.text << '"';
        EXPECT_EQ(TextNumbers::NumberFromText(text), c.number) << '"' << c.text << '"';
    }
    // `LeadingInt` reports through `ok` whether any digits were read. `ok` starts true here, so
    // the false result must come from the call.
    bool ok = true;
    TextNumbers::LeadingInt("none", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TextNumbers::LeadingInt(" 42x", &ok), 42);
    EXPECT_TRUE(ok);
}

// The bound is applied to the quantity as `QuantityFromText` reads it. Unreadable or out-of-range
// text (read as 1), zero and negatives are therefore never too large, and 1000 passes while 1001
// fails.
TEST(TextNumbers, QuantitiesAboveTheBoundAreTooLarge)
{
    struct Case
    {
        const char* text;
        bool tooLarge;
    };
    const Case cases[] = {
        {"1000", false},
        {"1001", true},
        {"100000000", true},
        {"  +5000 units", true},
        {"01000", false},
        {"2147483647", true},
        {"-5", false},
        {"0", false},
        {"", false},
        {"abc", false},
        {"x100000000", false},
        {"1e9", false},
        // Out of int range a quantity reads as 1, as everywhere else.
        {"99999999999", false},
        {"2147483648", false},
    };
    EXPECT_EQ(TextNumbers::kMaxQuantity, 1000);
    for (const Case& c : cases)
        EXPECT_EQ(TextNumbers::QuantityTooLarge(QString::fromUtf8(c.text)), c.tooLarge)
            << '"' << c.text << '"';
}
