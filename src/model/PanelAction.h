#pragma once

#include <QString>

namespace quenmar {

// One entry of a panel item's action menu.
struct PanelAction {
    QString id;  // handed back to the extension when chosen
    QString label;

    bool operator==(const PanelAction&) const = default;
};

}  // namespace quenmar
