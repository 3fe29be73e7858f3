// A window holding a 6000 × 4000 photograph as its background picture,
// dragged to a new size every frame for 10 s, beside the same drag without a
// picture. Prints the longest time the event loop did not turn (a 1 ms timer
// measures the gaps between turns), the longest single event the main thread
// handled (the application's own work, without the waits a loaded machine
// adds), how many drag steps the loop managed, and how often the picture
// was rendered.
#include "model/Settings.h"
#include "model/SettingsDefaults.h"
#include "ui/ThemeNotifier.h"
#include "workspace/WallpaperView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quenmar;

namespace {

const int kSeconds = qEnvironmentVariableIntValue("BENCH_SECONDS") > 0 ? qEnvironmentVariableIntValue("BENCH_SECONDS")
                                                                        : 10;

// Noise over gradients, so the JPEG is as costly to decode as a photograph.
QString writePhoto(const QString& folder)
{
    QImage photo(6000, 4000, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int noise = int(random.bounded(64));
            line[x] = qRgb((x / 24 + noise) & 255, (y / 16 + noise) & 255, ((x + y) / 40 + noise) & 255);
        }
    }
    const QString path = folder + QStringLiteral("/photo.jpg");
    photo.save(path, "JPG", 90);
    return path;
}

// Times every event the main thread handles, so the figures tell the
// application's own work from the waits a loaded machine adds.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        QElapsedTimer timer;
        timer.start();
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        longest = std::max(longest, ms);
        return handled;
    }

    double longest = 0;

private:
    int m_depth = 0;
};

bool waitFor(const std::function<bool()>& done, int limitMs = 60'000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return done();
}

struct Figures {
    double longestGap = 0;
    double p99Gap = 0;
    double longestEvent = 0;
    int steps = 0;
    int renders = 0;
};

// The drag: a new size each frame, swinging between 1000 and 1800 points.
Figures drag(TimedApplication& application, QWidget& window, WallpaperView& view)
{
    Figures figures;
    const int rendersBefore = view.renderCount();
    application.longest = 0;
    QTimer step;
    step.setInterval(16);
    QObject::connect(&step, &QTimer::timeout, [&] {
        const int swing = ++figures.steps % 100 < 50 ? figures.steps % 50 : 50 - figures.steps % 50;
        window.resize(1000 + swing * 16, 700 + swing * 8);
        view.setGeometry(window.rect());
    });
    std::vector<double> gaps;
    QElapsedTimer turn;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        gaps.push_back(double(turn.nsecsElapsed()) / 1e6);
        turn.restart();
    });
    QElapsedTimer whole;
    whole.start();
    turn.start();
    step.start();
    tick.start();
    waitFor([&] { return whole.elapsed() >= kSeconds * 1000; }, kSeconds * 1000 + 5000);
    step.stop();
    tick.stop();
    std::sort(gaps.begin(), gaps.end());
    if (!gaps.empty()) {
        figures.longestGap = gaps.back();
        figures.p99Gap = gaps[gaps.size() * 99 / 100];
    }
    figures.longestEvent = application.longest;
    figures.renders = view.renderCount() - rendersBefore;
    return figures;
}

void print(const char* what, double ours, double theirs)
{
    std::printf("%-40s %9.2f ms   %-30s %9.2f ms   ratio %.2f\n", what, ours, "the same drag without a picture",
                theirs, ours / theirs);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    TimedApplication application(argc, argv);
    QTemporaryDir folder;
    SettingsDefaults store(folder.path() + QStringLiteral("/bench.json"));
    SettingsDefaults::Redirect redirect(store);
    ThemeNotifier::instance().apply(QStringLiteral("mocha"), 1.0);
    Settings::setBackgroundImage(writePhoto(folder.path()));

    QWidget window;
    window.resize(1400, 900);
    auto* view = new WallpaperView(&window);
    view->setGeometry(window.rect());
    window.show();
    if (!waitFor([&] { return view->cache() && view->cache()->image; })) {
        std::printf("the picture was never shown\n");
        return 1;
    }
    const Figures pictured = drag(application, window, *view);
    Settings::setBackgroundImage(QString());
    const Figures plain = drag(application, window, *view);

    print("longest main-thread stall while dragging", pictured.longestGap, plain.longestGap);
    print("99th percentile of the gaps", pictured.p99Gap, plain.p99Gap);
    print("longest single event handled", pictured.longestEvent, plain.longestEvent);
    std::printf("%-40s %9d      of %d asked for; without a picture %d\n", "drag steps the loop managed",
                pictured.steps, kSeconds * 1000 / 16, plain.steps);
    std::printf("%-40s %9d\n", "pictures rendered while dragging", pictured.renders);
    return 0;
}
