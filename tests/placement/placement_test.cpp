// Device placement: the system-name dialog, a series of units, duplicates, options, drags.
#include "placement_support.h"

#include "Classes/AutoCAD/CreateDevice.h"
#include "GUI/SqliteMethods.h"
#include "GUI/autocad_create.h"

#include <QDialog>

#include <clocale>

using namespace placement;
using zentatest::acceptNextModal;
using zentatest::clickInNextModal;
using zentatest::rejectNextModal;

namespace {

class PlacementTest : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        // Every `sampleDevice` lookup and every option chooser in these tests reads this
        // catalogue.
        buildSampleCatalogue();
    }

    static Device sampleDevice(const std::string& manufacturer, const std::string& model)
    {
        // The maker name is passed both as the first and as the third argument of `GetDeviceInfo`,
        // with "Full_Table" as the second.
        return SqliteMethods::GetDeviceInfo(manufacturer, "Full_Table", manufacturer, model);
    }

    // A device without catalogue options, so no option chooser opens.
    static Device plainDevice(const std::string& sysname = "CAM")
    {
        Device device;
        device.manufacturer = "Acme";
        device.model = "Cam-1";
        device.sysname = sysname;
        device.inputs = "LAN:1_RJ45(Stream)";
        device.outputs = "VideoD:1_SDI(Out)";
        device.power = 12;
        return device;
    }

    // One unit outside the multiple mode: no dialog, the device's own name.
    void placeOne(const Device& device, const std::string& point)
    {
        // The drag of the single unit consumes exactly this one queued point.
        pushInput(point);
        CreateDevice::DrawDevice(device, {}, false, {}, {}, false, "1");
    }

    // Returns the `SYSNAME` of every block reference, in the order `references` returns them.
    std::vector<std::string> sysnames() const
    {
        std::vector<std::string> names;
        for (const Reference& ref : references(database()))
            names.push_back(ref.attribute("SYSNAME"));
        return names;
    }
};

} // namespace

