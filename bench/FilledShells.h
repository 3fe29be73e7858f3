#pragma once

// Terminals holding a long build log each, for the benchmarks that search
// what terminals hold: every shell prints its log, then a closing line, and
// waits in `cat`. They are ready once every screen shows its closing line,
// or the time is up: a benchmark waiting for text that never comes fails
// with the reason instead of hanging.
#include "terminal/TerminalView.h"

#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <chrono>
#include <expected>
#include <memory>
#include <vector>

namespace quenmar::bench {

inline const QString logEnd = QStringLiteral("Protokoll vollständig");

// Every 500th line (from the 8th) is an error, the rest build steps.
inline QString buildLogScript(int lines)
{
    return QStringLiteral("awk 'BEGIN{for(i=0;i<") + QString::number(lines) +
           QStringLiteral(";i++){ if (i%500==7) printf \"%05d ERROR in module_%d: link failed\\n\", i, i%97;"
                          " else printf \"%05d build step %d: compiling module_%d.cpp ok\\n\", i, i%97, i%1000 }}'; "
                          "echo '") +
           logEnd + QStringLiteral("'; exec cat");
}

inline std::expected<std::vector<std::unique_ptr<TerminalView>>, QString>
startFilledShells(int count, int lines, std::chrono::milliseconds limit)
{
    std::vector<std::unique_ptr<TerminalView>> shells;
    for (int i = 0; i < count; ++i) {
        auto view = std::make_unique<TerminalView>();
        view->resize(1000, 600);
        auto started = view->startProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), buildLogScript(lines)},
                                          {QStringLiteral("PATH=/usr/bin:/bin"), QStringLiteral("LANG=C.UTF-8")},
                                          QStringLiteral("sh"), QStringLiteral("/tmp"));
        if (!started)
            return std::unexpected(QStringLiteral("shell %1 did not start: %2")
                                       .arg(i + 1)
                                       .arg(QString::fromStdString(started.error().message)));
        shells.push_back(std::move(view));
    }
    // The screen alone is looked at: the whole buffer would cost more
    // than filling it.
    const auto filled = [](const TerminalView& shell) { return shell.visibleRows().contains(logEnd); };
    const auto allFilled = [&] {
        for (const auto& shell : shells)
            if (!filled(*shell))
                return false;
        return true;
    };
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (allFilled())
            loop.quit();
    });
    look.start(50);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    if (!allFilled())
        loop.exec();
    for (std::size_t i = 0; i < shells.size(); ++i) {
        if (filled(*shells[i]))
            continue;
        QString last;
        for (const QString& row : shells[i]->visibleRows())
            if (!row.trimmed().isEmpty())
                last = row.trimmed();
        return std::unexpected(QStringLiteral("shell %1 of %2 did not show its whole log within %3 s; it shows: %4")
                                   .arg(i + 1)
                                   .arg(count)
                                   .arg(double(limit.count()) / 1000.0)
                                   .arg(last.isEmpty() ? QStringLiteral("nothing") : last));
    }
    return shells;
}

}  // namespace quenmar::bench
