#include "ui/PathAbbreviation.h"

#include <QDir>
#include <QFontMetricsF>
#include <QStringList>

namespace quenmar {

QString abbreviatePath(const QString& path, const QFont& font, double maxWidth)
{
    QString text = path;
    const QString home = QDir::homePath();
    // Only a whole folder name counts: /home/anna2 is not below /home/anna.
    if (!home.isEmpty() && home != u'/' && text.startsWith(home) &&
        (text.size() == home.size() || text.at(home.size()) == u'/'))
        text = u'~' + text.mid(home.size());
    QStringList components = text.split(u'/');
    const QFontMetricsF metrics(font);
    for (qsizetype i = 0; i + 1 < components.size(); ++i) {
        if (metrics.horizontalAdvance(components.join(u'/')) <= maxWidth)
            break;
        QString& component = components[i];
        if (component.size() > 1)
            component.truncate(component.startsWith(u'.') ? 2 : 1);
    }
    return components.join(u'/');
}

}  // namespace quenmar
