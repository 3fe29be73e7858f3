#include "workspace/FitCaps.h"

#include "ui/TextMeasureCache.h"

#include <QFontMetricsF>

namespace quenmar {

CapsText fitCaps(const QString& text, double maxWidth)
{
    return fitCaps(text, maxWidth, capsText(QString()));
}

namespace {

QString fittedText(const QString& text, double maxWidth, const CapsText& caps)
{
    // Measured here rather than through the caption: the tries need not be remembered.
    const QFontMetricsF metrics(caps.font);
    QString rest = text;
    // Captions are upper case; only the text changes, the face stays.
    QString fitted = rest.toUpper();
    while (metrics.horizontalAdvance(fitted) > maxWidth && !rest.isEmpty()) {
        rest.chop(1);
        fitted = (rest + u'…').toUpper();
    }
    return fitted;
}

}  // namespace

CapsText fitCaps(const QString& text, double maxWidth, const CapsText& caps)
{
    // Each row fits its group's name at every paint, one character at a time.
    thread_local TextMeasureCache::Store<QString> store;
    CapsText label = caps;
    label.text = store.get({caps.font, text, maxWidth}, [&] { return fittedText(text, maxWidth, caps); });
    return label;
}

}  // namespace quenmar
