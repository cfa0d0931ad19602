#pragma once

#include <QPointer>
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

private:
    QPointer<QWidget> m_window;
};
