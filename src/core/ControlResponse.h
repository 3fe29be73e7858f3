#pragma once

#include "core/ControlError.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quenmar {

// The application's answer: the client's exit status and the texts it copies
// to its standard output and standard error. On the wire the two texts are
// the keys "stdout" and "stderr" (names the C library takes for itself).
struct ControlResponse {
    // The application is still starting; the client retries.
    static constexpr std::int32_t statusStarting = 75;

    std::int32_t status = 0;
    std::string standardOutput;
    std::string standardError;

    // Success: the text on standard output, ending in exactly one newline
    // unless it is empty.
    static ControlResponse ok(std::string_view text);
    // Status 1 with "quenmar: " + message + newline on standard error.
    static ControlResponse failure(std::string_view message);
    static ControlResponse invalidRequest();
    // A request over the line limit: in practice a text to send or a prompt.
    static constexpr std::string_view tooLongText = "Text zu lang (höchstens 1 MiB)";
    static ControlResponse tooLong();
    static ControlResponse quitting();
    static ControlResponse starting();

    // One compact JSON object followed by one newline byte; a lone newline
    // if the reply cannot be encoded.
    std::string encode() const;
    static ControlResult<ControlResponse> decode(std::string_view bytes);

    bool operator==(const ControlResponse&) const = default;
};

}  // namespace quenmar
