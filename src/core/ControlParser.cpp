/*
 * Turns command words into a ControlCommand, driven by a table with one CommandSpec for each
 * command word. Parsing looks up the first word, sorts the rest into valued options, flags and
 * positional words as the spec allows, and passes them to the spec's builder, which checks
 * combinations and fills the payload. Failures travel back as ControlError values, and the first
 * one found ends the parse. Folder words stay as typed here; resolving them against a base folder
 * is a separate function.
 */
#include "core/ControlParser.h"

#include "core/FolderPath.h"
#include "core/SendKeys.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>

namespace quenmar {

namespace {

using Options = ParsedOptions;

// Keeps "not given" (nothing) apart from "given as an empty word" (an empty string).
std::optional<std::string> valueOf(const Options& options, const std::string& option)
{
    const auto found = options.values.find(option);
    if (found == options.values.end())
        return std::nullopt;
    return found->second;
}

bool has(const Options& options, const std::string& flag)
{
    return options.flags.contains(flag);
}

std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const auto& word : words) {
        // Compares addresses rather than text, so a later word equal to the first still gets its
        // space: {"a", "a"} becomes "a a".
        if (&word != &words.front())
            text += ' ';
        text += word;
    }
    return text;
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// 8-4-4-4-12 hexadecimal digits, either case.
bool isUUID(std::string_view text)
{
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // With the length fixed at 36 and dashes required at four places, the other 32 characters
        // must be hex digits.
        if (dash ? text[i] != '-' : !isHex(text[i]))
            return false;
    }
    return true;
}

// A spec for commands whose only option is -t and that take no words.
template <class Case>
CommandSpec targetOnly()
{
    // The values follow CommandSpec's member order: valued options, flags, `allowsPositional`,
    // `scansOptions`, `build`.
    return {{"-t"}, {}, false, true,
            [](const Options& o) -> ControlResult<ControlCommand> {
                // Works only for a `Case` whose first member is the optional target.
                return ControlCommand{Case{valueOf(o, "-t")}};
            }};
}

ControlResult<ControlCommand> buildNewSession(const Options& o)
{
    ControlCommand::NewSession command{
        .target = valueOf(o, "-t"),
        .dir = valueOf(o, "-c"),
        .name = valueOf(o, "--name"),
        .detached = has(o, "-d"),
        .prompt = o.positional.empty() ? std::nullopt : std::optional(joined(o.positional)),
        .resume = valueOf(o, "--resume"),
        .host = valueOf(o, "--host"),
        .tmux = valueOf(o, "--tmux"),
        .pi = has(o, "--pi"),
    };
    // A single empty word gives a prompt that is present but empty. It counts as no prompt here,
    // so `new --resume <UUID> ""` passes the checks below.
    const bool hasPrompt = command.prompt && !command.prompt->empty();
    if (command.resume && hasPrompt)
        return controlFailure("--resume und prompt schließen sich aus");
    if (command.resume && !isUUID(*command.resume))
        return controlFailure("--resume braucht eine sessionId (UUID)");
    if (command.host && (command.resume || hasPrompt || command.dir || command.target))
        return controlFailure(
            "--host hat eigenen Ordner und eigene Gruppe, nicht mit -t, -c, --resume oder prompt kombinieren");
    // The check above has already ruled out `-t`, `-c`, `--resume` and a prompt beside `--host`,
    // so `--tmux` inherits those limits by requiring it.
    if (command.tmux && !command.host)
        return controlFailure("--tmux braucht --host");
    if (command.pi && (command.resume || command.host))
        return controlFailure("--pi nicht mit --resume oder --host kombinieren");
    return ControlCommand{std::move(command)};
}

ControlResult<ControlCommand> buildSetGroup(const Options& o)
{
    // Stays empty without `--favorite`; any word other than exactly "on" or "off" is an error,
    // "ON" included.
    std::optional<bool> favorite;
    if (const auto word = valueOf(o, "--favorite")) {
        if (*word != "on" && *word != "off")
            return controlFailure("--favorite on|off");
        favorite = *word == "on";
    }
    auto color = normalizeColor(valueOf(o, "--color"));
    // Tests for a malformed colour, not a missing one: without `--color` the result is a success
    // holding an empty optional.
    if (!color)
        return std::unexpected(color.error());
    return ControlCommand{ControlCommand::SetGroup{valueOf(o, "-t"), valueOf(o, "--name"),
                                                   std::move(*color), favorite}};
}

