// Runs a Python script of the tests with Debian's interpreter (it carries ezdxf and openpyxl).
#pragma once

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <string>

namespace zentatest {

constexpr const char* kPython = "/usr/bin/python3";

inline bool havePython()
{
    return QFile::exists(QString::fromLatin1(kPython));
}

// script with arguments; its standard output and errors, exitCode -1 when it did not finish.
inline std::string runPython(const QString& script, const QStringList& arguments, int* exitCode,
                             int timeoutMs = 180000)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromLatin1(kPython), QStringList{script} + arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        *exitCode = -1;
        return process.readAllStandardOutput().toStdString();
    }
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput().toStdString();
}

} // namespace zentatest
