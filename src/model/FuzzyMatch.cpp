#include "model/FuzzyMatch.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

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

// Plain ASCII without a carriage return: every code unit is a character of
// its own and already in canonical form.
bool plainAscii(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80 && c != u'\r'; });
}

char16_t lowerAscii(QChar c)
{
    const char16_t unit = c.unicode();
    return unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
}

}  // namespace

bool fuzzyMatch(const QString& query, const QString& text)
{
    // The choosers match thousands of paths and names at every key, nearly
    // all of them plain ASCII: those are compared unit by unit.
    if (plainAscii(query) && plainAscii(text)) {
        qsizetype position = 0;
        for (const QChar c : text) {
            if (position == query.size())
                break;
            if (lowerAscii(c) == lowerAscii(query[position]))
                ++position;
        }
        return position == query.size();
    }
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
