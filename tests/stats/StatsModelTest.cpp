/*
 * Drives a StatsModel through reading, refreshing, recomputing and key presses, with a clock that
 * moves only when a test advances it. Sources and computations are handed in as functions, many
 * backed by promises the test keeps, so the test decides when each answer arrives and in which
 * order. Answers come back through the event loop, so a test waits with qWaitFor for what should
 * happen, and waits a short fixed time before checking that something did not. The fixture owns
 * the clock and the late sources, which outlive the model made in each test body.
 */
#include "StatsTestKit.h"

#include "platform/ClockTimer.h"
#include "stats/StatsModel.h"
#include "support/ManualClock.h"

#include <QKeyEvent>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace quenmar {
namespace {

using namespace std::chrono_literals;

// Sources that answer only when the test says so, counting their calls.
struct LateSources {
    // Holds the promise of the latest request and is null until the model first asks; a later
    // request replaces it.
    std::shared_ptr<QPromise<QList<UsageSample>>> samples;
    std::shared_ptr<QPromise<QList<HistorySession>>> sessions;
    int sampleCalls = 0;
    QList<LimitSource> limits{{"a", "Konto", "", {LimitKind::session}, std::nullopt}};

    // The functions capture this, so the object must neither move nor go away while a model still
    // holds them.
    StatsModel::Sources sources()
    {
        return {[this] { return limits; },
                [this] {
                    ++sampleCalls;
                    samples = std::make_shared<QPromise<QList<UsageSample>>>();
                    samples->start();
                    return samples->future();
                },
                [this] {
                    sessions = std::make_shared<QPromise<QList<HistorySession>>>();
                    sessions->start();
                    return sessions->future();
                }};
    }
};

// T is deduced from the promise alone, which lets callers pass a braced list, even an empty one,
// as the value.
template <class T>
void answer(const std::shared_ptr<QPromise<T>>& promise, T value)
{
    // A failed ASSERT leaves just this helper; the calling test runs on and fails at its next
    // wait.
    ASSERT_TRUE(promise);
    promise->addResult(std::move(value));
    // The future counts as finished only now; a result without this call would leave its
    // continuations waiting.
    promise->finish();
}

class StatsModelTest : public ::testing::Test {
protected:
    // The setting is static and outlives the test, hence the counterpart in TearDown. With 5 ms of
    // real time between looks at the clock, an advance is noticed well within the waits below.
    void SetUp() override { ClockTimer::recheck = 5ms; }
    void TearDown() override { ClockTimer::recheck = 0ms; }

