#pragma once

#include <QString>

namespace quenmar {

// The last component of a file path: a trailing slash does not count, the
// root folder gives "/", and an empty path gives "".
QString lastPathComponent(const QString& path);

}  // namespace quenmar
