#pragma once

#include "model/ThemeColor.h"

#include <QList>
#include <QString>

#include <optional>

namespace quenmar {

// One entry an extension puts into the window's footer bar: a caption, a
// short text, a row of small bars and a gauge, optionally clickable.
struct FooterItem {
    enum class Align { left, right };

    QString id;  // unique within its extension
    Align align = Align::left;
    std::optional<QString> label;  // drawn first, dim
    std::optional<QString> text;   // drawn last
    std::optional<ThemeColor> color;
    QList<double> bars;  // each within 0…1
    std::optional<double> gauge;  // within 0…1
    std::optional<QString> action;  // handed back to the extension on a click
    std::optional<QString> tip;
    std::optional<QString> title;

    // What a screen reader says: the title, else label and text, else the id.
    QString displayName() const;

    bool operator==(const FooterItem&) const = default;
};

struct FooterEntry {
    QString name;  // the extension's
    FooterItem item;

    bool operator==(const FooterEntry&) const = default;
};

}  // namespace quenmar
