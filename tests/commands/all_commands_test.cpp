// Every command of the plug-in's command table, registered in the table's order and each run
// from a script in the real host program, doing what a user would see: a window opened and
// closed, or the drawing changed.
#include "hostrun.h"
#include "zentatest.h"

#include <QDir>

#include <memory>
#include <string>
#include <vector>

#include "deviceplacement.h"
#include "drawingprobe.h"
#include "pluginprobe.h"
#include "zhost.h"
#include "zhost_dxf.h"

// The plug-in's entry point is declared with C linkage and called directly, so the tests load and
// unload the plug-in themselves rather than through the host's loader.
extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId);

using zentatest::occurrences;

namespace {

// This is the expected registration order. The first test compares it for exact equality, and the
// second requires each "Command: " echo in this order, so it must change together with the
// plug-in's command table.
const std::vector<std::wstring> kCommands{
    L"QORM",        L"SchemesManager",  L"DrawRack",
    L"CreatePanel", L"MarkCables",      L"EquipmentAssignments",
    L"FillRack",    L"DrawFree",        L"ZentaSettings",
    L"ABOC",        L"ZENTABlocksAlign"};

// Each test starts with an empty host command registry and its own run directory under the test's
// temp dir. The plug-in is unloaded only if a test marked it loaded.
class AllCommands : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        // Clearing before the test keeps names registered by an earlier test out of commandNames,
        // which would otherwise break the exact comparison.
        zhost::clearCommands();
        m_work = tempDir() + QStringLiteral("/run");
        QDir().mkpath(m_work);
    }
    void TearDown() override
    {
        // Unloading is skipped when initialisation failed or never happened, so TearDown does not
        // send an unload message to a plug-in that was never initialised.
        if (m_loaded)
            acrxEntryPoint(AcRx::kUnloadAppMsg, &m_appId);
        zhost::clearCommands();
        ZentaTest::TearDown();
    }

    QString m_work;
    // The same id is passed to both the init and the unload messages.
    int m_appId = 0;
    bool m_loaded = false;
};

} // namespace

TEST_F(AllCommands, LoadingRegistersTheElevenCommandsInTheTablesOrder)
{
    ASSERT_EQ(acrxEntryPoint(AcRx::kInitAppMsg, &m_appId), AcRx::kRetOK);
    // This is set only after the ASSERT passes, so a failed init leaves m_loaded false and
    // TearDown skips the unload.
    m_loaded = true;
    // Vector equality requires the same names, the same count and the same order under the "ZENTA"
    // group. An extra, missing or reordered command fails the test.
    EXPECT_EQ(zhost::commandNames(L"ZENTA"), kCommands);
}

