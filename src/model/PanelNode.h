#pragma once

#include "model/PanelAction.h"
#include "model/ThemeColor.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace quenmar {

// One node of an extension's panel: a section holding further nodes, an item
// with an action menu, a line of text or a button.
struct PanelNode {
    struct Section {
        QString title;
        bool collapsed = false;
        QList<PanelNode> children;
        // Compared once PanelNode is complete: a list of an unfinished type
        // cannot yet say whether it compares.
        bool operator==(const Section& other) const;
    };
    struct Item {
        QString text;
        std::optional<QString> detail;
        std::optional<ThemeColor> color;
        QList<PanelAction> actions;
        bool operator==(const Item&) const = default;
    };
    struct Text {
        QString text;
        std::optional<ThemeColor> color;
        bool operator==(const Text&) const = default;
    };
    struct Button {
        QString label;
        QString action;  // handed back to the extension when pressed
        bool operator==(const Button&) const = default;
    };

    std::variant<Section, Item, Text, Button> value;

    bool operator==(const PanelNode&) const = default;
};

inline bool PanelNode::Section::operator==(const Section& other) const
{
    return title == other.title && collapsed == other.collapsed && children == other.children;
}

}  // namespace quenmar
