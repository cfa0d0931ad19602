/*
 * Builds naming rows, parses quantity texts as base-10 integers, and formats row numbers as a
 * zero-padded main part, a point and a sub part. One static vector holds the number text made at
 * each row position of the last list. RowNumbers grows that vector, up to a million places, before
 * rows are numbered. text reuses the kept text when main and sub at that place match. numberRows
 * walks a list in order and starts a new main number at each row that is not an option.
 */
#include "Classes/EquipmentList/ListRows.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Classes/Platform/PageAdvice.h"

namespace zenta::equipmentlist {

namespace {

// value in decimal, zero-padded to at least `width` digits, written at out; the end.
QChar* writeDecimal(QChar* out, unsigned value, int width)
{
    // Digits are gathered lowest first, padded, then written out reversed: 42 with width 5 becomes
    // 00042.
    char16_t digits[16];
    int count = 0;
    // The do-while writes at least one digit, so zero gives "0".
    do {
        digits[count++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count < width)
        digits[count++] = u'0';
    while (count > 0)
        *out++ = QChar(digits[--count]);
    return out;
}

} // namespace

// A row that names something: these five texts, the others empty.
EquipmentItem namingRow(QString type, QString manufacturer, QString model, QString description,
                        QString quantity)
{
    EquipmentItem row;
    fillNamingRow(row, std::move(type), std::move(manufacturer), std::move(model),
                  std::move(description), std::move(quantity));
    return row;
}

void fillNamingRow(EquipmentItem& row, QString type, QString manufacturer, QString model,
                   QString description, QString quantity)
{
    row.Type = std::move(type);
    row.Manufacturer = std::move(manufacturer);
    row.Model = std::move(model);
    row.Description = std::move(description);
    row.Quantity = std::move(quantity);
}

bool readInteger(const QString& text, qlonglong& value)
{
    bool ok = false;
    value = text.toLongLong(&ok, 10);
    return ok;
}

namespace {

struct NumberText
{
    unsigned main = 0;
    unsigned sub = 0;
    QString text; // null: to be made
};

// The texts of the last list at their places, for the next one.
std::vector<NumberText, HugePageAllocator<NumberText>>& keptNumbers()
{
    static std::vector<NumberText, HugePageAllocator<NumberText>> kept;
    return kept;
}

QString numberText(unsigned main, unsigned sub)
{
    QChar number[32];
    // For example, main 3 and sub 2 give "00003.2".
    QChar* point = writeDecimal(number, main, 5);
    *point = QLatin1Char('.');
    const QChar* end = writeDecimal(point + 1, sub, 1);
    return QString(number, static_cast<qsizetype>(end - number));
}

} // namespace

bool isOptionType(const QString& type)
{
    return type == QLatin1String("Hard Option") || type == QLatin1String("Soft Option");
}

RowNumbers::RowNumbers(size_t rows)
{
    constexpr size_t kMaxKept = 1000000;
    auto& kept = keptNumbers();
    // The kept vector never shrinks; positions past the cap get a fresh text on each call.
    if (kept.size() < rows)
        kept.resize(std::min(rows, kMaxKept));
}

QString RowNumbers::text(size_t position, unsigned main, unsigned sub)
{
    auto& kept = keptNumbers();
    // Past the kept range, the text is made but not stored.
    if (position >= kept.size())
        return numberText(main, sub);
    NumberText& same = kept[position];
    // A null text marks a slot not yet made; a changed main or sub replaces the slot.
    if (same.main != main || same.sub != sub || same.text.isNull())
        same = NumberText{main, sub, numberText(main, sub)};
    return same.text;
}

// Row after row, as the list build numbers them side by side.
void numberRows(QList<EquipmentItem>& list)
{
    const size_t count = static_cast<size_t>(list.size());
    RowNumbers numbers(count);
    unsigned main = 0;
    unsigned sub = 0;
    for (size_t position = 0; position < count; ++position) {
        EquipmentItem& row = list[static_cast<qsizetype>(position)];
        // For example, Device, Hard Option, Hard Option, Device are numbered 00001.0, 00001.1,
        // 00001.2, 00002.0.
        if (isOptionType(row.Type)) {
            ++sub;
        } else {
            ++main;
            sub = 0;
        }
        row.Number = numbers.text(position, main, sub);
    }
}

} // namespace zenta::equipmentlist
