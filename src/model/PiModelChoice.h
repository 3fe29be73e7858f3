#pragma once

#include "model/LocalModelRef.h"

#include <optional>

namespace quenmar {

// The model a new Pi session runs with: none (the Pi-session feature is off
// or has no usable model), Pi's own default, or one local model.
struct PiModelChoice {
    enum class Kind { noModel, piDefault, localModel };

    Kind kind = Kind::noModel;
    // Set for `localModel` only.
    std::optional<LocalModelRef> model;

    static PiModelChoice noModel() { return {}; }
    static PiModelChoice piDefault() { return {Kind::piDefault, std::nullopt}; }
    static PiModelChoice localModel(LocalModelRef ref) { return {Kind::localModel, std::move(ref)}; }

    bool operator==(const PiModelChoice&) const = default;
};

}  // namespace quenmar
