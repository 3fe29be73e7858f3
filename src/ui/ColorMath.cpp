/*
 * Colour arithmetic on sRGB components: conversion from and to QColor, blending, and contrast.
 * withContrast builds on the others, trying lerp positions and testing each with reaches, which
 * compares luminances.
 */
#include "ui/ColorMath.h"

#include <algorithm>
#include <cmath>

namespace quenmar {

namespace {

// Undoes the sRGB transfer curve, since luminance is a weighted sum of linear light.
double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

}  // namespace

ColorMath ColorMath::of(const QColor& color)
{
    // An invalid colour has no sRGB form; its own (zero) components stand.
    const QColor srgb = color.isValid() ? color.toRgb() : color;
    return {srgb.redF(), srgb.greenF(), srgb.blueF(), srgb.alphaF()};
}

ColorMath ColorMath::ofTable(std::uint32_t value)
{
    return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0, 1.0};
}

QColor ColorMath::toColor() const
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

double ColorMath::luminance() const
{
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

double ColorMath::contrast(const ColorMath& other) const
{
    const double l1 = luminance();
    const double l2 = other.luminance();
    // Lighter over darker, so the order of the two does not matter; black and white give 1.05 /
    // 0.05 = 21.
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

ColorMath ColorMath::mix(const ColorMath& other, double t) const
{
    // Here t is the share of this colour kept, the reverse of lerp; the result is opaque.
    return {r * t + other.r * (1 - t), g * t + other.g * (1 - t), b * t + other.b * (1 - t), 1.0};
}

ColorMath ColorMath::lerp(const ColorMath& target, double t) const
{
    // The clamp lets t run past 1: from 0.2 to 0.6 at t = 3 gives 1.4, held at 1.
    auto step = [t](double from, double to) { return std::clamp(from + (to - from) * t, 0.0, 1.0); };
    return {step(r, target.r), step(g, target.g), step(b, target.b), 1.0};
}

bool ColorMath::reaches(std::span<const ColorMath> backgrounds, double ratio) const
{
    // True for an empty list, so withContrast then returns the colour unchanged.
    return std::ranges::all_of(backgrounds, [&](const ColorMath& bg) { return contrast(bg) >= ratio; });
}

ColorMath ColorMath::withContrast(std::span<const ColorMath> backgrounds, const ColorMath& target, double ratio) const
{
    if (reaches(backgrounds, ratio))
        return *this;
    // The range reaches past the target: a target that itself lacks contrast
    // is overshot (per channel clamped) rather than given up on.
    double low = 0.0;
    double high = 3.0;
    for (int step = 0; step < 24; ++step) {
        const double mid = (low + high) * 0.5;
        if (lerp(target, mid).reaches(backgrounds, ratio))
            high = mid;
        else
            low = mid;
    }
    // The last position that passed, or 3.0 if none did, so the ratio is not guaranteed.
    return lerp(target, high);
}

}  // namespace quenmar
