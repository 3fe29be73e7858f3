#pragma once

#include "model/LocalModelRef.h"

#include <optional>

namespace quenmar {

// Which model a Pi session runs on: none (Pi is not offered), Pi's own
// default, or a local model.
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