TEST_F(PlacementTest, SampleDeviceIsPlacedAndReadsBack)
{
    Device device = sampleDevice("Altrivox", "AX-SW84");
    ASSERT_EQ(device.model, "AX-SW84");

    // Three modals open in turn: system name, then hard options, then soft options. Rejecting both
    // choosers still places the unit, with no options.
    auto sysname = answerSysname("SW9", "", "", "Rack A");
    auto hard = rejectNextModal();
    auto soft = rejectNextModal();
    pushInput("100,50");
    const int placed = AutoCAD_Create::CreateZentaDevice(device, {}, false, "");

    EXPECT_EQ(placed, 1);
    EXPECT_EQ(device.sysname, "SW") << "the caller's device is not changed";
    EXPECT_EQ(sysname->title, "System Name");
    EXPECT_EQ(hard->title, "Choose Hard Options");
    EXPECT_EQ(soft->title, "Choose Soft Options");

    const std::vector<Reference> refs = references(database());
    ASSERT_EQ(refs.size(), 1u);
    const Reference& ref = refs.front();
    // The block name is maker, model and the first free number, joined by underscores.
    EXPECT_EQ(ref.block, "Altrivox_AX-SW84_1");
    EXPECT_DOUBLE_EQ(ref.position.x, 100);
    EXPECT_DOUBLE_EQ(ref.position.y, 50);
    EXPECT_EQ(ref.attributes,
              (std::vector<std::pair<std::string, std::string>>{{"SYSNAME", "SW9"},
                                                                {"LOCATION", "Rack A"},
                                                                {"IP", ""},
                                                                {"MODEL", "Altrivox AX-SW84"},
                                                                {"POWER", "45.5 W"},
                                                                {"USER", ""}}));

    // Inputs: 8 HDMI, a space, 2 SPDIF (11 slots); outputs: 4 + 1 + 1. H = 11 * 4 + 8.
    const std::vector<Item> items = readBlock(ref.blockId);
    EXPECT_EQ(linesPerLayer(items), (std::map<std::string, int>{{"Device_Border", 4},
                                                                {"VideoD_Conn", 12},
                                                                {"AudioD_Conn", 2},
                                                                {"Sync_Conn", 1},
                                                                {"Data_Conn", 1}}));
    ASSERT_GE(items.size(), 4u);
    // The fourth entity read is a vertical border line from y = 2 down to 2 - H, with H = 52 as
    // worked above.
    EXPECT_DOUBLE_EQ(items[3].start.y, 2);
    EXPECT_DOUBLE_EQ(items[3].end.y, 2 - 52);

    std::vector<std::string> constants;
    std::vector<std::string> labels;
    for (const Item& item : items) {
        // Only the manufacturer and the constant copy of `MODEL` are collected, each with its
        // layer, to show which layer each constant text is drawn on.
        if (item.tag == "MANUFACTURER" || (item.tag == "MODEL" && item.constant))
            constants.push_back(item.tag + "=" + item.text + "@" + item.layer);
        if (item.kind == "ATTDEF" && item.layer == "Sync")
            labels.push_back(item.tag);
    }
    EXPECT_EQ(constants, (std::vector<std::string>{"MANUFACTURER=Altrivox@Device_Manuf",
                                                   "MODEL=AX-SW84@Device_Model"}));
    EXPECT_EQ(labels, (std::vector<std::string>{"BNC"}));

    // Default layers, the sample's layer list (GPIO) and the device's connector types; the
    // empty slot's type counts as a type too.
    for (const std::string layer :
         {"Device_Sysname", "FrameDeviceProperties", "GPIO", "GPIO_Note", "GPIO_Conn", "Data",
          "Data_Note", "Data_Conn", "SPACE", "SPACE_Note", "SPACE_Conn"})
        EXPECT_TRUE(hasLayer(database(), layer)) << layer;
    // Each type name adds three layers (the name, `_Note` and `_Conn`), so the total is the 1 + 58
    // base layers plus two such sets.
    EXPECT_EQ(layerNames(database()).size(), 1u + 58 + 3 + 3);
}

TEST_F(PlacementTest, FiltersDecideStubsAndHeight)
{
    Device device = sampleDevice("Altrivox", "AX-SW84");
    answerSysname("SW", "", "", "");
    rejectNextModal();
    rejectNextModal();
    pushInput("0,0");
    // The filter list keeps stubs only for the named types; the border is drawn regardless.
    ASSERT_EQ(AutoCAD_Create::CreateZentaDevice(device, {"VideoD", "Sync"}, false, ""), 1);

    const std::vector<Reference> refs = references(database());
    ASSERT_EQ(refs.size(), 1u);
    const std::vector<Item> items = readBlock(refs.front().blockId);
    EXPECT_EQ(
        linesPerLayer(items),
        (std::map<std::string, int>{{"Device_Border", 4}, {"VideoD_Conn", 12}, {"Sync_Conn", 1}}));
    // Left 8 units (the space is filtered out too), right 5: H = 8 * 4 + 8.
    EXPECT_DOUBLE_EQ(items[3].end.y, 2 - 40);
}

