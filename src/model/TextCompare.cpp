/*
 * Compares texts by their NFC form, so that equivalent spellings match, and searches lists by the
 * same equality.
 */
#include "model/TextCompare.h"

namespace quenmar {

QString canonicalText(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

bool sameText(const QString& a, const QString& b)
{
    // Identical strings skip the normalization, which would otherwise run twice for each element
    // indexOfText visits.
    if (a == b)
        return true;
    return canonicalText(a) == canonicalText(b);
}

qsizetype indexOfText(const QStringList& list, const QString& text)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (sameText(list[i], text))
            return i;
    return -1;
}

QString trimBlanks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    // In a text of blanks only, start has already reached end, so this stops at once and the
    // result is empty.
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

}  // namespace quenmar
