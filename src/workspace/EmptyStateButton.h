#pragma once

#include <QString>

#include <functional>

namespace quenmar {

// One drawn button of an empty workspace, made while drawing and not kept.
struct EmptyStateButton {
    QString title;  // already in the interface language
    bool primary = false;
    std::function<void()> action;
};

}  // namespace quenmar
