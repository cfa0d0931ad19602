/*
 * Answers queued popups through one process-wide WindowWatch. The watch polls, and poll hands it
 * the active popup menu, the answering function, a failure reporter and a closer. When an answer
 * waits, givePopupAnswer records the menu's entries at once and defers the choice to a zero-delay
 * timer. answer then matches an entry by plain, case-insensitive text, hides the menu and triggers
 * the action. Queuing installs the guard first, so answering needs no earlier installPopupGuard
 * call.
 */
#include "popupanswer.h"

#include "modalanswer.h"
#include "windowwatch.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

namespace zentatest {

namespace {

struct PendingPopup
{
    QString entry; // empty: close the menu
    std::shared_ptr<PopupAnswerState> state;
};

WindowWatch<PendingPopup>& watch()
{
    // Function-local static: one watch per process, built on first use and shared by every queue,
    // poll and count.
    static WindowWatch<PendingPopup> w;
    return w;
}

QList<QAction*> entriesOf(QMenu* menu)
{
    QList<QAction*> entries;
    // Skipping separators and hidden actions keeps entries and enabled in the state aligned with
    // what a user sees.
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->isVisible())
            entries.append(action);
    return entries;
}

void answer(QMenu* menu, const PendingPopup& popup)
{
    QAction* target = nullptr;
    if (!popup.entry.isEmpty()) {
        // No break: when two entries match, the last one is chosen.
        for (QAction* action : entriesOf(menu))
            if (plainText(action->text()).compare(plainText(popup.entry), Qt::CaseInsensitive) == 0)
                target = action;
        if (!target) {
            ADD_FAILURE() << "No entry \"" << popup.entry.toStdString() << "\" in the menu";
        } else if (!target->isEnabled()) {
            ADD_FAILURE() << "Menu entry \"" << popup.entry.toStdString() << "\" is disabled";
            target = nullptr;
        }
    }
    // Empty, missing or disabled entries all land here: the menu closes and chosen stays empty.
    if (!target) {
        menu->close();
        return;
    }
    popup.state->chosen = plainText(target->text());
    // As a click does: the menu closes first, then the action runs (still inside exec's loop).
    QPointer<QMenu> guard(menu);
    menu->setActiveAction(target);
    menu->hide();
    // The guard turns null if hiding destroyed the menu, and the trigger is then skipped.
    if (guard)
        target->trigger();
}

void givePopupAnswer(QMenu* menu, PendingPopup popup)
{
    popup.state->answered = true;
    for (QAction* action : entriesOf(menu)) {
        popup.state->entries.append(plainText(action->text()));
        popup.state->enabled.append(action->isEnabled());
    }
    // Outside the timer's slot, so that a dialog the action opens is served by the timers.
    QPointer<QMenu> target(menu);
    QTimer::singleShot(0, QCoreApplication::instance(), [target, popup]() {
        // The menu may be gone by the time the timer fires.
        if (target)
            answer(target.data(), popup);
    });
}

void poll()
{
    watch().serve(
        qobject_cast<QMenu*>(QApplication::activePopupWidget()), &givePopupAnswer,
        [](QMenu*) { ADD_FAILURE() << "Unexpected popup menu (closed by the test support)"; },
        [](QMenu* menu) { menu->close(); });
}

std::shared_ptr<const PopupAnswerState> queue(const QString& entry)
{
    // Reinstalls with the watch's own grace, so queuing never changes it.
    installPopupGuard(watch().graceMs());
    auto state = std::make_shared<PopupAnswerState>();
    watch().queue({entry, state});
    return state;
}

} // namespace

std::shared_ptr<const PopupAnswerState> chooseInNextPopup(const QString& entryText)
{
    // Still queued, with empty text, which closes the menu.
    if (entryText.isEmpty())
        ADD_FAILURE() << "chooseInNextPopup needs an entry text";
    return queue(entryText);
}

std::shared_ptr<const PopupAnswerState> closeNextPopup()
{
    return queue(QString());
}

int pendingPopupAnswers()
{
    return watch().pending();
}

int clearPopupAnswers()
{
    return watch().clear();
}

void installPopupGuard(int graceMs)
{
    watch().install(graceMs, &poll);
}

int takeUnexpectedPopupCount()
{
    return watch().takeUnexpected();
}

} // namespace zentatest
