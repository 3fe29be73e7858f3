// The extensions folder's watcher on real folders: one report per burst,
// any depth, a folder that goes away and comes back.
#include "extensions/FolderWatcher.h"
#include "support/EventLoopWait.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace quenmar;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The callback adds to reports over the whole test, so the numbers passed to reported() are
// running totals and not counts per step.
class FolderWatcherTest : public ::testing::Test {
protected:
    FolderWatcher& watch(const fs::path& path)
    {
        m_watcher = std::make_unique<FolderWatcher>(QString::fromStdString(path.string()), [this] { ++reports; });
        m_watcher->start();
        return *m_watcher;
    }

    // Waits for the next report, then long enough that a second one of the
    // same burst would have come.
    bool reported(int expected)
    {
        // With an expected count of 0 this returns at once, and the settling time on the next line
        // does the real checking.
        const bool arrived = quenmar::test::waitFor([&] { return reports >= expected; }, 20s);
        // The condition is never true, so this lets the full three latencies pass.
        quenmar::test::waitFor([] { return false; }, 3 * FolderWatcher::latency);
        return arrived && reports == expected;
    }

    static void append(const fs::path& file)
    {
        std::ofstream(file, std::ios::app) << "-- edit\n";
    }

    // Members are destroyed in reverse order, so the watcher goes before the counter its callback
    // changes and before the temporary folder. root also needs m_home to be built first.
    quenmar::test::TempHome m_home;
    fs::path root = m_home.root() / "extensions";
    int reports = 0;
    std::unique_ptr<FolderWatcher> m_watcher;
};

TEST_F(FolderWatcherTest, AnEditTwoFoldersDownIsOneReport)
{
    quenmar::test::writeFile(root / "clock/lib/format.lua", "return {}\n");
    watch(root);
    append(root / "clock/lib/format.lua");
    EXPECT_TRUE(reported(1)) << reports;
}

TEST_F(FolderWatcherTest, ABurstOfWritesIsOneReport)
{
    fs::create_directories(root / "clock");
    watch(root);
    for (int i = 0; i < 20; ++i)
        quenmar::test::writeFile(root / "clock" / ("f" + std::to_string(i) + ".lua"), "x");
    EXPECT_TRUE(reported(1)) << reports;
}

TEST_F(FolderWatcherTest, HiddenFoldersAreNotWatched)
{
    quenmar::test::writeFile(root / "clock/.git/HEAD", "ref\n");
    watch(root);
    append(root / "clock/.git/HEAD");
    EXPECT_TRUE(reported(0)) << reports;
}

TEST_F(FolderWatcherTest, AFolderMovedAwayAndBackIsWatchedAgain)
{
    quenmar::test::writeFile(root / "clock/init.lua", "x");
    watch(root);
    // A rename keeps the folder itself and changes only its path, so a watch tied to the folder
    // could follow it to the new place.
    fs::rename(root, m_home.root() / "elsewhere");
    ASSERT_TRUE(reported(1)) << reports;
    // The moved folder is no longer ours.
    append(m_home.root() / "elsewhere/clock/init.lua");
    // The total must still be 1: the edit under the new path does not count.
    ASSERT_TRUE(reported(1)) << reports;
    fs::rename(m_home.root() / "elsewhere", root);
    ASSERT_TRUE(reported(2)) << reports;
    // Editing a file one level down shows that the subfolders are watched again too, and not just
    // the root.
    append(root / "clock/init.lua");
    EXPECT_TRUE(reported(3)) << reports;
}

TEST_F(FolderWatcherTest, AFolderCreatedAfterTheStartIsNoticed)
{
    const fs::path deep = m_home.root() / "config/quenmar/extensions";
    watch(deep);
    fs::create_directories(m_home.root() / "unrelated");
    EXPECT_TRUE(reported(0)) << "changes beside the way to the folder are not ours";
    // Creating the missing folders and the file in one go must still add up to a single report.
    quenmar::test::writeFile(deep / "clock/init.lua", "x");
    ASSERT_TRUE(reported(1)) << reports;
    append(deep / "clock/init.lua");
    EXPECT_TRUE(reported(2)) << reports;
}

TEST_F(FolderWatcherTest, NothingIsReportedAfterStop)
{
    fs::create_directories(root);
    FolderWatcher& watcher = watch(root);
    quenmar::test::writeFile(root / "new.lua", "x");
    // Waits until a change has been noticed but not yet reported, so that stop() has a pending
    // batch to drop.
    ASSERT_TRUE(quenmar::test::waitFor([&] { return watcher.batchPending(); }, 20s));
    watcher.stop();
    // A second stop() must have no effect.
    watcher.stop();
    quenmar::test::writeFile(root / "later.lua", "x");
    // Covers both the batch pending at the stop and the file written after it.
    EXPECT_TRUE(reported(0)) << reports;
    EXPECT_FALSE(watcher.running());
}

}  // namespace
