#pragma once

#include "extensions/JSONValue.h"
#include "model/ThemeColor.h"

#include <functional>
#include <optional>

namespace quenmar {

// The colour role a panel node or footer item names in its "color" member.
// Missing is no colour; any value but one of the five names is no colour and
// one call of `warn` with the German warning.
std::optional<ThemeColor> declaredColor(const std::optional<JSONValue>& value,
                                        const std::function<void(const QString&)>& warn);

}  // namespace quenmar
