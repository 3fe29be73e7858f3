/*
 * Parses three kinds of program output: a version number, a NUL-separated environment and a JSON
 * agent list. The parsers share no state and each first skips unrelated text, up to a digit run, a
 * NUL or a bracket. They differ on bad input: the environment parser skips a bad piece, while the
 * agent list fails as a whole.
 */
#include "core/ClaudeOutput.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace quenmar {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isVariableName(std::string_view name)
{
    if (name.empty() || isDigit(name.front()))
        return false;
    for (char c : name) {
        if (!(isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'))
            return false;
    }
    return true;
}

}  // namespace

std::optional<std::array<int, 3>> parseVersion(std::string_view text)
{
    // The first run of digits "." digits "." digits; starting inside a run of
    // digits never matches where the run's start did not.
    for (std::size_t start = 0; start < text.size(); ++start) {
        if (!isDigit(text[start]) || (start > 0 && isDigit(text[start - 1])))
            continue;
        std::array<std::string_view, 3> parts;
        std::size_t at = start;
        std::size_t part = 0;
        for (; part < 3; ++part) {
            // From the second part on a dot must come first. In "1.2 2.1.273" the tries at "1" and
            // "2" stop at the space, and the third try gives 2, 1, 273.
            if (part > 0) {
                if (at >= text.size() || text[at] != '.')
                    break;
                ++at;
            }
            std::size_t digits = at;
            while (at < text.size() && isDigit(text[at]))
                ++at;
            if (at == digits)
                break;
            parts[part] = text.substr(digits, at - digits);
        }
        if (part < 3)
            continue;
        std::array<int, 3> version{};
        for (std::size_t i = 0; i < 3; ++i) {
            auto [end, error] = std::from_chars(parts[i].data(), parts[i].data() + parts[i].size(), version[i]);
            // Three parts were found but one does not fit an int; the search ends here instead of
            // trying later text.
            if (error != std::errc())
                return std::nullopt;
        }
        return version;
    }
    return std::nullopt;
}

std::map<std::string, std::string> parseLoginEnvironment(std::string_view output,
                                                         std::map<std::string, std::string> base)
{
    std::size_t marker = output.find('\0');
    if (marker == std::string_view::npos)
        return base;
    std::size_t start = marker + 1;
    // start may equal the size after a closing NUL; that last piece is empty, holds no "=" and is
    // ignored.
    while (start <= output.size()) {
        std::size_t end = output.find('\0', start);
        if (end == std::string_view::npos)
            end = output.size();
        std::string_view piece = output.substr(start, end - start);
        // The first "=" splits the piece, so "A=b=c" sets A to "b=c". A name given twice keeps its
        // later value.
        if (std::size_t equals = piece.find('='); equals != std::string_view::npos) {
            std::string_view name = piece.substr(0, equals);
            if (isVariableName(name))
                base[std::string(name)] = std::string(piece.substr(equals + 1));
        }
        start = end + 1;
    }
    return base;
}

Result<std::vector<Agent>> decodeAgentList(std::string_view output)
{
    std::size_t bracket = output.find('[');
    if (bracket == std::string_view::npos)
        return std::vector<Agent>{};
    // The parse covers everything from the bracket to the end, so text after the array also fails.
    // A failed parse is a discarded value, not an array.
    auto list = nlohmann::json::parse(output.substr(bracket), nullptr, false);
    if (!list.is_array())
        return failure("Die Agentenliste von claude ist kein JSON-Array.");
    std::vector<Agent> agents;
    for (const auto& element : list) {
        auto agent = Agent::fromJson(element);
        // Each earlier element added one agent, so size + 1 is the position of the bad one,
        // counted from 1.
        if (!agent)
            return failure("Die Agentenliste von claude enthält einen ungültigen Eintrag (Nr. " +
                           std::to_string(agents.size() + 1) + ").");
        agents.push_back(std::move(*agent));
    }
    return agents;
}

}  // namespace quenmar
