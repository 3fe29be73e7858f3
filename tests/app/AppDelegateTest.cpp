#include "app/AppDelegate.h"

#include <QMainWindow>

#include "support/QtPrint.h"

#include <gtest/gtest.h>

TEST(AppDelegate, LaunchOpensTheMainWindow)
{
    quenmar::AppDelegate delegate;
    ASSERT_EQ(delegate.mainWindow(), nullptr);
    delegate.applicationDidFinishLaunching();
    ASSERT_NE(delegate.mainWindow(), nullptr);
    EXPECT_TRUE(delegate.mainWindow()->isVisible());
    EXPECT_EQ(delegate.mainWindow()->windowTitle(), "Quenmar");
}
