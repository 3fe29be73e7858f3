#pragma once

#include <QString>

namespace quenmar {

// One item an extension puts into the window's footer bar. Until the
// extension runtime exists it carries its text only.
struct FooterItem {
    QString text;

    bool operator==(const FooterItem&) const = default;
};

struct FooterEntry {
    QString name;
    FooterItem item;

    bool operator==(const FooterEntry&) const = default;
};

}  // namespace quenmar
