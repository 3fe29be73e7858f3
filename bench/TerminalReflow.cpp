// One width change of a terminal that holds 10,000 lines of scrollback, from
// 100 columns to 40 and back: the screen's reflow alone and a shown
// terminal view's resize with its paint, beside kitty's own reflow of the
// same text (its screen driven through `kitty +runpy`) where kitty is
// installed, else beside one paint of the view. The budget is one frame.
#include "BenchTiming.h"
#include "terminal/TerminalScreen.h"
#include "terminal/TerminalView.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace quenmar;

namespace {

constexpr int kRows = 50;
constexpr int kWide = 100;
constexpr int kNarrow = 40;
constexpr int kScrollback = 10000;
constexpr int kLines = 12000;

// Lines of mixed lengths as a build or a chat prints them: most fit in 100
// columns, some wrap, some are coloured.
std::string sampleText()
{
    static constexpr int kLengths[] = {30, 72, 95, 140, 12, 180, 60, 99};
    static const std::string words = "the quick brown fox jumps over the lazy dog while the build goes on ";
    std::string text;
    for (int i = 0; i < kLines; ++i) {
        std::string line = std::to_string(100000 + i) + " ";
        while (line.size() < std::size_t(kLengths[i % 8]))
            line += words;
        line.resize(std::size_t(kLengths[i % 8]));
        if (i % 7 == 0)
            line = "\x1b[32m" + line.substr(0, 10) + "\x1b[0m" + line.substr(10);
        text += line + "\r\n";
    }
    return text;
}

// Both widths changes of a fresh screen that printed the text.
std::pair<double, double> screenMs(const std::string& text)
{
    std::unique_ptr<TerminalScreen> screen;
    const auto fresh = [&] {
        screen = std::make_unique<TerminalScreen>(kRows, kWide, kScrollback);
        screen->feed(text);
    };
    std::vector<double> narrower;
    std::vector<double> wider;
    for (int run = 0; run < 7; ++run) {
        fresh();
        narrower.push_back(bench::medianMs([&] { screen->resize(kRows, kNarrow); }, 1));
        wider.push_back(bench::medianMs([&] { screen->resize(kRows, kWide); }, 1));
    }
    std::sort(narrower.begin(), narrower.end());
    std::sort(wider.begin(), wider.end());
    return {narrower[narrower.size() / 2], wider[wider.size() / 2]};
}

// A shown view: the resize and the paint that shows it.
struct ViewFigures {
    double narrower = 0;
    double wider = 0;
    double paint = 0;
};

ViewFigures viewMs(const std::string& text)
{
    ViewFigures figures;
    std::vector<double> narrower;
    std::vector<double> wider;
    for (int run = 0; run < 7; ++run) {
        TerminalView view;
        view.show();
        const auto widthFor = [&](int columns) {
            return int(columns * view.cellSize().width()) + view.width() - view.viewport()->width() + 1;
        };
        const int height = int(kRows * view.cellSize().height()) + 1;
        view.resize(widthFor(kWide), height);
        QApplication::processEvents();
        view.screen().feed(text);
        view.viewport()->repaint();
        const auto resized = [&](int columns) {
            return bench::medianMs(
                [&] {
                    view.resize(widthFor(columns), height);
                    view.viewport()->repaint();
                },
                1);
        };
        narrower.push_back(resized(kNarrow));
        wider.push_back(resized(kWide));
        if (run == 0)
            figures.paint = bench::medianMs([&] { view.viewport()->repaint(); });
    }
    std::sort(narrower.begin(), narrower.end());
    std::sort(wider.begin(), wider.end());
    figures.narrower = narrower[narrower.size() / 2];
    figures.wider = wider[wider.size() / 2];
    return figures;
}

// kitty's screen fed the same bytes, its resize timed inside kitty's own
// Python: the median of seven fresh screens each way, or nothing.
std::optional<std::pair<double, double>> kittyMs(const QString& textPath, const QString& folder)
{
    if (QStandardPaths::findExecutable(QStringLiteral("kitty")).isEmpty())
        return std::nullopt;
    const QString script = folder + QStringLiteral("/reflow.py");
    QFile file(script);
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral(R"(import time
from kitty.fast_data_types import Screen, parse_bytes
class Quiet:
    def __getattr__(self, name):
        return lambda *a, **k: None
data = open(%1, 'rb').read()
narrower, wider = [], []
for run in range(7):
    s = Screen(Quiet(), %2, %3, %4, 10, 20, 0, Quiet())
    parse_bytes(s, data)
    t = time.perf_counter(); s.resize(%2, %5); narrower.append(time.perf_counter() - t)
    t = time.perf_counter(); s.resize(%2, %3); wider.append(time.perf_counter() - t)
print(sorted(narrower)[3] * 1000, sorted(wider)[3] * 1000)
)")
                   .arg(u"'"_qs + textPath + u"'"_qs)
                   .arg(kRows)
                   .arg(kWide)
                   .arg(kScrollback)
                   .arg(kNarrow)
                   .toUtf8());
    file.close();
    QProcess kitty;
    kitty.start(QStringLiteral("kitty"), {QStringLiteral("+runpy"), QStringLiteral("exec(open('%1').read())").arg(script)});
    if (!kitty.waitForFinished(600000) || kitty.exitCode() != 0)
        return std::nullopt;
    const QStringList figures = QString::fromUtf8(kitty.readAllStandardOutput()).simplified().split(u' ');
    if (figures.size() != 2)
        return std::nullopt;
    return std::pair{figures[0].toDouble(), figures[1].toDouble()};
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    QTemporaryDir folder;
    const std::string text = sampleText();
    const QString textPath = folder.path() + QStringLiteral("/text.txt");
    QFile file(textPath);
    file.open(QIODevice::WriteOnly);
    file.write(text.data(), qint64(text.size()));
    file.close();

    const auto [narrower, wider] = screenMs(text);
    const ViewFigures view = viewMs(text);
    std::printf("%d lines of 12 to 180 columns, %d rows, %d lines of scrollback, median of 7 fresh screens\n", kLines,
                kRows, kScrollback);
    if (const auto kitty = kittyMs(textPath, folder.path())) {
        bench::print("screen reflow 100 -> 40 columns", narrower, "kitty's reflow 100 -> 40", kitty->first);
        bench::print("screen reflow 40 -> 100 columns", wider, "kitty's reflow 40 -> 100", kitty->second);
    } else {
        std::printf("kitty is not installed: one paint of the view instead\n");
        bench::print("screen reflow 100 -> 40 columns", narrower, "one paint of the view", view.paint);
        bench::print("screen reflow 40 -> 100 columns", wider, "one paint of the view", view.paint);
    }
    bench::print("view resize and paint 100 -> 40 columns", view.narrower, "one frame", 1000.0 / 60);
    bench::print("view resize and paint 40 -> 100 columns", view.wider, "one frame", 1000.0 / 60);
    return 0;
}
