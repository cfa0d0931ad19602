// Row maps to records and back, and the column lists the tables show.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "Classes/Records/ItemToMapConversion.h"

namespace {

// Every field, including Id, the three sizes and inRack, holds a distinct non-empty value. This
// lets the round-trip tests tell exactly which fields a conversion drops.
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

// Id is set here so the tests can show the map carries it while reading the map back does not.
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
    // Both the order and the contents are fixed. The equipment list has 11 names, including Id but
    // none of the sizes; the cable list has 13 names without Id; the assignment list puts Id last.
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
    // 11 keys means the map holds exactly the equipment columns, so Width, Depth, Height and
    // inRack are not written.
    EXPECT_EQ(map.keys().size(), 11);
    for (const QString& column : ItemToMapConversion::EquipmentColumns()) {
        ASSERT_TRUE(map.contains(column)) << column.toStdString();
        // Every value is stored as a QString, even number-like ones such as Quantity "1" or Power
        // "12".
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
    // Id is in the map, yet it comes back empty. The sizes and inRack were never in the map, so
    // they come back as defaults: empty strings and false.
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
    // 14 keys is the 13 cable columns plus Id. The record read back ignores Id anyway.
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
    // Four keys matches the four assignment columns. Assignment is the one record kind whose Id
    // survives the round trip.
    EXPECT_EQ(map.keys().size(), 4);
    const Assignment back = ItemToMapConversion::ConvertFromVariantMapToAssignment(map);
    EXPECT_EQ(back.Id, in.Id);
    EXPECT_EQ(back.Family, in.Family);
    EXPECT_EQ(back.Description, in.Description);
    EXPECT_EQ(back.Quantity, in.Quantity);
}

TEST(RowConversion, EmptyMapGivesEmptyFieldsAndNumbersBecomeText)
{
    // An empty map leaves every text field as an empty string.
    const EquipmentItem empty = ItemToMapConversion::ConvertFromVariantMapToEquipmentItem({});
    EXPECT_TRUE(empty.Type.isEmpty());
    EXPECT_TRUE(empty.Sysname.isEmpty());
    const CableItem cable = ItemToMapConversion::ConvertFromVariantMapToCableItem({});
    EXPECT_TRUE(cable.CableNumber.isEmpty());

    RowMap map;
    // The integer 12 is read as the text "12", the invalid variant as an empty field, and the key
    // with no matching column is ignored.
    map["Quantity"] = 12;
    map["Description"] = QVariant(); // an empty variant gives an empty field
    map["Unknown"] = "ignored";
    const Assignment a = ItemToMapConversion::ConvertFromVariantMapToAssignment(map);
    EXPECT_EQ(a.Quantity, "12");
    EXPECT_TRUE(a.Description.isEmpty());
}

TEST(RowConversion, ListsKeepLengthAndOrder)
{
    // Empty lists convert to empty lists in both directions.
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
    // Converting a list gives one map per item, so two equal cables give two maps.
    EXPECT_EQ(ItemToMapConversion::ConvertToVariantMap(two).size(), 2);
}

namespace {

// The row maps' values read in the order of a column list.
QList<RowTexts> mapTexts(const QList<RowMap>& maps, const QList<QString>& columns)
{
    // This is the reference for ConvertToRowTexts. A column that is missing from a map reads as an
    // invalid variant and so becomes an empty text, which keeps every row as long as the column
    // list.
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
    // The cleared Sysname, the default cable and the default assignment make sure empty cells keep
    // their positions. Because the cable columns omit Id, cable row texts never include it.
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

namespace {

// Rows of cell texts as a table's source rows are turned into row maps: header to text, the
// last of equal headers kept, a missing cell empty.
QList<RowMap> rowMaps(const QList<RowTexts>& rows, const QList<QString>& headers)
{
    // A cell past the end of a short row reads as an empty string through value(c). Since insert
    // overwrites, the last of equal headers wins: headers {"Model","Model"} with the row {"a","b"}
    // give Model = "b". Unknown headers become keys that the record readers ignore.
    QList<RowMap> maps;
    for (const RowTexts& texts : rows) {
        RowMap map;
        for (qsizetype c = 0; c < headers.size(); ++c)
            map.insert(headers.at(c), texts.value(c));
        maps.append(map);
    }
    return maps;
}

// Generated headers (a record's columns shuffled, some left out, some twice, unknown ones
// among them) and rows (some shorter than the headers), from none to thousands.
struct GeneratedRows
{
    QList<QString> headers;
    QList<RowTexts> rows;
};

GeneratedRows generateRows(std::mt19937& random, const QList<QString>& columns, int count)
{
    // pick(n) returns a uniform value from 0 to n-1, so n must be at least 1. Using headers.size()
    // + 1 keeps it at 1 or more even when there are no headers.
    const auto pick = [&random](int n) {
        return std::uniform_int_distribution<int>(0, n - 1)(random);
    };
    GeneratedRows g;
    // Each column is kept with odds 4 in 5, repeated with odds 1 in 8, and followed by an unknown
    // header with odds 1 in 6. Because the unknown names are only Unknown0 to Unknown2, they can
    // repeat as well.
    for (const QString& column : columns) {
        if (pick(5) > 0)
            g.headers.append(column);
        if (pick(8) == 0)
            g.headers.append(column);
        if (pick(6) == 0)
            g.headers.append("Unknown" + QString::number(pick(3)));
    }
    // Shuffling puts the headers out of column order, so the readers have to locate cells by
    // header name and not by position.
    std::shuffle(g.headers.begin(), g.headers.end(), random);
    for (int r = 0; r < count; ++r) {
        RowTexts texts;
        // One row in six gets a random cell count from 0 up to the header count; the rest are full
        // length.
        const int cells = pick(6) == 0 ? pick(static_cast<int>(g.headers.size()) + 1)
                                       : static_cast<int>(g.headers.size());
        for (int c = 0; c < cells; ++c)
            texts.append(pick(4) == 0 ? QString() : "t" + QString::number(pick(1000)));
        g.rows.append(texts);
    }
    return g;
}

} // namespace

// Records read straight from rows of texts are the records read from the row maps of the same
// cells, for every record kind, over generated headers and rows.
TEST(RowTexts, GiveTheRecordsTheRowMapsGive)
{
    // The fixed seed makes every run generate the same data. All the generateRows calls draw from
    // this one engine in turn, so changing any one call shifts the data for every call after it.
    std::mt19937 random(46u);
    for (int count : {0, 1, 2, 7, 50, 400, 3000}) {
        for (int round = 0; round < 4; ++round) {
            const std::string label = std::to_string(count) + "/" + std::to_string(round);
            GeneratedRows g = generateRows(random, ItemToMapConversion::EquipmentColumns(), count);
            // Both lists of records are compared through their row maps, so every field a map
            // carries must agree between reading the texts directly and reading them through
            // rowMaps. The label shows the count and round that failed.
            EXPECT_EQ(
                ItemToMapConversion::ConvertToVariantMap(
                    ItemToMapConversion::ConvertRowTextsToEquipmentItemList(g.rows, g.headers)),
                ItemToMapConversion::ConvertToVariantMap(
                    ItemToMapConversion::ConvertFromVariantMapToEquipmentItemList(
                        rowMaps(g.rows, g.headers))))
                << label;
            QList<QString> cableColumns = ItemToMapConversion::CableColumns();
            // Id is added as a possible header so the direct cable reader must treat it exactly as
            // the map reader does, which leaves Id unread.
            cableColumns.append("Id");
            g = generateRows(random, cableColumns, count);
            EXPECT_EQ(ItemToMapConversion::ConvertToVariantMap(
                          ItemToMapConversion::ConvertRowTextsToCableItemList(g.rows, g.headers)),
                      ItemToMapConversion::ConvertToVariantMap(
                          ItemToMapConversion::ConvertFromVariantMapToCableItemList(
                              rowMaps(g.rows, g.headers))))
                << label;
            g = generateRows(random, ItemToMapConversion::AssignmentColumns(), count);
            EXPECT_EQ(ItemToMapConversion::ConvertToVariantMap(
                          ItemToMapConversion::ConvertRowTextsToAssignmentList(g.rows, g.headers)),
                      ItemToMapConversion::ConvertToVariantMap(
                          ItemToMapConversion::ConvertFromVariantMapToAssignmentList(
                              rowMaps(g.rows, g.headers))))
                << label;
        }
    }
}
