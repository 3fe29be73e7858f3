#pragma once

#include "ui/CapsText.h"

namespace quenmar {

// The caption of `text`, shortened from its end with "…" until it is no
// wider than `maxWidth` (or nothing is left of the text).
CapsText fitCaps(const QString& text, double maxWidth);
// The same in the face and colour of `caps`, a caption made before.
CapsText fitCaps(const QString& text, double maxWidth, const CapsText& caps);

}  // namespace quenmar
