#include "GUI/ModuleWindows.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace {

QList<QPointer<QWidget>>& trackedWindows()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

void forgetDeleted()
{
    trackedWindows().removeIf([](const QPointer<QWidget>& w) { return w.isNull(); });
}

} // namespace

void ModuleWindows::track(QWidget* window)
{
    if (window == nullptr)
        return;
    forgetDeleted();
    for (const QPointer<QWidget>& w : trackedWindows()) {
        if (w.data() == window)
            return;
    }
    trackedWindows().append(QPointer<QWidget>(window));
}

void ModuleWindows::deleteAll()
{
    // Work on a copy: deleting one window may delete others (its children) and the guarded
    // pointers of the copy notice that.
    const QList<QPointer<QWidget>> windows = trackedWindows();
    trackedWindows().clear();
    for (const QPointer<QWidget>& w : windows) {
        if (!w.isNull())
            delete w.data();
    }
}

int ModuleWindows::openCount()
{
    forgetDeleted();
    return static_cast<int>(trackedWindows().size());
}
