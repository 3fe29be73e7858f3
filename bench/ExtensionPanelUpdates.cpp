// Panels from real `quenmar ext-host` children redrawn in the panel view:
// extensions that send a fresh panel of 200 or 2,000 items 20 times a
// second, as fast as the prelude lets them. Prints the main thread's busy
// time per panel message (reading, parsing, comparing, laying out and
// repainting) beside one repaint of the same panel, and the main thread's
// busy share with one and with ten such extensions. Runs in a temporary
// home; BENCH_SECONDS sets how long each case runs (default 5).
#include "extensions/ExtensionManager.h"
#include "extensionviews/ExtensionPanelView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quenmar;

namespace {

const int kSeconds = qEnvironmentVariableIntValue("BENCH_SECONDS") > 0 ? qEnvironmentVariableIntValue("BENCH_SECONDS") : 5;

QString extensionSource(int nodes)
{
    return QStringLiteral(R"(
local tick = 0
quenmar.every(0.05, function()
  tick = tick + 1
  local children = {}
  for i = 1, %1 do
    children[i] = { type = 'item', text = 'Zeile ' .. i .. ' · ' .. tick, detail = tostring(i) }
  end
  quenmar.panel({ title = 'Bench', children = children })
end)
)")
        .arg(nodes);
}

void writeExtension(const QString& catalog, const QString& name, int nodes)
{
    QDir().mkpath(catalog + u'/' + name);
    QFile manifest(catalog + u'/' + name + QStringLiteral("/quenmar.json"));
    manifest.open(QIODevice::WriteOnly);
    manifest.write(QStringLiteral(R"({"name":"%1","version":"1","apiVersion":1})").arg(name).toUtf8());
    QFile init(catalog + u'/' + name + QStringLiteral("/init.lua"));
    init.open(QIODevice::WriteOnly);
    init.write(extensionSource(nodes).toUtf8());
}

// The main thread's processor time: what it spent working, not waiting.
class BusyMeter {
public:
    void reset() { m_start = now(); }
    double busyMs() const { return (now() - m_start) / 1e6; }

private:
    static double now()
    {
        timespec time{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return double(time.tv_sec) * 1e9 + double(time.tv_nsec);
    }
    double m_start = now();
};

struct Figures {
    int messages = 0;
    double busyMs = 0;
    double wallMs = 0;
    double repaintMs = 0;
};

Figures run(const QString& home, int extensions, int nodes, BusyMeter& meter)
{
    const QString catalog = home + QStringLiteral("/catalog-%1-%2").arg(extensions).arg(nodes);
    QStringList names;
    for (int i = 0; i < extensions; ++i) {
        names << QStringLiteral("bench%1").arg(i);
        writeExtension(catalog, names.last(), nodes);
    }
    ExtensionManager::Setup setup;
    setup.environment = {{"PATH", "/usr/bin:/bin"}, {"HOME", home}};
    setup.catalogDir = catalog;
    setup.executable = QCoreApplication::applicationDirPath() + QStringLiteral("/quenmar");
    setup.dataFolder = home + QStringLiteral("/data");
    setup.control = [](const QStringList&) { return QtFuture::makeReadyFuture(ExtensionManager::ControlReply{}); };
    ExtensionManager manager(std::move(setup));

    QScrollArea area;
    auto* view = new ExtensionPanelView;
    area.setWidget(view);
    area.setWidgetResizable(true);
    area.resize(300, 800);
    area.show();

    Figures figures;
    bool counting = false;
    // As in the application: the messages of one turn of the event loop
    // make one refresh.
    QTimer refresh;
    refresh.setSingleShot(true);
    refresh.setInterval(0);
    QObject::connect(&refresh, &QTimer::timeout, [&] {
        const QList<PanelEntry> panels = manager.dockPanels(Dock::right);
        if (ExtensionPanelView::samePanels(panels, view->panels))
            return;
        view->panels = panels;
        // Repaints as the application does: when something shown changed,
        // at the next turn of the event loop.
        view->panelsChanged();
    });
    manager.onChange = [&] {
        if (counting)
            ++figures.messages;
        if (!refresh.isActive())
            refresh.start();
    };
    manager.start();
    for (const QString& name : names)
        manager.setEnabled(name, true);
    // Until every extension has sent its first panel.
    QElapsedTimer warm;
    warm.start();
    while (manager.dockPanels(Dock::right).size() < extensions && warm.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    counting = true;
    meter.reset();
    QElapsedTimer wall;
    wall.start();
    // A loop that sleeps between events, so idle time is not counted.
    QEventLoop loop;
    QTimer::singleShot(kSeconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    figures.busyMs = meter.busyMs();
    figures.wallMs = double(wall.elapsed());
    counting = false;

    std::vector<double> repaints;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        view->repaint();
        repaints.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(repaints.begin(), repaints.end());
    figures.repaintMs = repaints[repaints.size() / 2];
    manager.stopAll();
    return figures;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toLocal8Bit());
    QApplication application(argc, argv);
    BusyMeter meter;
    std::printf("case                      messages  busy ms/message  repaint ms  ratio  busy share\n");
    for (const auto& [extensions, nodes] : {std::pair{1, 200}, std::pair{1, 2000}, std::pair{10, 200}}) {
        const Figures f = run(home.path(), extensions, nodes, meter);
        const double perMessage = f.messages > 0 ? f.busyMs / f.messages : 0;
        std::printf("%2d extension(s) × %4d    %8d  %15.3f  %10.3f  %5.2f  %9.1f %%\n", extensions, nodes, f.messages,
                    perMessage, f.repaintMs, f.repaintMs > 0 ? perMessage / f.repaintMs : 0,
                    100 * f.busyMs / f.wallMs);
    }
    return 0;
}
