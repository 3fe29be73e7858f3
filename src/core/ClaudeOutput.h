#pragma once

#include "core/Agent.h"
#include "core/Error.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenmar {

// Reading what `claude` and the login shell print.

// The first dotted triple of numbers in `text`, such as 2.1.273.
std::optional<std::array<int, 3>> parseVersion(std::string_view text);

// The output of `printf '\0'; exec env -0` in a login shell laid over `base`:
// whatever the start-up files printed before the first NUL is dropped, each
// further NAME=value piece with a valid name is set (values may hold "=" and
// line breaks). Without any NUL the shell gave nothing usable: `base` stays.
std::map<std::string, std::string> parseLoginEnvironment(std::string_view output,
                                                         std::map<std::string, std::string> base);

// The list `claude agents --json --all` prints after any other text: the
// JSON array from the first "[" on. No "[" is an empty list; anything that is
// not an array of agent records fails as a whole.
Result<std::vector<Agent>> decodeAgentList(std::string_view output);

}  // namespace quenmar
