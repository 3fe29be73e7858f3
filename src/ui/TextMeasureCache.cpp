/*
 * Answers text measurements from per-thread stores and asks QFontMetricsF only on a miss. Each
 * method has its own store, so the same font and text cannot mix up different kinds of result.
 */
#include "ui/TextMeasureCache.h"

#include <QFontMetricsF>

namespace quenmar {

double TextMeasureCache::advance(const QFont& font, const QString& text)
{
    thread_local Store<double> store;
    return store.get({font, text, 0}, [&] { return QFontMetricsF(font).horizontalAdvance(text); });
}

QSizeF TextMeasureCache::box(const QFont& font, const QString& text)
{
    thread_local Store<QSizeF> store;
    return store.get({font, text, 0}, [&] {
        // The huge rectangle leaves ample room, so the box follows from the text alone.
        return QFontMetricsF(font).boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, text).size();
    });
}

QString TextMeasureCache::elided(const QFont& font, const QString& text, double width)
{
    thread_local Store<QString> store;
    return store.get({font, text, width},
                     [&] { return QFontMetricsF(font).elidedText(text, Qt::ElideRight, width); });
}

size_t qHash(const TextMeasureCache::Key& key, size_t seed)
{
    // Covers the same four fields as the comparison, so equal keys hash alike.
    return qHashMulti(seed, key.font, key.text, key.width, key.dpi);
}

}  // namespace quenmar
