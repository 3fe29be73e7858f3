/*
 * Represents one parsed command as a variant with a struct for each kind, so a command carries
 * just the fields of its own kind. The parser fills most of these structs by position, so their
 * member order is part of the contract with its builders. An absent optional text means the option
 * was not given, which stays distinct from an option given an empty value. Rules between fields
 * are checked while parsing; the structs themselves accept any combination.
 */
#pragma once

#include "core/LayoutMode.h"

#include <optional>
#include <string>
#include <variant>

namespace quenmar {

// One control command with its payload, as parsed from the command words.
// `target` is always the raw word given with -t; it is matched against
// sessions and groups only when the command runs.
struct ControlCommand {
    using Text = std::optional<std::string>;

    struct List {
        bool json = false;
        bool operator==(const List&) const = default;
    };
    struct SshHosts {
        bool json = false;
        bool operator==(const SshHosts&) const = default;
    };
    struct NewGroup {
        std::string dir{};
        Text name{};
        Text color{};  // normalised "#rrggbb"
        bool operator==(const NewGroup&) const = default;
    };
    // From the parser, `resume` never comes with a non-empty prompt, `tmux` comes only with
    // `host`, and `pi` excludes both `resume` and `host`.
    struct NewSession {
        Text target{};
        Text dir{};
        Text name{};
        bool detached = false;
        Text prompt{};
        Text resume{};
        Text host{};
        Text tmux{};
        bool pi = false;
        bool operator==(const NewSession&) const = default;
    };
    struct Select {
        Text target{};
        bool add = false;
        bool operator==(const Select&) const = default;
    };
    struct Layout {
        LayoutMode mode = LayoutMode::grid;
        bool operator==(const Layout&) const = default;
    };
    struct Zoom {
        Text target{};
        bool operator==(const Zoom&) const = default;
    };
    struct Rename {
        Text target{};
        std::string name{};  // empty: back to the agent's title
        bool operator==(const Rename&) const = default;
    };
    struct Move {
        Text target{};
        std::string group{};
        bool operator==(const Move&) const = default;
    };
    // `favorite` has three states, so that `--favorite off` can be told from the option not being
    // given.
    struct SetGroup {
        Text target{};
        Text name{};
        Text color{};  // normalised "#rrggbb"
        std::optional<bool> favorite{};
        bool operator==(const SetGroup&) const = default;
    };
    struct Stop {
        Text target{};
        bool operator==(const Stop&) const = default;
    };
    struct Resume {
        Text target{};
        bool operator==(const Resume&) const = default;
    };
    struct KillSession {
        Text target{};
        bool operator==(const KillSession&) const = default;
    };
    struct KillGroup {
        Text target{};
        bool operator==(const KillGroup&) const = default;
    };
    // With `keys` set, `text` holds key names joined by single spaces and `enter` is false.
    struct Send {
        Text target{};
        std::string text{};
        bool enter = false;
        bool keys = false;
        bool operator==(const Send&) const = default;
    };
    struct Capture {
        Text target{};
        bool all = false;
        bool operator==(const Capture&) const = default;
    };
    // The parser admits only "working", "waiting" and "idle" as `state`, though the type allows
    // any string.
    struct Status {
        Text target{};
        std::string state{};
        Text sessionId{};
        Text title{};
        Text waitingFor{};
        Text message{};
        Text firstPrompt{};
        bool operator==(const Status&) const = default;
    };
    struct Help {
        bool operator==(const Help&) const = default;
    };

    using Value = std::variant<List, SshHosts, NewGroup, NewSession, Select, Layout, Zoom, Rename,
                               Move, SetGroup, Stop, Resume, KillSession, KillGroup, Send, Capture,
                               Status, Help>;
    // A default-constructed command holds `List`, the first alternative of the variant.
    Value value;

    template <class Case>
    bool is() const { return std::holds_alternative<Case>(value); }
    // Null when the command is of another kind; the pointer goes stale once `value` changes its
    // alternative.
    template <class Case>
    const Case* get() const { return std::get_if<Case>(&value); }

    bool operator==(const ControlCommand&) const = default;
};

}  // namespace quenmar
