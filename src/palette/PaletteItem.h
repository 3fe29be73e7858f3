#pragma once

#include "model/SessionStatus.h"

#include <QString>

#include <functional>
#include <optional>

namespace quenmar {

// One line of the palette.
struct PaletteItem {
    QString label;
    QString sub;  // may be empty
    // The right-hand column: a group name, or folder and age of a past session.
    std::optional<QString> group;
    std::optional<SessionStatus> status;
    // The session the line points at, for the highlight hook only.
    std::optional<QString> sessionKey;
    int indent = 0;
    std::function<void()> run = [] {};

    // Label, spoken status, group and sub line joined by ", "; the sub line
    // takes part also when empty, so an empty one leaves a trailing ", ".
    QString spokenDescription() const;
};

}  // namespace quenmar
