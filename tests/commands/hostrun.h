// Runs the real host program with the system's plug-in on a script, in a folder of the test's
// own, with a home folder holding the sample catalogue.
#pragma once

#include "hostprocess.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <string>

namespace commandstest {

inline QString writeScript(const QString& folder, const std::string& text)
{
    const QString path = folder + QStringLiteral("/script.scr");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

// zenta-host --headless with the plug-in, HOME set to home, run in work; extra arguments
// (a drawing, --png FILE) follow the script.
inline zentatest::HostRun runHost(const QString& home, const QString& work, const QString& script,
                                  const QStringList& extra = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    QStringList arguments{QStringLiteral("--headless"), QStringLiteral("--plugin"),
                          QStringLiteral(ZENTA_PLUGIN_PATH), QStringLiteral("--script"), script};
    arguments += extra;
    return zentatest::runHostProgram(arguments, env, 240000, work);
}

} // namespace commandstest
