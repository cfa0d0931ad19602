// The device block builder: layout of the block, options merged, names and layers.
#include "placement_support.h"

#include "Classes/AutoCAD/AutoCADLayers.h"
#include "Classes/AutoCAD/CreateDevice.h"
#include "GUI/AppSettings.h"

#include <clocale>
#include <cmath>

using namespace placement;

namespace {

// Shared fixture device. Each connector list holds backslash-separated entries read as
// family:count_type(note), going by the layers, tags and notes the tests expect. The SPACE entry
// reserves a slot without drawing anything.
Device boxDevice()
{
    Device device;
    device.manufacturer = "Acme";
    device.model = "Box-1";
    device.sysname = "BOX";
    device.inputs = "VideoD:2_HDMI(In)\\SPACE:1_SPACE(SPACE)\\LAN:1_RJ45(Ctl)";
    device.outputs = "AudioA:1_XLR(L)";
    // Power 20 appears as the POWER property "20 W". It is also the base that option power is
    // added to in the hard option test.
    device.power = 20;
    device.user = "Stage";
    device.ip = "10.0.0.5";
    device.location = "Room 1";
    return device;
}

class BlockBuilderTest : public ZentaTest
{
protected:
    // Builds one block definition under the document lock, as the placement does.
    AcDbObjectId build(const Device& device, const QList<QString>& filters = {},
                       const std::vector<HardOption>& hard = {},
                       const std::vector<SoftOption>& soft = {})
    {
        // The lock is held for the whole build, and the default layers are added before
        // createBlockDef runs, so the builder finds its standard layers already present in the
        // database.
        DocumentLock lock;
        AutoCADLayers::AddDefaultLayers();
        return createBlockDef(database(), device, filters, hard, soft, false);
    }
};

// Compares all three coordinates within 1e-9, so computed positions such as -5.5 or -10.6 pass
// despite floating-point rounding.
bool near(const AcGePoint3d& a, const AcGePoint3d& b)
{
    return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9
           && std::fabs(a.z - b.z) < 1e-9;
}

std::string show(const AcGePoint3d& p)
{
    // Prints only x and y, as the message for a failed point check. Every expected point in these
    // tests has z = 0.
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

struct ExpectedLine
{
    std::string layer;
    AcGePoint3d start, end;
};

// One expected attribute definition: its layer, tag, default text, alignment point, horizontal
// mode, text height, and the constant and visible flags.
struct ExpectedDef
{
    std::string layer, tag, text;
    AcGePoint3d anchor;
    AcDb::TextHorzMode mode;
    double height;
    bool constant;
    bool visible;
};

} // namespace

TEST_F(BlockBuilderTest, DefaultSettingsGiveTheDocumentedLayout)
{
    const AcDbObjectId id = build(boxDevice());
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(blockName(id), "Acme_Box-1_1");

    // Inputs hold 2 + 1 (space) + 1 slots, outputs 1: H = 4 * 4 + 8 = 24.
    const std::vector<Item> items = readBlock(id);
    // Half width 16 and top edge at y = 2, so the bottom is at 2 - 24 = -22. Lines are drawn
    // bottom, right, top, then left.
    const std::vector<ExpectedLine> lines = {
        {"Device_Border", {-16, -22, 0}, {16, -22, 0}},
        {"Device_Border", {16, -22, 0}, {16, 2, 0}},
        {"Device_Border", {16, 2, 0}, {-16, 2, 0}},
        {"Device_Border", {-16, 2, 0}, {-16, -22, 0}},
    };
    // 4 border lines, 4 connector units of 3 items each, 2 constant texts and 6 property
    // definitions: 24 items in all.
    ASSERT_EQ(items.size(), 4u + 4 * 3 + 2 + 6);
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("border line " + std::to_string(i));
        EXPECT_EQ(items[i].kind, "LINE");
        EXPECT_EQ(items[i].layer, lines[i].layer);
        EXPECT_TRUE(near(items[i].start, lines[i].start)) << show(items[i].start);
        EXPECT_TRUE(near(items[i].end, lines[i].end)) << show(items[i].end);
    }

