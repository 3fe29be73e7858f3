/*
 * Pins the wording, rounding and colour choice of the texts in the status bar. The functions under
 * test take their input as arguments, including the current time, so limits can be checked to the
 * second. What is not passed in is the language and the theme, which come from the application's
 * current setting. A test that changes the language therefore has to put it back.
 */
#include "statusbar/BarText.h"

#include "ui/ColorMath.h"
#include "ui/ColorTheme.h"
#include "ui/Localization.h"
#include "ui/UiFixture.h"

#include <gtest/gtest.h>

#include <array>

namespace quenmar {
namespace {

using namespace std::chrono_literals;
using test::UiTest;

class BarTextTest : public UiTest {};

TEST_F(BarTextTest, CountsSummaryListsEveryStateButErrorsOnlyWhenThereAreSome)
{
    EXPECT_EQ(barText::countsSummary({}), QStringLiteral("0 arbeiten, 0 warten, 0 fertig, 0 getrennt · 0 Sessions"));
    // The total includes the failed sessions: 2 + 1 + 3 + 1 + 4 = 11. In the line above, the part
    // about errors is left out, while the other zeros stay.
    EXPECT_EQ(barText::countsSummary({.running = 2, .waiting = 1, .idle = 3, .error = 1, .detached = 4}),
              QStringLiteral("2 arbeiten, 1 warten, 3 fertig, 1 mit Fehler, 4 getrennt · 11 Sessions"));
}

TEST_F(BarTextTest, CountTextsOnlyForCountsAboveZero)
{
    // The arguments are running, waiting and failed. A zero is skipped without leaving a gap, so
    // 3, 0, 1 gives two texts.
    EXPECT_EQ(barText::countWords(3, 0, 1), (QStringList{"3 ARBEITEN", "1 FEHLER"}));
    EXPECT_EQ(barText::countBadges(3, 2, 0), (QStringList{"3A", "2W"}));
    EXPECT_TRUE(barText::countWords(0, 0, 0).isEmpty());
}

TEST_F(BarTextTest, UsageAgeOnlyAfterTenMinutes)
{
    const TimePoint now{std::chrono::seconds{1'800'000'000}};
    EXPECT_EQ(barText::usageAgeMinutes(std::nullopt, now), std::nullopt);
    // Exactly ten minutes still counts as fresh. From then on minutes are cut off, not rounded:
    // 3659 seconds are 60 minutes, although one second short of 61.
    EXPECT_EQ(barText::usageAgeMinutes(now - 600s, now), std::nullopt);
    EXPECT_EQ(barText::usageAgeMinutes(now - 601s, now), 10);
    EXPECT_EQ(barText::usageAgeMinutes(now - 3659s, now), 60);
}

TEST_F(BarTextTest, UsageColourAgainstFixedLimitsOrThePace)
{
    const ColorTheme theme = ColorTheme::current();
    struct Case {
        qint64 percent;
        std::optional<qint64> plan;
        QColor expected;
    };
    // Without a plan the limits are fixed: error from 90, waiting from 70, idle below. With a plan
    // of 50, anything above it is an error, 45 to 50 is waiting and 44 is idle, so the fixed
    // limits no longer count.
    for (const Case& c : {Case{90, {}, theme.error}, Case{89, {}, theme.waiting}, Case{70, {}, theme.waiting},
                          Case{69, {}, theme.idle}, Case{51, 50, theme.error}, Case{50, 50, theme.waiting},
                          Case{45, 50, theme.waiting}, Case{44, 50, theme.idle}})
        EXPECT_EQ(barText::usageColor(c.percent, c.plan), c.expected) << c.percent << " plan " << c.plan.value_or(-1);
}

TEST_F(BarTextTest, UsageRowTexts)
{
    // `pct` and `plan` start out empty, which means not known and differs from 0.
    UsageRow row{.name = "7d", .label = "Woche"};
    EXPECT_EQ(barText::usageRowText(row), QStringLiteral("Woche: Nutzung nicht abrufbar"));
    row.pct = 42;
    EXPECT_EQ(barText::usageRowText(row), QStringLiteral("Woche: 42 % verbraucht"));
    row.plan = 57;
    EXPECT_EQ(barText::usageRowText(row), QStringLiteral("Woche: 42 % verbraucht, 57 % nach Plan"));
    // A label that looks like a placeholder is not filled in again.
    row.label = "%2";
    // Filling in the label first and the numbers in a later call would replace this "%2" with a
    // number.
    EXPECT_EQ(barText::usageRowText(row), QStringLiteral("%2: 42 % verbraucht, 57 % nach Plan"));
}

TEST_F(BarTextTest, ResetSuffixOnlyForAResetToCome)
{
    const TimePoint now{std::chrono::seconds{1'800'000'000}};
    EXPECT_EQ(barText::resetSuffix(now - 1s, now), QString());
    // A reset due at this very moment counts as past, just like an unknown one.
    EXPECT_EQ(barText::resetSuffix(now, now), QString());
    EXPECT_EQ(barText::resetSuffix(std::nullopt, now), QString());
    // Just the start and the end are compared. Durations are cut to whole units: 3 h 10 min gives
    // 3 hours, 90 s one minute and 50 h two days.
    const QString suffix = barText::resetSuffix(now + 3h + 10min, now);
    EXPECT_TRUE(suffix.startsWith(QStringLiteral(" · Reset "))) << suffix.toStdString();
    EXPECT_TRUE(suffix.endsWith(QStringLiteral(" (in 3 Std.)"))) << suffix.toStdString();
    EXPECT_EQ(barText::relativeText(now + 90s, now), QStringLiteral("in 1 Min."));
    EXPECT_EQ(barText::relativeText(now + 50h, now), QStringLiteral("in 2 Tg."));
}

TEST_F(BarTextTest, EnglishTexts)
{
    Localization::apply(Settings::Language::en);
    const TimePoint now{std::chrono::seconds{1'800'000'000}};
    EXPECT_EQ(barText::countsSummary({.running = 1, .error = 2}),
              QStringLiteral("1 working, 0 waiting, 0 done, 2 failed, 0 detached · 3 sessions"));
    EXPECT_EQ(barText::relativeText(now + 3h, now), QStringLiteral("in 3 hr."));
    EXPECT_EQ(barText::usageRowText({.name = "5h", .pct = 12, .label = "5h"}), QStringLiteral("5h: 12 % used"));
    // The language outlives the test object, and the other tests expect German.
    Localization::apply(Settings::Language::de);
}

TEST_F(BarTextTest, ChipWidthCountsGapsOnlyBetweenTexts)
{
    const StyledText a = barText::styled("abc", false, 11, Qt::white);
    const StyledText b = barText::styled("defgh", true, 11, Qt::white);
    // A chip without texts still has its padding of 20. Two texts add one gap of 5, so there is
    // none before the first or after the last.
    EXPECT_EQ(barText::chipWidth({}), 20);
    EXPECT_DOUBLE_EQ(barText::chipWidth({a}), 20 + barText::width(a));
    EXPECT_DOUBLE_EQ(barText::chipWidth({a, b}), 20 + barText::width(a) + barText::width(b) + 5);
}

TEST_F(BarTextTest, ErrorColourReadsOnTheWellInEveryTheme)
{
    for (const ColorTheme& theme : ColorTheme::builtIn()) {
        // The error colour is worked out from the current theme, so the theme has to be applied
        // before it is asked for.
        applyLook(theme.id, 1);
        // The well is nearly black in light themes too, so a red chosen for a light surface would
        // not do by itself.
        const std::array well{ColorMath::of(theme.dark ? QColor(5, 5, 5) : QColor(13, 13, 12))};
        EXPECT_TRUE(ColorMath::of(barText::readableErrorColor()).reaches(well, 4.49)) << theme.id.toStdString();
    }
}

}  // namespace
}  // namespace quenmar
