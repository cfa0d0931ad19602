/*
 * Each record type has one static field table: column name, pointer to a QString member, and how
 * far the field travels. Every conversion here walks that table. Column lists and row texts drop
 * MapOnly fields, row maps carry every listed field, and reading back from a map or from cell
 * texts fills only BothWays fields. List conversions wrap the single ones and keep input order,
 * and tables and column lists are function-local statics built on first use.
 */
#include "Classes/Records/ItemToMapConversion.h"

#include <utility>
#include <vector>

namespace {

// A missing key or an empty variant gives an empty field, never the default's value.
QString text(const RowMap& map, const char* key)
{
    // Keys are built from Latin-1 text the same way toMap builds them, so a key written there is
    // found here; constFind looks it up without inserting.
    const auto it = map.constFind(QString::fromLatin1(key));
    return it == map.constEnd() ? QString() : it.value().toString();
}

// Goes through the public single-record overload, so a list converts to the same maps as its
// records one by one, one map per record in order.
template <typename Item>
QList<RowMap> toMaps(const QList<Item>& items)
{
    QList<RowMap> maps;
    maps.reserve(items.size());
    for (const Item& item : items)
        maps.append(ItemToMapConversion::ConvertToVariantMap(item));
    return maps;
}

// The reader comes in as a parameter because each record type's single-map reader has its own
// name.
template <typename Item, typename Convert>
QList<Item> fromMaps(const QList<RowMap>& maps, Convert convert)
{
    QList<Item> items;
    items.reserve(maps.size());
    for (const RowMap& map : maps)
        items.append(convert(map));
    return items;
}

// How far a record's field travels; every field goes into the row map.
enum class Travel {
    BothWays, // a column, read back into the record
    OutOnly,  // a column the record does not read back
    MapOnly,  // in the row map only: no column, not read back
};

// One field of a record: its column (and row-map key) and where it lives in the record.
template <typename Item>
struct Field
{
    const char* column;
    // A member pointer lets one generic loop read and write any listed field, so only QString
    // members can be listed.
    QString Item::*member;
    Travel travel;
};

template <typename Item>
using Fields = std::vector<Field<Item>>;

// Entry order is the column order and the order of row-text cells. Width, Depth, Height, inRack,
// the options, parameters and project attributes are not listed, so they never reach a row map and
// stay default when read back.
const Fields<EquipmentItem>& equipmentFields()
{
    // The Id travels out only: it is shown nowhere and names no drawing object.
    static const Fields<EquipmentItem> fields = {
        {"Id", &EquipmentItem::Id, Travel::OutOnly},
        {"Type", &EquipmentItem::Type, Travel::BothWays},
        {"Number", &EquipmentItem::Number, Travel::BothWays},
        {"Sysname", &EquipmentItem::Sysname, Travel::BothWays},
        {"Manufacturer", &EquipmentItem::Manufacturer, Travel::BothWays},
        {"Model", &EquipmentItem::Model, Travel::BothWays},
        {"Description", &EquipmentItem::Description, Travel::BothWays},
        {"Quantity", &EquipmentItem::Quantity, Travel::BothWays},
        {"Power", &EquipmentItem::Power, Travel::BothWays},
        {"Location", &EquipmentItem::Location, Travel::BothWays},
        {"IP", &EquipmentItem::IP, Travel::BothWays},
    };
    return fields;
}

// The cable Id is in each row map but in no column and no row text, and it comes back empty.
const Fields<CableItem>& cableFields()
{
    static const Fields<CableItem> fields = {
        {"Id", &CableItem::Id, Travel::MapOnly},
        {"CableNumber", &CableItem::CableNumber, Travel::BothWays},
        {"SysnameOut", &CableItem::SysnameOut, Travel::BothWays},
        {"ConnectorOut", &CableItem::ConnectorOut, Travel::BothWays},
        {"PortOut", &CableItem::PortOut, Travel::BothWays},
        {"LocationOut", &CableItem::LocationOut, Travel::BothWays},
        {"ModelOut", &CableItem::ModelOut, Travel::BothWays},
        {"SysnameIn", &CableItem::SysnameIn, Travel::BothWays},
        {"ConnectorIn", &CableItem::ConnectorIn, Travel::BothWays},
        {"PortIn", &CableItem::PortIn, Travel::BothWays},
        {"LocationIn", &CableItem::LocationIn, Travel::BothWays},
        {"ModelIn", &CableItem::ModelIn, Travel::BothWays},
        {"CableType", &CableItem::CableType, Travel::BothWays},
        {"CableLength", &CableItem::CableLength, Travel::BothWays},
    };
    return fields;
}

// Id is this table's last column, and unlike the other tables' Id it is read back.
const Fields<Assignment>& assignmentFields()
{
    // The Id is read back: the assignment deletion finds the owning object by it.
    static const Fields<Assignment> fields = {
        {"Family", &Assignment::Family, Travel::BothWays},
        {"Description", &Assignment::Description, Travel::BothWays},
        {"Quantity", &Assignment::Quantity, Travel::BothWays},
        {"Id", &Assignment::Id, Travel::BothWays},
    };
    return fields;
}

// Keeps table order: equipment gives 11 columns starting with Id, cables 13 without Id, and
// assignments 4 ending with Id.
template <typename Item>
QList<QString> columnsOf(const Fields<Item>& fields)
{
    QList<QString> columns;
    for (const Field<Item>& field : fields) {
        if (field.travel != Travel::MapOnly)
            columns.append(QString::fromLatin1(field.column));
    }
    return columns;
}

template <typename Item>
RowMap toMap(const Item& item, const Fields<Item>& fields)
{
    // QMap orders its keys alphabetically, so a row map carries no column order; the column lists
    // supply it.
    RowMap map;
    for (const Field<Item>& field : fields)
        map.insert(QString::fromLatin1(field.column), item.*field.member);
    return map;
}

template <typename Item>
QList<RowTexts> toTexts(const QList<Item>& items, const Fields<Item>& fields)
{
    QList<RowTexts> rows;
    rows.reserve(items.size());
    for (const Item& item : items) {
        RowTexts texts;
        texts.reserve(static_cast<qsizetype>(fields.size()));
        // Skips MapOnly fields exactly as columnsOf does, so cell k of each row lines up with
        // column k of the record's column list.
        for (const Field<Item>& field : fields) {
            if (field.travel != Travel::MapOnly)
                texts.append(item.*field.member);
        }
        rows.append(std::move(texts));
    }
    return rows;
}

template <typename Item>
Item fromMap(const RowMap& map, const Fields<Item>& fields)
{
    // Starts from a default record, so OutOnly fields and anything not listed stay empty: an
    // equipment map holding Id "7" gives a record with an empty Id.
    Item item;
    for (const Field<Item>& field : fields) {
        if (field.travel == Travel::BothWays)
            item.*field.member = text(map, field.column);
    }
    return item;
}

template <typename Item>
QList<Item> fromTexts(const QList<RowTexts>& rows, const QList<QString>& headers,
                      const Fields<Item>& fields)
{
    // Each field's cell, found once for all rows; a row map keeps the last of equal keys.
    std::vector<std::pair<QString Item::*, qsizetype>> cells;
    // lastIndexOf picks the last of equal headers, as a row map does when a later insert
    // overwrites an equal key; an absent header gives -1.
    for (const Field<Item>& field : fields)
        if (field.travel == Travel::BothWays)
            cells.emplace_back(field.member,
                               headers.lastIndexOf(QString::fromLatin1(field.column)));
    QList<Item> items;
    items.reserve(rows.size());
    for (const RowTexts& row : rows) {
        Item item;
        for (const auto& [member, at] : cells)
            if (at >= 0)
                item.*member = row.value(at);
        items.append(std::move(item));
    }
    return items;
}

} // namespace