    // Each connector unit: label, note, stub. The space leaves slot 2 empty on the left only.
    struct Unit
    {
        ExpectedDef label, note;
        ExpectedLine stub;
    };
    // Slots are 4 apart from y = -6. Left slot 2 (y = -14) is the space, so LAN sits at -18.
    // Labels stand 1 outside the border and 0.5 above the stub, notes 1 inside and 0.6 below it,
    // and stubs run 6 outward. A count above 1 numbers its notes ("In 01"); a single unit keeps
    // the bare note ("Ctl").
    const std::vector<Unit> units = {
        {{"VideoD", "HDMI", "HDMI", {-17, -5.5, 0}, AcDb::kTextRight, 1.6, true, true},
         {"VideoD_Note", "In", "In 01", {-15, -6.6, 0}, AcDb::kTextLeft, 1.8, true, true},
         {"VideoD_Conn", {-16, -6, 0}, {-22, -6, 0}}},
        {{"VideoD", "HDMI", "HDMI", {-17, -9.5, 0}, AcDb::kTextRight, 1.6, true, true},
         {"VideoD_Note", "In", "In 02", {-15, -10.6, 0}, AcDb::kTextLeft, 1.8, true, true},
         {"VideoD_Conn", {-16, -10, 0}, {-22, -10, 0}}},
        {{"LAN", "RJ45", "RJ45", {-17, -17.5, 0}, AcDb::kTextRight, 1.6, true, true},
         {"LAN_Note", "Ctl", "Ctl", {-15, -18.6, 0}, AcDb::kTextLeft, 1.8, true, true},
         {"LAN_Conn", {-16, -18, 0}, {-22, -18, 0}}},
        {{"AudioA", "XLR", "XLR", {17, -5.5, 0}, AcDb::kTextLeft, 1.6, true, true},
         {"AudioA_Note", "L", "L", {15, -6.6, 0}, AcDb::kTextRight, 1.8, true, true},
         {"AudioA_Conn", {16, -6, 0}, {22, -6, 0}}},
    };
    auto checkDef = [](const Item& item, const ExpectedDef& e) {
        SCOPED_TRACE("definition " + e.tag + " = " + e.text);
        EXPECT_EQ(item.kind, "ATTDEF");
        EXPECT_EQ(item.layer, e.layer);
        EXPECT_EQ(item.tag, e.tag);
        EXPECT_EQ(item.text, e.text);
        EXPECT_TRUE(near(item.anchor, e.anchor)) << show(item.anchor);
        EXPECT_EQ(item.mode, e.mode);
        EXPECT_DOUBLE_EQ(item.height, e.height);
        EXPECT_EQ(item.constant, e.constant);
        EXPECT_EQ(item.visible, e.visible);
    };
    // Start after the four border lines. Each unit then advances k by 3.
    size_t k = 4;
    for (const Unit& unit : units) {
        checkDef(items[k], unit.label);
        EXPECT_TRUE(items[k].verifiable);
        EXPECT_FALSE(items[k].locked);
        checkDef(items[k + 1], unit.note);
        EXPECT_TRUE(items[k + 1].verifiable);
        EXPECT_EQ(items[k + 2].kind, "LINE");
        EXPECT_EQ(items[k + 2].layer, unit.stub.layer);
        EXPECT_TRUE(near(items[k + 2].start, unit.stub.start)) << show(items[k + 2].start);
        EXPECT_TRUE(near(items[k + 2].end, unit.stub.end)) << show(items[k + 2].end);
        k += 3;
    }

    // The constant texts, then the property definitions that become attributes.
    const std::vector<ExpectedDef> rest = {
        {"Device_Manuf", "MANUFACTURER", "Acme", {0, -0.8, 0}, AcDb::kTextCenter, 2.0, true, true},
        {"Device_Model", "MODEL", "Box-1", {0, -3.5, 0}, AcDb::kTextCenter, 2.0, true, true},
        {"Device_Sysname", "SYSNAME", "BOX", {0, 3, 0}, AcDb::kTextCenter, 2.5, false, true},
        {"Comment", "LOCATION", "Room 1", {0, -25, 0}, AcDb::kTextCenter, 2, false, true},
        {"Comment", "IP", "10.0.0.5", {0, -28, 0}, AcDb::kTextCenter, 2, false, true},
        {"Comment", "MODEL", "Acme Box-1", {0, -35, 0}, AcDb::kTextCenter, 2, false, false},
        {"Comment", "POWER", "20 W", {0, -21.5, 0}, AcDb::kTextCenter, 2, false, true},
        {"Comment", "USER", "Stage", {0, -26, 0}, AcDb::kTextCenter, 2, false, false},
    };
    for (const ExpectedDef& e : rest) {
        checkDef(items[k], e);
        EXPECT_TRUE(items[k].locked);
        ++k;
    }
    // Index 17 is the constant MODEL text, the second entry after the 4 border lines and 12 unit
    // items.
    EXPECT_TRUE(items[4 + 12 + 1].ownStyle) << "MODEL takes the drawing's text style";
}

