/*
 * Colour helpers on QColor, plus reading and writing hex text. The blending and contrast functions
 * convert to ColorMath, compute there and convert back once at the end. Text that fromHex cannot
 * read yields a fixed grey instead of an invalid colour, so callers cannot tell a failure from
 * that grey.
 */
#include "ui/Colors.h"

#include "ui/ColorMath.h"

#include <cmath>
#include <vector>

namespace quenmar {

namespace {

constexpr std::uint32_t unreadableHex = 0x6C7086;

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Converts the backgrounds once, ahead of a search that tests them at up to 24 positions.
std::vector<ColorMath> mathOf(const QList<QColor>& colors)
{
    std::vector<ColorMath> list;
    list.reserve(std::size_t(colors.size()));
    for (const QColor& color : colors)
        list.push_back(ColorMath::of(color));
    return list;
}

}  // namespace

QColor colorFromTable(std::uint32_t value) { return ColorMath::ofTable(value).toColor(); }

QColor fromHex(QStringView text)
{
    // Line breaks are not trimmed: a colour text with one is unreadable.
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    // One '#' and then one '+' may lead, in that order; "+#" fails at the '#' in the digit loop.
    if (text.startsWith(u'#'))
        text = text.sliced(1);
    if (text.startsWith(u'+'))
        text = text.sliced(1);
    if (text.isEmpty())
        return colorFromTable(unreadableHex);
    std::uint64_t value = 0;
    for (QChar c : text) {
        // isDigit also accepts digits of other scripts, so the range check limits it to ASCII.
        const int digit = c.isDigit() && c.unicode() < 128 ? c.unicode() - u'0'
                          : (c >= u'a' && c <= u'f')     ? c.unicode() - u'a' + 10
                          : (c >= u'A' && c <= u'F')     ? c.unicode() - u'A' + 10
                                                         : -1;
        if (digit < 0)
            return colorFromTable(unreadableHex);
        value = value * 16 + std::uint64_t(digit);
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        // Leading zeros do not count toward the limit.
        if (value > 0xFFFFFFFFu)
            return colorFromTable(unreadableHex);
    }
    // Keeps the low 24 bits: "80ff5e14" gives 0xff5e14. Short text is read as a plain number, so
    // "fff" gives 0x000fff.
    return colorFromTable(std::uint32_t(value & 0xFFFFFF));
}

QString hexString(const QColor& color)
{
    const ColorMath c = ColorMath::of(color);
    // Rounds, since a channel converted to floating point may land just below its whole number and
    // truncation would lose a step. Alpha is not written.
    auto byte = [](double channel) { return int(std::round(channel * 255.0)); };
    return QString::asprintf("#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
}

QColor mix(const QColor& color, const QColor& other, double t)
{
    // t is the share of `color`: 1 gives `color`, 0 gives `other`, and the result is opaque.
    return ColorMath::of(color).mix(ColorMath::of(other), t).toColor();
}

QColor lerp(const QColor& color, const QColor& target, double t)
{
    // t runs the other way from mix: 0 gives `color`, 1 gives `target`.
    return ColorMath::of(color).lerp(ColorMath::of(target), t).toColor();
}

double luminance(const QColor& color) { return ColorMath::of(color).luminance(); }

double contrastRatio(const QColor& a, const QColor& b) { return ColorMath::of(a).contrast(ColorMath::of(b)); }

QColor withContrast(const QColor& color, const QList<QColor>& backgrounds, const QColor& target, double ratio)
{
    const std::vector<ColorMath> bgs = mathOf(backgrounds);
    const ColorMath self = ColorMath::of(color);
    // Returning the argument itself keeps its alpha and colour model, which the conversion below
    // would not.
    if (self.reaches(bgs, ratio))
        return color;
    return self.withContrast(bgs, ColorMath::of(target), ratio).toColor();
}

QColor premultiplied(const QColor& color)
{
    const ColorMath c = ColorMath::of(color);
    // Half-transparent white becomes 0.5 in all four components. Applying this twice would darken
    // the colour again.
    return QColor::fromRgbF(float(c.r * c.a), float(c.g * c.a), float(c.b * c.a), float(c.a));
}

}  // namespace quenmar
