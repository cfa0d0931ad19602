#include "Classes/Records/ItemToMapConversion.h"

namespace {

// A missing key or an empty variant gives an empty field, never the default's value.
QString text(const RowMap& map, const char* key)
{
    const auto it = map.constFind(QString::fromLatin1(key));
    return it == map.constEnd() ? QString() : it.value().toString();
}

template <typename Item>
QList<RowMap> toMaps(const QList<Item>& items)
{
    QList<RowMap> maps;
    maps.reserve(items.size());
    for (const Item& item : items)
        maps.append(ItemToMapConversion::ConvertToVariantMap(item));
    return maps;
}

template <typename Item, typename Convert>
QList<Item> fromMaps(const QList<RowMap>& maps, Convert convert)
{
    QList<Item> items;
    items.reserve(maps.size());
    for (const RowMap& map : maps)
        items.append(convert(map));
    return items;
}

} // namespace

const QList<QString>& ItemToMapConversion::EquipmentColumns()
{
    static const QList<QString> columns = {"Id",           "Type",     "Number",      "Sysname",
                                           "Manufacturer", "Model",    "Description", "Quantity",
                                           "Power",        "Location", "IP"};
    return columns;
}

const QList<QString>& ItemToMapConversion::CableColumns()
{
    static const QList<QString> columns = {
        "CableNumber", "SysnameOut", "ConnectorOut", "PortOut", "LocationOut",
        "ModelOut",    "SysnameIn",  "ConnectorIn",  "PortIn",  "LocationIn",
        "ModelIn",     "CableType",  "CableLength"};
    return columns;
}

const QList<QString>& ItemToMapConversion::AssignmentColumns()
{
    static const QList<QString> columns = {"Family", "Description", "Quantity", "Id"};
    return columns;
}

const QList<QString>& ItemToMapConversion::DeviceColumns()
{
    static const QList<QString> columns = {"Sysname", "Manufacturer", "Model"};
    return columns;
}

RowMap ItemToMapConversion::ConvertToVariantMap(const EquipmentItem& item)
{
    RowMap map;
    map["Id"] = item.Id;
    map["Type"] = item.Type;
    map["Number"] = item.Number;
    map["Sysname"] = item.Sysname;
    map["Manufacturer"] = item.Manufacturer;
    map["Model"] = item.Model;
    map["Description"] = item.Description;
    map["Quantity"] = item.Quantity;
    map["Power"] = item.Power;
    map["Location"] = item.Location;
    map["IP"] = item.IP;
    return map;
}

RowMap ItemToMapConversion::ConvertToVariantMap(const CableItem& item)
{
    RowMap map;
    map["Id"] = item.Id;
    map["CableNumber"] = item.CableNumber;
    map["SysnameOut"] = item.SysnameOut;
    map["ConnectorOut"] = item.ConnectorOut;
    map["PortOut"] = item.PortOut;
    map["LocationOut"] = item.LocationOut;
    map["ModelOut"] = item.ModelOut;
    map["SysnameIn"] = item.SysnameIn;
    map["ConnectorIn"] = item.ConnectorIn;
    map["PortIn"] = item.PortIn;
    map["LocationIn"] = item.LocationIn;
    map["ModelIn"] = item.ModelIn;
    map["CableType"] = item.CableType;
    map["CableLength"] = item.CableLength;
    return map;
}

RowMap ItemToMapConversion::ConvertToVariantMap(const Assignment& item)
{
    RowMap map;
    map["Family"] = item.Family;
    map["Description"] = item.Description;
    map["Quantity"] = item.Quantity;
    map["Id"] = item.Id;
    return map;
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

EquipmentItem ItemToMapConversion::ConvertFromVariantMapToEquipmentItem(const RowMap& map)
{
    // The Id travels empty: it is shown nowhere and names no drawing object.
    EquipmentItem item;
    item.Type = text(map, "Type");
    item.Number = text(map, "Number");
    item.Sysname = text(map, "Sysname");
    item.Manufacturer = text(map, "Manufacturer");
    item.Model = text(map, "Model");
    item.Description = text(map, "Description");
    item.Quantity = text(map, "Quantity");
    item.Power = text(map, "Power");
    item.Location = text(map, "Location");
    item.IP = text(map, "IP");
    return item;
}

CableItem ItemToMapConversion::ConvertFromVariantMapToCableItem(const RowMap& map)
{
    CableItem item;
    item.CableNumber = text(map, "CableNumber");
    item.SysnameOut = text(map, "SysnameOut");
    item.ConnectorOut = text(map, "ConnectorOut");
    item.PortOut = text(map, "PortOut");
    item.LocationOut = text(map, "LocationOut");
    item.ModelOut = text(map, "ModelOut");
    item.SysnameIn = text(map, "SysnameIn");
    item.ConnectorIn = text(map, "ConnectorIn");
    item.PortIn = text(map, "PortIn");
    item.LocationIn = text(map, "LocationIn");
    item.ModelIn = text(map, "ModelIn");
    item.CableType = text(map, "CableType");
    item.CableLength = text(map, "CableLength");
    return item;
}

Assignment ItemToMapConversion::ConvertFromVariantMapToAssignment(const RowMap& map)
{
    // The Id is read back: the assignment deletion finds the owning object by it.
    Assignment item;
    item.Id = text(map, "Id");
    item.Family = text(map, "Family");
    item.Description = text(map, "Description");
    item.Quantity = text(map, "Quantity");
    return item;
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
