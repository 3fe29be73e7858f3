#include "app/AppDelegate.h"
#include "model/SettingsDefaults.h"
#include "statusbar/StatusBarView.h"
#include "core/CommandLineClient.h"
#include "ui/FlippedView.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMainWindow>

#include "EventWait.h"
#include "support/QtPrint.h"
#include "support/SmallDisk.h"
#include "support/TempHome.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <future>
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
    // Window 0 is the main window with its columns; its left width was
    // applied once it was on screen.
    ASSERT_NE(delegate.windowController(), nullptr);
    EXPECT_EQ(delegate.windowController()->index(), 0);
    EXPECT_EQ(delegate.mainWindow()->centralWidget(), static_cast<QWidget*>(delegate.windowController()->content()));
    EXPECT_TRUE(delegate.windowController()->sidebarWidthRestored());
    // The status bar sits in its place at the top.
    EXPECT_NE(qobject_cast<quenmar::StatusBarView*>(delegate.windowController()->bar()), nullptr);
    // The window carries every rendered size of the application icon.
    const QList<QSize> iconSizes{{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};
    EXPECT_EQ(delegate.mainWindow()->windowIcon().availableSizes(), iconSizes);
    EXPECT_EQ(quenmar::test::readFile(home.dataFolder() / "quenmar.lock"), std::to_string(getpid()) + "\n");
    EXPECT_FALSE(std::filesystem::exists(home.dataFolder() / "quit.marker"));

    // The control socket listens, and asks the client to wait while the
    // sessions are not there yet.
    const std::string socket = (home.dataFolder() / "quenmar.sock").string();
    ASSERT_NE(delegate.controlServer(), nullptr);
    EXPECT_EQ(delegate.controlServer()->path(), socket);
    auto reply = std::async(std::launch::async, [&] {
        return quenmar::sendControlRequest(quenmar::ControlRequest{{"ls"}, "/"}, socket, std::chrono::seconds(10));
    });
    while (reply.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    const auto answer = reply.get();
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ(**answer, quenmar::ControlResponse::starting());
}


// A store that cannot write says so in the status bar until it can again;
// the changes wait in memory for the next write.
TEST(AppDelegate, AStoreThatCannotWriteShowsInTheBar)
{
    quenmar::test::TempHome home;
    std::string whyNot;
    const auto disk = quenmar::test::SmallDisk::mount(home.dataFolder(), whyNot);
    if (!disk)
        GTEST_SKIP() << whyNot;
    quenmar::AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    ASSERT_NE(delegate.windowController(), nullptr);
    auto* bar = quenmar::AppDelegate::barOf(*delegate.windowController());

    disk->setReadOnly(true);
    delegate.store().add(quenmar::Group{"g", "Gruppe", "#fab387", "/tmp", {}, true, std::nullopt});
    delegate.refreshState();
    EXPECT_EQ(bar->errorText, "Speichern von groups.json fehlgeschlagen: Datenträger ist schreibgeschützt");
    EXPECT_TRUE(delegate.saveRetry().isWaiting());

    disk->setReadOnly(false);
    EXPECT_TRUE(delegate.saveStores().isEmpty());
    delegate.refreshState();
    EXPECT_EQ(bar->errorText, std::nullopt);
    EXPECT_NE(quenmar::test::readFile(home.dataFolder() / "groups.json").find("Gruppe"), std::string::npos);
}

// A settings write that fails showed only in the log and counted as done.
// Now it says so in the status bar as the other stores do, stays due, and
// goes out with the retry once the folder takes it again.
TEST(AppDelegate, ASettingsWriteThatFailsShowsInTheBarUntilItGoesOut)
{
    quenmar::test::TempHome home;
    std::string whyNot;
    const auto disk = quenmar::test::SmallDisk::mount(home.root() / "einstellungen", whyNot);
    if (!disk)
        GTEST_SKIP() << whyNot;
    const std::filesystem::path file = disk->folder() / "einstellungen.json";
    quenmar::SettingsDefaults settings(QString::fromStdString(file.string()));
    quenmar::SettingsDefaults::Redirect redirect(settings);
    quenmar::AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    ASSERT_NE(delegate.windowController(), nullptr);
    auto* bar = quenmar::AppDelegate::barOf(*delegate.windowController());
    settings.flush();

    disk->fill();
    settings.setValue("uiScale", 1.25);
    const QString full = "Speichern von einstellungen.json fehlgeschlagen: kein Platz mehr auf dem Datenträger";
    ASSERT_TRUE(quenmar::test::waitWithEvents([&] { return bar->errorText == full; }))
        << bar->errorText.value_or("nothing").toStdString();
    EXPECT_TRUE(delegate.saveRetry().isWaiting());

    disk->makeRoom();
    delegate.saveStores();
    // What else the bar has to say (no claude here) may follow.
    EXPECT_TRUE(quenmar::test::waitWithEvents([&] { return bar->errorText != full; }));
    EXPECT_FALSE(settings.saveError());
    EXPECT_NE(quenmar::test::readFile(file).find("1.25"), std::string::npos);
}
