// Runs the zenta-host program as a child process for the end-to-end tests and collects what it
// printed and how it ended.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

namespace zentatest {

struct HostRun
{
    int exitCode = -1; // -1 when it crashed or did not finish
    std::string out;   // standard output
    std::string err;   // standard error
};

// Runs zenta-host with arguments in env, in workingDirectory when given; kills it after
// timeoutMs. childSetup, when given, runs in the child before the program starts (only
// async-signal-safe calls: a resource limit, a signal disposition).
HostRun runHostProgram(const QStringList& arguments,
                       const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                       int timeoutMs = 120000, const QString& workingDirectory = QString(),
                       const std::function<void()>& childSetup = {});

// Writes script to <work>/<scriptName> and runs zenta-host headless with the plug-in at
// pluginPath and that script, then the extra arguments (a drawing to open); HOME and
// XDG_CONFIG_HOME point into home, the program runs in work and is killed after four minutes.
HostRun runPluginScript(const QString& pluginPath, const QString& work, const QString& home,
                        const std::string& script, const QStringList& extra = QStringList(),
                        const QString& scriptName = QStringLiteral("script.scr"));

// What a script run prints when a window was closed for it, a line was not understood, or a
// command failed.
inline constexpr const char* kModalClosed = "*Modal window closed";
inline constexpr const char* kUnknownCommand = "Unknown command";
inline constexpr const char* kError = "Error";

// Succeeds when run ended with exit code 0 and printed none of absent; the failure shows what
// was found and the output.
::testing::AssertionResult endedCleanly(const HostRun& run,
                                        std::initializer_list<const char*> absent = {
                                            kModalClosed, kUnknownCommand, kError});

// How often part occurs in text (overlapping occurrences count), for the dumps and output of
// the host program.
inline size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace zentatest
