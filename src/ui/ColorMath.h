#pragma once

#include <QColor>

#include <cstdint>
#include <span>

namespace quenmar {

// sRGB components in double precision, the working form of every colour
// operation, so that chained derivations round only once.
struct ColorMath {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    static ColorMath of(const QColor& color);
    static ColorMath ofTable(std::uint32_t value);
    QColor toColor() const;

    double luminance() const;
    double contrast(const ColorMath& other) const;
    ColorMath mix(const ColorMath& other, double t) const;
    ColorMath lerp(const ColorMath& target, double t) const;
    bool reaches(std::span<const ColorMath> backgrounds, double ratio) const;
    ColorMath withContrast(std::span<const ColorMath> backgrounds, const ColorMath& target, double ratio) const;
};

}  // namespace quenmar