TEST_F(PlacementTest, NameSeriesFollowNumberAndQuantity)
{
    struct Case
    {
        QString number, quantity;
        std::vector<std::string> names;
    };
    // Series rules: a given number starts the series and "07" reads as 7. A non-numeric number
    // such as "x" reads as 0. A quantity reading as 1, or unreadable, gives one unit named with
    // the plain base. A quantity of 0 or less places nothing.
    const std::vector<Case> cases = {
        {"4", "3", {"CAM4", "CAM5", "CAM6"}},
        {"", "1", {"CAM"}},
        {"", "", {"CAM"}},
        {"", "2", {"CAM1", "CAM2"}},
        {"07", "2", {"CAM7", "CAM8"}},
        {"x", "2", {"CAM0", "CAM1"}},
        {"", "3 units", {"CAM1", "CAM2", "CAM3"}},
        {"", "abc", {"CAM"}},
        {"", " +2", {"CAM1", "CAM2"}},
        {"", "0", {}},
        {"", "-1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("number \"" + c.number.toStdString() + "\", quantity \""
                     + c.quantity.toStdString() + "\"");
        // References accumulate across cases, so only those added by this case are compared.
        const size_t before = references(database()).size();
        answerSysname("CAM", c.number, c.quantity, "");
        // One point is queued per expected unit, 50 apart.
        for (size_t i = 0; i < c.names.size(); ++i)
            pushInput(std::to_string(i * 50) + ",0");
        Device device = plainDevice();
        const int placed = AutoCAD_Create::CreateZentaDevice(device, {}, false, "");
        EXPECT_EQ(placed, static_cast<int>(c.names.size()));

        std::vector<std::string> added = sysnames();
        added.erase(added.begin(), added.begin() + static_cast<long>(before));
        EXPECT_EQ(added, c.names);
        // Drops any queued point left unused, so the next case starts with empty input.
        zhost::clearInput();
    }
}

TEST_F(PlacementTest, DialogStartsWithTheDeviceNameAndTheGivenQuantity)
{
    // The quantity "2" passed to `CreateZentaDevice` is prefilled in the dialog, and with no
    // locking flag both quantity and location are editable.
    auto state = zentatest::answerNextModal([](QWidget* dialog) {
        EXPECT_EQ(dialog->findChild<QLineEdit*>("SysnameTextBox")->text(), "CAM");
        EXPECT_EQ(dialog->findChild<QLineEdit*>("QuantityTextBox")->text(), "2");
        EXPECT_TRUE(dialog->findChild<QLineEdit*>("QuantityTextBox")->isEnabled());
        EXPECT_TRUE(dialog->findChild<QLineEdit*>("LocationTextBox")->isEnabled());
        dialog->findChild<QPushButton*>("pushButton_2")->click();
    });
    pushInput({"0,0", "40,0"});
    Device device = plainDevice();
    EXPECT_EQ(AutoCAD_Create::CreateZentaDevice(device, {}, false, "2"), 2);
    EXPECT_TRUE(state->answered);
    EXPECT_EQ(sysnames(), (std::vector<std::string>{"CAM1", "CAM2"}));
}

TEST_F(PlacementTest, DuplicateNameStopsTheSeries)
{
    // `CAM5` already exists before the series `CAM4`..`CAM6` is asked for.
    placeOne(plainDevice("CAM5"), "0,0");

    answerSysname("CAM", "4", "3", "");
    auto box = clickInNextModal("OK", "Duplicate element",
                                "The sysname CAM5 already exists. Operation stopped");
    pushInput({"50,0", "100,0"});
    Device device = plainDevice();
    // With the check on, `CAM4` is placed and `CAM5` raises the box. The series ends there, so
    // `CAM6` is never tried and only one unit counts.
    const int placed = AutoCAD_Create::CreateZentaDevice(device, {}, true, "");

    EXPECT_EQ(placed, 1);
    EXPECT_EQ(box->text, "The sysname CAM5 already exists. Operation stopped");
    EXPECT_EQ(box->className, "QMessageBox");
    EXPECT_EQ(sysnames(), (std::vector<std::string>{"CAM5", "CAM4"}));
    // Of the two queued points only the first was consumed.
    EXPECT_EQ(zhost::remainingInput().size(), 1u) << "no drag for the refused unit";
    zhost::clearInput();
}

