#pragma once

#include "GUI/SafeExecute.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

// Marks a window busy while one of its own operations runs: a slot that waits in a message
// box, a dialog or a drawing prompt. A close asked for meanwhile (by the user or a script) is
// held back and carried out once the last operation has ended and its slot has returned, so
// a window that deletes itself on close is never deleted under its running slot.
class OperationGuard
{
public:
    explicit OperationGuard(QWidget* window);
    ~OperationGuard();
    OperationGuard(const OperationGuard&) = delete;
    OperationGuard& operator=(const OperationGuard&) = delete;

    // Whether an operation of the window is running.
    static bool IsBusy(const QWidget* window);

    // The frame of every slot that hides its window while the user works in the drawing (a
    // pick, a drag, a message box): the window is held, hidden, body runs with its errors
    // boxed under errorTitle, and the window comes back where it was (the user may have
    // moved it) unless it is gone or a close of it waits.
    template <typename F>
    static void RunHidden(QWidget* window, const QString& errorTitle, F body)
    {
        OperationGuard busy(window);
        const QPoint at = window->pos();
        window->hide();
        SafeExecute(errorTitle, body);
        busy.showAgain(at);
    }

private:
    void showAgain(const QPoint& at) const;

    QPointer<QWidget> m_window;
};
