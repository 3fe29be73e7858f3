#include "workspace/FitCaps.h"

namespace quenmar {

CapsText fitCaps(const QString& text, double maxWidth)
{
    return fitCaps(text, maxWidth, capsText(QString()));
}

CapsText fitCaps(const QString& text, double maxWidth, const CapsText& caps)
{
    QString rest = text;
    CapsText label = caps;
    // Captions are upper case; only the text changes, the face stays.
    label.text = rest.toUpper();
    while (label.width() > maxWidth && !rest.isEmpty()) {
        rest.chop(1);
        label.text = (rest + u'…').toUpper();
    }
    return label;
}

}  // namespace quenmar
