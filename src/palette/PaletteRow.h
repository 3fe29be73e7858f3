#pragma once

#include "palette/PaletteItem.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace quenmar {

// One drawn line of the palette's list, made anew for every row it paints.
// Lengths are logical units, scaled by the interface scale when painted.
class PaletteRow {
public:
    PaletteRow() = default;
    // Without an item the row is the line that says nothing matched.
    PaletteRow(std::optional<PaletteItem> item, bool selected);

    // Where the texts go in a row `width` logical units wide, and what of
    // them fits.
    struct Layout {
        std::optional<QRectF> dot;
        QRectF label;
        QRectF sub;
        QString labelText;  // elided to its rectangle
        QString subText;
        std::optional<QPointF> groupOrigin;
        QString groupText;
    };
    Layout layout(double width) const;

    // Paints into `bounds` (view points) at interface scale `scale`.
    void paint(QPainter& painter, const QRectF& bounds, double scale) const;

    // What assistive technology reads.
    QString accessibleName() const;

    const std::optional<PaletteItem>& item() const { return m_item; }
    bool selected() const { return m_selected; }

    static QFont labelFont();
    static QFont subFont();
    static QString noMatchText();

private:
    std::optional<PaletteItem> m_item;
    bool m_selected = false;
};

}  // namespace quenmar
