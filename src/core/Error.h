#pragma once

#include <expected>
#include <string>
#include <utility>

namespace quenmar {

// A failure with a German message for the user, built where it happens and
// shown unchanged.
struct Error {
    std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> failure(std::string message)
{
    return std::unexpected(Error{std::move(message)});
}

}  // namespace quenmar
