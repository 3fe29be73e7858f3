// Keystroke to screen: a key sent with XTEST into a focused terminal running
// `cat`, timed until the region around the cursor read back with XGetImage
// shows the echo. Each key ("x", then BackSpace to take it away again)
// follows a quiet spell, as typing does. Two cases, each beside its anchor
// on the same private Xvfb, the keys going to one and the other in turns of
// a few at a time, so both meet the same load:
// - one terminal alone, beside xterm;
// - the case the users meet: the terminal with the keyboard among nineteen
//   more of the same window running the busy-tiles spinner
//   (BusyWorkspace.h), beside xterm alone and a tmux pane in xterm among
//   nineteen busy ones;
// - the terminal with the keyboard beside 1, 5 and 19 tiles printing
//   without end (`yes` in 1 MiB writes: a build log, `npm install` in
//   several sessions at once), beside a tmux pane in xterm among as many
//   flooding panes.
// Prints the median and the spread in milliseconds, the ratios of the
// medians and of the 90th percentiles, and how many keys showed no echo
// within two seconds (counted as two seconds in the figures).
#include "BusyWorkspace.h"
#include "VirtualDisplay.h"

#include "model/SettingsDefaults.h"
#include "terminal/TerminalView.h"
#include "ui/OverlayScrollStyle.h"
#include "ui/ThemeNotifier.h"

#include "support/TempHome.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quenmar;
using namespace quenmar::bench;