const QList<QString>& ItemToMapConversion::EquipmentColumns()
{
    static const QList<QString> columns = columnsOf(equipmentFields());
    return columns;
}

const QList<QString>& ItemToMapConversion::CableColumns()
{
    static const QList<QString> columns = columnsOf(cableFields());
    return columns;
}

const QList<QString>& ItemToMapConversion::AssignmentColumns()
{
    static const QList<QString> columns = columnsOf(assignmentFields());
    return columns;
}

const QList<QString>& ItemToMapConversion::DeviceColumns()
{
    // Written out directly rather than built from a field table; no conversion in this file uses
    // it.
    static const QList<QString> columns = {"Sysname", "Manufacturer", "Model"};
    return columns;
}

RowMap ItemToMapConversion::ConvertToVariantMap(const EquipmentItem& item)
{
    return toMap(item, equipmentFields());
}

RowMap ItemToMapConversion::ConvertToVariantMap(const CableItem& item)
{
    return toMap(item, cableFields());
}

RowMap ItemToMapConversion::ConvertToVariantMap(const Assignment& item)
{
    return toMap(item, assignmentFields());
}

QList<RowMap> ItemToMapConversion::ConvertToVariantMap(const QList<EquipmentItem>& items)
{
    return toMaps(items);
}

QList<RowMap> ItemToMapConversion::ConvertToVariantMap(const QList<CableItem>& items)
{
    return toMaps(items);
}

