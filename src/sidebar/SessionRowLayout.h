#pragma once

#include "model/Session.h"
#include "sidebar/SidebarSessionItem.h"

#include <QColor>
#include <QDateTime>
#include <QRectF>
#include <QString>

#include <optional>

namespace quenmar {

class SidebarRenderer;

// Where every piece of a session row goes, worked out before anything is
// drawn, in the tree's logical units.
struct SessionRowLayout {
    // The keyboard ring: the ring between these two, only while the focused
    // session's tree has the keyboard.
    std::optional<QRectF> ringOuter;
    QRectF ringInner;
    QRectF fill;  // the highlight, filled when focused, selected or hovered
    bool filled = false;
    bool bordered = false;  // the focused session's border inside the fill
    std::optional<QRectF> bar;  // the selection bar in the group colour

    std::optional<QRectF> messageRect;
    QString message;  // the message's end, at most 300 characters

    std::optional<QRectF> dot;
    std::optional<QRectF> icon;  // the kind icon of remote, shell and Pi sessions
    QColor iconColor;

    std::optional<QRectF> ageRect;
    QString age;

    std::optional<QRectF> badge;  // the "neu" badge
    QString badgeText;
    QColor badgeFill;
    QRectF badgeTextRect;

    QRectF title;  // prefix and title share it
    QString titleText;
    std::optional<QString> prefix;  // the group's name and " › " in the flat list
    QColor titleColor;
    bool boldTitle = false;

    static constexpr int messageCharacters = 300;

    static SessionRowLayout of(const SidebarRenderer& renderer, const SidebarSessionItem& item, const QRectF& row,
                               const QDateTime& now);
};

}  // namespace quenmar
