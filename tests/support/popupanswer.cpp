#include "popupanswer.h"

#include "modalanswer.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace zentatest {

namespace {

struct PendingPopup
{
    QString entry; // empty: close the menu
    std::shared_ptr<PopupAnswerState> state;
};

struct PopupWatch
{
    std::deque<PendingPopup> pending;
    QPointer<QWidget> lastHandled;
    QPointer<QWidget> waitingSince;
    QElapsedTimer waitClock;
    int graceMs = 2000;
    int unexpected = 0;
    QTimer* timer = nullptr;
};

PopupWatch& watch()
{
    static PopupWatch w;
    return w;
}

QList<QAction*> entriesOf(QMenu* menu)
{
    QList<QAction*> entries;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->isVisible())
            entries.append(action);
    return entries;
}

void answer(QMenu* menu, const PendingPopup& popup)
{
    QAction* target = nullptr;
    if (!popup.entry.isEmpty()) {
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
    if (!target) {
        menu->close();
        return;
    }
    popup.state->chosen = plainText(target->text());
    // As a click does: the menu closes first, then the action runs (still inside exec's loop).
    QPointer<QMenu> guard(menu);
    menu->setActiveAction(target);
    menu->hide();
    if (guard)
        target->trigger();
}

void poll()
{
    PopupWatch& w = watch();
    if (w.lastHandled && !w.lastHandled->isVisible())
        w.lastHandled = nullptr;
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || !menu->isVisible() || menu == w.lastHandled)
        return;
    if (!w.pending.empty()) {
        PendingPopup popup = std::move(w.pending.front());
        w.pending.pop_front();
        popup.state->answered = true;
        for (QAction* action : entriesOf(menu)) {
            popup.state->entries.append(plainText(action->text()));
            popup.state->enabled.append(action->isEnabled());
        }
        w.lastHandled = menu;
        w.waitingSince = nullptr;
        // Outside the timer's slot, so that a dialog the action opens is served by the timers.
        QPointer<QMenu> target(menu);
        QTimer::singleShot(0, QCoreApplication::instance(), [target, popup]() {
            if (target)
                answer(target.data(), popup);
        });
        return;
    }
    if (w.waitingSince != menu) {
        w.waitingSince = menu;
        w.waitClock.start();
        return;
    }
    if (w.waitClock.elapsed() < w.graceMs)
        return;
    ++w.unexpected;
    ADD_FAILURE() << "Unexpected popup menu (closed by the test support)";
    w.lastHandled = menu;
    w.waitingSince = nullptr;
    menu->close();
}

std::shared_ptr<const PopupAnswerState> queue(const QString& entry)
{
    installPopupGuard(watch().graceMs);
    auto state = std::make_shared<PopupAnswerState>();
    watch().pending.push_back({entry, state});
    return state;
}

} // namespace

std::shared_ptr<const PopupAnswerState> chooseInNextPopup(const QString& entryText)
{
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
    return static_cast<int>(watch().pending.size());
}

int clearPopupAnswers()
{
    const int n = static_cast<int>(watch().pending.size());
    watch().pending.clear();
    return n;
}

void installPopupGuard(int graceMs)
{
    PopupWatch& w = watch();
    w.graceMs = graceMs;
    if (w.timer)
        return;
    w.timer = new QTimer(QCoreApplication::instance());
    w.timer->setInterval(10);
    QObject::connect(w.timer, &QTimer::timeout, &poll);
    w.timer->start();
}

int takeUnexpectedPopupCount()
{
    const int n = watch().unexpected;
    watch().unexpected = 0;
    return n;
}

} // namespace zentatest
