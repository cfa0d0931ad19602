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

// "%05d.0" for each row of its own, "%05d.%d" for an option row under it. The texts are kept for
// the next list, which mostly numbers its rows the same way; new ones are made on worker threads
// when there are many.
void numberRows(QList<EquipmentItem>& list);

} // namespace zenta::equipmentlist
