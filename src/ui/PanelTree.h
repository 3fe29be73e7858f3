#pragma once

#include <QJsonArray>
#include <QString>

namespace quenmar {

// A panel tree an extension declares: the window hands it to its panel
// views without looking into it. Until the extension runtime exists, the
// nodes are kept as they were declared.
struct PanelTree {
    QString title;
    QJsonArray nodes;

    bool operator==(const PanelTree&) const = default;
};

struct PanelEntry {
    QString name;
    PanelTree tree;

    bool operator==(const PanelEntry&) const = default;
};

}  // namespace quenmar
