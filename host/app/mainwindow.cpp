/*
 * Builds the 900 by 600 host window around one read-only plain-text area that serves as the
 * command line. appendCommandLine inserts text at the end through a copy of the widget's cursor
 * and adds no newline of its own.
 */
#include "mainwindow.h"

#include <QPlainTextEdit>
#include <QTextCursor>

HostMainWindow::HostMainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("ZentaHostMainWindow"));
    setWindowTitle(QStringLiteral("ZENTA host"));
    m_commandLine = new QPlainTextEdit(this);
    m_commandLine->setObjectName(QStringLiteral("commandLine"));
    m_commandLine->setReadOnly(true);
    setCentralWidget(m_commandLine);
    resize(900, 600);
}

void HostMainWindow::appendCommandLine(const QString& text)
{
    QTextCursor cursor = m_commandLine->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}
