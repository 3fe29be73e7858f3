/*
 * Joins a line's texts into one spoken string, leaving out a status or group that is unset.
 */
#include "palette/PaletteItem.h"

#include "ui/SpokenState.h"

#include <QStringList>

namespace quenmar {

QString PaletteItem::spokenDescription() const
{
    QStringList parts{label};
    if (status)
        parts.append(spokenStatus(*status));
    if (group)
        parts.append(*group);
    parts.append(sub);
    return parts.join(QStringLiteral(", "));
}

}  // namespace quenmar
