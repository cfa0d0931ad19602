/*
 * Reads the leading whole number of typed text and derives quantities, appended numbers and
 * bounded sizes from it. All the integer readers go through LeadingInt, so they share one rule for
 * blanks, sign and digits, and differ only in the value they give when there is no number.
 */
#include "Classes/Attributes/TextNumbers.h"

#include <cmath>
#include <limits>

int TextNumbers::LeadingInt(const QString& text, bool* ok)
{
    if (ok != nullptr)
        *ok = false;

    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;

    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }

    // Only ASCII digits: other scripts' digits are not numbers here.
    const qsizetype firstDigit = i;
    long long value = 0;
    // Once overflow is set, later digits are only skipped, so value cannot grow past INT_MAX + 1
    // plus one digit and never overflows long long.
    bool overflow = false;
    while (i < n && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9')) {
        if (!overflow) {
            value = value * 10 + (text.at(i).unicode() - '0');
            // The limit is INT_MAX + 1 rather than INT_MAX so that "-2147483648" still reads:
            // 2147483648 passes here, becomes INT_MIN after the sign and is kept, while
            // "+2147483648" is rejected below.
            if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
                overflow = true;
        }
        ++i;
    }
    // Blanks or a sign with no digit after them, such as " -", leave ok false and give 0.
    if (i == firstDigit)
        return 0;

    if (negative)
        value = -value;
    if (overflow || value > std::numeric_limits<int>::max()
        || value < std::numeric_limits<int>::min())
        return 0;

    if (ok != nullptr)
        *ok = true;
    return static_cast<int>(value);
}

int TextNumbers::QuantityFromText(const QString& text)
{
    bool ok = false;
    const int value = LeadingInt(text, &ok);
    // No number, or one outside int, counts as a single unit; "0" or "-3" come back as they are.
    return ok ? value : 1;
}

bool TextNumbers::QuantityTooLarge(const QString& text)
{
    return QuantityFromText(text) > kMaxQuantity;
}

int TextNumbers::NumberFromText(const QString& text)
{
    bool ok = false;
    const int value = LeadingInt(text, &ok);
    return ok ? value : 0;
}

double TextNumbers::AtLeast(const QString& text, double bound)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < bound)
        return bound;
    return value;
}
