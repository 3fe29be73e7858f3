#pragma once

#include <QColor>

#include <array>

namespace quenmar {

// The role of a drawn button or key cap.
enum class KeyRole { primary, neutral, destructive };

inline constexpr std::array<KeyRole, 3> allKeyRoles{KeyRole::primary, KeyRole::neutral, KeyRole::destructive};

// The colour of the label on a key cap of this role, in the current theme.
QColor textColor(KeyRole role);

}  // namespace quenmar
