// Shared record types: defaults, fields and the kit label.
#include <type_traits>

#include <gtest/gtest.h>

#include "Classes/Records/Records.h"

namespace {

// isPlainValue holds only when T can be default constructed, copy and move constructed, copy and
// move assigned, and has no virtual functions; every record type below must pass it at compile
// time, so a virtual method or a non-copyable field in any of them stops the build.
template <typename T>
constexpr bool isPlainValue = std::is_default_constructible_v<T>&& std::is_copy_constructible_v<T>&&
                                  std::is_copy_assignable_v<T>&& std::is_move_constructible_v<T>&&
                                      std::is_move_assignable_v<T> && !std::is_polymorphic_v<T>;

// One assert per record type, so a compile failure names the exact type that broke the rule.
static_assert(isPlainValue<EquipmentItem>);
static_assert(isPlainValue<CableItem>);
static_assert(isPlainValue<Device>);
static_assert(isPlainValue<HardOption>);
static_assert(isPlainValue<SoftOption>);
static_assert(isPlainValue<Parameter>);
static_assert(isPlainValue<ProjectAttribute>);
static_assert(isPlainValue<Connector>);
static_assert(isPlainValue<ConnectorInfo>);
static_assert(isPlainValue<Assignment>);
static_assert(isPlainValue<DeviceAssignment>);
static_assert(isPlainValue<Rack>);
static_assert(isPlainValue<Kit>);
static_assert(isPlainValue<KitDevice>);
static_assert(isPlainValue<KitAdditional>);
static_assert(isPlainValue<AllParametersResult>);
static_assert(isPlainValue<DeviceCache>);
static_assert(isPlainValue<OptionCache>);
static_assert(isPlainValue<Dimensions>);

// Field types as the rest of the plug-in relies on them.
static_assert(std::is_same_v<decltype(Device::power), double>);
static_assert(std::is_same_v<decltype(KitDevice::placed), int>);
static_assert(std::is_same_v<decltype(EquipmentItem::inRack), bool>);
// hardOptions is a QList while parameters is a std::vector, which is why the default test below
// calls isEmpty on one and empty on the other.
static_assert(std::is_same_v<decltype(EquipmentItem::hardOptions), QList<HardOption>>);
static_assert(std::is_same_v<decltype(EquipmentItem::parameters), std::vector<Parameter>>);
// Three different string types are pinned here: QString, AcString and std::string; switching any
// of these fields to another string type fails this assert.
static_assert(std::is_same_v<decltype(Assignment::Id), QString>);
static_assert(std::is_same_v<decltype(ConnectorInfo::connectorLayer), AcString>);
static_assert(std::is_same_v<decltype(HardOption::Power), std::string>);

TEST(DbRecords, DefaultEquipmentItemIsEmpty)
{
    // The loop walks pointers to fourteen QString fields, so a QString field added to
    // EquipmentItem is not checked until it is listed here.
    const EquipmentItem item;
    for (const QString* text :
         {&item.Id, &item.Type, &item.Number, &item.Sysname, &item.Manufacturer, &item.Model,
          &item.Description, &item.Quantity, &item.Power, &item.Location, &item.IP, &item.Width,
          &item.Depth, &item.Height})
        EXPECT_TRUE(text->isEmpty());
    // inRack must default to false and all four option and parameter lists must start empty.
    EXPECT_FALSE(item.inRack);
    EXPECT_TRUE(item.hardOptions.isEmpty());
    EXPECT_TRUE(item.softOptions.isEmpty());
    EXPECT_TRUE(item.parameters.empty());
    EXPECT_TRUE(item.projectAttributes.empty());
}

TEST(DbRecords, DefaultDeviceHasNoPowerAndEmptyTexts)
{
    const Device device;
    // Exact comparison with 0.0 is sound because a default of zero is stored exactly.
    EXPECT_EQ(device.power, 0.0);
    for (const std::string* text :
         {&device.manufacturer, &device.model, &device.sysname, &device.inputs, &device.outputs,
          &device.softOptions, &device.type, &device.hardOptions, &device.user, &device.comment,
          &device.ip, &device.location})
        EXPECT_TRUE(text->empty());
}

TEST(DbRecords, NumericDefaults)
{
    // KitDevice() is a value-initialised temporary; its placed count must come out as 0.
    EXPECT_EQ(KitDevice().placed, 0);
    const Dimensions dimensions;
    EXPECT_EQ(dimensions.width, 0.0);
    EXPECT_EQ(dimensions.height, 0.0);
    EXPECT_EQ(dimensions.depth, 0.0);
    const ConnectorInfo info;
    EXPECT_TRUE(info.sysname.isEmpty());
    EXPECT_TRUE(info.connectorLayer.isEmpty());
    const AllParametersResult result;
    // All three lists are checked in one expectation, so a failure does not tell which of them was
    // not empty.
    EXPECT_TRUE(result.values.isEmpty() && result.names.isEmpty() && result.ids.isEmpty());
}

TEST(DbRecords, KitToString)
{
    struct Case
    {
        const char* title;
        const char* version;
        const char* expected;
    };
    // toString joins kit_title and kit_version with " - " and keeps their spaces: " Room " and "v1
    // " give " Room  - v1 ", two empty texts give " - ", and the id "7" never appears in the
    // label.
    for (const Case& c : {Case{"Basic", "2", "Basic - 2"}, Case{"", "", " - "},
                          Case{" Room ", "v1 ", " Room  - v1 "}, Case{"Bühne", "", "Bühne - "}}) {
        Kit kit;
        kit.id = "7";
        kit.kit_title = c.title;
        kit.kit_version = c.version;
        EXPECT_EQ(kit.toString(), c.expected);
    }
}

// Only name, view and size are set; the two unused texts must stay empty and must not take any of
// the set values.
TEST(DbRecords, RackKeepsItsFiveTexts)
{
    Rack rack;
    rack.name = "R1";
    rack.view = "FRONT";
    rack.size = "42";
    EXPECT_EQ(rack.name, "R1");
    EXPECT_EQ(rack.view, "FRONT");
    EXPECT_TRUE(rack.unusedText1.isEmpty());
    EXPECT_TRUE(rack.unusedText2.isEmpty());
    EXPECT_EQ(rack.size, "42");
}

} // namespace
