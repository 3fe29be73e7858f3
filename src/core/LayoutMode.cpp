/*
 * Ties each layout mode to its stored name and its display title through one table, and steps
 * through the modes in a circle.
 */
#include "core/LayoutMode.h"

#include <cstddef>

namespace quenmar {

namespace {

struct ModeNames {
    std::string_view raw;
    std::string_view title;
};

// Indexed by the enum's numeric value, so the rows must keep the order of LayoutMode. A missing
// row would still compile and leave empty names.
constexpr std::array<ModeNames, allLayoutModes.size()> names{{
    {"grid", "Grid"},
    {"main", "Haupt + Spalte"},
    {"spiral", "Spirale"},
    {"custom", "Frei"},
    {"scroll", "Scrollen"},
    {"row", "Reihe"},
    {"stack", "Stack"},
}};

}  // namespace

std::string_view rawValue(LayoutMode mode)
{
    return names[static_cast<std::size_t>(mode)].raw;
}

std::optional<LayoutMode> layoutModeFromRawValue(std::string_view text)
{
    for (const LayoutMode mode : allLayoutModes)
        if (rawValue(mode) == text)
            return mode;
    return std::nullopt;
}

std::string_view layoutModeTitle(LayoutMode mode)
{
    return names[static_cast<std::size_t>(mode)].title;
}

LayoutMode nextLayoutMode(LayoutMode mode)
{
    // The remainder closes the circle: from stack, (6 + 1) % 7 is 0, which is grid.
    return allLayoutModes[(static_cast<std::size_t>(mode) + 1) % allLayoutModes.size()];
}

}  // namespace quenmar
