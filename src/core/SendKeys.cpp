/*
 * Finds the bytes for a typed key word by scanning the table in order until one matches.
 */
#include "core/SendKeys.h"

#include <algorithm>
#include <cctype>

namespace quenmar {

std::optional<std::string_view> sendKeyBytes(std::string_view word)
{
    const auto sameLetters = [word](const SendKey& key) {
        return std::ranges::equal(word, key.word, [](char a, char b) {
            // Only the typed side is lowered, so table words must be lower case.
            return std::tolower(static_cast<unsigned char>(a)) == b;
        });
    };
    const auto found = std::ranges::find_if(sendKeyTable, sameLetters);
    if (found == sendKeyTable.end())
        return std::nullopt;
    return found->bytes;
}

}  // namespace quenmar
