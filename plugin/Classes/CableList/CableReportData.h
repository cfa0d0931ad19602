#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "acdb.h"

#include "Classes/Records/CableItem.h"

// How cable objects carry their data: a cable-number text its report data
// ("QORMMarkCablesReport": the number, then the output and input ends as "|"-joined fields), a
// marker (an outline or a text at a cable end) its cable numbers ("QORMAdvancedCabling").
namespace CableReportData {

// The report row "number|output end|input end" of a report chain; empty when the chain holds
// no text at position 3.
QList<QString> CollectQORMMarkCablesReportXData(const resbuf* chain);
// The cable a report row describes.
CableItem ParseCableItemFromString(const QString& row);

// The cable of the entity's report data, as the cable list reads it (its first row); none when
// it carries no full row.
std::optional<CableItem> ReportRowOf(const AcDbEntity* entity);
// The number stored first in the entity's report data (empty when that is not a text); none
// when the entity carries no report data with a value.
std::optional<std::wstring> StoredNumberOf(const AcDbEntity* entity);
// Every text value of the entity's marker data, in order; none when it carries no marker data.
std::optional<std::vector<std::wstring>> MarkerNumbersOf(const AcDbEntity* entity);

} // namespace CableReportData
