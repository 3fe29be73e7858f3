#pragma once

#include <QString>
#include <QStringList>

namespace quenmar {

// Whole-text equality under which canonically equivalent Unicode texts
// (for example a precomposed "é" and "e" with a combining accent) are equal.
bool sameText(const QString& a, const QString& b);

// The canonical (NFC) form, for keys of sets and maps compared by sameText.
QString canonicalText(const QString& text);

// Blanks and tabs trimmed at both ends; line breaks stay.
QString trimBlanks(const QString& text);

qsizetype indexOfText(const QStringList& list, const QString& text);
inline bool containsText(const QStringList& list, const QString& text)
{
    return indexOfText(list, text) >= 0;
}

}  // namespace quenmar
