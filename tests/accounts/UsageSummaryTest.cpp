#include "accounts/UsageSummary.h"
#include "ui/Localization.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using quenmar::CachedUsage;
using quenmar::TimePoint;
using quenmar::Usage;
using quenmar::usageSummaryText;
using quenmar::usageWindowText;
using quenmar::epochs::atUnixSeconds;

namespace {

TEST(UsageSummaryTest, WindowsAndAge)
{
    quenmar::Localization::apply(quenmar::Localization::Language::de);
    const QTimeZone berlin("Europe/Berlin");
    const TimePoint now = atUnixSeconds(1'799'830'800);  // a Wednesday, 10:00 in Berlin
    const CachedUsage figures{Usage{42, 13, 80, std::nullopt, now + 7h + 30min}, now - 3min};

    const struct {
        std::optional<CachedUsage> figures;
        bool session;
        QString text;
    } cases[] = {
        {figures, true, QStringLiteral("5h 42% · 7d 13% bis 17:30 · vor 3 min")},
        {figures, false, QStringLiteral("7d 13% bis 17:30 · vor 3 min")},
        {CachedUsage{Usage{std::nullopt, std::nullopt, 80, std::nullopt, std::nullopt}, now}, true, QString()},
        {CachedUsage{Usage{5, std::nullopt, std::nullopt, now - 1s, std::nullopt}, now - 59s}, true,
         QStringLiteral("5h frei · gerade eben")},
        {CachedUsage{Usage{std::nullopt, 99, std::nullopt, std::nullopt, now - 1s}, now + 1h}, true,
         QStringLiteral("7d frei · gerade eben")},
        {CachedUsage{Usage{1, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, now - 2h - 5s}, true,
         QStringLiteral("5h 1% · vor 120 min")},
        {std::nullopt, true, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(usageSummaryText(c.figures, c.session, now, berlin), c.text) << c.text.toStdString();

    EXPECT_EQ(usageWindowText("7d", std::nullopt, now + 1h, now, berlin), QString());
    const QString tomorrow = usageWindowText("7d", 50, now + 26h, now, berlin);
    EXPECT_TRUE(tomorrow.startsWith(QStringLiteral("7d 50% bis Do"))) << tomorrow.toStdString();
}

}  // namespace
