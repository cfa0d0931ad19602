#include "GUI/ModuleWindows.h"

#include <QGuiApplication>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {

QList<QPointer<QWidget>>& trackedWindows()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

// Room for the title bar and borders the window manager adds around a window not yet shown.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 40;

// The least size of a form in a scroll area: a fraction of the smallest screen it must fit.
constexpr int kLeastWidth = 480;
constexpr int kLeastHeight = 360;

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

void ModuleWindows::placeOnScreen(QWidget* window)
{
    if (window == nullptr)
        return;
    QWidget* parent = window->parentWidget();
    QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    const QSize room(area.width() - kFrameWidth, area.height() - kFrameHeight);
    window->resize(window->size().boundedTo(room).expandedTo(window->minimumSize()));
    const QSize outer = window->size() + QSize(kFrameWidth, kFrameHeight);
    QPoint at = area.center() - QPoint(outer.width() / 2, outer.height() / 2);
    if (parent != nullptr && parent->isVisible()) {
        const QRect over = parent->frameGeometry();
        at = over.center() - QPoint(outer.width() / 2, outer.height() / 2);
    }
    at.setX(
        std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())));
    at.setY(
        std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
    window->move(at);
}

void ModuleWindows::scrollWhenSmaller(QMainWindow* window)
{
    if (window == nullptr || window->centralWidget() == nullptr)
        return;
    const QSize full = window->size();
    QWidget* content = window->takeCentralWidget();
    content->setMinimumSize(full);
    auto* scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("formScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    window->setCentralWidget(scroll);
    // Room for both scroll bars, so the whole form can show without them.
    const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    window->setMinimumSize(full.boundedTo(QSize(kLeastWidth, kLeastHeight)));
    window->setMaximumSize(full + QSize(bar, bar));
    window->resize(full);
}