TEST_F(PlacementTest, DuplicateTestIsExactAndOnlyWhenAsked)
{
    // `cam5` differs from the series name `CAM5` only in letter case.
    placeOne(plainDevice("cam5"), "0,0");

    // Case differs: not a duplicate.
    answerSysname("CAM", "4", "2", "");
    pushInput({"50,0", "100,0"});
    Device device = plainDevice();
    // The duplicate check compares names exactly, so `cam5` does not stop `CAM5`.
    EXPECT_EQ(AutoCAD_Create::CreateZentaDevice(device, {}, true, ""), 2);

    // Without the check duplicates are placed without a word.
    answerSysname("CAM", "4", "2", "");
    pushInput({"150,0", "200,0"});
    EXPECT_EQ(AutoCAD_Create::CreateZentaDevice(device, {}, false, ""), 2);
    // With the check off, `CAM4` and `CAM5` are placed a second time.
    EXPECT_EQ(sysnames(), (std::vector<std::string>{"cam5", "CAM4", "CAM5", "CAM4", "CAM5"}));
}

TEST_F(PlacementTest, ChosenOptionsAreMergedIntoTheBlock)
{
    Device device = sampleDevice("Altrivox", "AX-D55");
    answerSysname("DSP", "", "", "");
    auto hard = answerOptions({"OPT-SDI"});
    auto soft = answerOptions({"OPT-WALLMOUNT", "OPT-WARRANTY5"});
    pushInput("0,0");
    ASSERT_EQ(AutoCAD_Create::CreateZentaDevice(device, {}, false, ""), 1);
    EXPECT_EQ(hard->title, "Choose Hard Options");
    EXPECT_EQ(soft->title, "Choose Soft Options");

    const std::vector<Reference> refs = references(database());
    ASSERT_EQ(refs.size(), 1u);
    // Hard options become "HARD OPTION n" and soft ones "OPTION n", both inserted between `MODEL`
    // and `POWER`. `POWER` includes the card: 188 W with one SDI card against 180 W for the bare
    // unit (see the next test).
    EXPECT_EQ(refs.front().attributes,
              (std::vector<std::pair<std::string, std::string>>{{"SYSNAME", "DSP"},
                                                                {"LOCATION", ""},
                                                                {"IP", ""},
                                                                {"MODEL", "Altrivox AX-D55"},
                                                                {"HARD OPTION 1", "OPT-SDI"},
                                                                {"OPTION 1", "OPT-WALLMOUNT"},
                                                                {"OPTION 2", "OPT-WARRANTY5"},
                                                                {"POWER", "188 W"},
                                                                {"USER", "Lobby"}}));
    // 2 HDMI of the device and 2 SDI of the card on the left.
    const std::map<std::string, int> lines = linesPerLayer(readBlock(refs.front().blockId));
    EXPECT_EQ(lines.at("VideoD_Conn"), 4);
}

TEST_F(PlacementTest, EveryUnitChoosesItsOwnOptions)
{
    Device device = sampleDevice("Altrivox", "AX-D55");
    answerSysname("DSP", "", "2", "");
    // Each unit gets its own pair of choosers after the one system-name dialog: here the hard
    // chooser of unit 1 is answered and its soft chooser rejected.
    answerOptions({"OPT-SDI", "OPT-SDI"}); // unit 1: the card twice
    rejectNextModal();
    rejectNextModal(); // unit 2: nothing
    rejectNextModal();
    pushInput({"0,0", "80,0"});
    ASSERT_EQ(AutoCAD_Create::CreateZentaDevice(device, {}, false, ""), 2);

    const std::vector<Reference> refs = references(database());
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[0].tags(),
              (std::vector<std::string>{"SYSNAME", "LOCATION", "IP", "MODEL", "HARD OPTION 1",
                                        "HARD OPTION 2", "POWER", "USER"}));
    // The card is counted per copy: 180 W + 2 × 8 W = 196 W, and 2 HDMI + 2 × 2 SDI = 6 video
    // stubs.
    EXPECT_EQ(refs[0].attribute("POWER"), "196 W");
    EXPECT_EQ(linesPerLayer(readBlock(refs[0].blockId)).at("VideoD_Conn"), 6);
    EXPECT_EQ(refs[1].tags(),
              (std::vector<std::string>{"SYSNAME", "LOCATION", "IP", "MODEL", "POWER", "USER"}));
    EXPECT_EQ(refs[1].attribute("POWER"), "180 W");
    // Each unit gets its own definition, numbered `_1` and `_2`, because the two blocks differ.
    EXPECT_EQ(refs[0].block, "Altrivox_AX-D55_1");
    EXPECT_EQ(refs[1].block, "Altrivox_AX-D55_2");
}

