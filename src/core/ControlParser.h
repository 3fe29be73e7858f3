#pragma once

#include "core/ControlCommand.h"
#include "core/ControlError.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quenmar {

// The words of one command after its options were picked out.
struct ParsedOptions {
    std::map<std::string, std::string> values;  // valued option -> its last value
    std::set<std::string> flags;
    std::vector<std::string> positional;
};

// How the words after one command word are read.
struct CommandSpec {
    std::set<std::string> valued;
    std::set<std::string> flags;
    bool allowsPositional = true;
    // false: the remaining words reach the builder unscanned, as positional
    // words.
    bool scansOptions = true;
    std::function<ControlResult<ControlCommand>(const ParsedOptions&)> build;
};

// Every command word and alias. Built on first use.
const std::map<std::string, CommandSpec, std::less<>>& controlCommandTable();

// `words` start with the command word; none at all means help.
ControlResult<ControlCommand> parseControlCommand(std::span<const std::string> words);

ControlResult<ParsedOptions> parseOptions(std::span<const std::string> words,
                                          const std::set<std::string>& valued,
                                          const std::set<std::string>& flags);
ControlResult<void> rejectPositional(std::span<const std::string> positional);

// "#rrggbb" in lower case from six hex digits with or without "#".
ControlResult<std::optional<std::string>> normalizeColor(const std::optional<std::string>& text);

// An absolute, lexically tidied path for a folder word as typed; relative
// words are taken from `base`, a leading "~" is the home folder. Symbolic
// links stay as they are.
std::string resolveFolderArgument(std::string_view path, std::string_view base);

}  // namespace quenmar
