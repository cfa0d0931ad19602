// The change-filters dialog and the two redraw commands: a placed device drawn again with other
// connector types or with exactly the picked connectors, its name, location, address and
// options kept, the options' connectors and power completed from the catalogue, the marker
// circles gone on every way out, picks on other blocks refused.
#include "redraw_support.h"

#include "Classes/AutoCAD/DeviceRedraw.h"
#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "GUI/ChangeFilters.h"
#include "GUI/autocad_create.h"

#include <QCheckBox>
#include <QPushButton>
#include <QStringList>

using namespace redraw;
using zentatest::answerNextModal;

namespace {

using Texts = std::vector<std::string>;
using Stubs = std::map<std::string, int>;

// The message printed when a pick or a selection is refused.
const std::string kWrongSelection = "\nWrong selection. Operation stopped.\n";

// The full connector texts of RW-1 without options.
const Texts kAllTexts{"VideoD=HDMI", "VideoD_Note=In 01", "VideoD=HDMI", "VideoD_Note=In 02",
                      "AudioA=XLR",  "AudioA_Note=Mic",   "VideoD=SDI",  "VideoD_Note=Out",
                      "CTRL=RS232",  "CTRL_Note=Service"};

// Ticks the named boxes of the change-filters dialog and presses "Ok".
std::shared_ptr<const zentatest::ModalAnswerState> answerFilters(const QStringList& boxes)
{
    // The lambda runs only once the dialog opens, so it holds its own copy of the box names. A
    // failed ASSERT_NE returns from the lambda without pressing Ok.
    return answerNextModal([boxes](QWidget* dialog) {
        for (const QString& name : boxes) {
            auto* box = dialog->findChild<QCheckBox*>(name);
            ASSERT_NE(box, nullptr) << name.toStdString();
            box->setChecked(true);
        }
        dialog->findChild<QPushButton*>("SubmitBtn")->click();
    });
}

class RedrawTest : public ZentaTest
{
protected:
    void SetUp() override
    {
        // Each test starts from the base setup, then builds the sample catalogue and the tests'
        // own catalogue.
        ZentaTest::SetUp();
        buildCatalogues();
    }

    // RW-1 named RW7 at the origin; its stubs' free ends: inputs at x = -22, outputs at x = 22,
    // slot k at y = -6 - 4k.
    void placeWorks(std::vector<HardOption> hard = {}, std::vector<SoftOption> soft = {})
    {
        // An ASSERT inside a void helper returns only from the helper, so the calling test goes on
        // after a failure here.
        placeDevice(kWorks, "RW-1", "RW7", 0, 0, std::move(hard), std::move(soft));
        ASSERT_EQ(references().size(), 1u);
    }

    // Boxes the given stub ends at the input prompt, then at the output prompt; the new
    // reference goes to (100, 0).
    void pickConnectors(const std::vector<std::pair<double, double>>& inputs,
                        const std::vector<std::pair<double, double>>& outputs,
                        const std::string& drop = "100,0")
    {
        // Each window boxes one stub end. For example, the input in slot 1 is boxed by
        // windowAround(-22,-10), with corners (-23,-11) and (-21,-9). The first "enter" ends the
        // input prompt and the second the output prompt.
        for (const auto& [x, y] : inputs)
            zhost::pushInput(windowAround(x, y));
        pushInput("enter");
        for (const auto& [x, y] : outputs)
            zhost::pushInput(windowAround(x, y));
        pushInput("enter");
        // An empty drop queues no drag answer, so the drag reads whatever input the test queued
        // itself.
        if (!drop.empty())
            pushInput(drop);
        AutoCAD_Create::ChangeConnectors();
    }

    // Each case of a table on a new drawing of its own.
    static void freshDrawing()
    {
        // Clears the input and transcript left by the previous case and opens a new document, so
        // every case starts with one device only.
        zhost::clearInput();
        zhost::clearTranscript();
        zhost::newDocument();
    }

    // The reference the redraw added.
    Reference redrawn() const
    {
        // The redraw keeps the original reference and adds one, so two are expected. On any other
        // count it returns the last reference, or an empty one when there is none, so the caller's
        // checks still run.
        const std::vector<Reference> refs = references();
        EXPECT_EQ(refs.size(), 2u);
        return refs.empty() ? Reference() : refs.back();
    }
};

} // namespace

// ---- The dialog -----------------------------------------------------------------------------

