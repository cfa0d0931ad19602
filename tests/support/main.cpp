// Test entry: one QApplication on the offscreen platform for every test of the process, and a
// fresh settings store, home and temporary folder at the start of every test, whatever its
// fixture, so a test binary run whole as one process behaves as ctest's one process per test.
#include <QApplication>
#include <gtest/gtest.h>

#include "zentatest.h"

namespace {

class FreshStart : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override { zentatest::startFreshTest(); }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStart);
    return RUN_ALL_TESTS();
}
