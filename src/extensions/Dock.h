#pragma once

#include <QString>

#include <optional>

namespace quenmar {

// Where an extension asks for its panel; the window has docks on the left
// and on the right only.
enum class Dock { left, right, top, bottom };

std::optional<Dock> dockNamed(const QString& name);

}  // namespace quenmar
