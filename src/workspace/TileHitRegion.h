#pragma once

namespace quenmar {

// What a point of the workspace is over. The header buttons count from the
// right edge of their tile; a stack row's right end holds its close and
// rename areas.
enum class TileHitRegion { body, close, rename, deselect, zoom, stackRow, stackClose, stackRename, none };

}  // namespace quenmar