TEST_F(PlacementTest, CancelledDragIsNotCounted)
{
    answerSysname("CAM", "", "4", "");
    // "escape" and "enter" each cancel one drag. Units 2 and 3 keep their numbers but are not
    // placed, so the names jump from `CAM1` to `CAM4` and only two units count.
    pushInput({"0,0", "escape", "enter", "150,0"});
    Device device = plainDevice();
    const int placed = AutoCAD_Create::CreateZentaDevice(device, {}, false, "");

    EXPECT_EQ(placed, 2);
    EXPECT_EQ(sysnames(), (std::vector<std::string>{"CAM1", "CAM4"}));
    // Every unit got its definition; the two without a reference stay unused.
    EXPECT_EQ(
        blockDefinitions(database()),
        (std::vector<std::string>{"Acme_Cam-1_1", "Acme_Cam-1_2", "Acme_Cam-1_3", "Acme_Cam-1_4"}));
    const std::string out = printed();
    size_t count = 0;
    // Counts every printed cancel message, one per cancelled drag.
    for (size_t at = out.find("\nOperation has been cancelled."); at != std::string::npos;
         at = out.find("\nOperation has been cancelled.", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << out;
}

// The units of a series take the first free numbers of their block names, the gaps between
// taken ones first, as units placed one at a time would (a name differing in letter case only
// is taken too); each goes on from the number the unit before took.
TEST_F(PlacementTest, UnitsOfASeriesTakeTheFirstFreeBlockNames)
{
    // Definitions alone, with no reference, are enough to take a name.
    zentatest::defineBlock(L"Acme_Cam-1_2", {});
    zentatest::defineBlock(L"ACME_CAM-1_4", {});
    answerSysname("CAM", "1", "4", "");
    pushInput({"0,0", "50,0", "100,0", "150,0"});
    Device device = plainDevice();
    EXPECT_EQ(AutoCAD_Create::CreateZentaDevice(device, {}, false, ""), 4);
    std::vector<std::string> used;
    for (const Reference& ref : references(database()))
        used.push_back(ref.block);
    // Trace: `_1` is free; `_2` is taken; `_3` is free; `_4` is taken through its other letter
    // case; the series goes on with `_5` and `_6`.
    EXPECT_EQ(used, (std::vector<std::string>{"Acme_Cam-1_1", "Acme_Cam-1_3", "Acme_Cam-1_5",
                                              "Acme_Cam-1_6"}));
}

TEST_F(PlacementTest, CancelledDialogDrawsNothing)
{
    // The system-name dialog is rejected before any block definition is made, so the drawing gets
    // neither a reference nor a definition.
    rejectNextModal();
    pushInput("0,0");
    Device device = plainDevice();
    EXPECT_EQ(AutoCAD_Create::CreateZentaDevice(device, {}, false, "3"), 0);
    EXPECT_TRUE(references(database()).empty());
    EXPECT_TRUE(blockDefinitions(database()).empty());
    zhost::clearInput();
}

TEST_F(PlacementTest, WithoutDocumentNothingHappens)
{
    // With no current document both entry points return 0. No dialog answer is queued for this
    // case.
    zhost::setCurrentDocument(nullptr);
    Device device = plainDevice();
    EXPECT_EQ(AutoCAD_Create::CreateZentaDevice(device, {}, false, ""), 0);
    EXPECT_EQ(CreateDevice::DrawDevice(device, {}, false, {}, {}, false, "1"), 0);
    zhost::setCurrentDocument(document());
    EXPECT_TRUE(references(database()).empty());
}

TEST_F(PlacementTest, SingleUnitUsesTheGivenOptionsWithoutDialogs)
{
    Device device = sampleDevice("Altrivox", "AX-D55");
    device.sysname = "D1";
    device.location = "Hall";
    device.ip = "10.1.1.1";
    const std::vector<HardOption> hard = SqliteMethods::GetHardOptions("Altrivox", "AX-D55");
    ASSERT_EQ(hard.size(), 1u);
    SoftOption soft;
    soft.OptName = "OPT-WALLMOUNT";
    pushInput("5,5");
    // Outside the multiple mode the given hard and soft options are used directly with no chooser,
    // and the sysname, location and IP come from the device.
    EXPECT_EQ(CreateDevice::DrawDevice(device, {}, false, hard, {soft}, false, "1"), 0)
        << "outside the multiple mode the result is always 0";

    const std::vector<Reference> refs = references(database());
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0].attributes,
              (std::vector<std::pair<std::string, std::string>>{{"SYSNAME", "D1"},
                                                                {"LOCATION", "Hall"},
                                                                {"IP", "10.1.1.1"},
                                                                {"MODEL", "Altrivox AX-D55"},
                                                                {"HARD OPTION 1", "OPT-SDI"},
                                                                {"OPTION 1", "OPT-WALLMOUNT"},
                                                                {"POWER", "188 W"},
                                                                {"USER", "Lobby"}}));
}

