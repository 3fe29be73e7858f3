// The new-session sheet over 5,000 repositories, 500 used folders and 100
// groups, generated in a temporary folder. Prints, each beside the program
// it is measured against:
// - each key of a typed name: the search alone and with the sheet's list
//   updated, beside `fzf --filter` over the same paths;
// - a key in path mode, beside `find <folder> -maxdepth 1 -type d` of the
//   folder it lists;
// - opening (pruning, first search), beside `find <repos> -maxdepth 0 -type d`;
// - the repository scan, beside `find` over the same tree to depth 5.
// Each anchor also without its start (find over one path, fzf over no
// input), which a search inside the application does not pay.
//
//   QT_QPA_PLATFORM=offscreen bench_newsession
#include "BenchFolders.h"
#include "BenchTiming.h"
#include "model/FolderIndex.h"
#include "newsession/NewSessionModel.h"
#include "newsession/NewSessionView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QTemporaryDir root;
    const QString tree = root.path() + "/tree";
    const QStringList repos = makeRepositories(tree, repositories);
    const QString data = root.path() + "/data";
    writeFolderIndex(data, repos, usedFolders, FolderIndex::currentTime());
    QList<Group> groups;
    QHash<QString, int> counts;
    for (int i = 0; i < groupCount; ++i) {
        groups.append({QString("g%1").arg(i), QString("%1 %2").arg(words[i % 10]).arg(i), "#89b4fa", repos[i * 37],
                       {}, false, {}});
        counts.insert(groups.last().id, i % 4);
    }

    FolderIndex index(data);
    NewSessionModel model(groups, counts, {}, tree + "/", QDir::homePath(), index);
    model.onStart = [](const QString&, const std::optional<Group>&) {};

    // Opening: pruning the index, then the first search.
    const double opening = medianMs([&] {
        index.pruneMissing();
        model.setQuery("x");
        model.setQuery(QString());
    });
    QStringList findOpen{repos};
    findOpen << "-maxdepth" << "0" << "-type" << "d";
    // The programs' start: find over one path, fzf over no input.
    const double findStart = programMs("find", {repos.first(), "-maxdepth", "0", "-type", "d"});
    const double fzfStart = programMs("fzf", {"--filter", "x"});
    print("opening (prune, first search)", opening, "find <repos> -maxdepth 0 -type d", programMs("find", findOpen),
          findStart);
    const double pruning = medianMs([&] { index.pruneMissing(); });
    const double searching = medianMs([&] {
        model.setQuery("x");
        model.setQuery(QString());
    });
    std::printf("%-44s %9.2f ms pruning, %.2f ms searching\n", "  of which", pruning, searching);
    // Processor time, which a loaded machine does not stretch as it does
    // the wall clock; the pruning's threads count together.
    print("opening, processor time", medianProcessorMs([&] {
              index.pruneMissing();
              model.setQuery("x");
              model.setQuery(QString());
          }),
          "find, processor time", programProcessorMs("find", findOpen),
          programProcessorMs("find", {repos.first(), "-maxdepth", "0", "-type", "d"}));

    // Each key of a name, typed letter by letter.
    const QByteArray paths = repos.join('\n').toUtf8() + '\n';
    const QString name = "shopte";
    double search = 0, fzf = 0;
    for (qsizetype length = 1; length <= name.size(); ++length) {
        const QString typed = name.left(length);
        search += medianMs([&] {
            model.setQuery(QString());
            model.setQuery(typed);
        });
        fzf += programMs("fzf", {"--filter", typed}, paths);
    }
    const double keys = double(name.size());
    print("name key: search", search / keys, "fzf --filter (same paths)", fzf / keys, fzfStart);

    auto* sheet = new NewSessionView(new NewSessionModel(groups, counts, {}, tree + "/", QDir::homePath(), index));
    sheet->resize(640, 600);
    sheet->show();
    application.processEvents();
    double withList = 0;
    for (qsizetype length = 1; length <= name.size(); ++length) {
        const QString typed = name.left(length);
        withList += medianMs([&] {
            sheet->model().setQuery(QString());
            sheet->model().setQuery(typed);
            sheet->repaint();
        });
    }
    print("name key: search and list", withList / keys, "fzf --filter (same paths)", fzf / keys, fzfStart);

    // A key in path mode lists one folder's sub-folders.
    const QString folder = tree + "/area3/team13";
    const double pathKey = medianMs([&] {
        model.setQuery(QString());
        model.setQuery(folder + "/");
    });
    print("path key (one folder listed)", pathKey, "find <folder> -maxdepth 1 -type d",
          programMs("find", {folder, "-maxdepth", "1", "-type", "d"}), findStart);

    // The repository scan over the whole tree.
    const double scan = medianMs([&] { FolderIndex::scanRepositories({tree}, FolderIndex::scanDepth, 5000); });
    print("repository scan (depth 4, 5,000)", scan, "find <tree> -maxdepth 5",
          programMs("find", {tree, "-maxdepth", "5"}), findStart);
    delete sheet;
    return 0;
}
