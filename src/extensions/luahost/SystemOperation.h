#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>

namespace quenmar {

// The "system" host operation: "cpu", "mem" or "disk" figures, or their
// error texts; any other "op" answers "unknown system op".
void runSystemOp(std::int64_t id, const nlohmann::json& request);

}  // namespace quenmar