TEST_F(PlacementTest, ConnectorTextsNeverBecomeAttributes)
{
    Device device = plainDevice("X1");
    // The texts in parentheses reuse attribute tags (`POWER`, `USER`, `OPTION 9`, `SYSNAME`, `HARD
    // OPTION 1`). The attribute list must still equal a plain device's.
    device.inputs = "CTRL:1_POWER(IP)\\LAN:1_USER(OPTION 9)";
    device.outputs = "Data:1_SYSNAME(HARD OPTION 1)";
    device.power = 20;
    device.ip = "10.0.0.9";
    placeOne(device, "0,0");

    const std::vector<Reference> refs = references(database());
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0].attributes,
              (std::vector<std::pair<std::string, std::string>>{{"SYSNAME", "X1"},
                                                                {"LOCATION", ""},
                                                                {"IP", "10.0.0.9"},
                                                                {"MODEL", "Acme Cam-1"},
                                                                {"POWER", "20 W"},
                                                                {"USER", ""}}));
}

TEST_F(PlacementTest, RefusedBlockNameStopsTheSeries)
{
    Device device = plainDevice();
    // The maker name makes the block name refused by the drawing, so no definition can be created.
    device.manufacturer = "Bad|Maker";
    answerSysname("CAM", "", "3", "");
    pushInput({"0,0", "50,0", "100,0"});
    // The first refusal ends the whole series: the message is printed once, nothing is drawn and
    // all three points stay queued.
    EXPECT_EQ(AutoCAD_Create::CreateZentaDevice(device, {}, false, ""), 0);

    EXPECT_TRUE(references(database()).empty());
    EXPECT_TRUE(blockDefinitions(database()).empty());
    const std::string out = printed();
    const std::string message = "\nCannot create the block definition. Operation stopped.\n";
    ASSERT_NE(out.find(message), std::string::npos) << out;
    EXPECT_EQ(out.find(message, out.find(message) + 1), std::string::npos) << "printed once";
    EXPECT_EQ(zhost::remainingInput().size(), 3u) << "no drag ran";
    zhost::clearInput();
}

