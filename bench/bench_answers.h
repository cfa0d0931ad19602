// Answers the windows a benchmarked action opens, each as soon as it is up, as the tests answer
// them: a zero-interval timer offers the window in front to the next step.
#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <utility>

namespace bench {

// Each step returns true once it has answered the window it was offered.
class Answers
{
public:
    using Step = std::function<bool()>;
    Answers()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            if (!m_steps.empty() && m_steps.front()())
                m_steps.pop_front();
            if (m_steps.empty())
                m_timer.stop();
        });
    }
    void then(Step step)
    {
        m_steps.push_back(std::move(step));
        m_timer.start();
    }
    bool done() const { return m_steps.empty(); }

    // Chooses the entry of the context menu, as a click does: the menu closes, then the action
    // runs in the menu's loop (outside the timer, so the timer serves what the action opens).
    void chooseInMenu(const QString& entry)
    {
        then([entry]() {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return false;
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions())
                if (action->text() == entry)
                    chosen = action;
            QTimer::singleShot(0, menu, [menu, chosen]() {
                menu->hide();
                if (chosen)
                    chosen->trigger();
            });
            return true;
        });
    }
    // Answers the next modal dialog with `fill`, which presses its button.
    void inDialog(std::function<void(QWidget*)> fill)
    {
        then([fill]() {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog || !dialog->isVisible())
                return false;
            QTimer::singleShot(0, dialog, [dialog, fill]() { fill(dialog); });
            return true;
        });
    }

private:
    QTimer m_timer;
    std::deque<Step> m_steps;
};

} // namespace bench
