#pragma once

#include <QList>
#include <QRectF>
#include <QString>

class QEvent;
class QWidget;

namespace quenmar {

// One tool tip of a drawn view: a rectangle in logical units and its text.
struct ToolTipRegion {
    QRectF rect;
    QString text;
    bool operator==(const ToolTipRegion&) const = default;
};

// The tool tips a drawn view registered at its last paint, in view points.
// They are registered again only when rectangles or texts changed.
class ToolTipRegions {
public:
    // Takes the regions of a paint; true when they differed from the last.
    bool update(const QList<ToolTipRegion>& regions);
    // The text of the first region holding a point in view points, or "".
    QString textAt(QPointF viewPoint) const;
    // Answers the view's tool-tip event. Texts from outside (session
    // names, errors, extensions) are shown as plain text, never as markup.
    bool handle(QWidget* view, QEvent* event) const;

    const QString& key() const { return m_key; }
    int registrations() const { return m_registrations; }

private:
    QString m_key;
    QList<ToolTipRegion> m_registered;
    int m_registrations = 0;
};

}  // namespace quenmar
