#pragma once

#include <QString>

namespace quenmar {

// The loose filter of the choosers: true when the query's characters occur
// in the text in the same order, case ignored. Characters are what the
// reader sees as one (a letter with its accents), and canonically
// equivalent forms are equal. An empty query matches every text. It only
// filters; it gives no score.
bool fuzzyMatch(const QString& query, const QString& text);

}  // namespace quenmar