TEST_F(PlacementTest, LayersComeInOrderDefaultsListThenTypes)
{
    // The layer list file supplies "Mixer" ahead of the device's own types.
    writeLayerList("Mixer\n");
    Device device = plainDevice("Z1");
    device.inputs = "Zeta:1_A(a)\\VideoD:1_B(b)\\Alpha:2_C(c)";
    device.outputs = "Zeta:1_D(d)";
    placeOne(device, "0,0");

    const std::vector<std::string> layers = layerNames(database());
    ASSERT_EQ(layers.size(), 1u + 58 + 9);
    const std::vector<std::string> tail(layers.end() - 9, layers.end());
    // Order: base layers, then list entries, then the device's types sorted by name (`Alpha`
    // before `Zeta`), each once although `Zeta` appears twice. `VideoD` adds nothing because it is
    // already among the base layers.
    EXPECT_EQ(tail,
              (std::vector<std::string>{"Mixer", "Mixer_Note", "Mixer_Conn", "Alpha", "Alpha_Note",
                                        "Alpha_Conn", "Zeta", "Zeta_Note", "Zeta_Conn"}));
    EXPECT_EQ(layers[1], "Device_Sysname");
}

TEST_F(PlacementTest, NonAsciiLayersAndNamesKeepTheirText)
{
    // Switches to the "C" locale so the test checks that non-ASCII names do not depend on a UTF-8
    // locale.
    std::setlocale(LC_ALL, "C");
    writeLayerList(QString::fromUtf8("\xD0\x90\xD1\x83\xD0\xB4\xD0\xB8\xD0\xBE\n")); // Аудио
    const std::string audio = "\xD0\x90\xD1\x83\xD0\xB4\xD0\xB8\xD0\xBE";
    const std::string mueller = "M\xC3\xBCller";

    Device device;
    device.manufacturer = mueller;
    device.model = "M-1";
    device.sysname = "MX";
    device.inputs = audio + ":1_XLR(Ein)";
    device.outputs = "No";
    placeOne(device, "0,0");

    for (const std::string suffix : {"", "_Note", "_Conn"})
        EXPECT_TRUE(hasLayer(database(), audio + suffix)) << audio + suffix;
    EXPECT_EQ(printed().find("Layer issues"), std::string::npos) << printed();

    const std::vector<Reference> refs = references(database());
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0].block, mueller + "_M-1_1");
    EXPECT_EQ(refs[0].attribute("MODEL"), mueller + " M-1");
    std::map<std::string, std::string> byLayer;
    for (const Item& item : readBlock(refs[0].blockId)) {
        if (item.tag == "MANUFACTURER") {
            EXPECT_EQ(item.text, mueller);
        }
        // `rfind` with position 0 is a prefix test, so the layer and its `_Note` and `_Conn`
        // layers are all collected.
        if (item.layer.rfind(audio, 0) == 0)
            byLayer[item.layer] = item.kind;
    }
    EXPECT_EQ(byLayer,
              (std::map<std::string, std::string>{
                  {audio, "ATTDEF"}, {audio + "_Note", "ATTDEF"}, {audio + "_Conn", "LINE"}}));
}

TEST_F(PlacementTest, HugeConnectorCountIsRefusedBeforeAnyDialog)
{
    // Both the series and the single mode refuse the count up front. No dialog answer is queued,
    // and the one queued point stays unused.
    for (const bool multiple : {true, false}) {
        SCOPED_TRACE(multiple ? "series" : "single unit");
        Device device = plainDevice();
        device.inputs = "VideoD:50000000_HDMI(In)";
        pushInput("0,0");
        EXPECT_EQ(CreateDevice::DrawDevice(device, {}, false, {}, {}, multiple, "1"), 0);
        EXPECT_TRUE(references(database()).empty());
        EXPECT_TRUE(blockDefinitions(database()).empty());
        EXPECT_NE(printed().rfind("\nThe device has 50000000 connectors on one side; at most 1000 "
                                  "can be drawn. Operation stopped.\n"),
                  std::string::npos)
            << printed();
        EXPECT_EQ(zhost::remainingInput().size(), 1u) << "no drag ran";
        zhost::clearInput();
    }
}

