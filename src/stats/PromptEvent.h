#pragma once

#include <QString>

namespace quenmar {

// One prompt the user typed: when, and in which project folder.
struct PromptEvent {
    double time = 0;  // seconds since 1970
    QString project;

    bool operator==(const PromptEvent&) const = default;
};

}  // namespace quenmar
