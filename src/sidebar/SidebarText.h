#pragma once

#include <QFont>
#include <QString>

namespace quenmar {

// The texts of the tree's rows, all in the interface's monospaced face.

// Ages, messages and folders: regular 10.5 in the theme's muted colour.
QFont sidebarSmallFont();
// Session titles and the flat list's project prefix.
QFont sidebarTitleFont(bool bold);
// The "neu" badge.
QFont sidebarBadgeFont();
// The count of waiting sessions beside a group's name.
QFont sidebarWaitingFont();

double sidebarTextWidth(const QString& text, const QFont& font);

// The last `count` user-perceived characters of a text, so that a character
// made of several code units is never cut in half.
QString lastCharacters(const QString& text, int count);

}  // namespace quenmar
