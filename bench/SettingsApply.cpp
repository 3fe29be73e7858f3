// One step of a live font-size slider in the settings (the write, the
// after-change step with its apply, and the repaint of the window) beside the
// menu's "font bigger" command (write, apply, repaint), over 20 tiles of
// running shells. Prints the median and the slowest of the runs in
// milliseconds and their ratio. Then, in the open settings overlay, 40 keys
// typed into the editor field (each key with what it repaints) beside one
// repaint of that field's row.
#include "app/AppDelegate.h"
#include "app/MenuCommands.h"
#include "model/Settings.h"
#include "sessions/AttachManager.h"
#include "settings/IntSlider.h"
#include "settings/SessionsSettings.h"
#include "settings/SettingRow.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsView.h"
#include "ui/OverlayPanel.h"
#include "ui/PathField.h"
#include "ui/SheetPresenter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMainWindow>
#include <QSlider>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace quenmar;

namespace {

// Starts the application's own delegate in a temporary home with prepared sessions, waits until
// all shells are attached, then times slider and menu steps in turn on the same window. Both paths
// end in a synchronous repaint, so the samples include painting. Afterwards typingCase opens the
// settings overlay in the same running application and times keys and row repaints there. The
// order matters: environment and session file must be in place before the delegate is built, and
// the shells must run before anything is timed.
constexpr int kTiles = 20;
// Unset, non-numeric, zero or negative values of BENCH_RUNS all fall back to 40, so figures()
// never gets an empty list.
const int kRuns = qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 40;

// Tests the condition between short rounds of event processing, and once more at the end, so a
// condition that turns true in the last round still counts. Callers that pass a condition that is
// always false use it as a fixed pause with a live event loop.
bool waitFor(const std::function<bool()>& done, int limitMs = 30'000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return done();
}

// Writes one entry per key, with the key as both id and name. The same keys go into the workspace
// selection in main, so the two lists have to match.
void writeSessions(const QString& dataFolder, const QString& cwd, const QStringList& keys)
{
    QDir().mkpath(dataFolder);
    QJsonArray list;
    for (const QString& key : keys)
        list.append(QJsonObject{{"id", key}, {"cwd", cwd}, {"startedAt", 1.7e12}, {"sessionId", ""}, {"name", key}});
    QFile file(dataFolder + "/sessions.json");
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(list).toJson());
}

struct Figures {
    double median = 0;
    double slowest = 0;
};

// Sorts its own copy and needs at least one value. With 40 runs the median is index 20, the upper
// of the two middle values, and the slowest is the last.
Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// Processor time used by all threads of the process, not only the caller. The absolute value means
// little; callers subtract two readings. A reading of 2 s and 500,000,000 ns becomes 2500 ms.
double processorMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// One key into the focused widget as the window system delivers it, then
// whatever that makes the loop do, the repaint included.
void typeKey(QChar c)
{
    // Needs a widget with focus, which is why typingCase waits for the field to have it before the
    // first key.
    QWidget* focus = QApplication::focusWidget();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    // sendEvent returns after the widget has handled the key. Work the widget only posted, such as
    // an update, waits for processEvents below, which keeps it inside the caller's timing.
    QCoreApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(focus, &release);
    QCoreApplication::processEvents();
}

