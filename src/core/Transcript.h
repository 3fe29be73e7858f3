#pragma once

#include "core/Clock.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenmar {

// Reads Claude Code's conversation transcripts (one JSON object a line, in
// <config>/projects/<project>/<conversation id>.jsonl) and the texts the rest
// of the application takes from them. Safe to call from any thread.
struct Transcript {
    // What was last read from one conversation's transcript.
    struct Entry {
        std::string path;
        std::uint64_t size = 0;  // bytes of the file taken into account so far
        std::optional<std::string> text;  // last answer, flattened
        std::vector<std::string> toolCandidates;  // newest first

        bool operator==(const Entry&) const = default;
    };
    using Entries = std::map<std::string, Entry>;

    // Receives the number of new user prompts found in the part a known
    // transcript grew by; the usage statistics hang off it.
    using UserMessageCounter = std::function<void(std::int64_t)>;

    // Conversation ids end up in file names, so only letters, digits, "-"
    // and "_" are accepted.
    static bool isValidConversationId(std::string_view id);

    static std::optional<std::string> locate(const std::string& id, const std::string& configDirectory);

    // Follows the transcripts of `ids`, reading only what was appended since
    // `previous`. A transcript that is not found is searched for again only
    // after 30 seconds, unless `lookForAgain` asks for it earlier.
    static Entries refresh(const std::vector<std::string>& ids, const std::string& configDirectory,
                           const Entries& previous, bool wantText,
                           const UserMessageCounter& countUserMessages = {},
                           const Clock& clock = Clock::system());
    // The next refresh looks for this transcript at once, though it was not
    // found a moment ago: its conversation has just taken a prompt.
    static void lookForAgain(const std::string& id);

    static std::optional<std::string> firstPrompt(const std::string& path, std::size_t byteLimit,
                                                  std::size_t characterLimit);
    static std::optional<std::string> userText(const nlohmann::json& line);
    static std::optional<std::string> cleanPrompt(std::string_view text, std::size_t characterLimit);
    static std::optional<std::string> flattenMarkdown(std::string_view text);
};

}  // namespace quenmar
