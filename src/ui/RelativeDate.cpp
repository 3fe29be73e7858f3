#include "ui/RelativeDate.h"

#include "platform/Localized.h"

#include <algorithm>

namespace quenmar {

QString shortRelativeDate(const QDateTime& then, const QDateTime& now)
{
    const qint64 seconds = std::max<qint64>(then.secsTo(now), 0);
    const qint64 days = seconds / 86400;
    if (seconds < 60)
        return localized("vor %1 Sek.").arg(seconds);
    if (seconds < 3600)
        return localized("vor %1 Min.").arg(seconds / 60);
    if (days < 1)
        return localized("vor %1 Std.").arg(seconds / 3600);
    if (days == 1)
        return localized("vor 1 Tag");
    if (days < 7)
        return localized("vor %1 Tagen").arg(days);
    if (days < 30)
        return localized("vor %1 Wo.").arg(days / 7);
    if (days < 365)
        return localized("vor %1 Mon.").arg(days / 30);
    return localized("vor %1 J.").arg(days / 365);
}

}  // namespace quenmar
