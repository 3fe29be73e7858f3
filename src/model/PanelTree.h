#pragma once

#include "model/PanelNode.h"

#include <QList>
#include <QString>

namespace quenmar {

// One extension's panel, as the extension runtime parsed it.
struct PanelTree {
    QString title;
    QList<PanelNode> nodes;  // the top level

    bool operator==(const PanelTree&) const = default;
};

// A panel with the name of the extension that declared it, as the window's
// docks list them.
struct PanelEntry {
    QString name;
    PanelTree tree;

    bool operator==(const PanelEntry&) const = default;
};

}  // namespace quenmar
