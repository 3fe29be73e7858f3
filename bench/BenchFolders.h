#pragma once

// The folders the new-session and quick-start benchmarks search: generated
// repositories three and four levels deep, and the index files naming them
// and every tenth one as used.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

namespace quenmar::bench {

inline const char* const words[] = {"api", "web", "shop", "quen", "mar", "tool", "core", "data", "app", "lib"};

// <tree>/area<a>/team<b>/<word>-<n>, each with a .git folder, sorted.
inline QStringList makeRepositories(const QString& tree, int count)
{
    QStringList repos;
    for (int i = 0; i < count; ++i) {
        const QString path =
            QString("%1/area%2/team%3/%4-%5").arg(tree).arg(i % 10).arg(i % 50).arg(words[i % 10]).arg(i);
        QDir().mkpath(path + "/.git");
        repos.append(path);
    }
    std::sort(repos.begin(), repos.end());
    return repos;
}

// folders.json with `repos`, folders-uses.json with `used` of them, the
// later ones used less and longer ago.
inline void writeFolderIndex(const QString& data, const QStringList& repos, int used, double now)
{
    QDir().mkpath(data);
    QJsonObject uses;
    for (int i = 0; i < used; ++i)
        uses.insert(repos[i * 10], QJsonObject{{"count", 1 + i % 7}, {"last", now - 60.0 * i}});
    QFile usesFile(data + "/folders-uses.json");
    usesFile.open(QIODevice::WriteOnly);
    usesFile.write(QJsonDocument(uses).toJson(QJsonDocument::Compact));
    QFile reposFile(data + "/folders.json");
    reposFile.open(QIODevice::WriteOnly);
    reposFile.write(QJsonDocument(QJsonArray::fromStringList(repos)).toJson(QJsonDocument::Compact));
}

}  // namespace quenmar::bench
