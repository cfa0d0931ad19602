// What the modal-window and popup-menu answers share: answers queued in order, each given to the
// next window the poll finds, and a window no answer waits for closed after a grace period and
// counted as unexpected, so that no test ever waits for a person.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <utility>

namespace zentatest {

template <class Answer>
class WindowWatch
{
public:
    void queue(Answer answer) { m_pending.push_back(std::move(answer)); }
    int pending() const { return static_cast<int>(m_pending.size()); }
    int clear()
    {
        const int count = pending();
        m_pending.clear();
        return count;
    }

    // Polls every 10 ms with `poll` from now on (once); graceMs is how long a window may wait
    // for an answer.
    void install(int graceMs, void (*poll)())
    {
        m_graceMs = graceMs;
        if (m_timer)
            return;
        m_timer = new QTimer(QCoreApplication::instance());
        m_timer->setInterval(10);
        QObject::connect(m_timer, &QTimer::timeout, poll);
        m_timer->start();
    }
    int graceMs() const { return m_graceMs; }

    int takeUnexpected()
    {
        const int count = m_unexpected;
        m_unexpected = 0;
        return count;
    }

    // Serves the window the poll sees now (null: none): gives it the next queued answer with
    // give(window, answer), or, when none has come within the grace period, reports it with
    // report(window) and closes it with close(window). A window once served is left alone while
    // it takes a moment to close.
    template <class Window, class Give, class Report, class Close>
    void serve(Window* window, Give give, Report report, Close close)
    {
        if (m_lastHandled && !m_lastHandled->isVisible())
            m_lastHandled = nullptr;
        if (!window || !window->isVisible() || window == m_lastHandled)
            return;
        if (!m_pending.empty()) {
            Answer answer = std::move(m_pending.front());
            m_pending.pop_front();
            m_lastHandled = window;
            m_waitingSince = nullptr;
            give(window, std::move(answer));
            return;
        }
        if (m_waitingSince != window) {
            m_waitingSince = window;
            m_waitClock.start();
            return;
        }
        if (m_waitClock.elapsed() < m_graceMs)
            return;
        ++m_unexpected;
        report(window);
        m_lastHandled = window;
        m_waitingSince = nullptr;
        close(window);
    }

private:
    std::deque<Answer> m_pending;
    QPointer<QWidget> m_lastHandled;
    QPointer<QWidget> m_waitingSince; // unexpected window being timed
    QElapsedTimer m_waitClock;
    int m_graceMs = 2000;
    int m_unexpected = 0;
    QTimer* m_timer = nullptr;
};

} // namespace zentatest