TEST_F(PlacementTest, HardOptionPastTheConnectorBoundStopsTheUnit)
{
    // The device alone is within the bound; the option chosen for the unit is not.
    Device device = plainDevice("X1");
    device.outputs = "LAN:1000_RJ45(a)";
    HardOption option;
    option.OptName = "OPT-BIG";
    option.INs = "No";
    option.OUTs = "LAN:1_RJ45(b)";
    {
        // `createBlockDef` is called directly, so the test holds the write lock as a command
        // would; the inner scope releases it before the checks.
        DocumentLock lock;
        // 1000 outputs of the device plus the option's one output gives 1001 on that side, over
        // the bound, so a null id is returned and no definition is made.
        EXPECT_TRUE(createBlockDef(database(), device, {}, {option}, {}, false).isNull());
    }
    EXPECT_TRUE(blockDefinitions(database()).empty());
    EXPECT_NE(printed().find("\nThe device has 1001 connectors on one side; at most 1000 can be "
                             "drawn. Operation stopped.\n"),
              std::string::npos)
        << printed();
}

TEST_F(PlacementTest, QuantityAboveTheBoundIsRefusedAndTheDialogStaysOpen)
{
    // Typed, or brought by a kit or spreadsheet row into the dialog: the dialog refuses it.
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "then cancelled" : "then corrected");
        std::shared_ptr<const zentatest::ModalAnswerState> box;
        bool stayedOpen = false;
        // The quantity "100000000" is passed in and shows in the dialog. Ok raises the warning box
        // and the dialog stays visible; afterwards it is either rejected or corrected to two
        // units.
        auto sysname = zentatest::answerNextModal([&](QWidget* dialog) {
            EXPECT_EQ(dialog->findChild<QLineEdit*>("QuantityTextBox")->text(), "100000000");
            // Queued inside the answer so that it answers the box raised by the Ok click just
            // below it.
            box = clickInNextModal("OK", "System Name", "The quantity cannot be more than 1000.");
            dialog->findChild<QPushButton*>("pushButton_2")->click();
            stayedOpen = dialog->isVisible();
            if (cancel) {
                static_cast<QDialog*>(dialog)->reject();
                return;
            }
            dialog->findChild<QLineEdit*>("SysnameTextBox")->setText("CAM");
            dialog->findChild<QLineEdit*>("QuantityTextBox")->setText("2");
            dialog->findChild<QPushButton*>("pushButton_2")->click();
        });
        if (!cancel)
            pushInput({"0,0", "40,0"});
        Device device = plainDevice();
        const size_t before = references(database()).size();
        EXPECT_EQ(AutoCAD_Create::CreateZentaDevice(device, {}, false, "100000000"),
                  cancel ? 0 : 2);
        EXPECT_TRUE(sysname->answered);
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->answered);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(references(database()).size(), before + (cancel ? 0 : 2));
        // The corrected run consumed both queued points, and the cancelled one queued none.
        EXPECT_TRUE(zhost::remainingInput().empty());
    }
}

TEST_F(PlacementTest, CancelledDragsMoveOnToTheNextUnitUpToTheBound)
{
    // Every drag cancelled: each unit is tried once, and the series ends.
    answerSysname("CAM", "", "1000", "");
    Device device = plainDevice();
    EXPECT_EQ(AutoCAD_Create::CreateZentaDevice(device, {}, false, ""), 0);
    EXPECT_TRUE(references(database()).empty());
    const std::string out = printed();
    size_t count = 0;
    for (size_t at = out.find("\nOperation has been cancelled."); at != std::string::npos;
         at = out.find("\nOperation has been cancelled.", at + 1))
        ++count;
    EXPECT_EQ(count, 1000u);
}
