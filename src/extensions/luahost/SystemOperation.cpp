#include "SystemOperation.h"

#include "HostOperations.h"

#include <string>

namespace quenmar {

void runSystemOp(std::int64_t id, const nlohmann::json& request)
{
    // The machine's figures are not read yet; each op answers its own
    // "not available" text.
    const auto op = request.find("op");
    const std::string name = op != request.end() && op->is_string() ? op->get<std::string>() : std::string();
    std::string error = "unknown system op";
    if (name == "cpu") {
        error = "cpu load not available";
    } else if (name == "mem") {
        error = "memory stats not available";
    } else if (name == "disk") {
        const auto path = request.find("path");
        std::string given = path != request.end() && path->is_string() ? path->get<std::string>() : std::string();
        error = "volume not readable: " + (given.empty() ? std::string("/") : given);
    }
    deliverResult(id, {{"error", error}});
}

}  // namespace quenmar
