// The host's main window: the parent of the plug-in's windows and message boxes.
#pragma once

#include <QMainWindow>

class QPlainTextEdit;

class HostMainWindow : public QMainWindow {
public:
    explicit HostMainWindow(QWidget* parent = nullptr);
    // Shows the text written to the command line (the interactive host's command line area).
    void appendCommandLine(const QString& text);

private:
    QPlainTextEdit* m_commandLine = nullptr;
};
