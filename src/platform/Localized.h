#pragma once

#include <QString>

namespace quenmar {

// Every visible text goes through here: the German text is the key of its
// translation, and a text without a translation shows in German. Values are
// filled in afterwards with QString::arg ("Kachel %1").
QString localized(const char* germanText);

// A count and the words it governs in the form the interface's language takes
// for that count: "1 Treffer", "2 Treffer"; "1 match", "2 matches". The key
// holds "%n" where the number goes and is marked with QT_TR_N_NOOP, so the
// translation tools ask for its forms; German, the source language, keeps
// them in a table of its own.
QString localizedCount(const char* germanText, qint64 count);

// The one translation context all texts share.
inline constexpr const char* translationContext = "Quenmar";

}  // namespace quenmar
