#include "workspace/FitCaps.h"

namespace quenmar {

CapsText fitCaps(const QString& text, double maxWidth)
{
    QString rest = text;
    CapsText label = capsText(rest);
    while (label.width() > maxWidth && !rest.isEmpty()) {
        rest.chop(1);
        label = capsText(rest + u'…');
    }
    return label;
}

}  // namespace quenmar
