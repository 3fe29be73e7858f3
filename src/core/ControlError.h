#pragma once

#include <expected>
#include <string>
#include <utility>

namespace quenmar {

// A failure of the control subsystem: one complete German sentence, without
// the "quenmar: " prefix and without a line break; whoever shows it adds
// both.
struct ControlError {
    std::string message;
    // The system's error number when connecting to the socket failed, else
    // 0: a busy application is worth another try, a refused one is not.
    int connectError = 0;

    bool operator==(const ControlError&) const = default;
};

template <class T>
using ControlResult = std::expected<T, ControlError>;

inline std::unexpected<ControlError> controlFailure(std::string message)
{
    return std::unexpected(ControlError{std::move(message)});
}

}  // namespace quenmar
