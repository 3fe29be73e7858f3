#pragma once

#include <string_view>

namespace quenmar {

// The German usage text of the command-line client, without a trailing
// newline.
extern const std::string_view helpText;

}  // namespace quenmar