// 40 characters typed into the overlay's editor field beside one repaint of
// its row.
int typingCase(AppDelegate& delegate)
{
    int applies = 0;
    delegate.menuCommands().menuSettings();
    OverlayPanel* overlay = delegate.sheets().overlay();
    SettingsView* view = overlay ? overlay->findChild<SettingsView*>() : nullptr;
    SessionsSettings* sessions = view ? view->findChild<SessionsSettings*>() : nullptr;
    // Each lookup above passes a null on, so this one test covers a missing overlay, view or
    // sessions page.
    if (!sessions) {
        std::fprintf(stderr, "bench_settings_apply: the settings overlay did not open\n");
        return 1;
    }
    // Copied before the member is replaced; the wrapper counts the call and then runs this copy,
    // so typing still costs a full apply wherever one is triggered.
    const auto apply = view->model().onApply;
    view->model().onApply = [&applies, apply] {
        ++applies;
        apply();
    };
    // Half a second for work left over from opening the overlay, so it does not land in the first
    // keys.
    waitFor([] { return false; }, 500);
    PathField* field = sessions->editorField();
    QWidget* row = field;
    // Climbs from the field to the SettingRow around it. The loop would end at null without such
    // an ancestor, and the repaints below need one.
    while (row && !qobject_cast<SettingRow*>(row))
        row = row->parentWidget();
    field->setFocus(Qt::OtherFocusReason);
    waitFor([&] { return QApplication::focusWidget() == field; });

    // The text has 38 characters and 40 keys are typed, so the index wraps and the last two keys
    // are "c" and "o" again.
    const QString text = QStringLiteral("code --wait --new-window --goto %f:%l ");
    std::vector<double> keyMs, rowMs;
    const double cpuBefore = processorMs();
    for (int i = 0; i < 40; ++i) {
        QElapsedTimer timer;
        timer.start();
        typeKey(text[i % text.size()]);
        keyMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    // Read before the row repaints, so neither this figure nor the count of applies below includes
    // them.
    const double cpuKeys = processorMs() - cpuBefore;
    const int appliesWhileTyping = applies;
    for (int i = 0; i < 40; ++i) {
        QElapsedTimer timer;
        timer.start();
        // repaint() paints before it returns, whereas update() would only schedule it and leave
        // the timer with nothing to measure.
        row->repaint();
        rowMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    const Figures k = figures(keyMs), r = figures(rowMs);
    std::printf("40 keys into the editor field, milliseconds per key (median / slowest)\n");
    std::printf("key typed (event, what it repaints):       %8.2f / %8.2f\n", k.median, k.slowest);
    std::printf("one repaint of the field's row:            %8.2f / %8.2f\n", r.median, r.slowest);
    std::printf("ratio of medians: %.2f (target at most 1); processor time for the 40 keys %.1f ms; "
                "settings applied while typing: %d\n",
                k.median / r.median, cpuKeys, appliesWhileTyping);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    // Set before QApplication and the settings exist, so paths derived from these variables lead
    // into the temporary folder and not to the user's own files.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/.cache").toUtf8());
    QApplication application(argc, argv);

    QStringList keys;
    for (int i = 1; i <= kTiles; ++i)
        keys.append(QStringLiteral("shell-%1").arg(i));
    writeSessions(home.path() + "/.local/share/de.ostrel.quenmar", home.path(), keys);
    quenmarSettingsDefaults().setValue("workspace.selected", keys);
    quenmarSettingsDefaults().setValue("checkForUpdates", false);

    AppDelegate delegate;
    delegate.restoreWindows();
    // /bin/false exits at once with a failure status, so no real command line tool runs. The
    // shells get /bin/sh and only the three variables given here.
    delegate.startServicesWith(ClaudeCLI(QStringLiteral("/bin/false"), {{"SHELL", "/bin/sh"},
                                                                       {"PATH", qEnvironmentVariable("PATH")},
                                                                       {"HOME", home.path()}}));
    QMainWindow* window = delegate.mainWindow();
    window->resize(1600, 1000);
    window->show();
    // The manager may not exist yet, so it is tested first on every pass. If fewer than 20
    // terminals are there after 30 s, the program gives up before timing.
    if (!waitFor([&] { return delegate.attachManager() && delegate.attachManager()->terminalKeys().size() == kTiles; })) {
        std::fprintf(stderr, "bench_settings_apply: the %d shells did not start\n", kTiles);
        return 1;
    }
    waitFor([] { return false; }, 500);

    SettingsModel model;
    model.onApply = [&delegate] { delegate.settingsApplied(); };
    // The slider writes through the model's binding, so its step runs.
    IntSlider bound(model.binding(&Settings::terminalFontSize, &Settings::setTerminalFontSize),
                    {6, 72, 1, 1, QStringLiteral("pt"), true});

    std::vector<double> sliderMs, menuMs;
    for (int run = 0; run < kRuns; ++run) {
        // Even runs step up and odd runs step down, so the size does not creep towards an end of
        // the slider's range, where a step would change nothing and the revision would not move.
        const int direction = run % 2 == 0 ? 1 : -1;
        QElapsedTimer timer;

        timer.start();
        // Read before the action, since the write may raise the revision while triggerAction is
        // still running.
        const int revision = model.revision();
        bound.slider()->triggerAction(direction > 0 ? QAbstractSlider::SliderSingleStepAdd
                                                    : QAbstractSlider::SliderSingleStepSub);
        // Returns at once if the revision has already moved. Otherwise every pass includes the 2
        // ms sleep of waitFor, which then counts in the slider's sample.
        waitFor([&] { return model.revision() == revision + 1; });
        window->repaint();
        sliderMs.push_back(timer.nsecsElapsed() / 1e6);
        // Outside the timed part: the sample is already stored and the timer restarts below.
        bound.refresh();

        timer.restart();
        if (direction > 0)
            delegate.menuCommands().menuFontBigger();
        else
            delegate.menuCommands().menuFontSmaller();
        QCoreApplication::processEvents();
        window->repaint();
        menuMs.push_back(timer.nsecsElapsed() / 1e6);
        // The menu changed the size without going through the slider, so the slider takes up the
        // new value before the next run steps from it.
        bound.refresh();
    }
    const Figures s = figures(sliderMs), m = figures(menuMs);
    std::printf("%d tiles, %d runs, milliseconds per step (median / slowest)\n", kTiles, kRuns);
    std::printf("settings slider step (write, apply, repaint): %8.2f / %8.2f\n", s.median, s.slowest);
    std::printf("menu font bigger     (write, apply, repaint): %8.2f / %8.2f\n", m.median, m.slowest);
    std::printf("ratio of medians: %.2f (target at most 2)\n", s.median / m.median);
    // The exit code comes from typingCase, which fails only if the overlay did not open; missing a
    // printed target does not change it.
    return typingCase(delegate);
}
