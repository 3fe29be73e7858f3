#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace quenmar {

// The colour arithmetic of the whole interface. Every operation works on the
// sRGB components in double precision; a colour that cannot be converted to
// sRGB is used with its own components.

// A table value 0xRRGGBB as an opaque colour.
QColor colorFromTable(std::uint32_t value);

// Reads "#rrggbb" (surrounding blanks and tabs, one leading "#" and a "+"
// allowed). Short forms are not expanded; only the last six digits count.
// Anything unreadable gives #6c7086.
QColor fromHex(QStringView text);

// "#rrggbb", lower case, each channel rounded half away from zero.
QString hexString(const QColor& color);

// color × t + other × (1 − t), opaque.
QColor mix(const QColor& color, const QColor& other, double t);

// Each channel moved toward the target by t, clamped to 0…1, opaque.
QColor lerp(const QColor& color, const QColor& target, double t);

// WCAG relative luminance.
double luminance(const QColor& color);

// WCAG contrast ratio of two colours.
double contrastRatio(const QColor& a, const QColor& b);

// The colour moved toward the target just far enough to reach the ratio
// against every background; the colour itself, untouched, when it already
// does. The search may go past the target, up to three times its distance.
QColor withContrast(const QColor& color, const QList<QColor>& backgrounds, const QColor& target, double ratio);

// Red, green and blue multiplied by alpha.
QColor premultiplied(const QColor& color);

}  // namespace quenmar
