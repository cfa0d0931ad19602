#include "interactive.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

#include "drawingview.h"
#include "mainwindow.h"
#include "renderer.h"
#include "zhost_dxf.h"

namespace {

// "x,y" or "x,y,z" with numbers only.
bool isBarePoint(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2 && parts.size() != 3)
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        part.trimmed().toDouble(&ok);
        if (!ok)
            return false;
    }
    return true;
}

// The windows shown besides the host's own, modal ones left out.
QWidgetList shownWindows(const QWidget& host)
{
    QWidgetList shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &host && w->isVisible() && !w->isModal()
            && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
            shown.append(w);
    return shown;
}

InteractiveSession* g_session = nullptr;

void sessionActivity()
{
    if (g_session)
        g_session->wake();
}

} // namespace

InteractiveSession::InteractiveSession(HostMainWindow& window) : m_window(window)
{
    m_window.enableInteractive();
    DrawingView* view = m_window.drawingView();
    view->setAnswerHandler([this](const std::string& line) { fromView(line); });
    // The title waits for the picture of the drawing it names.
    view->setShownHandler([this] { wake(); });
    CommandInput* input = m_window.commandInput();
    QObject::connect(input, &QLineEdit::returnPressed, input, [this] { typed(); });
    input->setEscapeHandler([this] { escape(); });
    m_window.setCloseHandler([this] { return closing(); });
    QObject::connect(m_window.snapAction(), &QAction::toggled, view,
                     [](bool on) { zhost::writeCommandLine(on ? "<Snap on>\n" : "<Snap off>\n"); });
    m_document = zhost::currentDocument();
    m_window.appendCommandLine(QStringLiteral(
        "Type a command name, or \"open FILE\", \"save FILE\", \"png FILE\", \"dump\". "
        "Answer prompts by clicking in the drawing or typing (x,y, Enter, Escape). "
        "Clicks snap to end points (F3 switches snapping).\n"));

    // No polling: a change to the drawing or a string sent to execute wakes the session.
    g_session = this;
    zhost::setActivityListener(&sessionActivity);

    zhost::setInputProvider([this](const zhost::InputRequest& request) { provide(request); });
    // The title follows the drawing shown so far.
    wake();
}

InteractiveSession::~InteractiveSession()
{
    zhost::setInputProvider(nullptr);
    zhost::setActivityListener(nullptr);
    g_session = nullptr;
    m_window.setCloseHandler(nullptr);
    QObject::disconnect(m_window.snapAction(), &QAction::toggled, m_window.drawingView(), nullptr);
    m_window.commandInput()->setEscapeHandler(nullptr);
    QObject::disconnect(m_window.commandInput(), &QLineEdit::returnPressed, nullptr, nullptr);
    DrawingView* view = m_window.drawingView();
    view->setAnswerHandler(nullptr);
    view->setShownHandler(nullptr);
    view->clearRequest();
}

void InteractiveSession::setWaitingHook(std::function<void(const zhost::InputRequest&)> hook)
{
    m_hook = std::move(hook);
}

void InteractiveSession::provide(const zhost::InputRequest& request)
{
    // Nothing pushed answers Escape: after the window closed, and while a modal window is up
    // (it blocks the view and the command line, so nobody could answer).
    if (m_closing || QApplication::activeModalWidget())
        return;
    m_request = request;
    m_waiting = true;
    m_answered = false;
    m_window.setPrompt(QString::fromStdWString(request.prompt));
    // The drawing may have changed since the last prompt.
    m_window.drawingView()->setRequest(request);
    // A line typed ahead answers at once; only a prompt left waiting asks the person.
    takeTyped();
    if (m_hook && !m_answered)
        m_hook(request);
    if (!m_answered && !m_closing) {
        QEventLoop loop;
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
    }
    m_waiting = false;
    m_window.drawingView()->clearRequest();
    m_window.setPrompt(QString());
    // What the prompt held back (the title, lines typed meanwhile) is taken up when idle.
    wake();
}