ControlResult<ControlCommand> buildSend(const Options& o)
{
    if (o.positional.empty())
        return controlFailure("send braucht Text oder Tasten");
    const bool keys = has(o, "-k");
    // Each key name is checked before the command is built, so one unknown name rejects the whole
    // command and none of its keys are sent.
    if (keys)
        for (const auto& word : o.positional)
            if (!sendKeyBytes(word))
                return controlFailure("unbekannte Taste „" + word + "“");
    // Example: `send -- ls -l` gives the text "ls -l" with `enter` true; without the `--`, "-l"
    // would fail as an unknown option. Under `-k`, `enter` is false whether or not `--no-enter` is
    // given.
    return ControlCommand{ControlCommand::Send{valueOf(o, "-t"), joined(o.positional),
                                               !keys && !has(o, "--no-enter"), keys}};
}

std::map<std::string, CommandSpec, std::less<>> makeTable()
{
    using C = ControlCommand;
    std::map<std::string, CommandSpec, std::less<>> table;

    table["ls"] = {{}, {"--json"}, false, true, [](const Options& o) -> ControlResult<C> {
                       return C{C::List{has(o, "--json")}};
                   }};
    table["ssh-hosts"] = {{}, {"--json"}, false, true, [](const Options& o) -> ControlResult<C> {
                              return C{C::SshHosts{has(o, "--json")}};
                          }};
    table["new-group"] = {
        {"--name", "--color"}, {}, true, true, [](const Options& o) -> ControlResult<C> {
            // The builder counts the words itself, since `allowsPositional` only says whether
            // there may be any.
            if (o.positional.size() != 1)
                return controlFailure("new-group braucht genau einen Ordner");
            auto color = normalizeColor(valueOf(o, "--color"));
            if (!color)
                return std::unexpected(color.error());
            return C{C::NewGroup{o.positional.front(), valueOf(o, "--name"), std::move(*color)}};
        }};
    table["new"] = {{"-t", "-c", "--name", "--resume", "--host", "--tmux"}, {"-d", "--pi"}, true,
                    true, buildNewSession};
    table["select"] = {{"-t"}, {"-a"}, false, true, [](const Options& o) -> ControlResult<C> {
                           return C{C::Select{valueOf(o, "-t"), has(o, "-a")}};
                       }};
    // Options are not scanned, so `layout -t x` reaches the builder as two words and gets the
    // usage text instead of an unknown-option error.
    table["layout"] = {{}, {}, true, false, [](const Options& o) -> ControlResult<C> {
                           const auto mode = o.positional.size() == 1
                                                 ? layoutModeFromRawValue(o.positional.front())
                                                 : std::nullopt;
                           if (!mode)
                               return controlFailure("layout grid|main|spiral|custom|scroll|row|stack");
                           return C{C::Layout{*mode}};
                       }};
    table["zoom"] = targetOnly<C::Zoom>();
    // No words at all are accepted: joining nothing gives the empty name that stands for the
    // agent's title.
    table["rename"] = {{"-t"}, {}, true, true, [](const Options& o) -> ControlResult<C> {
                           return C{C::Rename{valueOf(o, "-t"), joined(o.positional)}};
                       }};
    table["move"] = {{"-t"}, {}, true, true, [](const Options& o) -> ControlResult<C> {
                         if (o.positional.size() != 1)
                             return controlFailure("move braucht genau eine Zielgruppe");
                         return C{C::Move{valueOf(o, "-t"), o.positional.front()}};
                     }};
    table["set-group"] = {{"-t", "--name", "--color", "--favorite"}, {}, false, true, buildSetGroup};
    table["stop"] = targetOnly<C::Stop>();
    table["resume"] = targetOnly<C::Resume>();
    table["kill"] = targetOnly<C::KillSession>();
    table["kill-group"] = targetOnly<C::KillGroup>();
    table["send"] = {{"-t"}, {"--no-enter", "-k"}, true, true, buildSend};
    table["capture"] = {{"-t"}, {"--all"}, false, true, [](const Options& o) -> ControlResult<C> {
                            return C{C::Capture{valueOf(o, "-t"), has(o, "--all")}};
                        }};
    table["status"] = {
        {"-t", "--session-id", "--title", "--waiting-for", "--message", "--first-prompt"}, {}, true,
        true, [](const Options& o) -> ControlResult<C> {
            // Null for no word or several, so that the single test below covers a wrong count and
            // a wrong state. The pointer refers into `o`, which outlives the call.
            const std::string* state = o.positional.size() == 1 ? &o.positional.front() : nullptr;
            if (!state || (*state != "working" && *state != "waiting" && *state != "idle"))
                return controlFailure("status working|waiting|idle");
            return C{C::Status{valueOf(o, "-t"), *state, valueOf(o, "--session-id"),
                               valueOf(o, "--title"), valueOf(o, "--waiting-for"),
                               valueOf(o, "--message"), valueOf(o, "--first-prompt")}};
        }};
    // Unscanned and ignoring its words, so `help new --anything` still yields help rather than an
    // error.
    table["help"] = {{}, {}, true, false,
                     [](const Options&) -> ControlResult<C> { return C{C::Help{}}; }};

    // Aliases are copies of finished entries, so this loop has to come after every command is in
    // the table; `at` throws if a name is missing.
    for (const auto& [alias, command] : {std::pair{"-h", "help"}, {"--help", "help"}, {"list", "ls"},
                                         {"new-session", "new"}, {"kill-session", "kill"},
                                         {"send-keys", "send"}, {"capture-pane", "capture"}})
        table[alias] = table.at(command);
    return table;
}

