// The shells the palette benchmark searches: they fill, or the benchmark
// learns in time why not.
#include "FilledShells.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace std::chrono_literals;

TEST(FilledShellsTest, EveryShellHoldsItsWholeLog)
{
    auto shells = quenmar::bench::startFilledShells(3, 2000, 60s);
    ASSERT_TRUE(shells) << qPrintable(shells.error());
    ASSERT_EQ(shells->size(), 3u);
    for (const auto& shell : *shells) {
        const QString text = shell->bufferText();
        EXPECT_TRUE(text.contains(u"01999 build step 59: compiling module_999.cpp ok"_qs));
        EXPECT_EQ(text.count(u"ERROR in module_"_qs), 4);
        ::kill(-shell->processId(), SIGKILL);
    }
}

TEST(FilledShellsTest, ALogThatDoesNotFillInTimeFailsWithWhatTheShellShows)
{
    QElapsedTimer waited;
    waited.start();
    const auto shells = quenmar::bench::startFilledShells(2, 50'000'000, 1s);
    ASSERT_FALSE(shells);
    EXPECT_LT(waited.elapsed(), 10'000);
    EXPECT_TRUE(shells.error().contains(u"within 1 s"_qs)) << qPrintable(shells.error());
    // What the shell shows at that moment depends on the machine's pace: a
    // line of the log cut anywhere, or nothing yet.
    EXPECT_TRUE(shells.error().contains(u"; it shows:"_qs)) << qPrintable(shells.error());
}

}  // namespace
