// Panels from real `quenmar ext-host` children redrawn in the panel view:
// extensions that send a fresh panel of 200 or 2,000 items 20 times a
// second, as fast as the prelude lets them. Prints the main thread's busy
// time per panel message (reading, parsing, comparing, laying out and
// repainting) beside one repaint of the same panel, and the main thread's
// busy share with one and with ten such extensions. Then the latency from
// a click to the repaint of the line the extension sends back, 20 times a
// second: the whole way out to the host and back, which bounds the way of a
// line from the host to the screen from above, and the way from the panel's
// arrival on the main thread to its repaint. Runs in a temporary home;
// BENCH_SECONDS sets how long each case runs (default 5).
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
#include <functional>
#include <cstdio>
#include <vector>

using namespace quenmar;

namespace {

const int kSeconds = qEnvironmentVariableIntValue("BENCH_SECONDS") > 0 ? qEnvironmentVariableIntValue("BENCH_SECONDS") : 5;

// Answers each click with the panel again, its first line naming the click.
QString answeringSource(int nodes)
{
    return QStringLiteral(R"(
local function send(first)
  local children = { { type = 'item', text = first } }
  for i = 2, %1 do
    children[i] = { type = 'item', text = 'Zeile ' .. i .. ' · ' .. first, detail = tostring(i) }
  end
  quenmar.panel({ title = 'Bench', children = children })
end
quenmar.on('ui.action', function(data) send(data.id) end)
send('bereit')
)")
        .arg(nodes);
}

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

void writeExtension(const QString& catalog, const QString& name, const QString& source)
{
    QDir().mkpath(catalog + u'/' + name);
    QFile manifest(catalog + u'/' + name + QStringLiteral("/quenmar.json"));
    manifest.open(QIODevice::WriteOnly);
    manifest.write(QStringLiteral(R"({"name":"%1","version":"1","apiVersion":1})").arg(name).toUtf8());
    QFile init(catalog + u'/' + name + QStringLiteral("/init.lua"));
    init.open(QIODevice::WriteOnly);
    init.write(source.toUtf8());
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

ExtensionManager::Setup managerSetup(const QString& home, const QString& catalog)
{
    ExtensionManager::Setup setup;
    setup.environment = {{"PATH", "/usr/bin:/bin"}, {"HOME", home}};
    setup.catalogDir = catalog;
    setup.executable = QCoreApplication::applicationDirPath() + QStringLiteral("/quenmar");
    setup.dataFolder = home + QStringLiteral("/data");
    setup.control = [](const QStringList&) { return QtFuture::makeReadyFuture(ExtensionManager::ControlReply{}); };
    return setup;
}

// Until every extension has sent its first panel.
void awaitPanels(ExtensionManager& manager, int extensions)
{
    QElapsedTimer warm;
    warm.start();
    while (manager.dockPanels(Dock::right).size() < extensions && warm.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The right side's panels in a column of the window, refreshed as in the
// application: the messages of one turn of the event loop make one refresh,
// which repaints when something shown changed.
class PanelColumn {
public:
    explicit PanelColumn(ExtensionManager& manager) : m_manager(manager)
    {
        m_area.setWidget(view);
        m_area.setWidgetResizable(true);
        m_area.resize(300, 800);
        m_area.show();
        m_refresh.setSingleShot(true);
        m_refresh.setInterval(0);
        QObject::connect(&m_refresh, &QTimer::timeout, [this] {
            const QList<PanelEntry> panels = m_manager.dockPanels(Dock::right);
            if (ExtensionPanelView::samePanels(panels, view->panels))
                return;
            view->panels = panels;
            view->panelsChanged();
        });
    }
    // A message arrived.
    void changed()
    {
        if (!m_refresh.isActive())
            m_refresh.start();
    }

    ExtensionPanelView* view = new ExtensionPanelView;

private:
    ExtensionManager& m_manager;
    QScrollArea m_area;
    QTimer m_refresh;
};

Figures run(const QString& home, int extensions, int nodes, BusyMeter& meter)
{
    const QString catalog = home + QStringLiteral("/catalog-%1-%2").arg(extensions).arg(nodes);
    QStringList names;
    for (int i = 0; i < extensions; ++i) {
        names << QStringLiteral("bench%1").arg(i);
        writeExtension(catalog, names.last(), extensionSource(nodes));
    }
    ExtensionManager manager(managerSetup(home, catalog));
    PanelColumn column(manager);
    ExtensionPanelView* view = column.view;

    Figures figures;
    bool counting = false;
    manager.onChange = [&] {
        if (counting)
            ++figures.messages;
        column.changed();
    };
    manager.start();
    for (const QString& name : names)
        manager.setEnabled(name, true);
    awaitPanels(manager, extensions);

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

// Records when the view has painted a first line it had not shown before.
class PaintWatch : public QObject {
public:
    PaintWatch(ExtensionPanelView& view, std::function<void(const QString&)> painted)
        : m_view(view), m_painted(std::move(painted))
    {
        view.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        object->event(event);
        const auto& lines = m_view.lines();
        if (!lines.isEmpty())
            if (const auto* item = std::get_if<PanelNode::Item>(&lines.first().node->value))
                m_painted(item->text);
        return true;
    }

private:
    ExtensionPanelView& m_view;
    std::function<void(const QString&)> m_painted;
};

struct Percentiles {
    double p50 = 0;
    double p95 = 0;
    double max = 0;
};

Percentiles percentiles(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const auto at = [&](double share) { return values[std::min(values.size() - 1, size_t(share * double(values.size())))]; };
    return {at(0.5), at(0.95), values.back()};
}

struct Latency {
    int clicks = 0;
    int answered = 0;
    Percentiles roundTrip;  // from the click
    Percentiles arrival;    // from the panel's arrival on the main thread
};

// The first line of the right side's first panel, where the answering
// extension names the click it answers.
std::optional<QString> firstLine(const QList<PanelEntry>& panels)
{
    if (panels.isEmpty() || panels.first().tree.nodes.isEmpty())
        return std::nullopt;
    const auto* item = std::get_if<PanelNode::Item>(&panels.first().tree.nodes.first().value);
    return item ? std::optional(item->text) : std::nullopt;
}

Latency clickToRepaint(const QString& home, int nodes)
{
    const QString catalog = home + QStringLiteral("/catalog-answering-%1").arg(nodes);
    writeExtension(catalog, QStringLiteral("answer"), answeringSource(nodes));
    ExtensionManager manager(managerSetup(home, catalog));
    PanelColumn column(manager);
    QElapsedTimer clock;
    clock.start();
    QHash<QString, qint64> sent;
    QHash<QString, qint64> arrived;
    manager.onChange = [&] {
        if (const auto first = firstLine(manager.dockPanels(Dock::right)); first && !arrived.contains(*first))
            arrived.insert(*first, clock.nsecsElapsed());
        column.changed();
    };
    manager.start();
    manager.setEnabled(QStringLiteral("answer"), true);
    awaitPanels(manager, 1);

    std::vector<double> roundTrips;
    std::vector<double> fromArrival;
    PaintWatch watch(*column.view, [&](const QString& first) {
        if (const auto at = sent.find(first); at != sent.end()) {
            const qint64 now = clock.nsecsElapsed();
            roundTrips.push_back(double(now - *at) / 1e6);
            fromArrival.push_back(double(now - arrived.value(first, now)) / 1e6);
            sent.erase(at);
        }
    });
    Latency result;
    QTimer clicks;
    clicks.setTimerType(Qt::PreciseTimer);
    clicks.setInterval(50);
    QObject::connect(&clicks, &QTimer::timeout, [&] {
        const QString id = QStringLiteral("klick %1").arg(++result.clicks);
        sent.insert(id, clock.nsecsElapsed());
        manager.sendUIAction(QStringLiteral("answer"), id);
    });
    clicks.start();
    QEventLoop loop;
    QTimer::singleShot(kSeconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    clicks.stop();
    // The last clicks' answers.
    QElapsedTimer tail;
    tail.start();
    while (!sent.isEmpty() && tail.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    manager.stopAll();

    result.answered = int(roundTrips.size());
    result.roundTrip = percentiles(roundTrips);
    result.arrival = percentiles(fromArrival);
    return result;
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
    std::printf("\nlatency at 20 clicks a second, ms (target p95 <= 16.7)\n"
                "                    clicks  answered   click to repaint: p50  p95  max   arrival to repaint: p50  p95  max\n");
    for (const int nodes : {200, 2000}) {
        const Latency l = clickToRepaint(home.path(), nodes);
        std::printf("1 extension × %4d  %6d  %8d  %25.2f %5.2f %5.2f %25.2f %5.2f %5.2f\n", nodes, l.clicks, l.answered,
                    l.roundTrip.p50, l.roundTrip.p95, l.roundTrip.max, l.arrival.p50, l.arrival.p95, l.arrival.max);
    }
    return 0;
}
