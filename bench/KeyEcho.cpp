// Keystroke to screen: a key sent with XTEST into a focused terminal running
// `cat`, timed until the region around the cursor read back with XGetImage
// shows the echo. Quenmar's terminal and xterm run on the same private Xvfb
// in the same run; each key ("x", then BackSpace to take it away again)
// follows a quiet spell, as typing does. Prints the median and the spread
// in milliseconds and the ratio of the medians.
#include "VirtualDisplay.h"

#include "terminal/TerminalView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace quenmar;

namespace {

const int kSamples = qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 80;
constexpr int kWarmUp = 4;
constexpr auto kQuiet = std::chrono::milliseconds(60);
constexpr double kGiveUpMs = 1000;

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

// Milliseconds from each key to its echo; timeouts left out.
std::vector<double> measure(const char* displayName, const Target& target)
{
    Display* display = XOpenDisplay(displayName);
    if (!display)
        return {};
    focus(display, target.window);
    const KeyCode keys[2] = {XKeysymToKeycode(display, XK_x), XKeysymToKeycode(display, XK_BackSpace)};
    std::vector<double> times;
    for (int i = 0; i < kSamples + kWarmUp; ++i) {
        const std::string before = grab(display, target);
        QElapsedTimer clock;
        clock.start();
        XTestFakeKeyEvent(display, keys[i % 2], True, CurrentTime);
        XTestFakeKeyEvent(display, keys[i % 2], False, CurrentTime);
        XFlush(display);
        std::optional<double> echoed;
        while (!echoed && clock.nsecsElapsed() < kGiveUpMs * 1e6) {
            if (grab(display, target) != before)
                echoed = clock.nsecsElapsed() / 1e6;
        }
        if (echoed && i >= kWarmUp)
            times.push_back(*echoed);
        std::this_thread::sleep_for(kQuiet);
    }
    XCloseDisplay(display);
    return times;
}

struct Figures {
    double median = 0, low = 0, high = 0;
    size_t count = 0;
};

Figures figures(std::vector<double> times)
{
    if (times.empty())
        return {};
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) { return times[size_t(q * double(times.size() - 1))]; };
    return {at(0.5), at(0.1), at(0.9), times.size()};
}

void print(const char* name, const Figures& f)
{
    std::printf("%-22s median %6.2f ms   10%%–90%% %6.2f – %6.2f ms   (%zu keys)\n", name, f.median, f.low, f.high,
                f.count);
}

// xterm's top-level window, found by its title.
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

Figures runXterm(const char* displayName)
{
    const pid_t xterm = bench::spawn({u"xterm"_qs, u"-T"_qs, u"keyecho-xterm"_qs, u"-fa"_qs, u"JetBrains Mono"_qs,
                                      u"-fs"_qs, u"12"_qs, u"-geometry"_qs, u"80x24+0+0"_qs, u"-e"_qs, u"cat"_qs});
    Display* display = XOpenDisplay(displayName);
    const Window window = display ? findWindow(display, "keyecho-xterm") : 0;
    if (display)
        XCloseDisplay(display);
    Figures result;
    if (window) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        result = figures(measure(displayName, {window, 0, 0, 200, 40}));
    }
    bench::stop(xterm);
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::VirtualDisplay xvfb(1600, 1000);
    if (!xvfb.ok()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    const QByteArray displayName = xvfb.name().toLatin1();
    QApplication app(argc, argv);

    Figures quenmar;
    {
        TerminalView view(QRect(0, 0, 960, 600), TerminalView::defaultFont(12), TerminalView::Options::defaults());
        if (auto started = view.startProcess(u"/bin/cat"_qs, {}, {}, u"cat"_qs, u"/"_qs); !started) {
            std::fprintf(stderr, "cat did not start\n");
            return 1;
        }
        view.show();
        view.activateWindow();
        view.setFocus();
        QElapsedTimer shown;
        shown.start();
        while (!(view.windowHandle() && view.windowHandle()->isExposed()) && shown.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        const QPoint origin = view.viewport()->mapTo(&view, QPoint(0, 0));
        const Target target{Window(view.winId()), origin.x(), origin.y(), int(view.cellSize().width() * 20),
                            int(view.cellSize().height() * 2)};
        std::thread driver([&] {
            quenmar = figures(measure(displayName.constData(), target));
            QMetaObject::invokeMethod(&app, &QApplication::quit, Qt::QueuedConnection);
        });
        app.exec();
        driver.join();
    }
    const Figures xterm = runXterm(displayName.constData());

    print("Quenmar TerminalView", quenmar);
    print("xterm", xterm);
    if (quenmar.count && xterm.count)
        std::printf("ratio of the medians: %.2f× xterm\n", quenmar.median / xterm.median);
    return 0;
}
