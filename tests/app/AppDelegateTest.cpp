#include "app/AppDelegate.h"

#include <QMainWindow>

#include "support/QtPrint.h"
#include "support/TempHome.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

// The profile is settled once per process, so one launch covers it all.
TEST(AppDelegate, LaunchTakesTheProfileLockAndOpensTheMainWindow)
{
    quenmar::test::TempHome home;
    quenmar::test::writeFile(home.dataFolder() / "quit.marker", "1700000000.0");
    quenmar::AppDelegate delegate;
    ASSERT_EQ(delegate.mainWindow(), nullptr);
    delegate.applicationDidFinishLaunching();
    ASSERT_NE(delegate.mainWindow(), nullptr);
    EXPECT_TRUE(delegate.mainWindow()->isVisible());
    EXPECT_EQ(delegate.mainWindow()->windowTitle(), "Quenmar");
    EXPECT_EQ(quenmar::test::readFile(home.dataFolder() / "quenmar.lock"), std::to_string(getpid()) + "\n");
    EXPECT_FALSE(std::filesystem::exists(home.dataFolder() / "quit.marker"));
}

