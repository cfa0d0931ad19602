// Answers popup menus (context menus) from a test. QMenu::exec runs its own loop but is no
// modal window, so the modal answers never see it; a test that opens a menu queues an answer
// here first.
//
// Each answer is given to the next popup menu that appears, in the order queued: it chooses an
// entry by its text (as a user would, so the action runs inside the menu's loop) or closes the
// menu. A popup that no answer waits for is recorded as a test failure and closed after a
// grace period; no menu is ever left open.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace zentatest {

struct PopupAnswerState
{
    bool answered = false;
    QStringList entries; // texts of the menu's entries (separators left out), in order
    QList<bool> enabled; // whether each of those entries could be chosen
    QString chosen;      // the entry chosen; empty when the menu was closed
};

// Chooses the entry whose text (without '&', ignoring case) is entryText in the next popup
// menu. An entry that is missing or disabled is a test failure; the menu is then closed.
std::shared_ptr<const PopupAnswerState> chooseInNextPopup(const QString& entryText);

// Closes the next popup menu without choosing (Escape).
std::shared_ptr<const PopupAnswerState> closeNextPopup();

// Answers still waiting for their menu; drops them.
int pendingPopupAnswers();
int clearPopupAnswers();

// Starts the watch for popup menus (idempotent; the answers above start it too). A popup with
// no answer waiting for more than graceMs is recorded as a failure and closed.
void installPopupGuard(int graceMs = 2000);
// Unexpected popups closed by the guard since the last call.
int takeUnexpectedPopupCount();

} // namespace zentatest