namespace {

const int kSamples = qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 80;
constexpr int kTurn = 10;  // keys to one side before the other's turn
constexpr int kWarmUp = 4;
constexpr int kTiles = 20;
constexpr auto kQuiet = std::chrono::milliseconds(60);
constexpr double kGiveUpMs = 2000;
// Clears the screen, so the cursor stands in the top left corner, and echoes.
const QString kCat = u"printf '\\033[H\\033[2J'; exec cat"_qs;
const QString kFlood = u"yes | dd bs=1M iflag=fullblock status=none"_qs;

// Where to look: a window and a rectangle in it around the cursor.
struct Target {
    Window window = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

std::string grab(Display* display, const Target& target)
{
    XImage* image = XGetImage(display, target.window, target.x, target.y, unsigned(target.width),
                              unsigned(target.height), AllPlanes, ZPixmap);
    if (!image)
        return {};
    std::string bytes(image->data, size_t(image->bytes_per_line) * size_t(image->height));
    XDestroyImage(image);
    return bytes;
}

void focus(Display* display, Window window)
{
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 20, 20, &x, &y, &child);
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// Milliseconds from each of `count` keys to its echo; a key whose echo
// never showed counts as the time given up after.
std::vector<double> measure(Display* display, const Target& target, int count, int& key)
{
    focus(display, target.window);
    const KeyCode keys[2] = {XKeysymToKeycode(display, XK_x), XKeysymToKeycode(display, XK_BackSpace)};
    std::vector<double> times;
    for (int i = 0; i < count; ++i, ++key) {
        const std::string before = grab(display, target);
        const auto sent = std::chrono::steady_clock::now();
        const auto elapsedMs = [&] {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
        };
        XTestFakeKeyEvent(display, keys[key % 2], True, CurrentTime);
        XTestFakeKeyEvent(display, keys[key % 2], False, CurrentTime);
        XFlush(display);
        std::optional<double> echoed;
        while (!echoed && elapsedMs() < kGiveUpMs) {
            if (grab(display, target) != before)
                echoed = elapsedMs();
        }
        times.push_back(echoed.value_or(kGiveUpMs));
        std::this_thread::sleep_for(kQuiet);
    }
    return times;
}

// Keys to the targets in turns; each one's times.
std::vector<std::vector<double>> interleave(const char* displayName, const std::vector<Target>& targets)
{
    std::vector<std::vector<double>> times(targets.size());
    Display* display = XOpenDisplay(displayName);
    if (!display)
        return times;
    std::vector<int> keys(targets.size(), 0);
    for (std::size_t t = 0; t < targets.size(); ++t)
        measure(display, targets[t], kWarmUp, keys[t]);
    for (int done = 0; done < kSamples; done += kTurn) {
        for (std::size_t t = 0; t < targets.size(); ++t) {
            const std::vector<double> turn = measure(display, targets[t], std::min(kTurn, kSamples - done), keys[t]);
            times[t].insert(times[t].end(), turn.begin(), turn.end());
        }
    }
    XCloseDisplay(display);
    return times;
}

// Sends the keys and reads the screen from a process of its own in a
// session of its own: a thread of this process polling the screen would
// take the processor from the terminal it measures, and the desktop
// schedules each program it starts on its own, as the anchors are here.
class Driver {
public:
    // Forks while this process has no other thread yet.
    explicit Driver(const char* displayName)
    {
        int requests[2];
        int answers[2];
        if (pipe2(requests, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            ::close(requests[1]);
            ::close(answers[0]);
            setsid();
            serve(displayName, requests[0], answers[1]);
            _exit(0);
        }
        ::close(requests[0]);
        ::close(answers[1]);
        m_requests = fdopen(requests[1], "w");
        m_answers = answers[0];
    }
    ~Driver()
    {
        if (m_requests)
            std::fclose(m_requests);
        if (m_answers >= 0)
            ::close(m_answers);
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Each target's times, the event loop running meanwhile.
    std::vector<std::vector<double>> measure(const std::vector<Target>& targets)
    {
        std::vector<std::vector<double>> times(targets.size());
        if (!m_requests)
            return times;
        std::fprintf(m_requests, "%zu\n", targets.size());
        for (const Target& t : targets)
            std::fprintf(m_requests, "%lu %d %d %d %d\n", t.window, t.x, t.y, t.width, t.height);
        std::fflush(m_requests);
        QByteArray answer;
        QSocketNotifier readable(m_answers, QSocketNotifier::Read);
        QObject::connect(&readable, &QSocketNotifier::activated, [&] {
            char buffer[4096];
            const ssize_t n = ::read(m_answers, buffer, sizeof buffer);
            if (n > 0)
                answer.append(buffer, n);
            if (n <= 0 || answer.count('\n') >= qsizetype(targets.size()))
                QApplication::quit();
        });
        QApplication::exec();
        const QList<QByteArray> lines = answer.split('\n');
        for (std::size_t t = 0; t < targets.size() && qsizetype(t) < lines.size(); ++t)
            for (const QByteArray& value : lines[qsizetype(t)].split(' '))
                if (!value.isEmpty())
                    times[t].push_back(value.toDouble());
        return times;
    }

private:
    static void serve(const char* displayName, int requests, int answers)
    {
        FILE* in = fdopen(requests, "r");
        FILE* out = fdopen(answers, "w");
        std::size_t count = 0;
        while (std::fscanf(in, "%zu", &count) == 1) {
            std::vector<Target> targets(count);
            for (Target& t : targets)
                std::fscanf(in, "%lu %d %d %d %d", &t.window, &t.x, &t.y, &t.width, &t.height);
            for (const std::vector<double>& times : interleave(displayName, targets)) {
                for (const double time : times)
                    std::fprintf(out, "%.3f ", time);
                std::fprintf(out, "\n");
            }
            std::fflush(out);
        }
    }

    pid_t m_pid = -1;
    FILE* m_requests = nullptr;
    int m_answers = -1;
};

struct Figures {
    double median = 0, low = 0, high = 0, highest = 0;
    size_t count = 0;
    size_t lost = 0;  // no echo within kGiveUpMs
};

Figures figures(std::vector<double> times)
{
    if (times.empty())
        return {};
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) { return times[size_t(q * double(times.size() - 1))]; };
    const auto lost = size_t(std::count_if(times.begin(), times.end(), [](double t) { return t >= kGiveUpMs; }));
    return {at(0.5), at(0.1), at(0.9), times.back(), times.size(), lost};
}

void print(const char* name, const Figures& f)
{
    std::printf("  %-34s median %7.2f ms   10%%–90%% %7.2f – %7.2f ms   max %7.2f ms   (%zu keys, %zu not shown "
                "within %.0f ms)\n",
                name, f.median, f.low, f.high, f.highest, f.count, f.lost, kGiveUpMs);
}

void ratio(const Figures& quenmar, const char* anchorName, const Figures& anchor)
{
    if (quenmar.count && anchor.count)
        std::printf("  ratio to %s: median %.2f×, 90th percentile %.2f×\n", anchorName, quenmar.median / anchor.median,
                    quenmar.high / anchor.high);
}

// A top-level window found by its title.
Window findWindow(Display* display, const char* title)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            XWindowAttributes attributes;
            if (XFetchName(display, children[i], &name) && name) {
                if (std::strcmp(name, title) == 0 && XGetWindowAttributes(display, children[i], &attributes) &&
                    attributes.map_state == IsViewable)
                    found = children[i];
                XFree(name);
            }
        }
        if (children)
            XFree(children);
        if (found)
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

Window findWindow(const char* displayName, const char* title)
{
    Display* display = XOpenDisplay(displayName);
    const Window window = display ? findWindow(display, title) : 0;
    if (display)
        XCloseDisplay(display);
    return window;
}

// xterm running cat, at the given place.
pid_t startXterm(const char* title, const QString& geometry)
{
    return spawn({u"xterm"_qs, u"-T"_qs, QString::fromLatin1(title), u"-fa"_qs, u"JetBrains Mono"_qs, u"-fs"_qs,
                  u"12"_qs, u"-geometry"_qs, geometry, u"-e"_qs, u"cat"_qs});
}

// The terminal's top left cells, in its window's coordinates.
Target around(const TerminalView& terminal)
{
    const QPoint origin = terminal.viewport()->mapTo(terminal.window(), QPoint(0, 0));
    return {Window(terminal.window()->winId()), origin.x(), origin.y(), int(terminal.cellSize().width() * 20),
            int(terminal.cellSize().height() * 2)};
}

bool waitExposed(QWidget& window)
{
    QElapsedTimer shown;
    shown.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && shown.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return window.windowHandle() && window.windowHandle()->isExposed();
}

void oneTile(Driver& driver, const char* displayName)
{
    TerminalView view(QRect(0, 0, 960, 600), TerminalView::defaultFont(12), TerminalView::Options::defaults());
    if (auto started = view.startProcess(u"/bin/cat"_qs, {}, {}, u"cat"_qs, u"/"_qs); !started) {
        std::fprintf(stderr, "cat did not start\n");
        return;
    }
    view.show();
    view.activateWindow();
    view.setFocus();
    const pid_t xterm = startXterm("keyecho-xterm", u"80x24+1600+0"_qs);
    const Window xtermWindow = findWindow(displayName, "keyecho-xterm");
    if (!waitExposed(view) || !xtermWindow) {
        std::fprintf(stderr, "a window did not show\n");
        stop(xterm);
        return;
    }
    runEventsFor(500);
    const auto times = driver.measure({around(view), {xtermWindow, 0, 0, 200, 40}});
    stop(xterm);
    std::printf("one terminal\n");
    const Figures quenmar = figures(times[0]);
    const Figures anchor = figures(times[1]);
    print("Quenmar TerminalView", quenmar);
    print("xterm", anchor);
    ratio(quenmar, "xterm", anchor);
}

void busyTiles(Driver& driver, const char* displayName, const QString& home)
{
    const Spinners spinners(home);
    spinners.start();
    BusyWindow busy(home, kTiles, QRect(0, 0, 1600, 1000));
    TmuxPanes tmux(kTiles, u"200x58+1600+0"_qs, 10, u"keyecho-tmux"_qs);
    const pid_t xterm = startXterm("keyecho-xterm-alone", u"80x24+1600+1100"_qs);
    runEventsFor(1000);
    QuenmarTerminalView* typed = busy.terminal(0);
    if (!typed || tmux.panes.size() != kTiles) {
        std::fprintf(stderr, "the tiles or panes did not start\n");
        return;
    }
    typed->sendText(kCat + u'\n');
    busy.spin(spinners, 1);
    tmux.type(tmux.panes[0], kCat);
    tmux.run({u"select-pane"_qs, u"-t"_qs, tmux.panes[0]});
    tmux.spin(spinners, 1);
    busy.window().activateWindow();
    typed->setFocus();
    const Window tmuxWindow = findWindow(displayName, "keyecho-tmux");
    const Window xtermWindow = findWindow(displayName, "keyecho-xterm-alone");
    if (!waitExposed(busy.window()) || !tmuxWindow || !xtermWindow) {
        std::fprintf(stderr, "a window did not show\n");
        stop(xterm);
        return;
    }
    runEventsFor(1500);
    const auto times = driver.measure({around(*typed), {xtermWindow, 0, 0, 200, 40}, {tmuxWindow, 0, 0, 200, 40}});
    spinners.end();
    stop(xterm);
    std::printf("one terminal with the keyboard, nineteen more of its window busy\n");
    const Figures quenmar = figures(times[0]);
    const Figures alone = figures(times[1]);
    const Figures panes = figures(times[2]);
    print("Quenmar, 20 tiles", quenmar);
    print("xterm alone", alone);
    print("tmux in xterm, 20 panes", panes);
    ratio(quenmar, "xterm alone", alone);
    ratio(quenmar, "tmux in xterm", panes);
}

// The terminal with the keyboard runs cat beside `floods` tiles printing
// without end; the same in tmux panes at once, so both meet the same load.
void floodTiles(Driver& driver, const char* displayName, const QString& home, int floods)
{
    BusyWindow busy(home, floods + 1, QRect(0, 0, 1600, 1000));
    TmuxPanes tmux(floods + 1, u"200x58+1600+0"_qs, 10, u"keyecho-flood-tmux"_qs);
    runEventsFor(1000);
    QuenmarTerminalView* typed = busy.terminal(0);
    if (!typed || tmux.panes.size() != floods + 1) {
        std::fprintf(stderr, "the tiles or panes did not start\n");
        return;
    }
    typed->sendText(kCat + u'\n');
    tmux.type(tmux.panes[0], kCat);
    for (int i = 1; i <= floods; ++i) {
        busy.terminal(i)->sendText(kFlood + u'\n');
        tmux.type(tmux.panes[i], kFlood);
    }
    tmux.run({u"select-pane"_qs, u"-t"_qs, tmux.panes[0]});
    busy.window().activateWindow();
    typed->setFocus();
    const Window tmuxWindow = findWindow(displayName, "keyecho-flood-tmux");
    if (!waitExposed(busy.window()) || !tmuxWindow) {
        std::fprintf(stderr, "a window did not show\n");
        return;
    }
    runEventsFor(1500);
    const auto times = driver.measure({around(*typed), {tmuxWindow, 0, 0, 200, 40}});
    std::printf("one terminal with the keyboard beside %d printing without end\n", floods);
    const Figures quenmar = figures(times[0]);
    const Figures panes = figures(times[1]);
    print(qPrintable(u"Quenmar, %1 flooding"_qs.arg(floods)), quenmar);
    print(qPrintable(u"tmux in xterm, %1 flooding"_qs.arg(floods)), panes);
    ratio(quenmar, "tmux in xterm", panes);
}

}  // namespace

int main(int argc, char** argv)
{
    ownSession();
    test::TempHome home;
    SettingsDefaults store(QString::fromStdString((home.configHome() / "bench.json").string()));
    SettingsDefaults::Redirect redirect(store);
    VirtualDisplay xvfb(3200, 1600);
    if (!xvfb.ok()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    const QByteArray displayName = xvfb.name().toLatin1();
    Driver driver(displayName.constData());
    QApplication app(argc, argv);
    QApplication::setStyle(new OverlayScrollStyle);
    ThemeNotifier::instance().apply(u"mocha"_qs, 1.0);
    const QString folder = QString::fromStdString(home.home().string());
    QDir().mkpath(folder);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    const QStringList cases = qEnvironmentVariable("BENCH_CASES", u"one,busy,flood"_qs).split(u',');
    if (cases.contains(u"one"_qs))
        oneTile(driver, displayName.constData());
    if (cases.contains(u"busy"_qs))
        busyTiles(driver, displayName.constData(), folder);
    if (cases.contains(u"flood"_qs)) {
        for (const int floods : {1, 5, 19})
            floodTiles(driver, displayName.constData(), folder, floods);
    }
    return 0;
}
