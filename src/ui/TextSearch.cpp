/*
 * Matches text against query words regardless of case, accents and word order.
 */
#include "ui/TextSearch.h"

#include <QRegularExpression>

#include <algorithm>

namespace quenmar {

QString searchFolded(const QString& text)
{
    // Decomposition splits an accented letter into its base and a mark, and the loop drops the
    // mark: "Café" becomes "cafe".
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString plain;
    plain.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (!c.isMark())
            plain.append(c);
    }
    return plain.toCaseFolded();
}

QStringList searchWords(const QString& query)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return query.split(blanks, Qt::SkipEmptyParts);
}

bool matchesEveryWord(const QString& text, const QStringList& words)
{
    const QString folded = searchFolded(text);
    // Words match anywhere, even inside longer ones. An empty list, as from a blank query, matches
    // every text.
    return std::all_of(words.begin(), words.end(),
                       [&](const QString& word) { return folded.contains(searchFolded(word)); });
}

}  // namespace quenmar
