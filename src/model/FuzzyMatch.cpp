#include "model/FuzzyMatch.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace quenmar {
namespace {

QStringList characters(const QString& text)
{
    const QString folded = text.normalized(QString::NormalizationForm_C).toLower();
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, folded);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        result.append(folded.mid(start, end - start));
        start = end;
    }
    return result;
}

}  // namespace

bool fuzzyMatch(const QString& query, const QString& text)
{
    const QStringList wanted = characters(query);
    qsizetype position = 0;
    for (const QString& character : characters(text)) {
        if (position == wanted.size())
            break;
        if (character == wanted[position])
            ++position;
    }
    return position == wanted.size();
}

}  // namespace quenmar
