/*
 * Reads cable data from an entity's extended data. ReportRowOf takes the report application's
 * chain, joins its values at positions 1 to 3 into a "|"-separated row and splits that row into a
 * CableItem. StoredNumberOf and MarkerNumbersOf read text values straight from the report and
 * marker chains. Each reader skips the chain's first node and uses only string values.
 */
#include "Classes/CableList/CableReportData.h"

#include <QStringList>

#include "Classes/AutoCAD/XDataClass.h"
#include "Classes/HostObjects/HostGuards.h"
#include "Classes/Platform/WideText.h"

namespace CableReportData {

namespace {

// Group code of an extended-data string value; nodes with any other code are passed over.
constexpr short kTextCode = 1000;

} // namespace

// The report row "number|output end|input end" of a report chain; empty when the chain holds
// no text at position 3.
QList<QString> CollectQORMMarkCablesReportXData(const resbuf* chain)
{
    QList<QString> rows;
    QString row;
    int position = 0;
    for (const resbuf* node = chain; node; node = node->rbnext, ++position) {
        if (position > 3)
            break;
        // Position 0, the chain's head, is never read. A non-text value at position 1 or 2 is left
        // out rather than left empty, so the row gets fewer fields.
        if (position == 0 || node->restype != kTextCode || !node->resval.rstring)
            continue;
        const QString value = WideText(node->resval.rstring);
        if (position < 3) {
            row += value + QLatin1Char('|');
        } else {
            row += value;
            rows.append(row);
        }
    }
    return rows;
}

CableItem ParseCableItemFromString(const QString& row)
{
    CableItem item;
    const QStringList parts = row.split(QLatin1Char('|'));
    // Fields 4 and 10 of a row are dropped; e.g. "N|S|C|P|x|L|..." puts "L" in LocationOut.
    // Missing trailing fields keep their defaults, and fields past the thirteenth are ignored.
    QString* fields[13] = {
        &item.CableNumber, &item.SysnameOut, &item.ConnectorOut, &item.PortOut,     nullptr,
        &item.LocationOut, &item.ModelOut,   &item.SysnameIn,    &item.ConnectorIn, &item.PortIn,
        nullptr,           &item.LocationIn, &item.ModelIn};
    for (int i = 0; i < parts.size() && i < 13; ++i)
        if (fields[i])
            *fields[i] = parts[i];
    return item;
}

std::optional<CableItem> ReportRowOf(const AcDbEntity* entity)
{
    zenta::ResbufChain chain(entity->xData(XDataClass::kReportApplication));
    if (!chain.get())
        return std::nullopt;
    const QList<QString> rows = CollectQORMMarkCablesReportXData(chain.get());
    if (rows.isEmpty())
        return std::nullopt;
    return ParseCableItemFromString(rows.first());
}

std::optional<std::wstring> StoredNumberOf(const AcDbEntity* entity)
{
    zenta::ResbufChain chain(entity->xData(XDataClass::kReportApplication));
    const resbuf* first = chain.get() ? chain.get()->rbnext : nullptr;
    if (!first)
        return std::nullopt;
    return first->restype == kTextCode && first->resval.rstring
               ? std::wstring(first->resval.rstring)
               : std::wstring();
}

std::optional<std::vector<std::wstring>> MarkerNumbersOf(const AcDbEntity* entity)
{
    zenta::ResbufChain chain(entity->xData(XDataClass::kMarkerApplication));
    if (!chain.get())
        return std::nullopt;
    std::vector<std::wstring> numbers;
    for (const resbuf* node = chain.get()->rbnext; node; node = node->rbnext)
        if (node->restype == kTextCode && node->resval.rstring)
            numbers.emplace_back(node->resval.rstring);
    return numbers;
}

} // namespace CableReportData
