#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

// One project folder the quick start may start in: what is known of it and
// the names by which an idea may point to it. Identified by `path`.
struct QuickStartCandidate {
    // The strongest kind of knowledge that produced the folder; lower is
    // stronger.
    enum class Source { group = 0, session = 1, folder = 2, repo = 3 };

    QString path;
    QString name;
    std::optional<QString> groupId;
    Source source = Source::repo;
    // The folder's own name first, then each group name not yet listed.
    QStringList aliases;
    int sessions = 0;
    // Seconds since 1970; 0 when unknown.
    double lastUsed = 0;
    double score = 0;
    // At most three, in the order first met.
    QStringList titles;

    static std::optional<Source> sourceFromRaw(int raw);

    // Folded without locale (case and accents), with everything that is not
    // a letter or a number removed: "Café-Planer" gives "cafeplaner".
    static QString normalizeName(QStringView text);
    // The number of user-perceived characters.
    static qsizetype characterCount(QStringView text);
    // For a normalised name: at least three characters and no stop word.
    static bool isMatchableName(const QString& name);
    static const QSet<QString>& stopWords();
    // 2 when a name is one of the idea's word runs, 1 when a name and an
    // idea word of four or more characters begin alike, else 0.
    static int strength(const QStringList& ideaWords, const QuickStartCandidate& candidate);
    // The same with the idea's word runs already built.
    static int strength(const QStringList& ideaWords, const QSet<QString>& ideaRuns,
                        const QuickStartCandidate& candidate);

    bool operator==(const QuickStartCandidate&) const = default;
};

}  // namespace quenmar
