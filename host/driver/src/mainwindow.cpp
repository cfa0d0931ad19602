#include "mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTextCursor>
#include <QThread>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include "drawingview.h"

namespace {

// The size the interactive layout is made for, and the least it works in: small enough that the
// window fits a 1024x700 screen with its frame.
const QSize kInteractiveSize(1100, 800);
const QSize kInteractiveMinimum(560, 400);
// Room for the title bar and borders the window manager adds around a window not yet shown.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 40;
// How long a window shown is waited for to be on the screen before it is painted anyway (ms).
constexpr qint64 kMapWait = 3000;

// Keys that edit a line without typing a character: they work on the command line wherever
// the focus is, as typed characters do. Copy stays with the transcript's selection; arrows,
// Home and the page keys move the view.
bool editsTheCommandLine(const QKeyEvent* key)
{
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
        return true;
    for (const QKeySequence::StandardKey edit :
         {QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Redo,
          QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
          QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine})
        if (key->matches(edit))
            return true;
    return false;
}

} // namespace

CommandInput::CommandInput(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("commandInput"));
}

void CommandInput::setEscapeHandler(std::function<void()> handler)
{
    m_escape = std::move(handler);
}

void CommandInput::remember(const QString& line)
{
    if (!line.isEmpty() && (m_history.isEmpty() || m_history.last() != line))
        m_history << line;
    m_historyAt = m_history.size();
}

void CommandInput::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        if (m_escape)
            m_escape();
        event->accept();
        return;
    case Qt::Key_Up:
        if (m_historyAt > 0)
            setText(m_history.at(--m_historyAt));
        event->accept();
        return;
    case Qt::Key_Down:
        if (m_historyAt < m_history.size())
            ++m_historyAt;
        setText(m_historyAt < m_history.size() ? m_history.at(m_historyAt) : QString());
        event->accept();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

HostMainWindow::HostMainWindow(QWidget* parent) : QMainWindow(parent)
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
    if (isInteractive())
        m_commandLine->verticalScrollBar()->setValue(m_commandLine->verticalScrollBar()->maximum());
}

void HostMainWindow::enableInteractive()
{
    if (m_view)
        return;
    takeCentralWidget(); // the transcript moves below the view

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("drawingSplitter"));
    m_view = new DrawingView(splitter);
    m_view->installEventFilter(this);

    auto* panel = new QWidget(splitter);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    panelLayout->setSpacing(2);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_commandLine->setParent(panel);
    m_commandLine->setFont(fixed);
    m_commandLine->setFocusPolicy(Qt::ClickFocus);
    m_commandLine->installEventFilter(this);
    panelLayout->addWidget(m_commandLine);
    auto* inputRow = new QHBoxLayout;
    m_prompt = new QLabel(panel);
    m_prompt->setObjectName(QStringLiteral("commandPrompt"));
    m_prompt->setFont(fixed);
    m_input = new CommandInput(panel);
    m_input->setFont(fixed);
    inputRow->addWidget(m_prompt);
    inputRow->addWidget(m_input, 1);
    panelLayout->addLayout(inputRow);

    splitter->addWidget(m_view);
    splitter->addWidget(panel);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({440, 140});
    setCentralWidget(splitter);

    auto* tools = addToolBar(QStringLiteral("View"));
    tools->setObjectName(QStringLiteral("viewToolBar"));
    m_zoomExtents =
        tools->addAction(QStringLiteral("Zoom Extents"), m_view, [this] { m_view->zoomExtents(); });
    m_zoomExtents->setObjectName(QStringLiteral("zoomExtentsAction"));
    m_zoomExtents->setToolTip(
        QStringLiteral("Zoom to the drawing's extents (Home, double middle click)"));
    QAction* zoomIn = tools->addAction(QStringLiteral("Zoom In"), m_view,
                                       [this] { m_view->zoomAt(1.5, m_view->rect().center()); });
    zoomIn->setObjectName(QStringLiteral("zoomInAction"));
    QAction* zoomOut = tools->addAction(QStringLiteral("Zoom Out"), m_view, [this] {
        m_view->zoomAt(1.0 / 1.5, m_view->rect().center());
    });
    zoomOut->setObjectName(QStringLiteral("zoomOutAction"));
    QAction* dark = tools->addAction(QStringLiteral("Dark Background"));
    dark->setObjectName(QStringLiteral("darkBackgroundAction"));
    dark->setCheckable(true);
    connect(dark, &QAction::toggled, m_view, [this](bool on) { m_view->setDarkBackground(on); });
    m_snap = tools->addAction(QStringLiteral("Snap to Ends"));
    m_snap->setObjectName(QStringLiteral("snapAction"));
    m_snap->setCheckable(true);
    m_snap->setChecked(m_view->snapping());
    m_snap->setShortcut(QKeySequence(Qt::Key_F3));
    m_snap->setToolTip(QStringLiteral(
        "Snap clicked points to ends, insertion points and centres (F3 switches it)"));
    connect(m_snap, &QAction::toggled, m_view, [this](bool on) { m_view->setSnapping(on); });

    m_coordinates = new QLabel(this);
    m_coordinates->setObjectName(QStringLiteral("cursorCoordinates"));
    statusBar()->addPermanentWidget(m_coordinates);
    m_coordinates->setMinimumWidth(
        m_coordinates->fontMetrics().horizontalAdvance(QStringLiteral("-000000.000, -000000.000")));
    m_coordinates->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_view->setCursorHandler([this](const QPointF& world) {
        m_coordinates->setText(QString::fromStdString(m_view->pointText(world))
                                   .replace(QLatin1Char(','), QStringLiteral(", ")));
    });
    setPrompt(QString());
    // The layout's own minimum (tool bar, status bar, both panes) may not fit a small screen,
    // and the window manager would then push the title bar above its top.
    setMinimumSize(kInteractiveMinimum);
    resize(kInteractiveSize);
    m_input->setFocus();
    // Every other window shown from now on stays above this one.
    qApp->installEventFilter(this);
}