TEST_F(AllCommands, EachCommandRunsFromAHostScript)
{
    // A camera and two decoders, saved: the Schemes Manager works on a saved drawing. The
    // route between them is drawn with the host's PLINE.
    zentatest::buildSampleCatalogue();
    // The coordinates matter to the script. CAM1 is at the origin, DEC1 at 200,0 and DEC2 at
    // 200,-40; the later picks and cable points target these positions.
    zentatest::placeCatalogueDevice("Altrivox", "AX-CAM20", "CAM1", 0, 0);
    zentatest::placeCatalogueDevice("Altrivox", "dm-100", "DEC1", 200, 0);
    zentatest::placeCatalogueDevice("Altrivox", "dm-100", "DEC2", 200, -40);
    // The drawing is saved before the run and handed to the host as its starting file.
    const QString start = m_work + QStringLiteral("/start.dxf");
    std::string error;
    ASSERT_TRUE(zhost::saveDxf(database(), start.toStdString(), &error)) << error;

    // Window commands are closed by name: a window that did not open fails the script.
    const QString script =
        commandstest::writeScript(m_work, "QORM\n"
                                          "close QORM\n"
                                          "SchemesManager\n"
                                          "close SchemesManager\n"
                                          "DrawRack\n"
                                          "type RackNameTextBox R1\n"
                                          "type RackUnitsTextBox 12\n"
                                          "click RackDrawFrontBtn\n"
                                          "0,-200\n"
                                          "type RackNameTextBox R2\n"
                                          "click RackDrawFrontBtn\n"
                                          "100,-200\n"
                                          "close Racks\n"
                                          "CreatePanel\n"
                                          "type PatchNameTextBox PP1\n"
                                          "type PatchQuantityTextBox 2\n"
                                          "click CreatePatchBtn\n"
                                          "300,0\n"
                                          "close Panels\n"
                                          "MarkCables\n"
                                          "type FirstPart_TextBox_2 C\n"
                                          "type StartNumber_TextBox_2 5\n"
                                          "click ARR_OK_2\n"
                                          "21,-7\n23,-5\nenter\n"
                                          "177,-7\n179,-5\nenter\n"
                                          "close MarkCables\n"
                                          "EquipmentAssignments\n"
                                          "close EquipmentAssignment\n"
                                          "FillRack\n"
                                          "choose RacksListView R1\n"
                                          "choose StartUnitComboBox 2\n"
                                          "check FrontViewCheckBox on\n"
                                          "click AddToRackBtn\n"
                                          "pick 200,0\n"
                                          "enter\n"
                                          "DrawFree\n"
                                          "pick 200,-40\n"
                                          "-24.13,-230.8\n"
                                          "ZentaSettings\n"
                                          "close SettingsWindow\n"
                                          "PLINE\n"
                                          "22,-10\n100,-10\n100,-46\n178,-46\nenter\n"
                                          "ABOC\n"
                                          "pick 60,-10\n"
                                          "21,-7\n23,-5\n21,-11\n23,-9\nenter\n"
                                          "177,-7\n179,-5\n177,-47\n179,-45\nenter\n"
                                          "ZENTABlocksAlign\n"
                                          "check VerticalRbtn on\n"
                                          "type DistanceLineEdit 0\n"
                                          "click SubmitBtn\n"
                                          "pick 0,-200\n"
                                          "pick 100,-200\n"
                                          "enter\n"
                                          "save out.dxf\n");
    // The script ends with "save out.dxf", which writes into m_work; the drawing is read back from
    // there below.
    const zentatest::HostRun run = commandstest::runHost(QDir::homePath(), m_work, script, {start});
    // The host must finish cleanly before its output or saved drawing is worth inspecting.
    ASSERT_TRUE(zentatest::endedCleanly(run));

    // Every command ran, in the table's order.
    size_t at = 0;
    // Each search starts just past the previous match, so the names must appear in table order.
    // Extra echoes between them are allowed. The wstring is widened to string element by element,
    // which suits these plain-ASCII names.
    for (const std::wstring& name : kCommands) {
        const std::string line = "Command: " + std::string(name.begin(), name.end()) + "\n";
        const size_t found = run.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << run.out;
        // Example: if "Command: QORM\n" is found at 10, the search for the next name starts at 10
        // + 14 = 24.
        at = found + line.size();
    }

    std::unique_ptr<AcDbDatabase> db(
        zhost::loadDxf((m_work + QStringLiteral("/out.dxf")).toStdString(), &error));
    ASSERT_NE(db, nullptr) << error;
    // The assertions below count substrings in this text dump, so they depend on its exact
    // formatting of numbers and quotes.
    const std::string dump = zhost::dumpDatabase(db.get());
    // DrawRack, and ZENTABlocksAlign hung R2 under R1 (12 units = 52.8, 2 apart).
    EXPECT_EQ(occurrences(dump, "INSERT block=\"R1_1\" layer=\"0\" at (0.0000,-200.0000,0.0000)"),
              1u)
        << dump;
    // R2 sits below R1 by the rack height plus the gap: -200 - 52.8 - 2 = -254.8.
    EXPECT_EQ(occurrences(dump, "INSERT block=\"R2_1\" layer=\"0\" at (0.0000,-254.8000,0.0000)"),
              1u)
        << dump;
    // CreatePanel.
    EXPECT_EQ(occurrences(dump, "INSERT block=\"PP1_"), 2u) << dump;
    // MarkCables: the cable's numbers at both ends with its report.
    EXPECT_EQ(occurrences(dump, "contents=\"C5\""), 2u) << dump;
    // Only the prefix up to "CAM1|" is matched. The count of 2 means one report per marked cable
    // end.
    EXPECT_EQ(occurrences(dump, "xdata \"QORMMarkCablesReport\": 1000=\"C5\" 1000=\"CAM1|"), 2u)
        << dump;
    // FillRack put DEC1 at unit 2, DrawFree DEC2 at unit 6 (device and its rack copy).
    EXPECT_EQ(occurrences(dump, "ATTRIB \"LOCATION\"=\"R1, Unit 2, FRONT\""), 2u) << dump;
    // Each placement is counted twice because the device and its rack copy both carry the LOCATION
    // attribute.
    EXPECT_EQ(occurrences(dump, "ATTRIB \"LOCATION\"=\"R1, Unit 6, FRONT\""), 2u) << dump;
    // ABOC: one cable along the route between the two picked pairs.
    EXPECT_NE(dump.find("LWPOLYLINE layer=\"0\" open [(22.0000,-6.0000); (100.0000,-6.0000); "
                        "(100.0000,-6.0000); (178.0000,-6.0000);]"),
              std::string::npos)
        << dump;
}
