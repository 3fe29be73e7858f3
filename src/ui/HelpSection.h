#pragma once

#include <QList>
#include <QString>

namespace quenmar {

// One line of the help overlay: the key or gesture, and what it does.
struct HelpRow {
    QString key;
    QString text;
    bool operator==(const HelpRow&) const = default;
};

// A titled group of help rows.
struct HelpSection {
    QString title;
    QList<HelpRow> rows;
    bool operator==(const HelpSection&) const = default;
};

}  // namespace quenmar
