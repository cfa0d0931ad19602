// The fixture of the tests that run the plug-in in the real host program from a script.
#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

#include <string>

#include "hostprocess.h"
#include "zentatest.h"

// A folder the program runs in (m_work) and a home folder (m_home) of the test's own, both made
// before the test body runs.
class HostScriptTest : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        m_work = tempDir() + QStringLiteral("/run");
        m_home = tempDir() + QStringLiteral("/home");
        QDir().mkpath(m_work);
        QDir().mkpath(m_home);
    }

    // zenta-host with the plug-in runs script, after opening the extra arguments (a drawing).
    zentatest::HostRun runScript(const std::string& script,
                                 const QStringList& extra = QStringList()) const
    {
        return zentatest::runPluginScript(QStringLiteral(ZENTA_PLUGIN_PATH), m_work, m_home, script,
                                          extra);
    }

    QString m_work;
    QString m_home;
};
