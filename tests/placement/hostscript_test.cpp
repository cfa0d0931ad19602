// A whole placement as the user runs it: a command, the dialogs, the drag, then the drawing
// dumped by the host. The script runs in this process through the host's own script runner, so
// the test answers the dialogs itself and sees what the command returned and the lock and
// exception counts it left; the host program itself loads the plug-in and runs a script once.
#include "placement_support.h"

#include "GUI/SafeExecute.h"
#include "GUI/SqliteMethods.h"
#include "GUI/autocad_create.h"

#include <QProcess>
#include <QTemporaryFile>

using namespace placement;

namespace {

int placedByCommand = -1;

// What the catalogue window's "Add to Drawing" does for a chosen device.
void placeSampleCommand()
{
    SafeExecute("ZentaTestPlace", []() {
        Device device = SqliteMethods::GetDeviceInfo("Orbilon", "Full_Table", "Orbilon", "OB-AMP2");
        placedByCommand = AutoCAD_Create::CreateZentaDevice(device, {}, true, "");
    });
}

AcEdCommandStack* commandStack()
{
    return static_cast<AcEdCommandStack*>(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
}

class EndToEndTest : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        buildSampleCatalogue();
        commandStack()->addCommand(L"ZENTATEST", L"ZentaTestPlace", L"ZentaTestPlace", 0,
                                   &placeSampleCommand);
    }
    void TearDown() override
    {
        commandStack()->removeGroup(L"ZENTATEST");
        ZentaTest::TearDown();
    }
};

} // namespace

TEST_F(EndToEndTest, ScriptPlacesTwoAmplifiersAndDumpsTheDrawing)
{
    answerSysname("AMP", "", "2", "Rack 1");
    answerOptions({"OPT-MON"});   // hard options of the first unit; the amplifier has no soft ones
    zentatest::rejectNextModal(); // none for the second

    std::string commandLine;
    zhost::setCommandLineSink([&](const std::string& text) { commandLine += text; });
    zhost::ScriptRunner runner;
    runner.run(zhost::ScriptRunner::parse("; place two amplifiers\n"
                                          "ZentaTestPlace\n"
                                          "120,40\n"
                                          "120,0\n"
                                          "dump\n"));
    zhost::setCommandLineSink(nullptr);

    EXPECT_EQ(runner.unknownCommands(), 0);
    EXPECT_EQ(placedByCommand, 2);
    const std::string dump = zhost::dumpDocument();
    EXPECT_NE(commandLine.find("INSERT block=\"Orbilon_OB-AMP2_1\""), std::string::npos)
        << commandLine;

    // Both references with their attributes, in placement order.
    const size_t first = dump.find("INSERT block=\"Orbilon_OB-AMP2_1\"");
    const size_t second = dump.find("INSERT block=\"Orbilon_OB-AMP2_2\"");
    ASSERT_NE(first, std::string::npos) << dump;
    ASSERT_NE(second, std::string::npos) << dump;
    EXPECT_LT(first, second);
    const std::string unit1 = dump.substr(first, second - first);
    const std::string unit2 = dump.substr(second);
    for (const char* expected :
         {"ATTRIB \"SYSNAME\"=\"AMP1\"", "ATTRIB \"LOCATION\"=\"Rack 1\"",
          "ATTRIB \"MODEL\"=\"Orbilon OB-AMP2\"", "ATTRIB \"HARD OPTION 1\"=\"OPT-MON\"",
          "ATTRIB \"POWER\"=\"352 W\""})
        EXPECT_NE(unit1.find(expected), std::string::npos) << expected << "\n" << unit1;
    for (const char* expected : {"ATTRIB \"SYSNAME\"=\"AMP2\"", "ATTRIB \"POWER\"=\"350 W\""})
        EXPECT_NE(unit2.find(expected), std::string::npos) << expected << "\n" << unit2;
    EXPECT_EQ(unit2.find("HARD OPTION"), std::string::npos);
    EXPECT_NE(unit1.find(" at (120.0000,40.0000,0.0000)"), std::string::npos) << unit1;

    // The option's CTRL stub sits on its layer in the first definition only.
    const std::vector<Reference> refs = references(database());
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(linesPerLayer(readBlock(refs[0].blockId)).at("CTRL_Conn"), 2);
    EXPECT_EQ(linesPerLayer(readBlock(refs[1].blockId)).at("CTRL_Conn"), 1);
}

TEST_F(EndToEndTest, ErrorsInsideTheCommandLeaveNoLockBehind)
{
    // The dialog is closed without Ok: nothing is drawn, the command ends normally.
    zentatest::rejectNextModal();
    zhost::ScriptRunner runner;
    runner.run(zhost::ScriptRunner::parse("ZentaTestPlace\n120,40\n"));
    EXPECT_EQ(placedByCommand, 0);
    EXPECT_EQ(zhost::commandExceptionCount(), 0);
    EXPECT_TRUE(references(database()).empty());
    EXPECT_EQ(zhost::totalLockDepth(), 0);
}

TEST(PlacementHostProgram, LoadsThePlugInAndRunsAScript)
{
    // The host program itself: the plug-in loads, the script runs, the empty drawing dumps.
    QTemporaryFile script;
    ASSERT_TRUE(script.open());
    script.write("; nothing placed: the plug-in loads and the empty drawing dumps\ndump\n");
    script.close();

    QProcess host;
    host.setProcessChannelMode(QProcess::MergedChannels);
    host.start(QStringLiteral(ZENTA_HOST_EXE), {"--plugin", QStringLiteral(ZENTA_PLUGIN_PATH),
                                                "--script", script.fileName(), "--headless"});
    ASSERT_TRUE(host.waitForFinished(120000)) << host.errorString().toStdString();
    const QString out = QString::fromUtf8(host.readAll());
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0) << out.toStdString();
    EXPECT_FALSE(out.contains("INSERT")) << out.toStdString();
}