TEST_F(RedrawTest, ChangeFiltersDialogHasItsForm)
{
    ChangeFilters dialog(nullptr);
    EXPECT_EQ(dialog.objectName(), "ChangeFilters");
    EXPECT_EQ(dialog.windowTitle(), "Change Filters");
    EXPECT_EQ(dialog.size(), QSize(234, 504));

    auto* panel = dialog.findChild<QWidget*>("FiltersWidget");
    ASSERT_NE(panel, nullptr);
    // The panel is a promoted widget of class ZentaFilterWidget.
    EXPECT_STREQ(panel->metaObject()->className(), "ZentaFilterWidget");
    EXPECT_EQ(panel->geometry(), QRect(30, 20, 161, 411));
    auto* ok = dialog.findChild<QPushButton*>("SubmitBtn");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->geometry(), QRect(60, 460, 100, 32));
    EXPECT_EQ(ok->text(), "Ok");

    // A fresh panel: nothing ticked.
    for (QCheckBox* box : panel->findChildren<QCheckBox*>())
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    // With nothing ticked, the selected list is empty.
    EXPECT_TRUE(dialog.GetSelectedTypes().isEmpty());
}

TEST_F(RedrawTest, ChangeFiltersDialogGivesTheTypesOnlyWhenConfirmed)
{
    struct Case
    {
        const char* name;
        std::function<void(QWidget*)> answer;
        int result;
        QList<QString> types;
    };
    // The order reported after Select All: the families first, then the custom layers.
    const QList<QString> everything{"VideoD", "AudioD", "VideoA", "AudioA",   "LAN",
                                    "CTRL",   "Sync",   "Fibre",  "PWR",      "Data",
                                    "PoE",    "RF",     "Hybrid", "Intercom", "GPIO"};
    const std::vector<Case> cases{
        {"Ok with nothing ticked keeps every type",
         [](QWidget* d) { d->findChild<QPushButton*>("SubmitBtn")->click(); },
         QDialog::Accepted,
         {}},
        {"Select All gives the families then the custom layers",
         [](QWidget* d) {
             d->findChild<QCheckBox*>("selectAllCheckbox")->setChecked(true);
             d->findChild<QPushButton*>("SubmitBtn")->click();
         },
         QDialog::Accepted, everything},
        {"closing the window rejects",
         [](QWidget* d) {
             // A box ticked before closing makes no difference: the dialog is rejected and reports
             // no types.
             d->findChild<QCheckBox*>("networkCheckbox")->setChecked(true);
             d->close();
         },
         QDialog::Rejected,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChangeFilters dialog(nullptr);
        // The answer is queued before exec(), which blocks until the dialog is answered.
        answerNextModal(c.answer);
        EXPECT_EQ(dialog.exec(), c.result);
        EXPECT_EQ(dialog.GetSelectedTypes(), c.types);
    }
}

// ---- Change filters ----------------------------------------------------------------------------

TEST_F(RedrawTest, ChangeFiltersRedrawsTheDeviceWithTheChosenTypes)
{
    struct Case
    {
        const char* name;
        QStringList boxes;
        Stubs stubs;
        Texts texts;
    };
    // RW-1 has two HDMI inputs and one SDI output, hence three VideoD stubs. With no box ticked,
    // all five stubs are drawn.
    const std::vector<Case> cases{
        {"digital video only",
         {"videoDigitalCheckbox"},
         {{"VideoD_Conn", 3}},
         {"VideoD=HDMI", "VideoD_Note=In 01", "VideoD=HDMI", "VideoD_Note=In 02", "VideoD=SDI",
          "VideoD_Note=Out"}},
        {"analogue audio and control",
         {"audioAnalogCheckbox", "controlCheckbox"},
         {{"AudioA_Conn", 1}, {"CTRL_Conn", 1}},
         {"AudioA=XLR", "AudioA_Note=Mic", "CTRL=RS232", "CTRL_Note=Service"}},
        {"no choice draws every connector",
         {},
         {{"VideoD_Conn", 3}, {"AudioA_Conn", 1}, {"CTRL_Conn", 1}},
         kAllTexts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshDrawing();
        placeWorks();

        auto dialog = answerFilters(c.boxes);
        // "pick 0,2" picks the placed device, and "100,0" is where the new reference is dropped.
        pushInput({"pick 0,2", "100,0"});
        AutoCAD_Create::ChangeFilters();

        EXPECT_TRUE(dialog->answered);
        EXPECT_EQ(dialog->title, "Change Filters");
        const Reference ref = redrawn();
        // The block is named after the full manufacturer ("Redraw Works"), not after the first
        // word of the MODEL attribute.
        EXPECT_EQ(ref.block, "Redraw Works_RW-1_2");
        EXPECT_DOUBLE_EQ(ref.position.x, 100);
        EXPECT_EQ(stubsPerLayer(ref.blockId), c.stubs);
        EXPECT_EQ(connectorTexts(ref.blockId), c.texts);
        // The attributes come back in order. SYSNAME, LOCATION and IP are as placed, and POWER is
        // the catalogue's 20 W.
        EXPECT_EQ(ref.attributes,
                  (std::vector<std::pair<std::string, std::string>>{{"SYSNAME", "RW7"},
                                                                    {"LOCATION", "Hall"},
                                                                    {"IP", "10.0.0.5"},
                                                                    {"MODEL", "Redraw Works RW-1"},
                                                                    {"POWER", "20 W"},
                                                                    {"USER", "Operator"}}));
        EXPECT_TRUE(zentatest::hostProblems().empty());
    }
}

TEST_F(RedrawTest, ChangeFiltersTakesTheCataloguesCurrentDataUnderTheOldName)
{
    placeDevice("Altrivox", "dm-100", "DEC4", 0, 0);
    // The catalogue changes after placement.
    ASSERT_TRUE(
        SqliteMethods::RunQuery(SqliteMethods::GetDatabasePath("Altrivox"),
                                "UPDATE Full_Table SET INs = ?1, Power = ?2 WHERE Model = ?3;",
                                {"LAN:2_RJ45(Stream)", "11", "dm-100"}));
    // The redraw reads the changed row: two LAN inputs and 11 W. The block keeps the old name and
    // SYSNAME.
    answerFilters({});
    pushInput({"pick 0,2", "100,0"});
    AutoCAD_Create::ChangeFilters();

    const Reference ref = redrawn();
    EXPECT_EQ(ref.block, "Altrivox_dm-100_2");
    EXPECT_EQ(stubsPerLayer(ref.blockId),
              (Stubs{{"LAN_Conn", 2}, {"VideoD_Conn", 1}, {"AudioA_Conn", 2}}));
    EXPECT_EQ(ref.attribute("SYSNAME"), "DEC4");
    EXPECT_EQ(ref.attribute("POWER"), "11 W");
}

TEST_F(RedrawTest, ChangeFiltersStopsWithoutDrawing)
{
    struct Case
    {
        const char* name;
        std::string pick;
        bool dialogOpens;
        bool accept;
        std::string printed;
    };
    // In the first case the pick hits nothing and the refusal is printed. In the second it hits
    // the rack block, which is refused without that message. In the third the dialog is closed.
    const std::vector<Case> cases{
        {"nothing picked", "pick 500,500", false, false, kWrongSelection},
        {"a block that is no device", "pick 300,0", false, false, ""},
        {"the dialog closed", "pick 0,2", true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshDrawing();
        placeWorks();
        // A rack block beside the device, for the second case to pick.
        insertBlock(L"RACK42", 300, 0, {{-10, 0, 10, 0}, {10, 0, 10, -20}},
                    {{L"RACKNAME", L"R1"}, {L"RACKVIEW", L"Front"}, {L"SIZE", L"42"}});
        const std::vector<std::string> blocksBefore = blockDefinitions();

        std::shared_ptr<const zentatest::ModalAnswerState> dialog;
        // Only the third case reaches the dialog, so only that case queues an answer.
        if (c.dialogOpens)
            dialog = answerNextModal([](QWidget* d) { d->close(); });
        pushInput({c.pick, "100,0"});
        AutoCAD_Create::ChangeFilters();

        if (dialog) {
            EXPECT_TRUE(dialog->answered);
        }
        EXPECT_EQ(references().size(), 2u);
        EXPECT_EQ(blockDefinitions(), blocksBefore);
        // The drop point is left unread, showing that the command stopped before the drag.
        EXPECT_EQ(zhost::remainingInput(), std::vector<std::string>{"100,0"});
        if (!c.printed.empty()) {
            EXPECT_NE(zhost::printed().find(c.printed), std::string::npos) << zhost::printed();
        } else {
            EXPECT_EQ(zhost::printed().find("Wrong selection"), std::string::npos);
        }
        // No answer is left waiting for a dialog that never opened.
        EXPECT_EQ(zentatest::pendingModalAnswers(), 0);
        EXPECT_TRUE(zentatest::hostProblems().empty());
    }
}

// ---- Change connectors -------------------------------------------------------------------------

TEST_F(RedrawTest, ChangeConnectorsDrawsExactlyThePickedConnectors)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<double, double>> inputs;
        std::vector<std::pair<double, double>> outputs;
        Texts texts;
    };
    // By the slot rule of placeWorks, the inputs are HDMI In 01 at y -6, HDMI In 02 at -10 and XLR
    // at -14. The outputs are SDI at -6 and RS232 at -10. The texts follow pick order, not slot
    // order.
    const std::vector<Case> cases{
        {"the second of two inputs keeps its numbered note",
         {{-22, -10}},
         {},
         {"VideoD=HDMI", "VideoD_Note=In 02"}},
        {"outputs only, in pick order",
         {},
         {{22, -10}, {22, -6}},
         {"CTRL=RS232", "CTRL_Note=Service", "VideoD=SDI", "VideoD_Note=Out"}},
        {"both sides",
         {{-22, -14}, {-22, -6}},
         {{22, -6}},
         {"AudioA=XLR", "AudioA_Note=Mic", "VideoD=HDMI", "VideoD_Note=In 01", "VideoD=SDI",
          "VideoD_Note=Out"}},
        {"a stub boxed twice is not taken",
         {{-22, -6}, {-22, -10}, {-22, -6}},
         {},
         {"VideoD=HDMI", "VideoD_Note=In 02"}},
        {"a stub unmarked at the other prompt is not taken",
         {{-22, -6}, {-22, -14}},
         {{-22, -6}},
         {"AudioA=XLR", "AudioA_Note=Mic"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshDrawing();
        placeWorks();

        // Boxing a stub a second time unmarks it, even at the other prompt. In "boxed twice", -6
        // is marked and then unmarked, leaving In 02. In the last case, the output prompt unmarks
        // the input at -6, leaving XLR.
        pickConnectors(c.inputs, c.outputs);

        const Reference ref = redrawn();
        EXPECT_EQ(ref.block, "Redraw Works_RW-1_2");
        EXPECT_EQ(connectorTexts(ref.blockId), c.texts);
        EXPECT_EQ(ref.attribute("SYSNAME"), "RW7");
        EXPECT_EQ(ref.attribute("LOCATION"), "Hall");
        EXPECT_EQ(ref.attribute("IP"), "10.0.0.5");
        EXPECT_EQ(ref.attribute("POWER"), "20 W");
        // Every marker circle drawn for a pick is erased again.
        EXPECT_EQ(circles().live, 0);
        // Every answer was consumed, the drop point included.
        EXPECT_TRUE(zhost::remainingInput().empty());
        EXPECT_TRUE(zentatest::hostProblems().empty());
    }
}

TEST_F(RedrawTest, ChangeConnectorsWithoutPicksDrawsNothing)
{
    placeWorks();
    // With no stub boxed, nothing is drawn and the drop point is never asked for.
    pickConnectors({}, {});
    EXPECT_EQ(references().size(), 1u);
    EXPECT_EQ(blockDefinitions().size(), 1u);
    EXPECT_EQ(zhost::remainingInput(), std::vector<std::string>{"100,0"});
}

// Picks on two devices would read the second device's picks against the first one's texts.
TEST_F(RedrawTest, ChangeConnectorsRefusesPicksOnTwoBlocks)
{
    placeWorks();
    placeDevice(kWorks, "RW-1", "RW8", 200, 0);

    // The input pick is on RW7. The output pick at x 222 is the first output stub of RW8, placed
    // at x 200.
    pickConnectors({{-22, -6}}, {{222, -6}});

    EXPECT_NE(zhost::printed().find(kWrongSelection), std::string::npos) << zhost::printed();
    EXPECT_EQ(references().size(), 2u);
    EXPECT_EQ(blockDefinitions().size(), 2u);
    const Circles markers = circles();
    EXPECT_EQ(markers.live, 0);
    // One marker is drawn per pick, and both are erased when the selection is refused.
    EXPECT_EQ(markers.erased, 2);
    EXPECT_EQ(zhost::remainingInput(), std::vector<std::string>{"100,0"});
}

// The marker circles leave the drawing whatever way the command ends.
TEST_F(RedrawTest, ChangeConnectorsLeavesNoMarkerCircle)
{
    struct Case
    {
        const char* name;
        std::pair<double, double> pick;
        std::string drop;
        int erasedMarkers;
        size_t references;
    };
    // (290,-5) lies on the rack's left line at local x -10, which is no stub, so no marker is
    // drawn. (488,-3) is the free end of the patch panel's stub, marked and then erased when the
    // block is refused. The last two cases pick RW7's first input: "escape" cancels the drag,
    // while "100,0" places the device and adds a fourth reference.
    const std::vector<Case> cases{
        {"picks on a rack block", {300 - 10, -5}, "100,0", 0, 3},
        {"picks on a patch panel, which is no device", {500 - 12, -3}, "100,0", 1, 3},
        {"the drag cancelled", {-22, -6}, "escape", 1, 3},
        {"the device placed", {-22, -6}, "100,0", 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshDrawing();
        placeWorks();
        // A rack view (no connector stubs) and a patch panel with one 2-unit stub on its left.
        insertBlock(L"RACK42", 300, 0, {{-10, 0, -10, -20}, {-10, -20, 10, -20}},
                    {{L"RACKNAME", L"R1"}, {L"RACKVIEW", L"Front"}, {L"SIZE", L"42"}});
        insertBlock(L"PATCH24", 500, 0,
                    {{-10, 0, -10, -6},
                     {-10, -6, 10, -6},
                     {10, -6, 10, 0},
                     {10, 0, -10, 0},
                     {-10, -3, -12, -3}},
                    {{L"PATCHNAME", L"PP1"}, {L"TYPE", L"RJ45"}, {L"LOCATION", L"R1"}});

        pickConnectors({c.pick}, {}, c.drop);

        const Circles markers = circles();
        EXPECT_EQ(markers.live, 0);
        EXPECT_EQ(markers.erased, c.erasedMarkers);
        EXPECT_EQ(references().size(), c.references);
        EXPECT_TRUE(zentatest::hostProblems().empty());
    }
}

// ---- Options read back from the block --------------------------------------------------------

TEST_F(RedrawTest, RedrawKeepsTheHardOptionsConnectorsAndPower)
{
    // Placed with the OPT-LAN hard option and the OPT-RACK soft option. POWER is RW-1's 20 plus
    // the option's 10, giving 30 W, and the option adds one LAN stub.
    const HardOption lan = catalogueHardOption(kWorks, "RW-1", "OPT-LAN");
    SoftOption rack;
    rack.Manufacturer = kWorks;
    rack.Model = "RW-1";
    rack.OptName = "OPT-RACK";
    placeWorks({lan}, {rack});
    {
        const Reference placed = references().front();
        ASSERT_EQ(placed.attribute("POWER"), "30 W");
        ASSERT_EQ(stubsPerLayer(placed.blockId).at("LAN_Conn"), 1);
    }

    // Change filters, nothing ticked: the option's LAN input and its 10 W come back.
    answerFilters({});
    pushInput({"pick 0,2", "100,0"});
    AutoCAD_Create::ChangeFilters();
    {
        const Reference ref = redrawn();
        Texts texts = kAllTexts;
        // The option's LAN texts come after the six texts of the device's own three inputs and
        // before its outputs.
        texts.insert(texts.begin() + 6, {"LAN=RJ45", "LAN_Note=Ctrl"});
        EXPECT_EQ(connectorTexts(ref.blockId), texts);
        EXPECT_EQ(ref.attribute("POWER"), "30 W");
        EXPECT_EQ(ref.attribute("HARD OPTION 1"), "OPT-LAN");
        EXPECT_EQ(ref.attribute("OPTION 1"), "OPT-RACK");
    }

    // Change connectors: only the picked HDMI input, yet the option's power.
    pickConnectors({{-22, -6}}, {}, "200,0");
    {
        const std::vector<Reference> refs = references();
        // The third reference is the one the connector redraw dropped at (200,0).
        ASSERT_EQ(refs.size(), 3u);
        const Reference& ref = refs.back();
        EXPECT_EQ(connectorTexts(ref.blockId), (Texts{"VideoD=HDMI", "VideoD_Note=In 01"}));
        // Only the HDMI input was picked, yet the power still counts the option's 10 W.
        EXPECT_EQ(ref.attribute("POWER"), "30 W");
        EXPECT_EQ(ref.attribute("HARD OPTION 1"), "OPT-LAN");
        EXPECT_EQ(ref.attribute("OPTION 1"), "OPT-RACK");
    }

    // The option's LAN stub picked like any other connector is drawn once.
    pickConnectors({{-22, -18}}, {}, "300,0");
    {
        // The option's LAN stub is the fourth input slot, at y -18 by the slot rule, and is drawn
        // once.
        const Reference ref = references().back();
        EXPECT_EQ(connectorTexts(ref.blockId), (Texts{"LAN=RJ45", "LAN_Note=Ctrl"}));
        EXPECT_EQ(ref.attribute("POWER"), "30 W");
    }
}

TEST_F(RedrawTest, AnOptionTheCatalogueNoLongerHoldsAddsNothing)
{
    HardOption gone;
    gone.Manufacturer = kWorks;
    gone.Model = "RW-1";
    gone.INs = "Data:1_USB(Gone)";
    gone.OUTs = "No";
    gone.Power = "5";
    gone.OptName = "OPT-GONE";
    placeWorks({gone});
    // OPT-GONE is not in the catalogue. At placement its 5 W is added, giving 25 W.
    ASSERT_EQ(references().front().attribute("POWER"), "25 W");

    answerFilters({});
    pushInput({"pick 0,2", "100,0"});
    AutoCAD_Create::ChangeFilters();

    const Reference ref = redrawn();
    EXPECT_EQ(connectorTexts(ref.blockId), kAllTexts);
    // The redraw completes options from the catalogue. OPT-GONE has no row there, so its 5 W drops
    // out, leaving RW-1's 20 W, while its name stays on the block.
    EXPECT_EQ(ref.attribute("POWER"), "20 W");
    EXPECT_EQ(ref.attribute("HARD OPTION 1"), "OPT-GONE");
}

TEST_F(RedrawTest, CompletedOptionsTakeTheCatalogueRowOfTheirName)
{
    HardOption lan;
    lan.OptName = "OPT-LAN";
    HardOption gone;
    gone.OptName = "OPT-GONE";
    const DeviceRedraw::CatalogueName name{kWorks, "RW-1"};

    struct Case
    {
        const char* name;
        bool withConnectors;
        std::vector<std::string> expected; // OptName|INs|OUTs|Power per option
    };
    // With connectors, the catalogue row's INs and OUTs are taken. Without, both are "No", but the
    // power is still taken. OPT-GONE has no row, so it gets "No", "No" and an empty power in both
    // cases.
    const std::vector<Case> cases{
        {"change filters", true, {"OPT-LAN|LAN:1_RJ45(Ctrl)|No|10", "OPT-GONE|No|No|"}},
        {"change connectors", false, {"OPT-LAN|No|No|10", "OPT-GONE|No|No|"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> got;
        for (const HardOption& o :
             DeviceRedraw::CompleteHardOptions({lan, gone}, name, c.withConnectors))
            got.push_back(o.OptName + "|" + o.INs + "|" + o.OUTs + "|" + o.Power);
        EXPECT_EQ(got, c.expected);
    }
    // An empty option list gives an empty result.
    EXPECT_TRUE(DeviceRedraw::CompleteHardOptions({}, name, true).empty());
}

// ---- Manufacturer and model --------------------------------------------------------------------

TEST_F(RedrawTest, TheCatalogueNameComesFromTheBlocksConstants)
{
    placeWorks();
    const AcDbObjectId placed = references().front().id;
    // A block without the constants: only its MODEL attribute tells.
    const AcDbObjectId plain = insertBlock(L"PLAIN", 300, 0, {{-5, 0, 5, 0}},
                                           {{L"SYSNAME", L"CAM1"}, {L"MODEL", L"Acme Cam-1"}});

    struct Case
    {
        const char* name;
        AcDbObjectId id;
        std::string manufacturer;
        std::string model;
    };
    const std::vector<Case> cases{
        {"a placed device with a blank in its manufacturer", placed, kWorks, "RW-1"},
        {"a block without constants falls back to the MODEL split", plain, "Acme", "Cam-1"},
        {"an id that opens nothing falls back too", AcDbObjectId(), "Acme", "Cam-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // HandleItem is given an id that opens, so the null-id case reads the plain block's item,
        // while ReadCatalogueName gets the null id itself.
        const EquipmentItem item = EquipmentListMethods::HandleItem(c.id.isNull() ? plain : c.id);
        // The placed device's constants give the whole "Redraw Works". For the plain block and the
        // null id, MODEL "Acme Cam-1" is split at its blank into "Acme" and "Cam-1".
        const DeviceRedraw::CatalogueName name = DeviceRedraw::ReadCatalogueName(c.id, item);
        EXPECT_EQ(name.manufacturer, c.manufacturer);
        EXPECT_EQ(name.model, c.model);
    }
}
