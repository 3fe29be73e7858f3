#pragma once

#include <QString>

namespace quenmar {

// Every visible text goes through here: the German text is the key of its
// translation, and a text without a translation shows in German. Values are
// filled in afterwards with QString::arg ("Kachel %1").
QString localized(const char* germanText);

// The one translation context all texts share.
inline constexpr const char* translationContext = "Quenmar";

}  // namespace quenmar
