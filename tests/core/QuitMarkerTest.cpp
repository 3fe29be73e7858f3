/*
 * Writes quit markers with chosen times and checks when they count as recent. The current time is
 * passed in, so the limit is tested to the millisecond without waiting.
 */
#include "core/QuitMarker.h"

#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>

namespace fs = std::filesystem;
using quenmar::quitMarkerIsRecent;
using quenmar::removeQuitMarker;
using quenmar::writeQuitMarker;
using quenmar::test::readFile;
using quenmar::test::TempHome;
using quenmar::test::writeFile;
using namespace std::chrono_literals;

namespace {

TEST(QuitMarker, RecentForJustUnderTenMinutes)
{
    TempHome home;
    const fs::path folder = home.dataFolder();
    const std::chrono::system_clock::time_point now{std::chrono::milliseconds{1'700'000'000'250}};

    writeQuitMarker(folder.parent_path() / "missing-folder", now);  // fails quietly
    EXPECT_FALSE(quitMarkerIsRecent(folder, now)) << "no marker";

    fs::create_directories(folder);
    struct Case {
        std::chrono::milliseconds age;
        bool recent;
    };
    // The limit itself is out: 599,999 ms is recent, 600 s is not. A marker from the future, with
    // an age of -10 s, does not count either.
    for (const Case c : {Case{0ms, true}, Case{599s, true}, Case{599'999ms, true}, Case{600s, false},
                         Case{-10s, false}}) {
        writeQuitMarker(folder, now - c.age);
        EXPECT_EQ(quitMarkerIsRecent(folder, now), c.recent) << c.age.count() << " ms";
    }

    writeQuitMarker(folder, now);
    // The time ends in 250 ms, written as .25 without the trailing zero. A whole second still
    // keeps one decimal, .0.
    EXPECT_EQ(readFile(folder / "quit.marker"), "1700000000.25");
    writeQuitMarker(folder, std::chrono::system_clock::time_point{1'700'000'000s});
    EXPECT_EQ(readFile(folder / "quit.marker"), "1700000000.0");

    // The whole text must be a number: even a blank before it or a newline after it voids the
    // marker.
    for (const char* bad : {"abc", "", " 1700000000", "1700000000\n", "1700000000x"}) {
        writeFile(folder / "quit.marker", bad);
        EXPECT_FALSE(quitMarkerIsRecent(folder, now)) << '"' << bad << '"';
    }

    removeQuitMarker(folder);
    EXPECT_FALSE(fs::exists(folder / "quit.marker"));
    removeQuitMarker(folder);  // a missing marker is no error
}

}  // namespace
