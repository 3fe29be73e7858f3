/*
 * Shortens directory names from the left until the path fits its label, and keeps results per
 * thread so that repeated paints need not measure again.
 */
#include "ui/PathAbbreviation.h"

#include "model/PathNames.h"

#include "ui/TextMeasureCache.h"

#include <QDir>
#include <QFontMetricsF>
#include <QStringList>

namespace quenmar {

namespace {

QString abbreviated(const QString& path, const QString& home, const QFont& font, double maxWidth)
{
    const QString text = abbreviateHome(path, home);
    QStringList components = text.split(u'/');
    const QFontMetricsF metrics(font);
    // The last component is never reached. The whole is measured before each cut:
    // "~/projects/demo/notes" becomes "~/p/demo/notes", then "~/p/d/notes" if still too wide.
    for (qsizetype i = 0; i + 1 < components.size(); ++i) {
        if (metrics.horizontalAdvance(components.join(u'/')) <= maxWidth)
            break;
        QString& component = components[i];
        if (component.size() > 1)
            component.truncate(component.startsWith(u'.') ? 2 : 1);
    }
    return components.join(u'/');
}

}  // namespace

QString abbreviatePath(const QString& path, const QFont& font, double maxWidth)
{
    // Rows show the same paths at every paint; each try above measures a line.
    thread_local TextMeasureCache::Store<QString> store;
    const QString home = QDir::homePath();
    // A path can't contain the null character, so different pairs of home and path never join into
    // the same key.
    return store.get({font, home + QChar(0) + path, maxWidth},
                     [&] { return abbreviated(path, home, font, maxWidth); });
}

}  // namespace quenmar
