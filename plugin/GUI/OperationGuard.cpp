#include "GUI/OperationGuard.h"

#include <QCloseEvent>
#include <QEvent>
#include <QMetaObject>
#include <QObject>

namespace {

const char* const kBusyProperty = "zentaOperationsRunning";
const char* const kClosePendingProperty = "zentaClosePending";
const char* const kFilterName = "zentaOperationCloseFilter";

int runningOperations(const QWidget* window)
{
    return window->property(kBusyProperty).toInt();
}

// Holds back the close of a busy window and remembers that it was asked for.
class CloseFilter : public QObject
{
public:
    explicit CloseFilter(QObject* parent) : QObject(parent) { setObjectName(kFilterName); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        auto* window = qobject_cast<QWidget*>(watched);
        if (window == nullptr || runningOperations(window) == 0)
            return false;
        window->setProperty(kClosePendingProperty, true);
        event->ignore();
        return true;
    }
};

} // namespace

OperationGuard::OperationGuard(QWidget* window) : m_window(window)
{
    if (window == nullptr)
        return;
    if (window->findChild<CloseFilter*>(kFilterName, Qt::FindDirectChildrenOnly) == nullptr)
        window->installEventFilter(new CloseFilter(window));
    window->setProperty(kBusyProperty, runningOperations(window) + 1);
}

OperationGuard::~OperationGuard()
{
    QWidget* window = m_window.data();
    if (window == nullptr)
        return;
    const int left = runningOperations(window) - 1;
    window->setProperty(kBusyProperty, left > 0 ? left : 0);
    if (left > 0 || !window->property(kClosePendingProperty).toBool())
        return;
    window->setProperty(kClosePendingProperty, false);
    // Queued: the slot that ran the operation returns first.
    QMetaObject::invokeMethod(
        window, [window]() { window->close(); }, Qt::QueuedConnection);
}

void OperationGuard::showAgain(const QPoint& at) const
{
    QWidget* window = m_window.data();
    // A close asked for meanwhile is carried out once the slot returns; showing the window
    // first would only flash it.
    if (window == nullptr || window->property(kClosePendingProperty).toBool())
        return;
    // Placed by the program, not left to the window manager, which would put a window shown
    // anew where it first opened.
    window->move(at);
    window->show();
}

bool OperationGuard::IsBusy(const QWidget* window)
{
    return window != nullptr && runningOperations(window) > 0;
}
