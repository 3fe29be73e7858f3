#pragma once

#include "statusbar/StatusMenuEntry.h"

#include <QIcon>

namespace quenmar {

// The tray item's images: the desktop's symbolic icons where its theme has
// them, else pictograms of our own in the palette's text colour.
namespace TrayIcons {

// The terminal mark; with a count above 0 it carries a badge with it.
QIcon item(int badge);
QIcon entry(StatusMenuEntry::Image image);

// The drawn forms, for the fallbacks and for tests.
QIcon drawnItem(int badge);
QIcon drawnEntry(StatusMenuEntry::Image image);

}  // namespace TrayIcons

}  // namespace quenmar
