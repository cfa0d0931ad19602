// Row maps to records and back, and the column lists the tables show.
#include <gtest/gtest.h>

#include "Classes/Records/ItemToMapConversion.h"

namespace {

EquipmentItem sampleEquipment()
{
    EquipmentItem item;
    item.Id = "7";
    item.Type = "Device";
    item.Number = "00001.0";
    item.Sysname = "CAM1";
    item.Manufacturer = "Altrivox";
    item.Model = "AX-CAM20";
    item.Description = "Camera";
    item.Quantity = "1";
    item.Power = "12";
    item.Location = "Stage";
    item.IP = "10.0.0.9";
    item.Width = "100";
    item.Depth = "200";
    item.Height = "50";
    item.inRack = true;
    return item;
}

CableItem sampleCable()
{
    CableItem c;
    c.Id = "3";
    c.CableNumber = "C7";
    c.SysnameOut = "CAM1";
    c.ConnectorOut = "BNC";
    c.PortOut = "OUT1";
    c.LocationOut = "Stage";
    c.ModelOut = "AX-CAM20";
    c.SysnameIn = "SW1";
    c.ConnectorIn = "BNC";
    c.PortIn = "IN4";
    c.LocationIn = "R1, Unit 3, Front";
    c.ModelIn = "Switcher";
    c.CableType = "Coax";
    c.CableLength = "12";
    return c;
}

} // namespace

TEST(ColumnLists, HoldTheTablesColumnsInOrder)
{
    EXPECT_EQ(ItemToMapConversion::EquipmentColumns(),
              QList<QString>({"Id", "Type", "Number", "Sysname", "Manufacturer", "Model",
                              "Description", "Quantity", "Power", "Location", "IP"}));
    EXPECT_EQ(ItemToMapConversion::CableColumns(),
              QList<QString>({"CableNumber", "SysnameOut", "ConnectorOut", "PortOut", "LocationOut",
                              "ModelOut", "SysnameIn", "ConnectorIn", "PortIn", "LocationIn",
                              "ModelIn", "CableType", "CableLength"}));
    EXPECT_EQ(ItemToMapConversion::AssignmentColumns(),
              QList<QString>({"Family", "Description", "Quantity", "Id"}));
    EXPECT_EQ(ItemToMapConversion::DeviceColumns(),
              QList<QString>({"Sysname", "Manufacturer", "Model"}));
}

TEST(RowConversion, EquipmentMapHasTheElevenKeysAsText)
{
    const RowMap map = ItemToMapConversion::ConvertToVariantMap(sampleEquipment());
    EXPECT_EQ(map.keys().size(), 11);
    for (const QString& column : ItemToMapConversion::EquipmentColumns()) {
        ASSERT_TRUE(map.contains(column)) << column.toStdString();
        EXPECT_EQ(map.value(column).typeId(), QMetaType::QString);
    }
    EXPECT_EQ(map.value("Sysname").toString(), "CAM1");
    EXPECT_EQ(map.value("Id").toString(), "7");
}

TEST(RowConversion, EquipmentBackLeavesIdAndSizesEmpty)
{
    const EquipmentItem back = ItemToMapConversion::ConvertFromVariantMapToEquipmentItem(
        ItemToMapConversion::ConvertToVariantMap(sampleEquipment()));
    const EquipmentItem in = sampleEquipment();
    EXPECT_TRUE(back.Id.isEmpty());
    EXPECT_TRUE(back.Width.isEmpty());
    EXPECT_TRUE(back.Depth.isEmpty());
    EXPECT_TRUE(back.Height.isEmpty());
    EXPECT_FALSE(back.inRack);
    EXPECT_EQ(back.Type, in.Type);
    EXPECT_EQ(back.Number, in.Number);
    EXPECT_EQ(back.Sysname, in.Sysname);
    EXPECT_EQ(back.Manufacturer, in.Manufacturer);
    EXPECT_EQ(back.Model, in.Model);
    EXPECT_EQ(back.Description, in.Description);
    EXPECT_EQ(back.Quantity, in.Quantity);
    EXPECT_EQ(back.Power, in.Power);
    EXPECT_EQ(back.Location, in.Location);
    EXPECT_EQ(back.IP, in.IP);
}

TEST(RowConversion, CableMapCarriesIdButTheRecordDoesNotReadIt)
{
    const RowMap map = ItemToMapConversion::ConvertToVariantMap(sampleCable());
    EXPECT_EQ(map.keys().size(), 14);
    EXPECT_EQ(map.value("Id").toString(), "3");
    const CableItem back = ItemToMapConversion::ConvertFromVariantMapToCableItem(map);
    const CableItem in = sampleCable();
    EXPECT_TRUE(back.Id.isEmpty());
    EXPECT_EQ(back.CableNumber, in.CableNumber);
    EXPECT_EQ(back.SysnameOut, in.SysnameOut);
    EXPECT_EQ(back.ConnectorOut, in.ConnectorOut);
    EXPECT_EQ(back.PortOut, in.PortOut);
    EXPECT_EQ(back.LocationOut, in.LocationOut);
    EXPECT_EQ(back.ModelOut, in.ModelOut);
    EXPECT_EQ(back.SysnameIn, in.SysnameIn);
    EXPECT_EQ(back.ConnectorIn, in.ConnectorIn);
    EXPECT_EQ(back.PortIn, in.PortIn);
    EXPECT_EQ(back.LocationIn, in.LocationIn);
    EXPECT_EQ(back.ModelIn, in.ModelIn);
    EXPECT_EQ(back.CableType, in.CableType);
    EXPECT_EQ(back.CableLength, in.CableLength);
}