std::string homeFolder()
{
    // An empty HOME counts as unset and falls through to the user database.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    // The entry lives in storage owned by the library that later lookups may overwrite; returning
    // a string copies the folder out at once.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

}  // namespace

const std::map<std::string, CommandSpec, std::less<>>& controlCommandTable()
{
    // Initialised once, even when several threads call first, and never changed afterwards, so the
    // reference stays valid while the program runs normally.
    static const auto table = makeTable();
    return table;
}

ControlResult<ControlCommand> parseControlCommand(std::span<const std::string> words)
{
    if (words.empty())
        return ControlCommand{ControlCommand::Help{}};
    const auto& table = controlCommandTable();
    const auto entry = table.find(words.front());
    if (entry == table.end())
        return controlFailure("unbekannter Befehl „" + words.front() + "“, siehe quenmar help");
    const CommandSpec& spec = entry->second;
    const auto rest = words.subspan(1);

    // Every remaining word, dashes included, goes to the builder as it is; `allowsPositional` is
    // not consulted on this path.
    if (!spec.scansOptions)
        return spec.build(ParsedOptions{{}, {}, {rest.begin(), rest.end()}});
    auto options = parseOptions(rest, spec.valued, spec.flags);
    if (!options)
        return std::unexpected(options.error());
    // Rejecting stray words here lets builders of commands without words ignore `positional`.
    if (!spec.allowsPositional)
        if (auto rejected = rejectPositional(options->positional); !rejected)
            return std::unexpected(rejected.error());
    return spec.build(*options);
}

// Options and positional words may be mixed in any order. With `-t` valued and `-d` a flag, the
// words `a -t x -d -- -t b` give the value x for `-t`, the flag `-d`, and the positional words a,
// -t and b.
ControlResult<ParsedOptions> parseOptions(std::span<const std::string> words,
                                          const std::set<std::string>& valued,
                                          const std::set<std::string>& flags)
{
    ParsedOptions result;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Everything after `--` is positional, which is the way to pass words that start with a
        // dash. The `--` itself is dropped.
        if (word == "--") {
            result.positional.insert(result.positional.end(), words.begin() + i + 1, words.end());
            break;
        }
        if (valued.contains(word)) {
            if (i + 1 == words.size())
                return controlFailure(word + " braucht einen Wert");
            // The next word is taken whatever it looks like, so `-t --json` gives `-t` the value
            // "--json". Advancing `i` keeps that word from being read again, and a repeated option
            // overwrites its earlier value.
            result.values[word] = words[++i];
        } else if (flags.contains(word)) {
            result.flags.insert(word);
        } else if (word.size() >= 2 && word.front() == '-') {
            return controlFailure("unbekannte Option " + word);
        } else {
            // A lone "-" and an empty word also land here, because only dash words of two or more
            // characters count as options.
            result.positional.push_back(word);
        }
    }
    return result;
}

ControlResult<void> rejectPositional(std::span<const std::string> positional)
{
    if (!positional.empty())
        return controlFailure("unerwartetes Argument „" + positional.front() + "“");
    return {};
}

// Has three outcomes: no text gives a success holding nothing, a valid colour gives its normal
// form, and anything else fails.
ControlResult<std::optional<std::string>> normalizeColor(const std::optional<std::string>& text)
{
    if (!text)
        return std::optional<std::string>{};
    std::string_view digits = *text;
    // At most one "#" is removed, so "##aabbcc" leaves seven characters and is rejected.
    if (digits.starts_with('#'))
        digits.remove_prefix(1);
    if (digits.size() != 6 || !std::ranges::all_of(digits, isHex))
        return controlFailure("Farbe als #rrggbb");
    std::string color = "#";
    // Only A to F are shifted to lower case: "A1B2C3" becomes "#a1b2c3".
    for (const char c : digits)
        color += static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    return std::optional(color);
}

std::string resolveFolderArgument(std::string_view path, std::string_view base)
{
    std::string expanded(path);
    // Dropping only the tilde keeps the slash: with the home folder /home/u, "~/src" becomes
    // "/home/u/src". A word such as "~other" is not expanded and counts as relative.
    if (path == "~" || path.starts_with("~/"))
        expanded = homeFolder() + std::string(path.substr(1));
    // Must follow the tilde step, or "~/src" would be placed under `base`. The result is absolute
    // only if `base` is.
    if (!expanded.starts_with('/'))
        expanded = std::string(base) + '/' + expanded;

    return tidyFolderPath(expanded);
}

}  // namespace quenmar
