#pragma once

namespace quenmar {

// A move between tiles. The workspace is flipped: up means smaller y.
enum class Direction { left, right, up, down };

}  // namespace quenmar
