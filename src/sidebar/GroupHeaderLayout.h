#pragma once

#include "sidebar/SidebarGroupItem.h"
#include "ui/CapsText.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace quenmar {

// Where the pieces of a group's header line go, from its chevron on the left
// to its heart on the right, in the tree's logical units.
struct GroupHeaderLayout {
    QRectF chevron;
    QRectF swatch;
    std::optional<QRectF> heart;
    std::optional<QRectF> waitingBadge;
    QString waitingText;
    // The dots of a collapsed group's sessions, one per entry of the item's
    // dots, left to right.
    QList<QRectF> dots;
    CapsText name;
    CapsText count;
    QRectF nameRect;  // drawn only when `nameWidth` > 0
    double nameWidth = 0;
    QRectF countRect;

    // `sessionDots` puts the sessions' dots of a collapsed group between the
    // waiting badge and the name.
    static GroupHeaderLayout of(const SidebarGroupItem& item, const QRectF& header, bool sessionDots);
};

}  // namespace quenmar
