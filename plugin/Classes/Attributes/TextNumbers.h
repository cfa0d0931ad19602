#pragma once

#include <QString>

// The one reading of the quantity and number texts that users type (system-name dialog,
// spreadsheet and kit rows, renames): optional blanks and a sign, then leading decimal digits;
// whatever follows the digits is ignored ("3 units" is 3, "2.0" is 2).
class TextNumbers
{
public:
    TextNumbers() = delete;

    // The leading whole number of text; ok is false when there is none or it is outside int.
    static int LeadingInt(const QString& text, bool* ok);

    // A quantity: 1 when the text holds no whole number in int range.
    static int QuantityFromText(const QString& text);

    // Most units one placement may ask for. Each unit is a block definition and a drag of its
    // own, so a mistyped or damaged quantity would otherwise run for days.
    static constexpr int kMaxQuantity = 1000;

    // Whether the quantity the text gives is above kMaxQuantity.
    static bool QuantityTooLarge(const QString& text);

    // A size typed into a window: the number, or bound when the text is no finite number or
    // lies below it.
    static double AtLeast(const QString& text, double bound);

    // A number appended to a system name: 0 when the text holds no whole number in int range.
    static int NumberFromText(const QString& text);
};
