#pragma once

#include "extensions/JSONValue.h"
#include "model/ExtensionStatusItem.h"
#include "model/PanelTree.h"

#include <QStringList>

#include <cstdint>
#include <optional>
#include <variant>

namespace quenmar {

// A panel as an extension declared it: the usable tree with a German warning
// for each part that was dropped, or, over the node limit, only the count.
struct PanelParse {
    static constexpr std::int64_t maximumNodes = 2000;
    static constexpr qsizetype maximumWarnings = 20;

    struct Parsed {
        PanelTree tree;
        QStringList warnings;  // at most 20, then one line counting the rest
    };
    struct TooLarge {
        std::int64_t nodes = 0;
    };

    std::variant<Parsed, TooLarge> value;

    // Never fails as a whole. The nodes are counted before anything is built,
    // so an oversized panel costs one walk and yields no warnings.
    static PanelParse parse(const JSONValue& value);
    // Nodes, actions included, below the `children` member of `value`,
    // whatever their shape.
    static std::int64_t countNodes(const JSONValue& value);
};

// The status entry in a "status" message's item, without the extension's
// name; nothing unless the item is an object with a string "text".
std::optional<ExtensionStatusItem> parseStatusEntry(const JSONValue& value);

}  // namespace quenmar
