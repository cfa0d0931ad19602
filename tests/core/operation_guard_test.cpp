// The frame of window slots that work in the drawing: the window held open, hidden while the
// work runs and shown again unless it is gone or closing.
#include "GUI/OperationGuard.h"
#include "modalanswer.h"
#include "zentatest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>

#include <stdexcept>

namespace {

class HiddenOperation : public ZentaTest
{
protected:
    void TearDown() override
    {
        delete m_window.data();
        ZentaTest::TearDown();
    }

    // As the commands open their windows: shown, deleted when closed.
    QMainWindow* openWindow()
    {
        m_window = new QMainWindow;
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        m_window->show();
        return m_window;
    }

    // Runs what the event loop would run once the slot has returned.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QPointer<QMainWindow> m_window;
};

} // namespace

TEST_F(HiddenOperation, WindowIsHiddenAndBusyWhileTheWorkRunsThenShownAgain)
{
    QMainWindow* window = openWindow();
    bool ran = false;
    OperationGuard::RunHidden(window, "DrawRack", [&] {
        ran = true;
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(OperationGuard::IsBusy(window));
    });
    EXPECT_TRUE(ran);
    ASSERT_TRUE(m_window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(OperationGuard::IsBusy(window));
}

TEST_F(HiddenOperation, AnErrorOfTheWorkIsBoxedAndTheWindowComesBack)
{
    QMainWindow* window = openWindow();
    auto box = zentatest::clickInNextModal("OK", "DrawRack Error", "no rack here");
    OperationGuard::RunHidden(window, "DrawRack", [] { throw std::runtime_error("no rack here"); });
    EXPECT_TRUE(box->answered);
    ASSERT_TRUE(m_window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(OperationGuard::IsBusy(window));
}

TEST_F(HiddenOperation, ACloseMeanwhileWaitsForTheSlotAndTheWindowIsNotShownAgain)
{
    QMainWindow* window = openWindow();
    OperationGuard::RunHidden(window, "DrawRack", [&] {
        // A script closes the window while the work waits in a message box or a drag.
        EXPECT_FALSE(window->close()) << "the close waits for the running slot";
        settle();
        EXPECT_TRUE(m_window) << "not deleted under the running slot";
    });
    ASSERT_TRUE(m_window) << "still there when the frame returns";
    EXPECT_FALSE(window->isVisible()) << "a window about to close is not shown again";
    settle();
    EXPECT_FALSE(m_window) << "the close asked for is carried out";
}

TEST_F(HiddenOperation, AWindowDeletedMeanwhileIsNotTouched)
{
    QMainWindow* window = openWindow();
    // Unloading the module deletes its windows whatever runs.
    OperationGuard::RunHidden(window, "DrawRack", [window] { delete window; });
    EXPECT_FALSE(m_window);
}
