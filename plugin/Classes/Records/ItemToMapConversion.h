#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include "Classes/Records/Assignment.h"
#include "Classes/Records/CableItem.h"
#include "Classes/Records/EquipmentItem.h"

// One table row: column name to value.
using RowMap = QMap<QString, QVariant>;
// One table row as its cells' texts, in the order of the table's column list.
using RowTexts = QList<QString>;

// Turns the shared records into the row maps the schemes manager's tables show, and rows read
// back from a table into records again. The column lists are the tables' headers, the row maps'
// keys and the exported sheets' headers at once.
class ItemToMapConversion
{
public:
    ItemToMapConversion() = default;

    // Column lists, in display order.
    static const QList<QString>& EquipmentColumns();
    static const QList<QString>& CableColumns();
    static const QList<QString>& AssignmentColumns();
    static const QList<QString>& DeviceColumns();

    static RowMap ConvertToVariantMap(const EquipmentItem& item);
    static RowMap ConvertToVariantMap(const CableItem& item);
    static RowMap ConvertToVariantMap(const Assignment& item);
    static QList<RowMap> ConvertToVariantMap(const QList<EquipmentItem>& items);
    static QList<RowMap> ConvertToVariantMap(const QList<CableItem>& items);
    static QList<RowMap> ConvertToVariantMap(const QList<Assignment>& items);
    // The texts the row maps hold, in the order of the record's column list, without the maps.
    static QList<RowTexts> ConvertToRowTexts(const QList<EquipmentItem>& items);
    static QList<RowTexts> ConvertToRowTexts(const QList<CableItem>& items);
    static QList<RowTexts> ConvertToRowTexts(const QList<Assignment>& items);

    static EquipmentItem ConvertFromVariantMapToEquipmentItem(const RowMap& map);
    static CableItem ConvertFromVariantMapToCableItem(const RowMap& map);
    static Assignment ConvertFromVariantMapToAssignment(const RowMap& map);
    static QList<EquipmentItem> ConvertFromVariantMapToEquipmentItemList(const QList<RowMap>& maps);
    static QList<CableItem> ConvertFromVariantMapToCableItemList(const QList<RowMap>& maps);
    static QList<Assignment> ConvertFromVariantMapToAssignmentList(const QList<RowMap>& maps);
    // Records from rows of cell texts in the order of headers, as the row maps of the same cells
    // (header to text, the last of equal headers kept) would give them, without the maps.
    static QList<EquipmentItem> ConvertRowTextsToEquipmentItemList(const QList<RowTexts>& rows,
                                                                   const QList<QString>& headers);
    static QList<CableItem> ConvertRowTextsToCableItemList(const QList<RowTexts>& rows,
                                                           const QList<QString>& headers);
    static QList<Assignment> ConvertRowTextsToAssignmentList(const QList<RowTexts>& rows,
                                                             const QList<QString>& headers);
};
