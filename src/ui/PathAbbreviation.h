#pragma once

#include <QFont>
#include <QString>

namespace quenmar {

// A path for a narrow label: the home folder as "~", then each directory from
// the left cut to its first character (".config" to ".c") while the whole is
// wider than `maxWidth` in `font`. The last component stays whole, so the
// result may still be too wide.
QString abbreviatePath(const QString& path, const QFont& font, double maxWidth);

}  // namespace quenmar
