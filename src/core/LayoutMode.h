#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quenmar {

// How the workspace arranges its tiles. The order is the order of the
// layout cycle and of every menu.
enum class LayoutMode { grid, main, spiral, custom, scroll, row, stack };

inline constexpr std::array<LayoutMode, 7> allLayoutModes{
    LayoutMode::grid,   LayoutMode::main, LayoutMode::spiral, LayoutMode::custom,
    LayoutMode::scroll, LayoutMode::row,  LayoutMode::stack};

// The stored and typed name ("grid", "main", …).
std::string_view rawValue(LayoutMode mode);
// Exact, case-sensitive match of a stored or typed name.
std::optional<LayoutMode> layoutModeFromRawValue(std::string_view text);
// The German display title; the interface translates it.
std::string_view layoutModeTitle(LayoutMode mode);
// The mode after `mode` in the cycle; after the last comes the first.
LayoutMode nextLayoutMode(LayoutMode mode);

}  // namespace quenmar