void InteractiveSession::wake()
{
    if (m_wakePosted.exchange(true))
        return;
    QMetaObject::invokeMethod(
        &m_context,
        [this] {
            m_wakePosted = false;
            idle();
        },
        Qt::QueuedConnection);
}

void InteractiveSession::idle()
{
    // Strings a window sends to the command line run when the command line is free.
    runQueued();
    // Lines typed during a window's pick or a modal window run once it is over.
    takeTyped();
    // A modeless window of the plug-in may have changed the drawing.
    updateTitle();
    m_window.drawingView()->refresh();
    // A modal window holds the title and the queue back; nothing else tells when it has gone.
    if (QApplication::activeModalWidget() && !m_closing)
        QTimer::singleShot(100, &m_context, [this] { wake(); });
}

bool InteractiveSession::closing()
{
    // Closed again before what was cancelled has ended: the first close goes on.
    if (m_closeAfterCommand)
        return false;
    if (m_running || m_waiting) {
        // A command, or a window's pick or drag, is cancelled first as Escape would cancel it
        // (with every prompt after it), so its temporary graphics go; the question comes when
        // it has ended.
        m_closeAfterCommand = true;
        m_closing = true;
        m_typedAhead.clear();
        if (m_loop)
            m_loop->quit();
        // A window's operation ends when its slot returns, not in a command of ours (the
        // context belongs to the session, so nothing fires after it).
        QTimer::singleShot(0, &m_context, [this] { closeWhenIdle(); });
        return false;
    }
    if (!settleChanges())
        return false;
    m_closing = true;
    end();
    return true;
}

void InteractiveSession::closeWhenIdle()
{
    if (!m_closeAfterCommand)
        return;
    if (m_running || m_waiting || QApplication::activeModalWidget()) {
        QTimer::singleShot(50, &m_context, [this] { closeWhenIdle(); });
        return;
    }
    m_closeAfterCommand = false;
    m_closing = false;
    m_window.close();
}

void InteractiveSession::setEndHandler(std::function<void()> handler)
{
    m_onEnd = std::move(handler);
}

void InteractiveSession::end()
{
    if (m_ended)
        return;
    m_ended = true;
    // The plug-in's windows go with the host's, the hidden ones too.
    for (QWidget* other : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = other->windowType();
        if (other != &m_window && (type == Qt::Window || type == Qt::Dialog)
            && (other->isVisible() || other->parentWidget() == &m_window))
            other->close();
    }
    if (m_onEnd)
        m_onEnd();
}

