// The error wrapper of command bodies and window slots, and the host window it parents to.
#include "GUI/SafeExecute.h"
#include "box_answer_support.h"
#include "zentatest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QTest>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {

// A type of its own outside the standard exception types, to show that what() of any
// std::exception goes into the box.
struct CustomError : std::exception
{
    const char* what() const noexcept override { return "custom failure"; }
};

// One case: name becomes the test name, body throws, and text is the box text expected.
struct ThrowCase
{
    const char* name;
    std::function<void()> body;
    QString text;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ThrowCase& c, std::ostream* os)
{
    *os << c.name;
}

class SafeExecuteThrows : public ZentaTest, public ::testing::WithParamInterface<ThrowCase>
{
};

TEST_P(SafeExecuteThrows, ShowsOneCriticalBoxAndReturns)
{
    const ThrowCase& c = GetParam();
    // Queues an answer for the next box, so its modal loop returns; box records what that box
    // showed.
    auto box = answerBox(QMessageBox::Ok);
    bool returned = false;

    // SafeExecute must swallow the exception; returned is set only if the call came back normally.
    EXPECT_NO_THROW({
        SafeExecute("DrawRack", c.body);
        returned = true;
    });

    EXPECT_TRUE(returned);
    ASSERT_TRUE(box->appeared);
    EXPECT_TRUE(box->isMessageBox);
    EXPECT_EQ(box->title, QString("DrawRack Error"));
    EXPECT_EQ(box->text, c.text);
    EXPECT_EQ(box->icon, QMessageBox::Critical);
    EXPECT_EQ(box->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

INSTANTIATE_TEST_SUITE_P(
    Exceptions, SafeExecuteThrows,
    ::testing::Values(
        ThrowCase{"RuntimeError", [] { throw std::runtime_error("No active document."); },
                  "Exception:\nNo active document."},
        ThrowCase{"RangeError", [] { throw std::range_error("bad text"); }, "Exception:\nbad text"},
        ThrowCase{"DerivedFromStdException", [] { throw CustomError(); },
                  "Exception:\ncustom failure"},
        ThrowCase{"Utf8Message",
                  [] {
                      // The message is given as UTF-8 bytes and the expected text decodes the same
                      // bytes with fromUtf8, so the box must read what() as UTF-8.
                      throw std::runtime_error("Gr\xC3\xB6\xC3\x9F"
                                               "e \xE2\x86\x92 0");
                  },
                  QString("Exception:\n")
                      + QString::fromUtf8("Gr\xC3\xB6\xC3\x9F"
                                          "e \xE2\x86\x92 0")},
        ThrowCase{"Integer", [] { throw 42; }, "Unknown exception occurred."},
        ThrowCase{"CString", [] { throw "text"; }, "Unknown exception occurred."},
        ThrowCase{"StdString", [] { throw std::string("text"); }, "Unknown exception occurred."}),
    [](const ::testing::TestParamInfo<ThrowCase>& paramInfo) {
        // Test names come from each case's name, so the names must be unique identifiers.
        return std::string(paramInfo.param.name);
    });

class SafeExecuteTest : public ZentaTest
{
};

// No answer is queued: a box would be an unexpected modal window and fail the test.
TEST_F(SafeExecuteTest, BodyThatSucceedsShowsNothing)
{
    int runs = 0;
    // One run, no box: the body runs exactly once.
    SafeExecute("ZentaSettings", [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    QApplication::processEvents();
}

TEST_F(SafeExecuteTest, ErrorBoxIsParentedToTheHostsActiveWindow)
{
    QMainWindow host;
    host.show();
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    // Precondition: GetAcadMainWindow gives the shown, active host window, which the box should
    // take as its parent.
    ASSERT_EQ(GetAcadMainWindow(), &host);

    auto box = answerBox(QMessageBox::Ok);
    SafeExecute("QORM", [] { throw std::runtime_error("boom"); });

    ASSERT_TRUE(box->appeared);
    EXPECT_EQ(box->parent, &host);
    EXPECT_EQ(box->title, QString("QORM Error"));
    EXPECT_EQ(box->text, QString("Exception:\nboom"));
}

TEST(GetAcadMainWindow, IsTheActiveWindowOrNull)
{
    EXPECT_EQ(GetAcadMainWindow(), QApplication::activeWindow());
    // No fixture and no window shown, so the active window is null.
    EXPECT_EQ(GetAcadMainWindow(), nullptr); // nothing shown yet
}

} // namespace
