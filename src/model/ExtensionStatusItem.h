#pragma once

#include "model/ThemeColor.h"

#include <QString>

#include <optional>

namespace quenmar {

// One entry an extension puts into the status bar.
struct ExtensionStatusItem {
    QString name;  // the extension's name
    QString text;
    std::optional<ThemeColor> color;
    std::optional<QString> action;  // handed back to the extension on a click

    bool operator==(const ExtensionStatusItem&) const = default;
};

}  // namespace quenmar
