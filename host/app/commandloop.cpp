/*
 * Runs a script's lines through its ScriptRunner while a 50 ms timer, started only for the run,
 * looks for a visible modal window. Each one found is noted on the command line by its title, plus
 * the text of a message box, and then rejected, or closed when it is not a dialog.
 */
#include "commandloop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>

CommandLoop::CommandLoop(QObject* parent)
    : QObject(parent)
{
    m_modalGuard.setInterval(50);
    connect(&m_modalGuard, &QTimer::timeout, this, &CommandLoop::closeUnansweredModal);
}

void CommandLoop::runScript(const std::vector<std::string>& lines)
{
    m_modalGuard.start();
    m_runner.run(lines);
    m_modalGuard.stop();
}

void CommandLoop::closeUnansweredModal()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    QString text = modal->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(modal))
        text += QStringLiteral(": ") + box->text();
    const std::string sofar = zhost::transcript();
    // Adds a leading newline only when the transcript so far ends mid-line, so the note starts on
    // a line of its own.
    zhost::writeCommandLine(std::string(!sofar.empty() && sofar.back() != '\n' ? "\n" : "")
                            + "*Modal window closed, no script answer* " + text.toStdString() + "\n");
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}
