/*
 * Derives a footer item's spoken name on each call; an empty title still wins, while empty label
 * or text is skipped.
 */
#include "model/FooterItem.h"

#include <QStringList>

namespace quenmar {

QString FooterItem::displayName() const
{
    if (title)
        return *title;
    QStringList parts;
    for (const auto& part : {label, text}) {
        if (part && !part->isEmpty())
            parts << *part;
    }
    return parts.isEmpty() ? id : parts.join(u' ');
}

}  // namespace quenmar