bool InteractiveSession::settleChanges()
{
    AcApDocument* doc = zhost::currentDocument();
    if (!doc || !zhost::isDocumentModified(doc))
        return true;
    const QString name = QString::fromStdWString(doc->docTitle());
    const QMessageBox::StandardButton choice = QMessageBox::question(
        &m_window, QStringLiteral("ZENTA host"),
        QStringLiteral("The drawing \"%1\" has changed since it was opened or saved.\n"
                       "Save the changes?")
            .arg(name),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (choice == QMessageBox::Discard)
        return true;
    if (choice != QMessageBox::Save)
        return false;
    std::string target = zhost::savedFileOf(doc);
    if (target.empty()) {
        // Never saved: the user names the file.
        const QString chosen =
            QFileDialog::getSaveFileName(&m_window, QStringLiteral("Save Drawing"), QString(),
                                         QStringLiteral("DXF drawings (*.dxf)"));
        if (chosen.isEmpty())
            return false;
        // A later save without a name goes back to this file, which it knows by ".dxf".
        target = (QFileInfo(chosen).suffix().isEmpty() ? chosen + QStringLiteral(".dxf") : chosen)
                     .toStdString();
    }
    const zhost::HostAction* save = zhost::findHostAction("save");
    try {
        save->run(target);
    } catch (const zhost::ScriptError& e) {
        zhost::writeCommandLine(std::string(e.what()) + "\n");
        updateTitle();
        return false;
    }
    updateTitle();
    return !zhost::isDocumentModified(doc);
}

void InteractiveSession::updateTitle()
{
    // While a command runs, a prompt waits or a modal window is up (a window's operation may
    // ask in the middle of its work) the drawing may hold what the operation draws for a moment
    // and erases again (MarkCables' connector circles), which is no change: the title follows
    // the drawing between operations only.
    if (m_running || m_waiting || QApplication::activeModalWidget())
        return;
    AcApDocument* doc = zhost::currentDocument();
    // Named once its picture is shown, never before: a large drawing just opened takes a while
    // to draw, and meanwhile the view still shows the drawing before it.
    if (doc && m_window.drawingView()->shownDatabase() != doc->database())
        return;
    QString title = QStringLiteral("ZENTA host");
    if (doc) {
        title += QStringLiteral(" - ") + QString::fromStdWString(doc->docTitle());
        // A drawing changed since it was opened or saved.
        if (zhost::isDocumentModified(doc))
            title += QLatin1Char('*');
    }
    if (m_window.windowTitle() != title)
        m_window.setWindowTitle(title);
}

void InteractiveSession::answer(const std::string& line)
{
    if (!m_waiting || m_answered)
        return;
    zhost::pushInput(line);
    m_answered = true;
    if (m_loop)
        m_loop->quit();
}

void InteractiveSession::typed()
{
    CommandInput* input = m_window.commandInput();
    const QString text = input->text().trimmed();
    input->clear();
    input->remember(text);
    m_typedAhead.push_back({text, false});
    takeTyped();
    holdBackUntilIdle();
}

void InteractiveSession::escape()
{
    if (!m_waiting && !m_running) {
        m_window.commandInput()->clear();
        return;
    }
    // In its turn, after what was typed before it.
    m_typedAhead.push_back({QString(), true});
    takeTyped();
}

void InteractiveSession::takeTyped()
{
    while (!m_typedAhead.empty()) {
        if (m_waiting) {
            if (m_answered)
                return; // the next prompt takes the next line
            const Typed next = m_typedAhead.front();
            m_typedAhead.pop_front();
            answerTyped(next);
            return;
        }
        // A command running without a prompt (or a modal window) finishes first; a loop
        // further out takes the rest.
        if (m_running || m_takingTyped || QApplication::activeModalWidget())
            return;
        const Typed next = m_typedAhead.front();
        m_typedAhead.pop_front();
        if (next.escape) {
            m_window.commandInput()->clear();
            continue;
        }
        m_takingTyped = true;
        startLine(next.text);
        m_takingTyped = false;
    }
}

void InteractiveSession::answerTyped(const Typed& typed)
{
    const QString& text = typed.text;
    if (typed.escape)
        answer("escape");
    else if (text.isEmpty())
        answer("enter");
    else if (m_request.kind == zhost::PromptKind::Selection && isBarePoint(text)) {
        // A typed point is a click there: it picks what the pick box holds, or starts a window.
        zhost::setPickBox(m_window.drawingView()->pickBoxSize());
        answer(text.toStdString());
    } else
        answer(text.toStdString());
}

void InteractiveSession::fromView(const std::string& line)
{
    if (m_waiting) {
        answer(line);
        return;
    }
    // Enter in the view runs what is typed (or repeats the last command), as on the host.
    if (line == "enter")
        typed();
    else if (line == "escape")
        m_window.commandInput()->clear();
}

void InteractiveSession::runLine(const QString& line)
{
    // A line given while a command runs waits for its end, as a typed one does.
    m_typedAhead.push_back({line, false});
    takeTyped();
    holdBackUntilIdle();
}

void InteractiveSession::holdBackUntilIdle()
{
    // A modal window kept the line back: the idle session looks again until it has gone.
    if (!m_typedAhead.empty() && QApplication::activeModalWidget())
        wake();
}

void InteractiveSession::startLine(const QString& line)
{
    QString text = line.trimmed();
    if (text.isEmpty())
        text = m_lastCommand;
    if (text.isEmpty())
        return;
    m_window.commandInput()->remember(text);
    const QString verb = text.section(QLatin1Char(' '), 0, 0).toLower();
    const QString argument = text.section(QLatin1Char(' '), 1).trimmed();
    m_running = true;
    zhost::clearInput();
    const QWidgetList before = shownWindows(m_window);
    if (const zhost::HostAction* action = zhost::findHostAction(verb.toStdString())) {
        zhost::writeCommandLine("Command: " + text.toStdString() + "\n");
        if (verb == QLatin1String("open") && !argument.isEmpty() && !settleChanges()) {
            zhost::writeCommandLine("*Cancel*\n");
            m_running = false;
            afterCommand();
            return;
        }
        if (verb == QLatin1String("open") && !argument.isEmpty()) {
            // A large drawing takes a while: say so on the screen before the window stalls.
            zhost::writeCommandLine("Opening " + argument.toStdString() + " ...\n");
            m_window.paintNow();
        }
        try {
            action->run(argument.toStdString());
        } catch (const zhost::ScriptError& e) {
            zhost::writeCommandLine(std::string(e.what()) + "\n");
        }
    } else {
        if (zhost::isCommand(text.toStdWString()))
            m_lastCommand = text;
        zhost::runCommand(text.toStdWString());
    }
    // Answers the command did not read are not kept for the next one.
    zhost::clearInput();
    m_running = false;
    for (QWidget* opened : shownWindows(m_window))
        if (!before.contains(opened))
            m_window.holdKeysFrom(opened);
    afterCommand();
}

void InteractiveSession::runQueued()
{
    if (m_running || m_waiting || m_closing || QApplication::activeModalWidget()
        || zhost::queuedStrings().empty())
        return;
    m_running = true;
    zhost::runQueuedCommands();
    zhost::clearInput();
    m_running = false;
    afterCommand();
    takeTyped();
}

void InteractiveSession::afterCommand()
{
    m_window.setPrompt(QString());
    // What the command left open or locked is shown, as the tests' fixtures would see it.
    if (const std::string report = m_ledger.check(); !report.empty())
        zhost::writeCommandLine(report);
    AcApDocument* doc = zhost::currentDocument();
    if (doc != m_document) {
        // Another drawing: show all of it.
        m_document = doc;
        m_window.drawingView()->zoomExtents();
    }
    updateTitle();
    m_window.drawingView()->refresh();
    // The window was closed while the command ran: now the question can be asked.
    closeWhenIdle();
}

bool startForAPerson(HostMainWindow& window, const QString& drawing,
                     const std::function<bool()>& readDrawing)
{
    window.enableInteractive();
    // In the first frame the window paints, so a large drawing never leaves it black.
    if (!drawing.isEmpty())
        window.appendCommandLine(QStringLiteral("Opening %1 ...\n").arg(drawing));
    window.placeOnScreen();
    window.showActive();
    window.paintNow();
    const bool read = drawing.isEmpty() || readDrawing();
    // Fitted to the drawing read, not to the empty sheet shown meanwhile.
    window.drawingView()->zoomExtents();
    return read;
}

int runInteractive(HostMainWindow& window)
{
    InteractiveSession session(window);
    session.setEndHandler([] { QCoreApplication::quit(); });
    window.placeOnScreen();
    window.show();
    // Shown, the window manager's frame is known: placed again with it.
    QTimer::singleShot(100, &window, [&window] { window.placeOnScreen(); });
    window.raise();
    window.activateWindow();
    window.commandInput()->setFocus();
    return QApplication::exec();
}