void HostMainWindow::keepAbove(QWidget* other)
{
    if (!other || other == this || !other->isWindow() || !other->windowHandle())
        return;
    // Menus, tool tips and the like are Qt's own business.
    const Qt::WindowType type = other->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool)
        return;
    QWindow* handle = other->windowHandle();
    if (type == Qt::Window) {
        // An X11 window manager keeps a window above its parent only when it is of a dialog's
        // kind (Qt sets WM_TRANSIENT_FOR for no other). The widget gave the window its title bar
        // buttons already, so they stay.
        handle->setFlags((handle->flags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    }
    // One the plug-in parented to another of its windows already stands above that one.
    if (handle->transientParent() || !windowHandle())
        return;
    handle->setTransientParent(windowHandle());
}

void HostMainWindow::showActive()
{
    show();
    activateWindow();
    QApplication::processEvents();
    if (QApplication::activeWindow() != this)
        QApplication::setActiveWindow(this);
}

void HostMainWindow::paintNow()
{
    if (!isVisible())
        return;
    // A window is mapped once the window system and its manager have answered; painted before,
    // nothing reaches the screen.
    QElapsedTimer waited;
    waited.start();
    while ((!windowHandle() || !windowHandle()->isExposed()) && waited.elapsed() < kMapWait) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    repaint();
}

QRect HostMainWindow::placement(const QRect& area, const QSize& frame)
{
    const QSize room = (area.size() - frame).expandedTo(QSize(1, 1));
    const QSize inner = kInteractiveSize.boundedTo(room);
    const QSize outer = inner + frame;
    // Centred; the title bar never above the area's top, nor the frame left of its left edge.
    return QRect(QPoint(area.left() + std::max(0, (area.width() - outer.width()) / 2),
                        area.top() + std::max(0, (area.height() - outer.height()) / 2)),
                 outer);
}

void HostMainWindow::placeOnScreen()
{
    const QScreen* where = screen();
    if (!where)
        return;
    // Before the first show the window manager's frame is not known yet: leave room for it.
    const QSize frame =
        isVisible() ? frameGeometry().size() - size() : QSize(kFrameWidth, kFrameHeight);
    const QRect outer = placement(where->availableGeometry(), frame);
    resize(outer.size() - frame);
    move(outer.topLeft());
}

void HostMainWindow::setPrompt(const QString& prompt)
{
    if (!m_prompt)
        return;
    const QString text = prompt.trimmed();
    m_prompt->setText(text.isEmpty() ? QStringLiteral("Command:") : text);
}

void HostMainWindow::setCloseHandler(std::function<bool()> handler)
{
    m_onClose = std::move(handler);
}

void HostMainWindow::holdKeysFrom(QWidget* opened)
{
    m_keysHeldFrom = opened;
}

bool HostMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Sent before the window is mapped, so the window manager learns it at once.
    if (event->type() == QEvent::Show && watched->isWidgetType())
        keepAbove(static_cast<QWidget*>(watched));
    if (m_keysHeldFrom && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == m_keysHeldFrom) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::Hide:
            if (watched == m_keysHeldFrom || event->type() == QEvent::MouseButtonPress)
                m_keysHeldFrom = nullptr;
            break;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (m_input) {
                if (event->type() == QEvent::KeyPress) {
                    m_input->setFocus();
                    // A copy: a key the input line leaves (Enter) must not travel on to the
                    // window's parents and come here again.
                    const auto* key = static_cast<QKeyEvent*>(event);
                    QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text(),
                                   key->isAutoRepeat(), static_cast<quint16>(key->count()));
                    QApplication::sendEvent(m_input, &copy);
                }
                event->accept();
                return true;
            }
            break;
        default:
            break;
        }
    }
    if ((watched == m_commandLine || watched == m_view) && m_input
        && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (!text.isEmpty() && text.at(0).isPrint()
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            m_input->setFocus();
            m_input->insert(text);
            return true;
        }
        if (editsTheCommandLine(key)) {
            m_input->setFocus();
            QApplication::sendEvent(m_input, key);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void HostMainWindow::closeEvent(QCloseEvent* event)
{
    if (m_onClose && !m_onClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
