// The command palette at the scale of a busy user: 200 sessions in 40
// groups, the 2,000 generated transcripts of the history benchmark, and 20
// real shells holding 10,000 lines each. It prints, in one run, the time
// from opening to the first painted list, each keystroke's refresh and
// repaint in the plain, ">" and "#" modes, and the first and a later "/"
// query, beside `fzf --filter` over the same candidate lines and
// `grep -Fi` over the terminals' text dumped to files, each anchor also
// without its start (the program run over no input).
//
//   bench_palette [folder]   (default: the history benchmark's folder, whose
//                             transcripts and index cache it reuses)
#include "history/SessionHistory.h"
#include "palette/PaletteList.h"
#include "palette/PaletteWindow.h"
#include "terminal/TerminalView.h"
#include "ui/ThemeNotifier.h"

#include "FilledShells.h"
#include "TranscriptCorpus.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>

#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

using namespace quenmar;

namespace {

constexpr int groupCount = 40;
constexpr int sessionsPerGroup = 5;
constexpr int shellCount = 20;
constexpr int shellLines = 10000;

double millis(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The best of `runs` runs of `step`, in milliseconds.
double best(int runs, const std::function<void()>& step)
{
    double fastest = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        fastest = std::min(fastest, millis(timer));
    }
    return fastest;
}

// The wall time of a program fed `input`, best of three, in milliseconds.
double programMillis(const QString& program, const QStringList& arguments, const QByteArray& input,
                     int* outputLines = nullptr)
{
    return best(3, [&] {
        QProcess process;
        process.start(program, arguments);
        process.write(input);
        process.closeWriteChannel();
        process.waitForFinished(-1);
        if (outputLines)
            *outputLines = int(process.readAllStandardOutput().count('\n'));
    });
}

PaletteSource sessionSource()
{
    static const char* words[] = {"Parser", "Build", "Sidebar", "Export", "Login", "Tests", "Cache", "Suche",
                                  "Layout", "Import", "Release", "Fehler"};
    PaletteSource source;
    for (int g = 0; g < groupCount; ++g) {
        Group group;
        group.id = QStringLiteral("g%1").arg(g);
        group.name = QStringLiteral("projekt-%1").arg(g);
        group.cwd = QStringLiteral("/home/me/src/projekt-%1").arg(g);
        for (int s = 0; s < sessionsPerGroup; ++s) {
            Session session;
            session.id = QStringLiteral("s%1-%2").arg(g).arg(s);
            session.cwd = group.cwd + QStringLiteral("/modul-%1").arg(s);
            session.customName = QStringLiteral("%1 %2 %3").arg(words[(g + s) % 12], words[(g * 3 + s) % 12]).arg(s);
            session.rawStatus = (g + s) % 7 == 0 ? QStringLiteral("waiting") : QStringLiteral("working");
            group.sessionIds.append(session.id);
            source.sessions.append({session, group, {QStringLiteral("✻ %1 läuft …").arg(words[s % 12])}});
        }
        source.groups.append(group);
    }
    for (int i = 0; i < 60; ++i)
        source.commands.append({QStringLiteral("%1: %2 %3").arg(i < 7 ? "Layout" : "Kommando", words[i % 12]).arg(i), [] {}});
    return source;
}

// One candidate line per line of the palette, as fzf would be given them.
QByteArray candidates(const PaletteSource& source, const std::optional<HistoryIndex>& index, char mode)
{
    QByteArray lines;
    if (mode == '>') {
        for (const PaletteCommand& command : source.commands)
            lines += command.title.toUtf8() + '\n';
    } else if (mode == '#') {
        for (const HistorySession& session : index->sessions())
            lines += (session.displayTitle() + u' ' + session.cwd + u' ' + session.prompts.join(u' ')).toUtf8() + '\n';
    } else {
        for (const Group& group : source.groups)
            lines += group.name.toUtf8() + '\n';
        for (const PaletteSource::SessionEntry& entry : source.sessions)
            lines += (entry.session.title() + u' ' + entry.session.cwd).toUtf8() + '\n';
    }
    return lines;
}

// The refresh of one text and the repaint of the list it gives.
double keystroke(PaletteWindow& palette, const QString& text)
{
    QElapsedTimer timer;
    timer.start();
    palette.field()->setText(text);
    palette.refresh();
    palette.list()->viewport()->repaint();
    return millis(timer);
}

// The anchor's time and its time without the program's start.
struct Anchor {
    double total = 0;
    double start = 0;
    double work() const { return total - start; }
};

// Ours beside the anchor's work: work within the start's spread has no
// verdict.
const char* verdict(double ours, double anchor)
{
    if (anchor <= 0.01)
        return "no more than its start";
    return ours < anchor ? "ahead" : "BEHIND";
}

void typing(PaletteWindow& palette, const char* name, const QString& prefix, const QString& word, Anchor anchor)
{
    std::printf("%-22s", name);
    double worst = 0;
    for (int i = 1; i <= word.size(); ++i) {
        const QString text = prefix + word.left(i);
        double fastest = 1e300;
        for (int run = 0; run < 5; ++run)
            fastest = std::min(fastest, keystroke(palette, text));
        worst = std::max(worst, fastest);
        std::printf(" %6.2f", fastest);
    }
    std::printf("  ms per key (%lld lines); worst %.2f ms, fzf --filter %.2f ms: %s; without its start %.2f ms: %s\n",
                static_cast<long long>(palette.items().size()), worst, anchor.total,
                verdict(worst, anchor.total), anchor.work(), verdict(worst, anchor.work()));
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString root =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath() + QStringLiteral("/quenmar-bench-history");
    const QString config = root + QStringLiteral("/claude");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
    ThemeNotifier::instance().apply(QStringLiteral("instrument-dark"), 1);

    QElapsedTimer preparing;
    preparing.start();
    bench::generate(config);
    SessionHistory history;
    bool indexed = false;
    history.refresh(config, [&](bool) { indexed = true; });
    while (!indexed)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    const std::optional<HistoryIndex> index = history.index();
    auto filled = bench::startFilledShells(shellCount, shellLines - 30, std::chrono::minutes(1));
    if (!filled) {
        std::fprintf(stderr, "bench_palette: %s\n", qPrintable(filled.error()));
        return 1;
    }
    auto shells = std::move(*filled);
    qsizetype held = 0;
    for (const auto& shell : shells)
        held += shell->bufferText().count(u'\n');
    std::printf("%lld sessions in %d groups, %lld past sessions, %d shells holding %lld lines (ready in %.1f s)\n\n",
                static_cast<long long>(groupCount * sessionsPerGroup), groupCount,
                static_cast<long long>(index ? index->sessions().size() : 0), shellCount,
                static_cast<long long>(held), double(preparing.elapsed()) / 1e3);

    PaletteSource source = sessionSource();
    source.history = [index] { return index; };
    source.buffers = [&shells, &source] {
        QList<PaletteSource::SessionEntry> entries;
        for (std::size_t i = 0; i < shells.size(); ++i)
            entries.append({source.sessions[int(i)].session, source.sessions[int(i)].group,
                            shells[i]->bufferText().split(u'\n')});
        return entries;
    };

    QWidget host;
    host.resize(1400, 900);
    host.show();
    PaletteWindow palette;
    palette.source = source;

    const QStringList fzf{"--filter", "", "--no-sort"};
    // What starting fzf costs: a run over no input.
    const double fzfStart = programMillis("fzf", fzf, {});
    const auto fzfMillis = [&](char mode, const QString& query) {
        QStringList arguments = fzf;
        arguments[1] = query;
        return Anchor{programMillis("fzf", arguments, candidates(source, index, mode)), fzfStart};
    };

    const double opening = best(5, [&] {
        palette.dismiss(false);
        palette.present(&host, QString());
        palette.repaint();
    });
    const Anchor openingAnchor = fzfMillis(' ', QString());
    std::printf("%-22s %6.2f ms (%lld lines); fzf --filter \"\" %.2f ms: %s; without its start %.2f ms: %s\n",
                "opening, painted", opening, static_cast<long long>(palette.items().size()), openingAnchor.total,
                verdict(opening, openingAnchor.total), openingAnchor.work(), verdict(opening, openingAnchor.work()));

    std::printf("\nkeystrokes, refresh and repaint of the list, best of 5:\n");
    typing(palette, "plain \"parser\"", QString(), "parser", fzfMillis(' ', "parser"));
    typing(palette, "\">layout\"", ">", "layout", fzfMillis('>', "layout"));
    typing(palette, "\"#parser\"", "#", "parser", fzfMillis('#', "parser"));

    // The terminals: the first "/" query takes every buffer, later ones reuse it.
    QStringList files;
    for (std::size_t i = 0; i < shells.size(); ++i) {
        const QString path = root + QStringLiteral("/scrollback-%1.txt").arg(i);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(shells[i]->bufferText().toUtf8());
        files.append(path);
    }
    int grepLines = 0;
    const double grep = programMillis("grep", QStringList{"-Fi", "error"} + files, {}, &grepLines);
    const double grepStart = programMillis("grep", {"-Fi", "error", "/dev/null"}, {});
    double first = 1e300;
    double next = 1e300;
    for (int run = 0; run < 5; ++run) {
        palette.dismiss(false);
        palette.present(&host, QStringLiteral("/"));
        first = std::min(first, keystroke(palette, QStringLiteral("/error")));
        next = std::min(next, keystroke(palette, QStringLiteral("/erro")));
    }
    std::printf("\n%-22s %6.2f ms (%lld lines shown of %d found by grep); grep -Fi over the dumped text %.2f ms: %s;"
                " without its start %.2f ms: %s\n",
                "first \"/error\"", first, static_cast<long long>(palette.items().size()), grepLines, grep,
                verdict(first, grep), grep - grepStart, verdict(first, grep - grepStart));
    std::printf("%-22s %6.2f ms\n", "next \"/erro\"", next);
    std::fflush(stdout);
    for (const auto& shell : shells)
        if (shell->isProcessRunning())
            ::kill(-shell->processId(), SIGKILL);
    return 0;
}
