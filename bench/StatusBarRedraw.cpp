// One whole redraw of a 1400-point status bar, fitting included: with every
// piece, the account key and three usage runs counting towards new figures
// (the bar redraws every frame for half a second after a usage change),
// beside the same bar without accounts and usage. Prints the median and the
// slowest run in microseconds, at interface scales 1 and 1.5.
#include "core/Clock.h"
#include "model/Settings.h"
#include "model/SettingsDefaults.h"
#include "statusbar/StatusBarView.h"
#include "ui/ThemeNotifier.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quenmar;
using namespace std::chrono_literals;

namespace {

const int kRuns = qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 500;
constexpr double kWidth = 1400;

void loadEverything(StatusBarView& bar)
{
    bar.counts = {.running = 3, .waiting = 2, .idle = 4, .error = 0, .detached = 1};
    bar.waitingCount = 2;
    bar.detachableCount = 4;
    bar.updateAvailable = UpdateManifest{"2.4.0", "https://example.org/2.4.0", "", {}};
    bar.tip = QStringLiteral("Strg+Umschalt+W springt zur nächsten wartenden Session");
    bar.versionWarning = QStringLiteral("claude 1.0.3 ist älter als 2.0.0");
    bar.extensionItems = {{"git", "main ↑2", ThemeColor::ok, "status"},
                          {"todo", "3 offen", ThemeColor::warn, std::nullopt},
                          {"ci", "Build grün", ThemeColor::accent, "runs"}};
}

void loadAccounts(StatusBarView& bar)
{
    bar.accounts = {{"A", "Arbeit", false, "5h 12% · 7d 30%"}, {"B", "entwicklung@beispiel-firma.de", true, ""}};
    const TimePoint now = Clock::system().now();
    bar.setUsage(Usage{10, 20, 5, now + 2h, now + 108h});
    bar.usageMeasured = now;
}

// Each run starts a new usage change, so the figures are mid-animation.
std::vector<double> redraws(bool accounts)
{
    StatusBarView bar;
    loadEverything(bar);
    Settings::setBarUsageSession(accounts);
    Settings::setBarUsageWeekly(accounts);
    Settings::setBarUsageFable(accounts);
    if (accounts)
        loadAccounts(bar);
    const double scale = currentUIScale();
    QImage image(int(kWidth * scale), int(StatusBarView::logicalHeight * scale), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> runs;
    QElapsedTimer timer;
    for (int run = 0; run < kRuns; ++run) {
        if (accounts) {
            const TimePoint now = Clock::system().now();
            bar.setUsage(Usage{40 + run % 2 * 20, 52 - run % 2, 12, now + 2h, now + 108h});
        }
        timer.start();
        QPainter painter(&image);
        painter.scale(scale, scale);
        bar.drawBar(painter, kWidth, StatusBarView::logicalHeight);
        painter.end();
        runs.push_back(double(timer.nsecsElapsed()) / 1e3);
    }
    std::sort(runs.begin(), runs.end());
    return runs;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QApplication application(argc, argv);
    SettingsDefaults settings(home.path() + QStringLiteral("/bench.json"));
    SettingsDefaults::Redirect redirect(settings);
    for (const double scale : {1.0, 1.5}) {
        Settings::setUIScale(scale);
        ThemeNotifier::instance().applySettings();
        for (const bool accounts : {true, false}) {
            const std::vector<double> runs = redraws(accounts);
            std::printf("status bar redraw, scale %.1f, %-32s median %7.1f µs, slowest %7.1f µs (%d runs)\n", scale,
                        accounts ? "every piece, accounts and usage:" : "without accounts and usage:",
                        runs[runs.size() / 2], runs.back(), kRuns);
        }
    }
    return 0;
}
