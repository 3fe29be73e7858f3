// Test main for folders whose code needs the Qt application object.
#include "platform/WaitingPools.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // Work a test left on the pools ends while the application still exists,
    // as it does at the desktop's end; one that hangs is left behind.
    if (!quenmar::poolWorkEnded(std::chrono::seconds(20))) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
