#pragma once

#include <QList>
#include <QString>

#include "Classes/Records/EquipmentItem.h"

// What the rows of an equipment list have in common whoever builds them.
namespace zenta::equipmentlist {

// A row that names something: these five texts, the others empty.
EquipmentItem namingRow(QString type, QString manufacturer, QString model, QString description,
                        QString quantity);
// The same written into a new empty row, e.g. one just added to the list.
void fillNamingRow(EquipmentItem& row, QString type, QString manufacturer, QString model,
                   QString description, QString quantity);

// A quantity text read as a decimal integer; false when it is none.
bool readInteger(const QString& text, qlonglong& value);

// Row numbers: "%05d.0" for each row of its own, "%05d.%d" for an option row under it. The texts
// are kept for the next list, which mostly numbers its rows the same way.

// Whether a row of this type is an option row, numbered under the row before it.
bool isOptionType(const QString& type);

// The numbers of a list being written, row by row at known places.
class RowNumbers
{
public:
    // Room for the numbers of a list of `rows` rows.
    explicit RowNumbers(size_t rows);
    // The number text of the row at `position`, numbered main.sub: the one kept from the last
    // list when that numbered the place alike. Safe side by side for distinct positions.
    QString text(size_t position, unsigned main, unsigned sub);
};

// Numbers every row of the list, taking the texts kept from the last list where they match.
void numberRows(QList<EquipmentItem>& list);

} // namespace zenta::equipmentlist
