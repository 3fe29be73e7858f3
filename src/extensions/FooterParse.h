#pragma once

#include "extensions/JSONValue.h"
#include "model/FooterItem.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace quenmar {

// The footer items of one "footer" message with a German warning for each
// entry or value that was refused. Never fails; anything but an array gives
// two empty lists.
struct FooterParse {
    static constexpr qsizetype maximumItems = 16;
    static constexpr std::size_t maximumBars = 64;

    QList<FooterItem> items;
    QStringList warnings;

    static FooterParse parseList(const JSONValue& value);
    // One entry, or nothing when it has no usable id or nothing to show.
    static std::optional<FooterItem> parse(const JSONValue& element, QStringList& warnings);
    // A colour role by its raw name; any other present value is warned about.
    static std::optional<ThemeColor> parseColor(const std::optional<JSONValue>& value, QStringList& warnings);
};

}  // namespace quenmar