TEST(RowConversion, AssignmentKeepsItsIdBothWays)
{
    const Assignment in{"4711", "Cables", "HDMI 2 m", "3"};
    const RowMap map = ItemToMapConversion::ConvertToVariantMap(in);
    EXPECT_EQ(map.keys().size(), 4);
    const Assignment back = ItemToMapConversion::ConvertFromVariantMapToAssignment(map);
    EXPECT_EQ(back.Id, in.Id);
    EXPECT_EQ(back.Family, in.Family);
    EXPECT_EQ(back.Description, in.Description);
    EXPECT_EQ(back.Quantity, in.Quantity);
}

TEST(RowConversion, EmptyMapGivesEmptyFieldsAndNumbersBecomeText)
{
    const EquipmentItem empty = ItemToMapConversion::ConvertFromVariantMapToEquipmentItem({});
    EXPECT_TRUE(empty.Type.isEmpty());
    EXPECT_TRUE(empty.Sysname.isEmpty());
    const CableItem cable = ItemToMapConversion::ConvertFromVariantMapToCableItem({});
    EXPECT_TRUE(cable.CableNumber.isEmpty());

    RowMap map;
    map["Quantity"] = 12;
    map["Description"] = QVariant(); // an empty variant gives an empty field
    map["Unknown"] = "ignored";
    const Assignment a = ItemToMapConversion::ConvertFromVariantMapToAssignment(map);
    EXPECT_EQ(a.Quantity, "12");
    EXPECT_TRUE(a.Description.isEmpty());
}

TEST(RowConversion, ListsKeepLengthAndOrder)
{
    EXPECT_TRUE(ItemToMapConversion::ConvertToVariantMap(QList<EquipmentItem>()).isEmpty());
    EXPECT_TRUE(ItemToMapConversion::ConvertFromVariantMapToCableItemList({}).isEmpty());
    QList<Assignment> in = {{"1", "A", "first", "1"}, {"2", "B", "second", "2"}};
    const QList<Assignment> back = ItemToMapConversion::ConvertFromVariantMapToAssignmentList(
        ItemToMapConversion::ConvertToVariantMap(in));
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].Description, "first");
    EXPECT_EQ(back[1].Description, "second");
    EXPECT_EQ(ItemToMapConversion::ConvertFromVariantMapToEquipmentItemList(
                  ItemToMapConversion::ConvertToVariantMap(QList<EquipmentItem>{sampleEquipment()}))
                  .size(),
              1);
    const QList<CableItem> two{sampleCable(), sampleCable()};
    EXPECT_EQ(ItemToMapConversion::ConvertToVariantMap(two).size(), 2);
}

namespace {

// The row maps' values read in the order of a column list.
QList<RowTexts> mapTexts(const QList<RowMap>& maps, const QList<QString>& columns)
{
    QList<RowTexts> rows;
    for (const RowMap& map : maps) {
        RowTexts texts;
        for (const QString& column : columns)
            texts.append(map.value(column).toString());
        rows.append(texts);
    }
    return rows;
}

} // namespace

TEST(RowTexts, AreTheRowMapsTextsInColumnOrder)
{
    EquipmentItem second = sampleEquipment();
    second.Sysname.clear();
    const QList<EquipmentItem> equipment = {sampleEquipment(), second};
    EXPECT_EQ(ItemToMapConversion::ConvertToRowTexts(equipment),
              mapTexts(ItemToMapConversion::ConvertToVariantMap(equipment),
                       ItemToMapConversion::EquipmentColumns()));
    const QList<CableItem> cables = {sampleCable(), CableItem()};
    EXPECT_EQ(ItemToMapConversion::ConvertToRowTexts(cables),
              mapTexts(ItemToMapConversion::ConvertToVariantMap(cables),
                       ItemToMapConversion::CableColumns()));
    const QList<Assignment> assignments = {{"12", "Mounting", "Bracket", "2"}, {}};
    EXPECT_EQ(ItemToMapConversion::ConvertToRowTexts(assignments),
              mapTexts(ItemToMapConversion::ConvertToVariantMap(assignments),
                       ItemToMapConversion::AssignmentColumns()));
    EXPECT_TRUE(ItemToMapConversion::ConvertToRowTexts(QList<CableItem>()).isEmpty());
}
