#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quenmar {

// A key name of `send -k` and the bytes the terminal receives for it.
struct SendKey {
    std::string_view word;  // lower case
    std::string_view bytes;
};

inline constexpr std::array<SendKey, 14> sendKeyTable{{
    {"enter", "\r"},
    {"escape", "\x1b"},
    {"esc", "\x1b"},
    {"tab", "\t"},
    {"bspace", "\x7f"},
    {"space", " "},
    {"up", "\x1b[A"},
    {"down", "\x1b[B"},
    {"right", "\x1b[C"},
    {"left", "\x1b[D"},
    {"c-c", "\x03"},
    {"c-d", "\x04"},
    {"c-l", "\x0c"},
    {"c-u", "\x15"},
}};

// The bytes for a key word in any letter case; nothing for an unknown word.
std::optional<std::string_view> sendKeyBytes(std::string_view word);

}  // namespace quenmar