QList<RowMap> ItemToMapConversion::ConvertToVariantMap(const QList<Assignment>& items)
{
    return toMaps(items);
}

QList<RowTexts> ItemToMapConversion::ConvertToRowTexts(const QList<EquipmentItem>& items)
{
    return toTexts(items, equipmentFields());
}

QList<RowTexts> ItemToMapConversion::ConvertToRowTexts(const QList<CableItem>& items)
{
    // A cable row text has 13 cells while its row map has 14 keys, the extra one being Id.
    return toTexts(items, cableFields());
}

QList<RowTexts> ItemToMapConversion::ConvertToRowTexts(const QList<Assignment>& items)
{
    return toTexts(items, assignmentFields());
}

EquipmentItem ItemToMapConversion::ConvertFromVariantMapToEquipmentItem(const RowMap& map)
{
    return fromMap(map, equipmentFields());
}

CableItem ItemToMapConversion::ConvertFromVariantMapToCableItem(const RowMap& map)
{
    return fromMap(map, cableFields());
}

Assignment ItemToMapConversion::ConvertFromVariantMapToAssignment(const RowMap& map)
{
    return fromMap(map, assignmentFields());
}

QList<EquipmentItem>
ItemToMapConversion::ConvertFromVariantMapToEquipmentItemList(const QList<RowMap>& maps)
{
    return fromMaps<EquipmentItem>(maps, &ConvertFromVariantMapToEquipmentItem);
}

QList<CableItem>
ItemToMapConversion::ConvertFromVariantMapToCableItemList(const QList<RowMap>& maps)
{
    return fromMaps<CableItem>(maps, &ConvertFromVariantMapToCableItem);
}

QList<Assignment>
ItemToMapConversion::ConvertFromVariantMapToAssignmentList(const QList<RowMap>& maps)
{
    return fromMaps<Assignment>(maps, &ConvertFromVariantMapToAssignment);
}

QList<EquipmentItem>
ItemToMapConversion::ConvertRowTextsToEquipmentItemList(const QList<RowTexts>& rows,
                                                        const QList<QString>& headers)
{
    // The headers give each cell's column and need not follow the order of EquipmentColumns or
    // hold all of it.
    return fromTexts(rows, headers, equipmentFields());
}

QList<CableItem> ItemToMapConversion::ConvertRowTextsToCableItemList(const QList<RowTexts>& rows,
                                                                     const QList<QString>& headers)
{
    return fromTexts(rows, headers, cableFields());
}

QList<Assignment>
ItemToMapConversion::ConvertRowTextsToAssignmentList(const QList<RowTexts>& rows,
                                                     const QList<QString>& headers)
{
    return fromTexts(rows, headers, assignmentFields());
}
