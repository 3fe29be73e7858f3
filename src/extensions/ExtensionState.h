#pragma once

#include "platform/DeferredText.h"

#include <QString>

#include <variant>

namespace quenmar {

// Where one extension stands in its life, as its supervisor sees it.
struct ExtensionState {
    struct Failed {
        DeferredText text;  // why no process runs
        bool operator==(const Failed&) const = default;
    };
    struct Off {
        bool operator==(const Off&) const = default;
    };
    struct Starting {
        bool operator==(const Starting&) const = default;
    };
    struct Running {
        bool operator==(const Running&) const = default;
    };
    struct Reloading {
        bool operator==(const Reloading&) const = default;
    };

    std::variant<Failed, Off, Starting, Running, Reloading> value = Off{};

    template <class Case>
    bool is() const
    {
        return std::holds_alternative<Case>(value);
    }

    // The short German label shown in the extension's log and window.
    QString label() const;

    bool operator==(const ExtensionState&) const = default;
};

}  // namespace quenmar
