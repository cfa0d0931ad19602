// The host's main window: the parent of the plug-in's windows and message boxes. Headless it
// shows the command line only; for a person (enableInteractive) it also holds the drawing view,
// a tool bar and the command line's input.
#pragma once

#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>

class DrawingView;
class QAction;
class QLabel;
class QPlainTextEdit;

// The line where commands and answers are typed: Escape and the history keys (up and down)
// are its own.
class CommandInput : public QLineEdit
{
public:
    explicit CommandInput(QWidget* parent = nullptr);
    void setEscapeHandler(std::function<void()> handler);
    // Remembers a line for the history keys.
    void remember(const QString& line);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_escape;
    QStringList m_history;
    int m_historyAt = 0;
};

class HostMainWindow : public QMainWindow
{
public:
    explicit HostMainWindow(QWidget* parent = nullptr);
    // Shows the text written to the command line.
    void appendCommandLine(const QString& text);

    // Lays the window out for a person: the drawing view above the command line's transcript,
    // the prompt and the input line; a tool bar with the zoom actions; the cursor's
    // coordinates in the status bar. Once.
    void enableInteractive();
    bool isInteractive() const { return m_view != nullptr; }
    DrawingView* drawingView() const { return m_view; }
    QPlainTextEdit* transcriptView() const { return m_commandLine; }
    CommandInput* commandInput() const { return m_input; }
    QLabel* promptLabel() const { return m_prompt; }
    QAction* zoomExtentsAction() const { return m_zoomExtents; }
    // End-point snapping on and off (F3), checked when on.
    QAction* snapAction() const { return m_snap; }
    // Shows the window as the host's active window: the plug-in parents its windows to the
    // active window, offscreen too.
    void showActive();
    // Paints the window now, once the window system has put it on the screen (a moment after it
    // is shown; waited for a few seconds at most): what an operation that holds the event loop
    // then (a drawing read) leaves on the screen.
    void paintNow();
    // Sizes and places the window inside the available area of its screen (what panels and
    // docks leave), centred, no larger than the interactive layout wants.
    void placeOnScreen();
    // The frame rectangle placeOnScreen gives the window in an available area, with the frame
    // the window manager adds around it: inside the area on any screen of at least 1024x700.
    static QRect placement(const QRect& area, const QSize& frame);
    // The text left of the input line ("Command:" when no prompt waits).
    void setPrompt(const QString& prompt);
    // Asked when the window is to close; false keeps it open (the interactive session asks
    // about unsaved changes and cancels a waiting prompt).
    void setCloseHandler(std::function<bool()> handler);
    // A window a command just opened takes the focus, but keys typed ahead of it are meant for
    // the command line: they go to the input line until the person clicks in that window (or
    // it hides). Null ends the hold.
    void holdKeysFrom(QWidget* opened);
    QWidget* keysHeldFrom() const { return m_keysHeldFrom; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Whatever types a character while the drawing view or the transcript has the focus goes
    // to the input line ("-10,-150", "zentasettings"), and so do the editing keys (Backspace,
    // Delete, paste, undo): the view's own keys type nothing.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A window shown with no transient parent (the plug-in's, made while no window of the host
    // was active, or with no parent at all) is made transient for this one, as the host's
    // palettes and dialogs are: a click on the host never hides it behind the host.
    void keepAbove(QWidget* other);

    QPlainTextEdit* m_commandLine = nullptr;
    DrawingView* m_view = nullptr;
    CommandInput* m_input = nullptr;
    QLabel* m_prompt = nullptr;
    QLabel* m_coordinates = nullptr;
    QAction* m_zoomExtents = nullptr;
    QAction* m_snap = nullptr;
    std::function<bool()> m_onClose;
    QPointer<QWidget> m_keysHeldFrom;
};
