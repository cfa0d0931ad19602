// The interactive host: a person types commands on the main window's command line and answers
// the editor's prompts with the mouse in the drawing view or by typing. While a prompt waits the
// session runs a nested event loop, so the running command simply blocks in acedGetPoint,
// acedSSGet or the jig's drag until an answer line arrives.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <deque>
#include <functional>
#include <string>

#include "zhost.h"

class HostMainWindow;
class QEventLoop;

class InteractiveSession
{
public:
    // Lays the window out for a person and answers the editor's prompts from it (the input
    // provider) until the session ends.
    explicit InteractiveSession(HostMainWindow& window);
    ~InteractiveSession();
    InteractiveSession(const InteractiveSession&) = delete;
    InteractiveSession& operator=(const InteractiveSession&) = delete;

    // A line typed with no prompt waiting: a command name, or a host action: "save [FILE]"
    // (DXF), "open FILE", "dump" (the drawing as text), "png FILE" (a picture of model space).
    // Empty repeats the last command. Given while a command runs, it runs when that ends.
    void runLine(const QString& line);
    // True while a prompt waits for the user.
    bool isWaiting() const { return m_waiting; }
    bool isRunning() const { return m_running; }
    const zhost::InputRequest& request() const { return m_request; }
    // Answers the waiting prompt with one input line; ignored when none waits or it already has
    // its answer.
    void answer(const std::string& line);
    // Called each time a prompt starts waiting, before the session waits for the answer.
    void setWaitingHook(std::function<void(const zhost::InputRequest&)> hook);
    // Before the drawing is left (the window closed, another drawing opened): when it changed
    // since it was opened or saved, asks Save / Discard / Cancel. True when the drawing may be
    // left (saved, discarded or unchanged); false on Cancel or a failed save.
    bool settleChanges();
    // Called once when the window has closed for good (the program then quits).
    void setEndHandler(std::function<void()> handler);
    bool hasEnded() const { return m_ended; }
    // Something changed (the drawing, the queue of strings to execute): idle() runs when the
    // event loop next gets to it, once for all the changes made before.
    void wake();

private:
    // A line typed or Escape pressed on the command line, kept until its turn.
    struct Typed
    {
        QString text;
        bool escape = false;
    };

    void provide(const zhost::InputRequest& request);
    // Every line typed is taken in order: a waiting prompt takes the next one, a free command
    // line runs it. Lines typed while a prompt already has its answer, or while a command runs,
    // wait their turn.
    void typed();
    void escape();
    void takeTyped();
    void holdBackUntilIdle();
    void answerTyped(const Typed& typed);
    void startLine(const QString& line);
    void fromView(const std::string& line);
    void afterCommand();
    void runQueued();
    // The host is between operations: queued strings and lines typed ahead run, the title and
    // the picture follow the drawing.
    void idle();
    // The window's close: whatever waits for input is cancelled first and the close comes
    // again once it has ended; then unsaved changes are settled.
    bool closing();
    void closeWhenIdle();
    void end();
    void updateTitle();

    HostMainWindow& m_window;
    zhost::LedgerWatch m_ledger;
    zhost::InputRequest m_request;
    bool m_waiting = false;
    bool m_answered = false;
    bool m_closing = false;
    bool m_closeAfterCommand = false; // the window closes once what was cancelled has ended
    bool m_ended = false;
    bool m_running = false;
    QEventLoop* m_loop = nullptr;
    QString m_lastCommand;
    AcApDocument* m_document = nullptr;
    QObject m_context; // what the session posts to itself goes with it
    std::atomic<bool> m_wakePosted{false};
    std::deque<Typed> m_typedAhead;
    bool m_takingTyped = false; // a loop of takeTyped runs the lines one after the other
    std::function<void(const zhost::InputRequest&)> m_hook;
    std::function<void()> m_onEnd;
};

// Before a person's session: the window is laid out for a person, shown and painted at once,
// and then readDrawing reads the drawing named (none: nothing is read). While it reads, the
// window says "Opening DRAWING ...", from its first frame: a large drawing takes seconds and
// the window is never black meanwhile. The title names the drawing once the session shows its
// picture. False when the drawing could not be read.
bool startForAPerson(HostMainWindow& window, const QString& drawing,
                     const std::function<bool()>& readDrawing);
// Shows the window for a person and runs until it is closed; the exit code of the event loop.
int runInteractive(HostMainWindow& window);
