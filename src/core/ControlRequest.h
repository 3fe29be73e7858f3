#pragma once

#include "core/ControlError.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenmar {

// What the command-line client asks of the running application: the command
// words, the client's working folder and the session it believes it runs in.
struct ControlRequest {
    std::vector<std::string> argv;
    std::string cwd;
    std::optional<std::string> caller{};

    // One compact JSON object followed by one newline byte.
    std::string encode() const;
    // Reads one received message (trailing whitespace allowed). Anything that
    // is not such a request yields "ungültige Anfrage".
    static ControlResult<ControlRequest> decode(std::string_view bytes);

    bool operator==(const ControlRequest&) const = default;
};

}  // namespace quenmar
