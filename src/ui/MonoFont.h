#pragma once

#include <QFont>

namespace quenmar {

// The point size at which a font is `viewPoints` pixels of the screen's
// logical grid high, whatever its logical DPI.
double pointSizeForViewPoints(double viewPoints);

// The interface's monospaced face, regular or bold, `size` view points
// high: "JetBrainsMonoNF" where installed, else JetBrains Mono, else the
// system's fixed font.
QFont monoFont(bool bold, double size);

}  // namespace quenmar
