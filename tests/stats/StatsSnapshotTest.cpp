/*
 * Checks the calculations behind the statistics: prompts grouped into stacked bars and a project
 * list, limit samples turned into curves with bridges, and calendar marks. Inputs are built by
 * hand, handed to the functions directly and compared with exact results, without a model or an
 * event loop. Times are seconds since the epoch as doubles, mostly given as Berlin wall time, and
 * many windows end at the shared constant now, so that they span the autumn change of the clocks.
 */
#include "StatsTestKit.h"

#include "stats/LimitCurves.h"
#include "stats/StatsComputation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quenmar {
namespace {

using test::berlinCalendar;
using test::berlinTime;
using test::offsetTime;

// A Wednesday, three days after the autumn change of the clocks.
const double now = berlinTime(2026, 10, 28, 12);

// Gives each event its own second, counted across all projects: for p1 with 8 and p2 with 7, p1
// takes at+0 to at+7 and p2 starts at at+8.
QList<PromptEvent> eventsOf(const QList<std::pair<QString, int>>& counts, double at)
{
    QList<PromptEvent> events;
    for (const auto& [project, count] : counts) {
        for (int i = 0; i < count; ++i)
            events.append({at + events.size(), project});
    }
    return events;
}

// The tests fill StatsInputs by position: range, samples, limit sources, events, filter, sort. An
// empty filter means that all projects are included.
StatsSnapshot snapshotOf(StatsInputs inputs, double at = now)
{
    return computeSnapshot(inputs, at, berlinCalendar());
}

// The time 200 occurs in both sessions and counts once, for the session listed first, so it
// belongs to app and not to other.
TEST(PromptEventsTest, TakesEachTimeOnceUnderTheRepositoryOfAWorktree)
{
    HistorySession first;
    first.cwd = "/home/u/app/.claude/worktrees/fix-1";
    first.promptTimes = {100, 200};
    HistorySession second;
    second.cwd = "/home/u/other";
    second.promptTimes = {200, 300};
    EXPECT_EQ(promptEvents({first, second}),
              (QList<PromptEvent>{{100, "app"}, {200, "app"}, {300, "other"}}));
    // The path is cut at the first worktree folder. Cutting at the last one would give a instead
    // of x.
    EXPECT_EQ(projectOf("/srv/x/.claude/worktrees/a/.claude/worktrees/b"), "x");
}

TEST(StatsSnapshotTest, NoEventsStillComputesTheCurves)
{
    const LimitSource source{"a", "Konto", "", {LimitKind::session}, std::nullopt};
    const StatsSnapshot snapshot = snapshotOf({StatsRange::day, {{now - 600, "a", 12, {}, {}}}, {source}, {}, {}, {}});
    EXPECT_TRUE(snapshot.bars.isEmpty());
    EXPECT_TRUE(snapshot.projects.isEmpty());
    EXPECT_EQ(snapshot.promptTotal, 0);
    ASSERT_EQ(snapshot.limits.size(), 1);
    EXPECT_EQ(snapshot.limits[0].points.size(), 1);
    EXPECT_EQ(snapshot.from, now - 86'400);
}

// The counts 8 down to 1 add up to 36. Seven projects get the slots 0 to 6 and fill the stack up
// to 35, so what is left spans 35 to 36.
TEST(StatsSnapshotTest, TheEighthProjectJoinsTheCommonSegmentOnTop)
{
    const double at = berlinTime(2026, 10, 27, 10, 5);
    const auto events = eventsOf({{"p1", 8}, {"p2", 7}, {"p3", 6}, {"p4", 5}, {"p5", 4}, {"p6", 3}, {"p7", 2}, {"p8", 1}}, at);
    const StatsSnapshot snapshot = snapshotOf({StatsRange::week, {}, {}, events, {}, {}});
    // All events lie within 36 seconds and share one bucket, so the eight bars are the layers of a
    // single stack.
    ASSERT_EQ(snapshot.bars.size(), 8);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(snapshot.bars[i].project, QString("p%1").arg(i + 1));
        EXPECT_EQ(snapshot.bars[i].slot, i);
    }
    const PromptBar& rest = snapshot.bars.last();
    // An empty name and no slot mark the common segment; p8 keeps its own name in the project list
    // below.
    EXPECT_EQ(rest.project, "");
    EXPECT_EQ(rest.slot, std::nullopt);
    EXPECT_EQ(rest.low, 35);
    EXPECT_EQ(rest.high, 36);
    // The week range uses buckets of three hours, so 10:05 falls into 9 to 12.
    EXPECT_EQ(rest.start, berlinTime(2026, 10, 27, 9));
    EXPECT_EQ(rest.end, berlinTime(2026, 10, 27, 12));
    EXPECT_EQ(snapshot.projects.last().name, "p8");
    EXPECT_EQ(snapshot.projects.last().slot, std::nullopt);
    EXPECT_EQ(snapshot.promptTotal, 36);
}

TEST(StatsSnapshotTest, AFilteredProjectWithoutSlotTakesTheLowestFreeOne)
{
    const double at = berlinTime(2026, 10, 27, 10, 5);
    const auto events = eventsOf({{"p1", 8}, {"p2", 7}, {"p3", 6}, {"p4", 5}, {"p5", 4}, {"p6", 3}, {"p7", 2}, {"p8", 1}}, at);
    // The filter narrows the bars and the total, while the list still names all eight projects so
    // that they can be chosen again. Excluded projects give up their slots, which leaves 0 free
    // for p8.
    StatsSnapshot snapshot = snapshotOf({StatsRange::week, {}, {}, events, {"p8"}, {}});
    ASSERT_EQ(snapshot.bars.size(), 1);
    EXPECT_EQ(snapshot.bars[0].project, "p8");
    EXPECT_EQ(snapshot.bars[0].slot, 0);
    EXPECT_EQ(snapshot.promptTotal, 1);
    EXPECT_EQ(snapshot.projects.size(), 8);
    for (const ProjectCount& project : snapshot.projects) {
        EXPECT_EQ(project.included, project.name == "p8") << project.name.toStdString();
        EXPECT_EQ(project.slot, project.name == "p8" ? std::optional(0) : std::nullopt);
    }

    // With p3 chosen too, p3 keeps its slot 2 and p8 still takes 0.
    snapshot = snapshotOf({StatsRange::week, {}, {}, events, {"p8", "p3"}, {}});
    // The bars follow their slots here: p8 in slot 0 comes before p3 in slot 2, although p3 has
    // more prompts.
    ASSERT_EQ(snapshot.bars.size(), 2);
    EXPECT_EQ(snapshot.bars[0].project, "p8");
    EXPECT_EQ(snapshot.bars[0].slot, 0);
    EXPECT_EQ(snapshot.bars[1].project, "p3");
    EXPECT_EQ(snapshot.bars[1].slot, 2);
}

TEST(StatsSnapshotTest, SlotsRankTheLastThirtyDaysBeforeAllTime)
{
    // These 50 prompts are 40 days old: inside the year shown, but too old to count for the
    // ranking of the slots.
    QList<PromptEvent> events = eventsOf({{"old", 50}}, now - 40 * 86'400);
    events += eventsOf({{"new", 2}}, now - 3'600);
    const StatsSnapshot snapshot = snapshotOf({StatsRange::year, {}, {}, events, {}, {}});
    ASSERT_EQ(snapshot.projects.size(), 2);
    EXPECT_EQ(snapshot.projects[0].name, "old");
    // The list goes by count over the window and puts old first with 50 against 2, while the slots
    // go by recent use and give new the 0.
    EXPECT_EQ(snapshot.projects[0].slot, 1);
    EXPECT_EQ(snapshot.projects[1].slot, 0);
}

TEST(StatsSnapshotTest, BucketsByRange)
{
    // a and b are two moments close to the edges of one bucket, and start and end are the limits
    // of that bucket.
    struct Case {
        StatsRange range;
        double a;
        double b;
        double start;
        double end;
    };
    const Case cases[] = {
        {StatsRange::day, berlinTime(2026, 10, 28, 9, 1), berlinTime(2026, 10, 28, 9, 59), berlinTime(2026, 10, 28, 9),
         berlinTime(2026, 10, 28, 10)},
        {StatsRange::week, berlinTime(2026, 10, 27, 1, 10), berlinTime(2026, 10, 27, 2, 50), berlinTime(2026, 10, 27, 0),
         berlinTime(2026, 10, 27, 3)},
        {StatsRange::month, berlinTime(2026, 10, 20, 0, 1), berlinTime(2026, 10, 20, 23, 59), berlinTime(2026, 10, 20, 0),
         berlinTime(2026, 10, 21, 0)},
        // The week of the autumn change is an hour longer than seven days.
        {StatsRange::year, berlinTime(2026, 10, 19, 0, 1), berlinTime(2026, 10, 25, 23, 59),
         berlinTime(2026, 10, 19, 0), berlinTime(2026, 10, 26, 0)},
    };
    for (const Case& c : cases) {
        // Both events belong to the same project, so landing in one bucket gives exactly one bar
        // of height 2; a wrong boundary would give two bars.
        const StatsSnapshot snapshot = snapshotOf({c.range, {}, {}, {{c.a, "x"}, {c.b, "x"}}, {}, {}});
        ASSERT_EQ(snapshot.bars.size(), 1) << static_cast<int>(c.range);
        EXPECT_EQ(snapshot.bars[0].start, c.start) << static_cast<int>(c.range);
        EXPECT_EQ(snapshot.bars[0].end, c.end) << static_cast<int>(c.range);
        EXPECT_EQ(snapshot.bars[0].high, 2);
    }
}

TEST(StatsSnapshotTest, TheRepeatedHourOfTheAutumnChangeIsTwoBuckets)
{
    const double at = berlinTime(2026, 10, 25, 12);
    // The last argument is the offset from UTC in hours. Half past two happens twice that night,
    // at 0:30 and at 1:30 UTC, and wall time alone could not tell them apart.
    const double summer = offsetTime(2026, 10, 25, 2, 30, 2);
    const double winter = offsetTime(2026, 10, 25, 2, 30, 1);
    const StatsSnapshot snapshot = snapshotOf({StatsRange::day, {}, {}, {{summer, "x"}, {winter, "x"}}, {}, {}}, at);
    ASSERT_EQ(snapshot.bars.size(), 2);
    EXPECT_EQ(snapshot.bars[0].start, offsetTime(2026, 10, 25, 2, 0, 2));
    EXPECT_EQ(snapshot.bars[1].start, offsetTime(2026, 10, 25, 2, 0, 1));
    // Each of the two hours named 2 is a full hour of its own; merged by their label they would
    // make one bucket of 7200 seconds.
    EXPECT_EQ(snapshot.bars[1].end - snapshot.bars[1].start, 3'600);
}

// The binary search over the window's starts must place every moment where
// a calendar call per event would, across both changes of the clocks.
TEST(BucketStartsTest, EqualsTheCalendarRuleAcrossClockChanges)
{
    const StatsCalendar calendar = berlinCalendar();
    // The first end looks back over the change in October, the second over the one in March.
    for (const double end : {now, berlinTime(2026, 4, 2, 12)}) {
        for (const StatsRange range : allStatsRanges) {
            const double from = end - rangeSpan(range);
            const BucketStarts starts(calendar, range, from, end);
            // Neither step divides an hour, so the probes drift through the minutes and do not hit
            // the same spot in each bucket. The longer step keeps the number of calendar calls for
            // a year moderate.
            const double step = range == StatsRange::year ? 3'571 : 293;
            for (double t = from; t <= end; t += step)
                ASSERT_EQ(starts.startOf(t), calendar.bucketStart(range, t))
                    << static_cast<int>(range) << " at " << QDateTime::fromSecsSinceEpoch(qint64(t)).toString(Qt::ISODate).toStdString();
            const auto& list = starts.starts();
            // Sorted and without equal neighbours means strictly rising, as the binary search
            // needs; a repeated start would be a bucket of no length.
            EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
            EXPECT_EQ(std::adjacent_find(list.begin(), list.end()), list.end());
        }
    }
}

TEST(StatsSnapshotTest, ProjectListOrders)
{
    // a and b have two prompts each, P2 and p10 one each. The latest prompts are 20 seconds ago
    // for a, 40 for P2, 50 for p10 and 59 for b.
    const QList<PromptEvent> events{{now - 50, "p10"}, {now - 40, "P2"}, {now - 30, "a"}, {now - 20, "a"},
                                    {now - 60, "b"}, {now - 59, "b"}};
    const auto names = [&](ProjectSort sort) {
        QStringList result;
        // The loop may run over a member of the returned snapshot, since binding to the member
        // keeps the whole temporary alive.
        for (const ProjectCount& project : snapshotOf({StatsRange::day, {}, {}, events, {}, sort}).projects)
            result.append(project.name);
        return result;
    };
    EXPECT_EQ(names(ProjectSort::count), (QStringList{"a", "b", "P2", "p10"}));
    // Names compare without regard to case and with digits read as numbers: plain character order
    // would put P2 before a, and p10 would precede p2 if the digits were compared one by one.
    EXPECT_EQ(names(ProjectSort::name), (QStringList{"a", "b", "P2", "p10"}));
    EXPECT_EQ(names(ProjectSort::recent), (QStringList{"a", "P2", "p10", "b"}));
}

TEST(StatsSnapshotTest, EventsOutsideTheWindowAreLeftOut)
{
    // Both ends of the window belong to it: edge and now count, while early and late each miss it
    // by one second.
    const QList<PromptEvent> events{{now - 86'400, "edge"}, {now - 86'401, "early"}, {now + 1, "late"}, {now, "now"}};
    const StatsSnapshot snapshot = snapshotOf({StatsRange::day, {}, {}, events, {}, {}});
    EXPECT_EQ(snapshot.promptTotal, 2);
    EXPECT_EQ(snapshot.projects.size(), 2);
}

// Limit curves ------------------------------------------------------------

LimitSource sourceOf(QList<LimitKind> kinds, std::optional<UsageSample> current = std::nullopt)
{
    // The account a matches the one sample() writes. current stands for the cached usage, which is
    // kept apart from the stored samples.
    return {"a", "Konto", "", kinds, current};
}

// An absent value means that the limit was not measured at that time, which is different from 0.
UsageSample sample(double t, std::optional<qint64> session, std::optional<qint64> weekly = {},
                   std::optional<qint64> fable = {})
{
    return {t, "a", session, weekly, fable};
}

TEST(LimitCurvesTest, ABucketKeepsItsHighestAndOfEqualOnesTheLatest)
{
    const double from = now - 86'400;
    // Ten seconds after a multiple of 360, one hour back. The second sample follows 100 seconds
    // later, so both stay within the same stretch of 360 seconds.
    const double base = std::floor(now / 360) * 360 - 3'600 + 10;
    struct Case {
        qint64 first;
        qint64 second;
        double expectedDate;
        qint64 expectedValue;
    };
    // An equal value moves the point to the later sample, a lower one leaves it at the first, and
    // a higher one replaces it.
    for (const Case& c : {Case{40, 40, base + 100, 40}, Case{40, 30, base, 40}, Case{30, 40, base + 100, 40}}) {
        const AccountLimits limits = limitCurves(sourceOf({LimitKind::session}),
                                                 {sample(base, c.first), sample(base + 100, c.second)},
                                                 StatsRange::day, from, now);
        ASSERT_EQ(limits.points.size(), 1);
        EXPECT_EQ(limits.points[0].date, c.expectedDate);
        EXPECT_EQ(limits.points[0].value, c.expectedValue);
    }
}

TEST(LimitCurvesTest, AGapStartsASegmentAndIsBridged)
{
    const double a = now - 5 * 3'600;
    const double b = now - 3 * 3'600;
    // The samples are passed newest first, and the result must still be in order of time.
    const AccountLimits limits = limitCurves(sourceOf({LimitKind::session}), {sample(b, 20), sample(a, 10)},
                                             StatsRange::day, now - 86'400, now);
    // Two hours without a sample end the segment, so b opens segment 1.
    EXPECT_EQ(limits.points, (QList<LimitPoint>{{a, 10, LimitKind::session, 0, false}, {b, 20, LimitKind::session, 1, false}}));
    // Bridges come in pairs with a numbering of their own: pair 0 joins a to b across the gap, and
    // pair 1 carries the last value 20 flat on to now.
    EXPECT_EQ(limits.bridges, (QList<LimitPoint>{{a, 10, LimitKind::session, 0, true},
                                                 {b, 20, LimitKind::session, 0, true},
                                                 {b, 20, LimitKind::session, 1, true},
                                                 {now, 20, LimitKind::session, 1, true}}));
}

TEST(LimitCurvesTest, ACachedUsageNewerThanAllSamplesIsThePoint)
{
    UsageSample current = sample(now - 1'000, 50);
    const AccountLimits limits
        = limitCurves(sourceOf({LimitKind::session, LimitKind::weekly}, current), {}, StatsRange::week, now - 604'800, now);
    // No weekly value is known, so that kind yields neither points nor bridges although the source
    // lists it.
    EXPECT_EQ(limits.points, (QList<LimitPoint>{{now - 1'000, 50, LimitKind::session, 0, false}}));
    // Nothing is known before this point, so no line leads in from the start of the window; there
    // is just the flat one up to now.
    EXPECT_EQ(limits.bridges, (QList<LimitPoint>{{now - 1'000, 50, LimitKind::session, 0, true},
                                                 {now, 50, LimitKind::session, 0, true}}));

    // A cached usage older than a stored sample adds nothing.
    current.t = now - 5'000;
    const AccountLimits older = limitCurves(sourceOf({LimitKind::session}, current), {sample(now - 2'000, 10)},
                                            StatsRange::week, now - 604'800, now);
    EXPECT_EQ(older.points.size(), 1);
    EXPECT_EQ(older.points[0].value, 10);
}

TEST(LimitCurvesTest, OnlyOlderSamplesGiveFlatLinesAcrossTheWindow)
{
    const double from = now - 604'800;
    // Each kind takes its latest value from before the window by itself. The newer sample gives 30
    // and 60 but has no third value, so fable falls back to the 99 of the older one.
    const AccountLimits limits
        = limitCurves(sourceOf({LimitKind::session, LimitKind::weekly, LimitKind::fable}),
                      {sample(from - 100, 30, 60), sample(from - 5'000, 99, 99, 99)}, StatsRange::week, from, now);
    EXPECT_TRUE(limits.points.isEmpty());
    // The pair numbers run on across the kinds, 0, 1 and 2, and do not start again for each.
    EXPECT_EQ(limits.bridges, (QList<LimitPoint>{{from, 30, LimitKind::session, 0, true},
                                                 {now, 30, LimitKind::session, 0, true},
                                                 {from, 60, LimitKind::weekly, 1, true},
                                                 {now, 60, LimitKind::weekly, 1, true},
                                                 {from, 99, LimitKind::fable, 2, true},
                                                 {now, 99, LimitKind::fable, 2, true}}));
}

TEST(LimitCurvesTest, TheLeadInMeetsTheCurveAtTheWindowStart)
{
    const double from = now - 86'400;
    // The samples lie 100 seconds on either side of the start, so the value there is halfway
    // between them: 0 + (1 - 0) * 100 / 200 = 0.5.
    const AccountLimits limits = limitCurves(sourceOf({LimitKind::session}),
                                             {sample(from - 100, 0), sample(from + 100, 1), sample(now, 1)},
                                             StatsRange::day, from, now);
    // Guards the two accesses below; further bridges may follow, since the samples leave a long
    // gap before now.
    ASSERT_GE(limits.bridges.size(), 2);
    // Half way from 0 to 1: rounded away from zero.
    EXPECT_EQ(limits.bridges[0], (LimitPoint{from, 1, LimitKind::session, 0, true}));
    EXPECT_EQ(limits.bridges[1], (LimitPoint{from + 100, 1, LimitKind::session, 0, true}));
}

TEST(LimitCurvesTest, OtherAccountsAndMissingValuesAreIgnored)
{
    UsageSample foreign = sample(now - 100, 70);
    foreign.account = "b";
    // The source asks for the weekly limit while the samples carry just a session value, which
    // must not stand in for it.
    const AccountLimits limits = limitCurves(sourceOf({LimitKind::weekly}), {foreign, sample(now - 200, 5)},
                                             StatsRange::day, now - 86'400, now);
    EXPECT_TRUE(limits.points.isEmpty());
    EXPECT_TRUE(limits.bridges.isEmpty());
}

// Day marks and identities ---------------------------------------------------

TEST(DayMarksTest, ByRange)
{
    const StatsCalendar calendar = berlinCalendar();
    // The window runs from half past midnight to half past midnight, so it holds one midnight; the
    // one before lies 30 minutes too early.
    const double halfPastMidnight = berlinTime(2026, 10, 28, 0, 30);
    EXPECT_EQ(calendar.dayMarks(StatsRange::day, halfPastMidnight - 86'400, halfPastMidnight),
              (QList<DayMark>{{berlinTime(2026, 10, 28, 0), true}}));

    // For a year the marks are the first days of the months, from November 2025 to October 2026,
    // and none has a label.
    const QList<DayMark> year = calendar.dayMarks(StatsRange::year, now - rangeSpan(StatsRange::year), now);
    ASSERT_EQ(year.size(), 12);
    EXPECT_EQ(year.first().date, berlinTime(2025, 11, 1, 0));
    EXPECT_EQ(year.last().date, berlinTime(2026, 10, 1, 0));
    EXPECT_TRUE(std::none_of(year.begin(), year.end(), [](const DayMark& m) { return m.labeled; }));

    const QList<DayMark> month = calendar.dayMarks(StatsRange::month, now - rangeSpan(StatsRange::month), now);
    EXPECT_EQ(month.size(), 30);
    // The weekday is taken in Berlin time. Midnight there is still the previous day in UTC, which
    // would shift each label by a day.
    for (const DayMark& mark : month)
        EXPECT_EQ(mark.labeled, QDateTime::fromSecsSinceEpoch(qint64(mark.date), test::berlin()).date().dayOfWeek() == Qt::Monday);

    // The week across the change: one mark per midnight, 25 hours apart once.
    const QList<DayMark> week = calendar.dayMarks(StatsRange::week, now - rangeSpan(StatsRange::week), now);
    ASSERT_EQ(week.size(), 7);
    // The marks are the midnights from 22 to 28 October, so index 3 is the 25th, the day of the
    // change.
    EXPECT_EQ(week[4].date - week[3].date, 25 * 3'600);
    EXPECT_FALSE(week[0].labeled);
}

TEST(StatsSnapshotTest, IdentitiesAndDrawnRange)
{
    // The id is made of the number of the kind, the segment with a b in front for a bridge, and
    // the date. The value 5 does not appear, so a point keeps its id when its value changes.
    EXPECT_EQ((LimitPoint{1'000, 5, LimitKind::weekly, 0, true}).id(), "1-b0-1000.0");
    // A fraction of a second stays in the id, while a whole number of seconds is written with .0.
    EXPECT_EQ((LimitPoint{1'000.25, 5, LimitKind::session, 2, false}).id(), "0-2-1000.25");
    // A bar is identified by its start and project; end, slot and height are left out.
    EXPECT_EQ((PromptBar{1'700'000'000, 0, "app", {}, 0, 1}).id(), "1700000000.0-app");

    const PromptBar bar{berlinTime(2026, 10, 28, 10), berlinTime(2026, 10, 28, 11), "x", 0, 0, 1};
    // The bar is cut at the start of the window and drawn until 10:54, six minutes short of its
    // end.
    EXPECT_EQ(bar.drawnRange(berlinTime(2026, 10, 28, 10, 30), berlinTime(2026, 10, 28, 12)),
              std::pair(berlinTime(2026, 10, 28, 10, 30), berlinTime(2026, 10, 28, 10, 54)));
    // The window starts after 10:54, so the range collapses to an empty one at 10:57 and does not
    // run backwards.
    EXPECT_EQ(bar.drawnRange(berlinTime(2026, 10, 28, 10, 57), berlinTime(2026, 10, 28, 12)),
              std::pair(berlinTime(2026, 10, 28, 10, 57), berlinTime(2026, 10, 28, 10, 57)));
}

}  // namespace
}  // namespace quenmar
