// "ZentaSettings" end to end: the host program loads the built plug-in and runs a script.
#include "zentatest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace {

struct HostRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

HostRun runHost(const QString& script)
{
    const QString scriptPath = zentatest::testTempDir() + "/settings.scr";
    QFile file(scriptPath);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(script.toUtf8());
    file.close();

    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    host.setProcessEnvironment(env);
    host.start(ZENTA_HOST_EXE,
               {"--headless", "--plugin", ZENTA_PLUGIN_PATH, "--script", scriptPath});
    HostRun run;
    if (!host.waitForFinished(120000)) {
        host.kill();
        host.waitForFinished();
        ADD_FAILURE() << "the host program did not finish";
    }
    run.exitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
    run.out = QString::fromUtf8(host.readAllStandardOutput());
    run.err = QString::fromUtf8(host.readAllStandardError());
    return run;
}

TEST(HostProgram, ZentaSettingsRunsFromAScriptAndTheHostUnloadsCleanly)
{
    const HostRun run = runHost("; open the application settings twice\n"
                                "ZentaSettings\n"
                                "zentasettings\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.count("Command: ZentaSettings"), 1) << run.out.toStdString();
    EXPECT_EQ(run.out.count("Command: zentasettings"), 1) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("Unknown command")) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("Unhandled exception")) << run.out.toStdString();
    // The window is modeless: nothing waited for an answer.
    EXPECT_FALSE(run.out.contains("Modal window closed")) << run.out.toStdString();
    EXPECT_FALSE(run.err.contains("ERROR: AddressSanitizer")) << run.err.toStdString();
}

} // namespace
