#pragma once

#include "extensions/JSONValue.h"

#include <QList>
#include <QString>

#include <optional>

namespace quenmar {

// One command-palette entry an extension declares.
struct ExtensionPaletteItem {
    static constexpr std::size_t maximumItems = 2000;

    QString id;  // handed back to the extension when chosen
    QString title;
    std::optional<QString> detail;
    std::optional<QString> group;

    // The usable entries among the first 2000 elements of an array, in order;
    // other elements are skipped without a word, duplicate ids kept.
    static QList<ExtensionPaletteItem> parseList(const JSONValue& value);

    bool operator==(const ExtensionPaletteItem&) const = default;
};

}  // namespace quenmar
