#pragma once

#include <QString>

namespace quenmar {

// Titles and names come from sessions, hooks and users and may hold control
// characters. Drawn, those would vanish or lay out unpredictably (a line feed
// breaks a row); shown as symbols they are visible for what they are: C0
// controls and DEL as their control pictures ("␛", "␊", "␡"), C1 controls and
// the bidirectional embeddings, overrides and isolates (U+202A to U+202E,
// U+2066 to U+2069, which would reverse what follows) as the replacement
// character.
QString visibleSymbols(const QString& text);

}  // namespace quenmar
