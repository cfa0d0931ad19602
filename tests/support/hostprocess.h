// Runs the zenta-host program as a child process for the end-to-end tests and collects what it
// printed and how it ended.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <string>

namespace zentatest {

struct HostRun {
    int exitCode = -1; // -1 when it crashed or did not finish
    std::string out;   // standard output
    std::string err;   // standard error
};

// Runs zenta-host with arguments in env, in workingDirectory when given; kills it after
// timeoutMs.
HostRun runHostProgram(const QStringList& arguments,
                       const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                       int timeoutMs = 120000, const QString& workingDirectory = QString());

} // namespace zentatest
