// The command run from a script in the real host program, on a drawing saved as DXF.
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include "schemes_drawing_support.h"
#include "hostprocess.h"
#include "zentatest.h"
#include "zhost_dxf.h"

namespace {

// Runs the Schemes Manager command inside the host program from a script, on a plant drawing that
// SetUp builds and saves as plan.dxf. SetUp makes a job folder and a home folder under the test's
// temp folder, draws the plant and writes the DXF into the job folder. run hands the plugin runner
// the script, both folders and that file. The test then checks the exit code, the command echo,
// that "Error" never appears in the output, and that the parameter database appears in the job
// folder.
class SchemesHostProgram : public ZentaTest {
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        m_work = tempDir() + "/job";
        m_home = tempDir() + "/home";
        QDir().mkpath(m_work);
        QDir().mkpath(m_home);
        smdraw::buildPlant();
        std::string error;
        ASSERT_TRUE(zhost::saveDxf(database(), (m_work + "/plan.dxf").toStdString(), &error))
            << error;
    }

    zentatest::HostRun run(const std::string& script) const
    {
        return zentatest::runPluginScript(ZENTA_PLUGIN_PATH, m_work, m_home, script,
                                          {m_work + "/plan.dxf"});
    }

    QString m_work;
    QString m_home;
};

} // namespace

TEST_F(SchemesHostProgram, OpensTheWindowOnTheDrawingsFolder)
{
    const zentatest::HostRun result = run("SchemesManager\n"
                                          "choose tabWidget Cable List\n"
                                          "click ScanAginCableListBtn\n"
                                          "close SchemesManager\n");
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("Command: SchemesManager"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("Error"), std::string::npos) << result.out;
    EXPECT_TRUE(QFile::exists(m_work + "/ZentaParameters.sqlite3"));
}
