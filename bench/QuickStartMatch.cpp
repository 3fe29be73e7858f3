// The quick start over 5,000 repositories, 500 used folders, 100 groups and
// 1,000 closed sessions, generated in a temporary folder. Prints, each
// beside the program it is measured against:
// - each key of a 40-character idea (the name match), beside `fzf --filter`
//   over the same names;
// - Return into the pick list, and each key of its filter, with the
//   overlay's list updated, beside the same;
// - opening (the candidates with their folder tests), beside
//   `find <paths> -maxdepth 0 -type d`.
// Each anchor also without its start (find over one path, fzf over no
// input), which a search inside the application does not pay.
//
//   QT_QPA_PLATFORM=offscreen bench_quick_start
#include "model/ClosedSession.h"
#include "BenchFolders.h"
#include "BenchTiming.h"
#include "model/FolderIndex.h"
#include "model/Group.h"
#include "model/Session.h"
#include "newsession/QuickStartModel.h"
#include "newsession/QuickStartView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace quenmar;
using namespace quenmar::bench;

namespace {

constexpr int repositories = 5000;
constexpr int usedFolders = 500;
constexpr int groupCount = 100;
constexpr int closedCount = 1000;

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QTemporaryDir root;
    const QString tree = root.path() + "/tree";
    const QStringList repos = makeRepositories(tree, repositories);
    const QString data = root.path() + "/data";
    const double now = FolderIndex::currentTime();
    writeFolderIndex(data, repos, usedFolders, now);
    QList<Group> groups;
    for (int i = 0; i < groupCount; ++i)
        groups.append({QString("g%1").arg(i), QString("%1 Projekt %2").arg(words[i % 10]).arg(i), "#89b4fa",
                       repos[i * 37], {}, false, {}});
    QList<ClosedSession> closed;
    for (int i = 0; i < closedCount; ++i) {
        ClosedSession entry;
        entry.session.id = QString("c%1").arg(i);
        entry.session.cwd = repos[(i * 7) % repositories];
        entry.session.startedAt = (now - 3600.0 * i) * 1000;
        entry.session.customName = QString("Arbeit %1").arg(i % 40);
        closed.append(entry);
    }
    FolderIndex index(data);
    const auto isFolder = [](const QString& path) { return QFileInfo(path).isDir(); };

    QList<QuickStartCandidate> candidates;
    const double opening =
        medianMs([&] { candidates = QuickStartModel::buildCandidates(groups, {}, closed, index, isFolder); });
    QStringList findOpen;
    for (const QuickStartCandidate& candidate : std::as_const(candidates))
        findOpen.append(candidate.path);
    findOpen << "-maxdepth" << "0" << "-type" << "d";
    // The programs' start: find over one path, fzf over no input.
    const double findStart = programMs("find", {candidates.first().path, "-maxdepth", "0", "-type", "d"});
    const double fzfStart = programMs("fzf", {"--filter", "x"});
    print("opening (candidates, folder tests)", opening, "find <paths> -maxdepth 0 -type d",
          programMs("find", findOpen), findStart);

    // Each key of the idea, typed letter by letter; fzf gets the names.
    QByteArray names;
    for (const QuickStartCandidate& candidate : std::as_const(candidates))
        names += candidate.aliases.join(' ').toUtf8() + '\n';
    const QString idea = "Im shop-4512 fehlt noch der Warenkorb!!";
    const QString fullIdea = idea + QString(40 - idea.size(), u'x');
    double match = 0, fzf = 0;
    const int step = 8;  // every eighth length, for the run's length
    int measured = 0;
    for (qsizetype length = 1; length <= fullIdea.size(); length += step) {
        const QString typed = fullIdea.left(length);
        match += medianMs([&] { QuickStartModel::match(typed, candidates); });
        fzf += programMs("fzf", {"--filter", typed}, names);
        ++measured;
    }
    print("idea key (40 characters): match", match / measured, "fzf --filter (same names)", fzf / measured,
          fzfStart);

    auto* model = new QuickStartModel(candidates, std::nullopt, {});
    model->beep = [] {};
    auto* view = new QuickStartView(model);
    view->resize(640, 560);
    view->show();
    application.processEvents();
    const double submit = medianMs([&] {
        model->cancel();
        model->setIdea(fullIdea);
        model->submit();
        view->repaint();
    });
    print("Return into the pick list, list updated", submit, "fzf --filter (same names)", fzf / measured, fzfStart);
    const QString filter = "shop 45";
    double filtering = 0;
    for (qsizetype length = 1; length <= filter.size(); ++length) {
        const QString typed = filter.left(length);
        filtering += medianMs([&] {
            model->setFilter(QString());
            model->setFilter(typed);
            view->repaint();
        });
    }
    print("filter key, list updated", filtering / double(filter.size()), "fzf --filter (same names)",
          fzf / measured, fzfStart);
    delete view;
    return 0;
}
