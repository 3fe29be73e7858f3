#pragma once

#include "app/MenuItem.h"

#include <QList>
#include <QString>

class QMenu;
class QMenuBar;
class QWidget;

namespace quenmar {

// Turns menu items into Qt menus. Keys show beside the titles but are never
// registered as shortcuts (the application's key filter decides keys).
// Enabled states are asked again, and filled submenus made again, each time
// a menu opens.
class MenuWidgets {
public:
    static QMenu* makeMenu(const QString& title, const QList<MenuItem>& items, QWidget* parent = nullptr);
    // A context menu that deletes itself once closed.
    static QMenu* makePopup(const QString& title, const QList<MenuItem>& items);
    static QMenuBar* makeBar(const QList<MenuItem>& menus);
    // The action text: the title with "&" kept literal, a tab and the key
    // in this system's names.
    static QString actionText(const MenuItem& item);
};

}  // namespace quenmar
