// The registry of windows the module opened, emptied when the module unloads.
#include "GUI/ModuleWindows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QPointer>

namespace {

// Runs the deletions posted by deleteLater, such as those from close() on a window with
// WA_DeleteOnClose, without an event loop.
void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ModuleWindows, DeleteAllDeletesEveryTrackedWindowStillOpen)
{
    QPointer<QMainWindow> a = new QMainWindow;
    QPointer<QDialog> b = new QDialog;
    a->show();
    b->show();
    ModuleWindows::track(a);
    ModuleWindows::track(b);
    // The duplicate is why openCount below is 2, not 3.
    ModuleWindows::track(a); // tracking twice keeps one entry
    EXPECT_EQ(ModuleWindows::openCount(), 2);

    ModuleWindows::deleteAll();

    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(ModuleWindows::openCount(), 0);
}

TEST(ModuleWindows, WindowClosedByTheUserIsForgotten)
{
    QPointer<QMainWindow> a = new QMainWindow;
    a->setAttribute(Qt::WA_DeleteOnClose);
    a->show();
    ModuleWindows::track(a);
    a->close();
    flushDeferredDeletes();
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(ModuleWindows::openCount(), 0);
    ModuleWindows::deleteAll(); // nothing left to delete, nothing deleted twice
}

TEST(ModuleWindows, ChildDeletedWithItsParentIsNotDeletedAgain)
{
    QPointer<QMainWindow> parent = new QMainWindow;
    // Qt deletes a child with its parent, so deleteAll must notice that the child is already gone
    // and not delete it a second time.
    QPointer<QDialog> child = new QDialog(parent);
    ModuleWindows::track(parent);
    ModuleWindows::track(child);

    ModuleWindows::deleteAll();

    EXPECT_TRUE(parent.isNull());
    EXPECT_TRUE(child.isNull());
}

TEST(ModuleWindows, UntrackedWindowsAreLeftAlone)
{
    QPointer<QMainWindow> hostWindow = new QMainWindow;
    QPointer<QMainWindow> mine = new QMainWindow(hostWindow);
    ModuleWindows::track(mine);
    // A null pointer is passed as well, and deleteAll must cope with it.
    ModuleWindows::track(nullptr);
    ModuleWindows::deleteAll();
    EXPECT_TRUE(mine.isNull());
    ASSERT_FALSE(hostWindow.isNull());
    // The host window was never tracked, so the test deletes it itself.
    delete hostWindow.data();
}

} // namespace