    test::ManualClock clock{std::chrono::system_clock::time_point{std::chrono::seconds{1'790'000'000}}};
    LateSources late;
};

double clockSeconds(const test::ManualClock& clock)
{
    return std::chrono::duration<double>(clock.now().time_since_epoch()).count();
}

HistorySession sessionIn(const QString& cwd, QList<double> times)
{
    HistorySession session;
    session.cwd = cwd;
    session.promptTimes = std::move(times);
    return session;
}

TEST_F(StatsModelTest, ShowsTheLimitsBeforeThePromptsAndReadsOnce)
{
    StatsModel model(late.sources(), clock);
    // Starts with the state before start(), so the expected list of true and false also demands
    // that a new model already reports reading. Repeats are dropped below, as changed may fire
    // without this flag changing.
    QList<bool> readingSeen{model.readingPrompts()};
    QObject::connect(&model, &StatsModel::changed, [&] {
        if (readingSeen.isEmpty() || readingSeen.last() != model.readingPrompts())
            readingSeen.append(model.readingPrompts());
    });
    model.start(nullptr);
    EXPECT_FALSE(model.snapshot());
    EXPECT_TRUE(model.readingPrompts());

    const double now = clockSeconds(clock);
    answer(late.samples, {{now - 60, "a", 42, {}, {}}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.snapshot().has_value(); }, 10'000));
    ASSERT_EQ(model.snapshot()->limits.size(), 1);
    EXPECT_EQ(model.snapshot()->limits[0].points.size(), 1);
    // The sessions are still unanswered, so this snapshot can hold limits but no projects.
    EXPECT_TRUE(model.snapshot()->projects.isEmpty());
    EXPECT_TRUE(model.readingPrompts());

    // Relies on the sessions having been requested by the time the first snapshot is visible;
    // otherwise the promise is null and answer() fails.
    answer(late.sessions, {sessionIn("/src/app", {now - 100, now - 50})});
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.snapshot()->promptTotal == 2; }, 10'000));
    EXPECT_FALSE(model.readingPrompts());
    EXPECT_EQ(readingSeen, (QList<bool>{true, false}));

    // The next refresh reads again without showing the reading state.
    clock.advance(StatsModel::refreshInterval);
    // Waiting for the second call also ensures that late.samples is the new promise and not the
    // one finished earlier.
    ASSERT_TRUE(QTest::qWaitFor([&] { return late.sampleCalls == 2; }, 10'000));
    answer(late.samples, {});
    // The first sessions promise is still stored and finished, so a null check would pass too
    // early. An unfinished future proves that the second request was made.
    ASSERT_TRUE(QTest::qWaitFor([&] { return late.sessions && !late.sessions->future().isFinished(); }, 10'000));
    EXPECT_FALSE(model.readingPrompts());
    model.stop();
}

// Transcripts read faster than the limits are computed: the limits are still
// shown first, as the sessions are asked for only once they are.
TEST_F(StatsModelTest, TheLimitsComeFirstEvenWhenTheTranscriptsAreReadAtOnce)
{
    QList<std::shared_ptr<QPromise<StatsSnapshot>>> computations;
    int sessionCalls = 0;
    // Samples and sessions are ready at once here, so just the held computations can delay the
    // model, and any early session request would show in sessionCalls.
    StatsModel model(StatsModel::Sources{late.sources().limits, [] {
                                             return QtFuture::makeReadyFuture(QList<UsageSample>());
                                         },
                                         [&] {
                                             ++sessionCalls;
                                             return QtFuture::makeReadyFuture(QList<HistorySession>());
                                         }},
                     clock);
    model.setComputation([&](StatsInputs inputs, double, StatsCalendar) {
        computations.append(std::make_shared<QPromise<StatsSnapshot>>());
        computations.last()->start();
        return computations.last()->future();
    });
    model.start(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return computations.size() == 1; }, 10'000));
    // Runs the event loop for a moment, so that a session request made too soon has time to be
    // counted.
    QTest::qWait(20);
    EXPECT_EQ(sessionCalls, 0) << "the transcripts wait for the limits";
    StatsSnapshot limits;
    // One default entry marks the first snapshot; the second is answered without limits, so the
    // two can be told apart by the size of the list.
    limits.limits.append(AccountLimits{});
    answer(computations[0], limits);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.snapshot().has_value(); }, 10'000));
    EXPECT_EQ(model.snapshot()->limits.size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return computations.size() == 2; }, 10'000));
    EXPECT_EQ(sessionCalls, 1);
    answer(computations[1], StatsSnapshot{});
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.snapshot()->limits.isEmpty(); }, 10'000));
    model.stop();
}

TEST_F(StatsModelTest, RefreshesOnlyWhileStarted)
{
    // The limits and the sessions are left empty, and a refresh must still finish and signal
    // refreshed.
    StatsModel model(StatsModel::Sources{{}, [this] {
                                             ++late.sampleCalls;
                                             return QtFuture::makeReadyFuture(QList<UsageSample>());
                                         },
                                         {}},
                     clock);
    int refreshes = 0;
    QObject::connect(&model, &StatsModel::refreshed, [&] { ++refreshes; });
    model.start(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshes == 1; }, 10'000));
    // Ten seconds must not be enough and fifteen must be, which places the interval above 10 s and
    // at most at 15 s.
    clock.advance(10s);
    QTest::qWait(50);
    EXPECT_EQ(late.sampleCalls, 1);
    clock.advance(5s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return late.sampleCalls == 2; }, 10'000));
    model.stop();
    clock.advance(60s);
    // Real time for about twenty rechecks of 5 ms, after the clock has moved several intervals
    // ahead.
    QTest::qWait(100);
    EXPECT_EQ(late.sampleCalls, 2);

    // Reopening refreshes at once and keeps the choices.
    model.setRange(StatsRange::year);
    model.toggleFilter("app");
    model.setCursor(QString("app"));
    model.start(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return late.sampleCalls == 3; }, 10'000));
    EXPECT_EQ(model.range(), StatsRange::year);
    EXPECT_EQ(model.filter(), QSet<QString>{"app"});
    EXPECT_EQ(model.cursor(), QString("app"));
    model.stop();
}

TEST_F(StatsModelTest, OnlyTheLatestRequestedComputationIsPublished)
{
    StatsModel model(StatsModel::emptySources(), clock);
    QList<std::shared_ptr<QPromise<StatsSnapshot>>> pending;
    model.setComputation([&](StatsInputs, double, StatsCalendar) {
        pending.append(std::make_shared<QPromise<StatsSnapshot>>());
        pending.last()->start();
        return pending.last()->future();
    });
    // Each of these two calls asks for a computation: rebuild() gives pending[0] and setRange()
    // gives pending[1].
    model.rebuild();
    model.setRange(StatsRange::day);
    ASSERT_EQ(pending.size(), 2);
    StatsSnapshot older;
    older.range = StatsRange::week;
    StatsSnapshot newer;
    newer.range = StatsRange::day;
    // Answered in reverse order: the newer result is published first, and the older one that
    // arrives afterwards must be dropped.
    answer(pending[1], newer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.snapshot().has_value(); }, 10'000));
    answer(pending[0], older);
    QTest::qWait(50);
    EXPECT_EQ(model.snapshot()->range, StatsRange::day);
    // Counts the requests and not the answers: two were made, and the dropped result does not
    // change the number.
    EXPECT_EQ(model.generation(), 2);
}

// The projects have no slot and are all included; the order of the names is the order in which the
// cursor walks.
StatsSnapshot withProjects(QStringList names)
{
    StatsSnapshot snapshot;
    for (const QString& name : names)
        snapshot.projects.append({name, 1, std::nullopt, 0, true});
    return snapshot;
}

TEST_F(StatsModelTest, KeyTable)
{
    struct Case {
        int key;
        QString text;
        Qt::KeyboardModifiers modifiers;
        StatsRange before;
        bool handled;
        StatsRange after;
        // Whether the key itself must request a computation; a key can be handled and still need
        // none.
        bool computes;
    };
    // Left and Right step through day, week, month and year and stop at the ends, where the key is
    // still taken but nothing is computed. Digits 1 to 4 choose directly, so 3 gives month while 0
    // and 5 are refused. The keypad modifier is accepted, Shift and Control are not.
    const Case cases[] = {
        {Qt::Key_Left, "", {}, StatsRange::week, true, StatsRange::day, true},
        {Qt::Key_Left, "", {}, StatsRange::day, true, StatsRange::day, false},
        {Qt::Key_Right, "", {}, StatsRange::year, true, StatsRange::year, false},
        {Qt::Key_Right, "", {}, StatsRange::month, true, StatsRange::year, true},
        {Qt::Key_3, "3", {}, StatsRange::week, true, StatsRange::month, true},
        {Qt::Key_1, "1", Qt::KeypadModifier, StatsRange::week, true, StatsRange::day, true},
        {Qt::Key_5, "5", {}, StatsRange::week, false, StatsRange::week, false},
        {Qt::Key_0, "0", {}, StatsRange::week, false, StatsRange::week, false},
        {Qt::Key_Left, "", Qt::ShiftModifier, StatsRange::week, false, StatsRange::week, false},
        {Qt::Key_S, "S", Qt::ShiftModifier, StatsRange::week, false, StatsRange::week, false},
        {Qt::Key_2, "2", Qt::ControlModifier, StatsRange::day, false, StatsRange::day, false},
        {Qt::Key_X, "x", {}, StatsRange::week, false, StatsRange::week, false},
    };
    for (const Case& c : cases) {
        StatsModel model(StatsModel::emptySources(), clock);
        int computations = 0;
        model.setComputation([&](StatsInputs, double, StatsCalendar) {
            ++computations;
            return QtFuture::makeReadyFuture(StatsSnapshot());
        });
        model.setRange(c.before);
        // Setting the starting range may compute as well, so the count begins again just before
        // the key.
        computations = 0;
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
        EXPECT_EQ(model.handleKey(&event), c.handled) << c.key;
        EXPECT_EQ(model.range(), c.after) << c.key;
        EXPECT_EQ(computations > 0, c.computes) << c.key;
    }
}

TEST_F(StatsModelTest, CursorFilterAndSortKeys)
{
    StatsModel model(StatsModel::emptySources(), clock);
    int computations = 0;
    // Captured by reference and returned whatever the inputs are, so the list stays a, b, c even
    // while a filter is set.
    StatsSnapshot next = withProjects({"a", "b", "c"});
    model.setComputation([&](StatsInputs, double, StatsCalendar) {
        ++computations;
        return QtFuture::makeReadyFuture(next);
    });
    const auto press = [&](int key, QString text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, {}, text);
        return model.handleKey(&event);
    };
    // No snapshot: the list is empty.
    EXPECT_TRUE(press(Qt::Key_Down));
    EXPECT_EQ(model.cursor(), std::nullopt);
    model.rebuild();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.snapshot().has_value(); }, 10'000));

    // Without a cursor, Up enters at the last project and Down at the first. Down on the last one
    // stays there and does not wrap around.
    press(Qt::Key_Up);
    EXPECT_EQ(model.cursor(), QString("c"));
    press(Qt::Key_Down);
    EXPECT_EQ(model.cursor(), QString("c"));
    model.setCursor(std::nullopt);
    press(Qt::Key_Down);
    EXPECT_EQ(model.cursor(), QString("a"));

    computations = 0;
    // Space adds the project under the cursor to the filter and a second press removes it; each
    // press computes once, hence 2.
    press(Qt::Key_Space, " ");
    EXPECT_EQ(model.filter(), QSet<QString>{"a"});
    press(Qt::Key_Space, " ");
    EXPECT_TRUE(model.filter().isEmpty());
    EXPECT_EQ(computations, 2);

    // Backspace on an empty filter changes nothing and computes nothing.
    EXPECT_TRUE(press(Qt::Key_Backspace));
    EXPECT_EQ(computations, 2);
    model.toggleFilter("b");
    EXPECT_TRUE(press(Qt::Key_Backspace));
    EXPECT_TRUE(model.filter().isEmpty());

    EXPECT_TRUE(press(Qt::Key_S, "s"));
    EXPECT_EQ(model.sort(), ProjectSort::name);
    // Two more presses complete a cycle of three orders, from name back to count.
    press(Qt::Key_S, "s");
    press(Qt::Key_S, "s");
    EXPECT_EQ(model.sort(), ProjectSort::count);

    // A cursor whose project left the list starts over at the first.
    model.setCursor(QString("gone"));
    press(Qt::Key_Down);
    EXPECT_EQ(model.cursor(), QString("a"));

    // Space without a cursor is taken and does nothing.
    model.setCursor(std::nullopt);
    computations = 0;
    EXPECT_TRUE(press(Qt::Key_Space, " "));
    EXPECT_EQ(computations, 0);
}

}  // namespace
}  // namespace quenmar
