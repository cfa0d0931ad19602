// The main job's example end to end: zenta-host loads the system's plug-in and runs
// examples/place-devices.scr, which places sample devices through the catalogue window and
// its dialogs and saves the drawing as DXF.
#include "hostprocess.h"
#include "zentatest.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <memory>

#include "SampleCatalogue.h"
#include "zhost_dxf.h"

using zentatest::occurrences;

namespace {

using zentatest::HostRun;

class ExampleScript : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        work = tempDir() + QStringLiteral("/run");
        home = tempDir() + QStringLiteral("/home");
        QDir().mkpath(work);
        QString error;
        ASSERT_TRUE(zenta::sample::buildCatalogue(home, &error)) << error.toStdString();
    }

    // The host program with the system's plug-in, HOME in the test's folder, in folder work.
    HostRun runHost(const QString& script) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        return zentatest::runHostProgram({QStringLiteral("--headless"), QStringLiteral("--plugin"),
                                          QStringLiteral(ZENTA_PLUGIN_PATH),
                                          QStringLiteral("--script"), script},
                                         env, 240000, work);
    }

    QString writeScript(const std::string& text) const
    {
        const QString path = work + QStringLiteral("/script.scr");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text.data(), static_cast<qint64>(text.size()));
        return path;
    }

    QString work;
    QString home;
};

} // namespace

TEST_F(ExampleScript, PlacesDevicesThroughTheCatalogueWindowAndSavesDxf)
{
    const HostRun run = runHost(QStringLiteral(ZENTA_SOURCE_DIR "/examples/place-devices.scr"));
    // Every window the script met was answered by its lines.
    ASSERT_TRUE(
        zentatest::endedCleanly(run, {zentatest::kModalClosed, zentatest::kUnknownCommand}));
    EXPECT_EQ(run.out.rfind("Command: QORM\n", 0), 0u) << run.out;
    const QString dxf = work + QStringLiteral("/place-devices.dxf");
    const std::string saved = "Saved " + dxf.toStdString() + "\n";
    const size_t savedAt = run.out.find(saved);
    ASSERT_NE(savedAt, std::string::npos) << run.out;

    // The drawing read back from the file holds the placed devices' block references with the
    // names typed into the system-name dialog and the option chosen in the options dialog.
    std::string error;
    std::unique_ptr<AcDbDatabase> db(zhost::loadDxf(dxf.toStdString(), &error));
    ASSERT_NE(db, nullptr) << error;
    const std::string dump = zhost::dumpDatabase(db.get());
    const size_t amp =
        dump.find("INSERT block=\"Orbilon_OB-AMP2_1\" layer=\"0\" at (0.0000,0.0000,0.0000)");
    ASSERT_NE(amp, std::string::npos) << dump;
    const size_t ic1 =
        dump.find("INSERT block=\"Orbilon_OB-IC4_1\" layer=\"0\" at (60.0000,0.0000,0.0000)");
    const size_t ic2 =
        dump.find("INSERT block=\"Orbilon_OB-IC4_2\" layer=\"0\" at (120.0000,0.0000,0.0000)");
    ASSERT_NE(ic1, std::string::npos) << dump;
    ASSERT_NE(ic2, std::string::npos) << dump;
    EXPECT_LT(amp, ic1);
    EXPECT_LT(ic1, ic2);
    const std::string ampText = dump.substr(amp, ic1 - amp);
    for (const char* expected :
         {"ATTRIB \"SYSNAME\"=\"AMP1\"", "ATTRIB \"LOCATION\"=\"Rack 1\"",
          "ATTRIB \"HARD OPTION 1\"=\"OPT-MON\"", "ATTRIB \"POWER\"=\"352 W\""})
        EXPECT_NE(ampText.find(expected), std::string::npos) << expected << "\n" << ampText;
    EXPECT_NE(dump.find("ATTRIB \"SYSNAME\"=\"IC1\"", ic1), std::string::npos);
    EXPECT_NE(dump.find("ATTRIB \"SYSNAME\"=\"IC2\"", ic2), std::string::npos);
    EXPECT_EQ(occurrences(dump, "INSERT "), 3u) << dump;

    // The filters set in the picker: audio and control stubs on the amplifier, intercom and
    // audio on the stations, nothing of the families left unticked.
    const size_t ampBlock = dump.find("BLOCK \"Orbilon_OB-AMP2_1\"");
    const size_t icBlock = dump.find("BLOCK \"Orbilon_OB-IC4_1\"");
    ASSERT_NE(ampBlock, std::string::npos);
    ASSERT_NE(icBlock, std::string::npos);
    const std::string ampDefinition = dump.substr(ampBlock, icBlock - ampBlock);
    EXPECT_EQ(occurrences(ampDefinition, "LINE layer=\"AudioA_Conn\""), 4u) << ampDefinition;
    EXPECT_EQ(occurrences(ampDefinition, "LINE layer=\"CTRL_Conn\""), 2u) << ampDefinition;

    // The script's own dump after the save shows the same drawing.
    EXPECT_EQ(run.out.substr(savedAt + saved.size()), dump);
}

TEST_F(ExampleScript, WrongWidgetNameFailsTheHostProgram)
{
    const QString script = writeScript("QORM\n"
                                       "choose manufacturersComboBox Orbilon\n"
                                       "choose groupsCombobox Amplifiers\n"
                                       "choose devicesListView OB-AMP2\n"
                                       "click addToDrawingButton\n"
                                       "type SysnameTextBox AMP\n"
                                       "; the button is called pushButton_2\n"
                                       "click OkBtn\n"
                                       "120,40\n"
                                       "save never.dxf\n");
    const HostRun run = runHost(script);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("zenta-host: Script line 8: no widget named \"OkBtn\".\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "Command: QORM\n"
                       "Script line 8: no widget named \"OkBtn\".\n"
                       "*Modal window closed, script stopped* System Name\n");
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("/never.dxf")));
}