TEST_F(BlockBuilderTest, SettingsAreTruncatedAndTheExtraSpaceMovesTheSlots)
{
    struct Case
    {
        // The width setting is the half width of the block, as halfWidth equals width in every
        // case.
        double width, spacing;
        bool extra;
        double firstY, secondY; // stub heights of the first two input slots
        double halfWidth, height;
    };
    // Inputs: 2 units; outputs none.
    const std::vector<Case> cases = {
        {16, 4, false, -6, -10, 16, 16}, {16.9, 4.7, false, -6, -10, 16, 16},
        {16, 4, true, -6, -10, 16, 16},  {20, 6, true, -8, -14, 20, 22},
        {20, 6, false, -6, -12, 20, 18},
    };
    Device device = boxDevice();
    device.inputs = "VideoD:2_HDMI(In)";
    device.outputs = "No";
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width) + " spacing " + std::to_string(c.spacing)
                     + (c.extra ? " with" : " without") + " extra space");
        // The settings object is set before each build. The expected positions show the builder
        // reads these values when it lays out the block.
        AppSettings settings;
        settings.setBlockWidth(c.width);
        settings.setSpaceHeight(c.spacing);
        settings.setAddFirstLastSpace(c.extra);
        const std::vector<Item> items = readBlock(build(device));
        ASSERT_GE(items.size(), 10u);
        // Left border line runs from y = 2 down to 2 - H.
        EXPECT_TRUE(near(items[3].start, AcGePoint3d(-c.halfWidth, 2, 0))) << show(items[3].start);
        EXPECT_TRUE(near(items[3].end, AcGePoint3d(-c.halfWidth, 2 - c.height, 0)))
            << show(items[3].end);
        EXPECT_TRUE(near(items[6].start, AcGePoint3d(-c.halfWidth, c.firstY, 0)))
            << show(items[6].start);
        EXPECT_TRUE(near(items[9].start, AcGePoint3d(-c.halfWidth, c.secondY, 0)))
            << show(items[9].start);
    }
}

TEST_F(BlockBuilderTest, ConnectorEntriesNumberTheirUnitsAndSkipEmptyOnes)
{
    Device device = boxDevice();
    // The LAN:0 entry must produce nothing. SPACE:5 must take a single slot even though its count
    // is 5.
    device.inputs = "VideoD:3_HDMI(In)\\LAN:0_RJ45(None)\\AudioA:1_XLR(Mic)";
    device.outputs = "SPACE:5_SPACE(SPACE)\\LAN:1_RJ45(Out)";
    const std::vector<Item> items = readBlock(build(device));

    std::vector<std::string> notes;
    std::vector<double> leftStubs, rightStubs;
    for (const Item& item : items) {
        // Keeps attribute definitions on layers ending in "_Note". The size check guards the
        // compare against layer names shorter than the suffix.
        if (item.kind == "ATTDEF" && item.layer.size() > 5
            && item.layer.compare(item.layer.size() - 5, 5, "_Note") == 0)
            notes.push_back(item.tag + "=" + item.text);
        // Every non-border line is a stub. Its x sign tells the input side (left) from the output
        // side (right).
        if (item.kind == "LINE" && item.layer != "Device_Border")
            (item.start.x < 0 ? leftStubs : rightStubs).push_back(item.start.y);
    }
    // VideoD:3 numbers its notes 01 to 03. The single Mic and Out units keep their bare notes.
    EXPECT_EQ(notes,
              (std::vector<std::string>{"In=In 01", "In=In 02", "In=In 03", "Mic=Mic", "Out=Out"}));
    // The count-0 entry leaves no gap; the space entry takes one slot whatever its count.
    EXPECT_EQ(leftStubs, (std::vector<double>{-6, -10, -14, -18}));
    // The space fills right slot 1 at -6, so the LAN output lands in slot 2 at -10.
    EXPECT_EQ(rightStubs, (std::vector<double>{-10}));
}

TEST_F(BlockBuilderTest, HundredthUnitGetsThreeDigits)
{
    Device device = boxDevice();
    device.inputs = "LAN:100_RJ45(P)";
    device.outputs = "No";
    const std::vector<Item> items = readBlock(build(device));
    std::vector<std::string> notes;
    for (const Item& item : items)
        if (item.layer == "LAN_Note")
            notes.push_back(item.text);
    // Numbers are padded to two digits but never cut, so the 99th note (index 98) is "P 99" and
    // the 100th is "P 100".
    ASSERT_EQ(notes.size(), 100u);
    EXPECT_EQ(notes.front(), "P 01");
    EXPECT_EQ(notes[98], "P 99");
    EXPECT_EQ(notes.back(), "P 100");
}

