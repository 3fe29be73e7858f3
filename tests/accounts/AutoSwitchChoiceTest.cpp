#include "accounts/AutoSwitchChoice.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using quenmar::Account;
using quenmar::AutoSwitchChoice;
using quenmar::CachedUsage;
using quenmar::TimePoint;
using quenmar::Usage;

namespace {

const TimePoint now = quenmar::epochs::atUnixSeconds(1'800'000'000);

// An account whose seven-day window resets in an hour (pace 100).
Account withFigures(const QString& id, std::optional<qint64> session, std::optional<qint64> weekly,
                    std::optional<QString> tier = std::nullopt)
{
    return Account{id, id, std::nullopt, std::nullopt,
                   CachedUsage{Usage{session, weekly, std::nullopt, std::nullopt, now + 1h}, now}, tier};
}

TEST(AutoSwitchChoiceTest, Loads)
{
    EXPECT_EQ(AutoSwitchChoice::activeLoad(Usage{99, 20, 100, std::nullopt, std::nullopt}, true), 20);
    EXPECT_EQ(AutoSwitchChoice::activeLoad(Usage{100, 20, std::nullopt, std::nullopt, std::nullopt}, true), 100);
    EXPECT_EQ(AutoSwitchChoice::activeLoad(Usage{99, 20, std::nullopt, std::nullopt, std::nullopt}, false), 99);
    EXPECT_EQ(AutoSwitchChoice::accountLoad(withFigures("U", 99, 20, "default_claude_max_20x"), now), 20);
    EXPECT_EQ(AutoSwitchChoice::accountLoad(Account{"N", "", {}, {}, {}, {}}, now), 0);
    EXPECT_EQ(AutoSwitchChoice::weeklyHeadroom(Account{"N", "", {}, {}, {}, {}}, now), 100);
    Account reset = withFigures("R", 95, 80);
    reset.usage->figures.sessionResets = now - 1s;
    reset.usage->figures.weeklyResets = now - 1s;
    EXPECT_EQ(AutoSwitchChoice::accountLoad(reset, now), 0) << "passed resets count as fresh windows";
}

TEST(AutoSwitchChoiceTest, LimitCandidateNeedsTheMarginAndTestsOnlyTheBest)
{
    const struct {
        QList<Account> accounts;
        std::optional<QString> chosen;
    } cases[] = {
        {{withFigures("A", 92, 0), withFigures("B", 0, 83)}, std::nullopt},
        {{withFigures("A", 92, 0), withFigures("B", 0, 82)}, "B"},
        // Equal headroom: the earlier is kept, and when it fails the later is not tried.
        {{withFigures("A", 92, 0), withFigures("B", 85, 50), withFigures("C", 0, 50)}, std::nullopt},
        {{withFigures("A", 92, 0), withFigures("C", 0, 50), withFigures("B", 85, 50)}, "C"},
        // The five-hour test: at the threshold a normal account is out, an Ultra one below 100 is in.
        {{withFigures("A", 92, 0), withFigures("B", 90, 0), withFigures("C", 0, 70)}, "C"},
        {{withFigures("A", 92, 0), withFigures("B", 99, 0, "MAX_20X"), withFigures("C", 0, 70)}, "B"},
        {{withFigures("A", 92, 0), Account{"N", "", {}, {}, {}, {}}}, "N"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutoSwitchChoice::limitCandidate(c.accounts, "A", 92, 90, 10, now), c.chosen)
            << c.accounts.size() << " " << c.accounts.value(1).id.toStdString();
}

TEST(AutoSwitchChoiceTest, PaceCandidateAndTheWholeRule)
{
    const QList<Account> ahead{withFigures("A", 0, 0), withFigures("B", std::nullopt, 110)};  // headroom −10
    EXPECT_EQ(AutoSwitchChoice::paceCandidate(ahead, "A", -20, 90, 10, now), "B");
    EXPECT_EQ(AutoSwitchChoice::paceCandidate(ahead, "A", -19, 90, 10, now), std::nullopt);

    const QList<Account> accounts{withFigures("A", 0, 0), withFigures("B", 0, 20)};
    const Usage near{95, 10, std::nullopt, std::nullopt, std::nullopt};
    const Usage calm{10, 10, std::nullopt, std::nullopt, now + 1h};  // gap 90
    const Usage fast{10, 95, std::nullopt, std::nullopt, now + 6 * 24h + 1h};  // pace 14, gap −81
    EXPECT_EQ(AutoSwitchChoice::target(accounts, "A", near, 90, false, now), "B");
    EXPECT_EQ(AutoSwitchChoice::target(accounts, "A", calm, 90, true, now), std::nullopt);
    EXPECT_EQ(AutoSwitchChoice::target(accounts, "A", fast, 96, false, now), std::nullopt);
    EXPECT_EQ(AutoSwitchChoice::target(accounts, "A", fast, 96, true, now), "B");
}

}  // namespace
