/*
 * Starts the host program built at ZENTA_HOST_EXE as a QProcess child and gathers its exit code
 * and both output streams. runPluginScript writes the script into the work folder, points HOME and
 * XDG_CONFIG_HOME into the test's home and runs the host headless through runHostProgram.
 * endedCleanly then turns a finished run into a gtest assertion.
 */
#include "hostprocess.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace zentatest {

HostRun runHostProgram(const QStringList& arguments, const QProcessEnvironment& env, int timeoutMs,
                       const QString& workingDirectory, const std::function<void()>& childSetup)
{
    QProcess process;
    if (childSetup)
        process.setChildProcessModifier(childSetup);
    process.setProcessEnvironment(env);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(ZENTA_HOST_EXE), arguments);
    HostRun run;
    // On timeout the child is killed and waited for again so it is reaped before the QProcess is
    // destroyed; the run keeps exitCode -1 and empty output, with only this message in err.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.err = "zenta-host did not finish";
        return run;
    }
    // A crash reports -1 instead of the exit code QProcess holds, so a crashed run never passes as
    // exit code 0.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

HostRun runPluginScript(const QString& pluginPath, const QString& work, const QString& home,
                        const std::string& script, const QStringList& extra,
                        const QString& scriptName)
{
    const QString path = work + QStringLiteral("/") + scriptName;
    QFile file(path);
    // EXPECT rather than ASSERT, so a failed open fails the test but the host is still run and a
    // HostRun returned.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(script.data(), static_cast<qint64>(script.size()));
    file.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    QStringList arguments{QStringLiteral("--headless"), QStringLiteral("--plugin"), pluginPath,
                          QStringLiteral("--script"), path};
    arguments += extra;
    return runHostProgram(arguments, env, 240000, work);
}

::testing::AssertionResult endedCleanly(const HostRun& run,
                                        std::initializer_list<const char*> absent)
{
    if (run.exitCode != 0)
        return ::testing::AssertionFailure() << "exit code " << run.exitCode << "\n"
                                             << run.out << run.err;
    // Only standard output is searched; the first absent string found fails the result, and
    // standard error is never looked at.
    for (const char* part : absent)
        if (run.out.find(part) != std::string::npos)
            return ::testing::AssertionFailure() << "printed \"" << part << "\"\n" << run.out;
    return ::testing::AssertionSuccess();
}

} // namespace zentatest
