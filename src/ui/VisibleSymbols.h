#pragma once

#include <QString>

namespace quenmar {

// Titles and names come from sessions, hooks and users and may hold control
// characters. Drawn, those would vanish or lay out unpredictably (a line feed
// breaks a row); shown as symbols they are visible for what they are: C0
// controls and DEL as their control pictures ("␛", "␊", "␡"), C1 controls as
// the replacement character.
QString visibleSymbols(const QString& text);

}  // namespace quenmar
