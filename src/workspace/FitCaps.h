#pragma once

#include "ui/CapsText.h"

namespace quenmar {

// The caption of `text`, shortened from its end with "…" until it is no
// wider than `maxWidth` (or nothing is left of the text).
CapsText fitCaps(const QString& text, double maxWidth);

}  // namespace quenmar
