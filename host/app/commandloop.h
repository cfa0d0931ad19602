// The host's command loop: runs script actions (and, later, typed lines) against the current
// drawing, with the queued command-line strings after each action.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <string>
#include <vector>

#include "zhost.h"

class CommandLoop : public QObject {
public:
    explicit CommandLoop(QObject* parent = nullptr);

    // Runs the action lines of a script. Modal windows that a script cannot answer yet are
    // reported on the command line and closed, so a headless run never waits for a person.
    void runScript(const std::vector<std::string>& lines);
    int unknownCommands() const { return m_runner.unknownCommands(); }

private:
    void closeUnansweredModal();

    zhost::ScriptRunner m_runner;
    QTimer m_modalGuard;
};
