#pragma once

#include <QString>
#include <QStringList>

namespace quenmar {

// The search rule of the help and settings overlays: a text matches when
// every word of the query occurs in it, blind to letter case and accents
// ("offnen" finds "öffnen"), in any order.

// Case- and accent-free form of a text.
QString searchFolded(const QString& text);
// The query split at white space; no word is empty.
QStringList searchWords(const QString& query);
// True when every word occurs in `text`; words not yet folded.
bool matchesEveryWord(const QString& text, const QStringList& words);

}  // namespace quenmar