TEST_F(BlockBuilderTest, FiltersKeepOnlyTheChosenTypes)
{
    Device device = boxDevice();
    // The filter keeps only LAN, so the video and audio entries and the space entry drop out and
    // their layers receive no stubs.
    const std::vector<Item> items = readBlock(build(device, {"LAN"}));
    const std::map<std::string, int> lines = linesPerLayer(items);
    EXPECT_EQ(lines, (std::map<std::string, int>{{"Device_Border", 4}, {"LAN_Conn", 1}}));
    // One LAN unit only: H = 1 * 4 + 8 = 12; the filtered-out space takes no slot either.
    EXPECT_TRUE(near(items[3].end, AcGePoint3d(-16, -10, 0))) << show(items[3].end);
    EXPECT_TRUE(near(items[6].start, AcGePoint3d(-16, -6, 0))) << show(items[6].start);
}

TEST_F(BlockBuilderTest, HardOptionsBringConnectorsPowerAndTheirLayers)
{
    Device device = boxDevice();
    device.inputs = "No";
    device.outputs = "AudioA:2_XLR(Out)";
    device.power = 20;
    // Both options reuse the device's manufacturer and model. "No" and "" both stand for no
    // connectors; the LAN option shows that an empty OUTs string adds no output units.
    HardOption mixer;
    mixer.Manufacturer = "Acme";
    mixer.Model = "Box-1";
    mixer.INs = "Mixer:1_XLR(Mix)";
    mixer.OUTs = "No";
    mixer.Power = "5";
    mixer.OptName = "MIX";
    HardOption lan = mixer;
    lan.INs = "LAN:1_RJ45(Ctrl)";
    lan.OUTs = "";
    // "2.5 W" is read by its leading number. The total power is therefore 20 + 5 + 2.5 = 27.5,
    // printed as "27.5 W".
    lan.Power = "2.5 W";
    lan.OptName = "NET";
    SoftOption soft;
    soft.OptName = "WARRANTY";

    const AcDbObjectId id = build(device, {}, {mixer, lan}, {soft});
    const std::vector<Item> items = readBlock(id);

    // A family only an option brings gets its layers, so nothing lands on layer "0".
    for (const std::string layer : {"Mixer", "Mixer_Note", "Mixer_Conn"})
        EXPECT_TRUE(hasLayer(database(), layer)) << layer;
    // printed() collects the messages shown during the build. A "Layer issues" report would mean a
    // layer was missing.
    EXPECT_EQ(printed().find("Layer issues"), std::string::npos) << printed();
    for (const Item& item : items)
        EXPECT_NE(item.layer, "0") << item.kind << " " << item.tag;

    EXPECT_EQ(linesPerLayer(items),
              (std::map<std::string, int>{
                  {"Device_Border", 4}, {"Mixer_Conn", 1}, {"LAN_Conn", 1}, {"AudioA_Conn", 2}}));
    std::vector<std::string> properties;
    for (const Item& item : items)
        if (item.kind == "ATTDEF" && !item.constant)
            properties.push_back(item.tag + "=" + item.text);
    // Option properties are numbered from 1 per kind (HARD OPTION n, OPTION n). They sit between
    // MODEL and POWER in definition order.
    EXPECT_EQ(properties, (std::vector<std::string>{"SYSNAME=BOX", "LOCATION=Room 1", "IP=10.0.0.5",
                                                    "MODEL=Acme Box-1", "HARD OPTION 1=MIX",
                                                    "HARD OPTION 2=NET", "OPTION 1=WARRANTY",
                                                    "POWER=27.5 W", "USER=Stage"}));
}

TEST(HardOptionPower, LeadingNumberInTheCLocale)
{
    struct Case
    {
        const char* power;
        double watts;
    };
    // The reading takes the leading number in the C locale. Leading blanks are skipped, "6,5"
    // stops at the comma, an exponent is accepted, and text with no number reads as 0. "inf" and
    // "nan" also give 0 rather than an infinite or NaN total.
    const std::vector<Case> cases = {
        {"5", 5},    {"2.5", 2.5}, {" 12.5 W", 12.5}, {"6,5", 6}, {"", 0},
        {"none", 0}, {"-3", -3},   {"1e2", 100},      {"inf", 0}, {"nan", 0},
    };
    // A user locale with a decimal comma must not change the reading.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const Case& c : cases) {
        HardOption option;
        option.Power = c.power;
        EXPECT_DOUBLE_EQ(HardOptionsPower({option}), c.watts) << '"' << c.power << '"';
    }
    // Restores the C numeric locale so later tests in the same process parse numbers normally.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(BuilderText, FormatNumberPadsButNeverCuts)
{
    // The second argument is the minimum digit count. Longer values are kept whole, and 0 means no
    // padding.
    EXPECT_EQ(formatNumber(3, 2), "03");
    EXPECT_EQ(formatNumber(12, 2), "12");
    EXPECT_EQ(formatNumber(123, 2), "123");
    EXPECT_EQ(formatNumber(7, 0), "7");
}

