#pragma once

#include "ui/FooterBarBase.h"
#include "ui/HitRegion.h"
#include "ui/ToolTipRegions.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

#include <utility>
#include <variant>

namespace quenmar {

class A11yElement;

// The extensions' footer entries in one thin bar along the window's bottom
// edge: left entries from the left edge, right ones from the right edge,
// what does not fit left out. An entry is a caption, small bars, a gauge and
// a text, each where present; entries with an action are clickable, every
// entry has a tool tip. Draws in logical units like the panels.
class FooterBarView : public FooterBarBase {
    Q_OBJECT
public:
    // One drawable piece of an entry.
    struct TextPart {
        QString text;
        QFont font;
        QColor color;
    };
    struct BarsPart {
        QList<double> values;
    };
    struct GaugePart {
        double value = 0;
    };
    using Part = std::variant<TextPart, BarsPart, GaugePart>;

    using Tip = ToolTipRegion;
    struct Drawn {
        QString name;
        FooterItem item;
        QRectF rect;
    };

    static constexpr double entryGap = 2;  // in view points
    static constexpr double margin = 10;
    static constexpr double partSpacing = 5;
    static constexpr double gaugeWidth = 36;
    static constexpr double groupReserve = 16;

    explicit FooterBarView(QWidget* parent = nullptr);
    ~FooterBarView() override;

    static bool sameEntries(const QList<FooterEntry>& a, const QList<FooterEntry>& b);
    static QList<Part> parts(const FooterItem& item);
    static double partWidth(const Part& part);
    static double entryWidth(const FooterItem& item);
    // How many left and right entries fit into `available` units; the right
    // group first, then the left one up to its first entry that does not fit.
    static std::pair<int, int> fitCounts(const QList<double>& left, const QList<double>& right, double available);

    // Replaces the entries, redrawing only when they changed.
    void setEntries(const QList<FooterEntry>& next);

    const QList<HitRegion>& hitRects() const { return m_hitRects; }
    const QList<Tip>& tips() const { return m_tips; }
    const QList<Drawn>& drawn() const { return m_drawn; }
    // The tool tip at a point in view points; empty where there is none.
    QString toolTipAt(QPointF viewPoint) const;
    int toolTipRegistrations() const { return m_toolTips.registrations(); }
    QList<A11yElement*> accessibleElements();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void drawBar(QPainter& painter, double width, double height);
    void drawEntry(QPainter& painter, const QString& name, const FooterItem& item, const QRectF& rect);
    void syncToolTips();

    QList<HitRegion> m_hitRects;
    QList<Tip> m_tips;
    ToolTipRegions m_toolTips;
    // Buttons for the entries with an action, texts for the others.
    QList<A11yElement*> m_a11yButtons;
    QList<A11yElement*> m_a11yTexts;
    QList<Drawn> m_drawn;
};

}  // namespace quenmar