TEST(BuilderText, ConnectorTextsDecodeUtf8AndMarkInvalidInput)
{
    EXPECT_EQ(utf8_to_wstring(""), L"");
    EXPECT_EQ(utf8_to_wstring("In"), L"In");
    EXPECT_EQ(utf8_to_wstring("Ein\xC3\xA4"), L"Ein\u00E4");
    // A four-byte sequence becomes one wide character. This case passes only where wchar_t holds
    // values above 0xFFFF.
    EXPECT_EQ(utf8_to_wstring("\xF0\x9F\x98\x80"), std::wstring(1, wchar_t(0x1F600)));
    // A malformed sequence replaces the whole result with the marker text, not just the bad bytes.
    EXPECT_EQ(utf8_to_wstring("bad\xC3\x28"), L"[INVALID UTF-8]");
    EXPECT_EQ(utf8_to_wstr("M\xC3\xBCller"), L"M\u00FCller");
    EXPECT_EQ(utf8_to_wstr(""), L"");
}

TEST_F(BlockBuilderTest, ConstantTextsShrinkAfterFifteenBytes)
{
    struct Case
    {
        std::string manufacturer, model;
        double manufacturerHeight, modelHeight;
    };
    // The limit counts bytes, not characters. Exactly 15 bytes keeps height 2.0, while 16 or more
    // bytes drop it to 1.5, as the 15-character, 16-byte manufacturer shows.
    const std::vector<Case> cases = {
        {"ABCDEFGHIJKLMNO", "M", 2.0, 2.0},
        {"ABCDEFGHIJKLMNOP", "M", 1.5, 2.0},
        {"A", "Model-123456789012", 2.0, 1.5},
        {"M\xC3\xBCllerAudioGmbH", "M", 1.5, 2.0}, // 15 characters, 16 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manufacturer + " / " + c.model);
        Device device = boxDevice();
        device.manufacturer = c.manufacturer;
        device.model = c.model;
        const std::vector<Item> items = readBlock(build(device));
        for (const Item& item : items) {
            if (item.tag == "MANUFACTURER") {
                EXPECT_DOUBLE_EQ(item.height, c.manufacturerHeight);
            }
            // A non-constant MODEL property definition also exists, so only the constant MODEL
            // text is checked against the shrink rule.
            if (item.tag == "MODEL" && item.constant) {
                EXPECT_DOUBLE_EQ(item.height, c.modelHeight);
            }
        }
    }
}

TEST_F(BlockBuilderTest, EveryBuildGetsTheNextFreeName)
{
    const Device device = boxDevice();
    // Each build takes the next free numeric suffix for the manufacturer and model, so an
    // identical second build becomes _2 instead of reusing _1.
    const AcDbObjectId first = build(device);
    const AcDbObjectId second = build(device);
    EXPECT_EQ(blockName(first), "Acme_Box-1_1");
    EXPECT_EQ(blockName(second), "Acme_Box-1_2");

    Device bare;
    bare.manufacturer = "Acme";
    bare.model = "Empty";
    bare.inputs = "No";
    bare.outputs = "";
    // No connectors at all: only 12 items remain, and H = 8 puts the bottom of the left border at
    // y = -6.
    const std::vector<Item> items = readBlock(build(bare));
    // Border, MANUFACTURER, MODEL and the six property definitions.
    ASSERT_EQ(items.size(), 4u + 2 + 6);
    EXPECT_TRUE(near(items[3].end, AcGePoint3d(-16, -6, 0))) << "height 8";
}

TEST_F(BlockBuilderTest, RefusedBlockNameBuildsNothing)
{
    Device device = boxDevice();
    device.manufacturer = "Bad:Maker"; // ":" is refused in symbol names
    // The block table is recorded first, so the test can show that a refused name leaves it
    // exactly as it was.
    const std::vector<std::string> before = blockDefinitions(database());
    const AcDbObjectId id = build(device);
    EXPECT_TRUE(id.isNull());
    EXPECT_EQ(blockDefinitions(database()), before);
    EXPECT_NE(printed().find("\nCannot create the block definition. Operation stopped.\n"),
              std::string::npos)
        << printed();
    // The host reports no live non-resident objects after the refused build.
    EXPECT_EQ(zhost::liveNonResidentCount(), 0);
    // TearDown checks that nothing is open and nothing was closed twice.
}
