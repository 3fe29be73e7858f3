#pragma once

#include "stats/ChartLayer.h"
#include "stats/StatsChartKit.h"
#include "stats/StatsSnapshot.h"
#include "ui/HitRegion.h"

#include <QImage>
#include <QWidget>

#include <optional>

namespace quenmar {

class A11yElement;

// The frame both statistics charts draw in: a time scale from→now with end
// padding, grid and labels of both axes, day separators and day labels, and
// the hovered time with its rule and tooltip. Subclasses draw their marks
// and say what the tooltip holds.
class StatsChart : public QWidget {
    Q_OBJECT
public:
    explicit StatsChart(QWidget* parent = nullptr);

    void setSnapshot(const StatsSnapshot& snapshot);
    const StatsSnapshot& snapshot() const { return m_snapshot; }

    // The hovered time, kept while the pointer is over the chart.
    std::optional<double> hover() const { return m_hover; }
    void setHover(std::optional<double> date);

    QRectF plotRect() const { return m_scale.plot; }
    double xOf(double date) const;
    std::optional<double> dateAt(double x) const;
    double yOf(double value) const;

    QSize sizeHint() const override;

    // The spots a pointer can hover, each showing its tooltip when pressed;
    // the same list is what assistive technology reads of the chart.
    virtual QList<HitRegion> hitRegions() const = 0;
    QList<A11yElement*> accessibleElements();

    // Whether the picture shown is drawn from the present snapshot and size;
    // after a change the previous one shows until a pool task has drawn it.
    bool layerCurrent() const { return m_layerValid; }

protected:
    // Value axis: fixed marks and suffix, or automatic up to the data's top.
    virtual QList<qint64> valueTicks() const = 0;
    virtual double valueTop() const = 0;
    virtual QString valueLabel(qint64 tick) const { return QString::number(tick); }
    virtual QColor dayLabelBackground() const = 0;
    // The marks, drawn from copies: a pool task runs it.
    virtual ChartLayer::Marks marks() const = 0;
    // Whether the rule shows at `date`, and the tooltip's rows there.
    virtual bool showsRule(double date) const = 0;
    virtual QList<TooltipRow> tooltipRows(double date) const = 0;
    virtual int chartHeight() const = 0;
    // The marks changed: the next paint has the still layer drawn anew.
    void invalidateLayer();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    double axisLabelWidth() const;
    // Scale and plot area, measured once per change instead of per mark.
    void measure();
    // Everything but the hover is kept between paints, so a hover move
    // costs one copy instead of stroking every curve again. A new snapshot
    // has it drawn in a pool task: the paint on the main thread only copies.
    ChartLayer layerInput() const;
    void drawLayer();

    StatsSnapshot m_snapshot;
    QList<qint64> m_ticks;
    ChartScale m_scale;
    QSize m_measuredSize;
    std::optional<double> m_hover;
    QList<A11yElement*> m_a11y;
    QImage m_layer;
    bool m_layerValid = false;
    bool m_drawing = false;
    quint64 m_layerGeneration = 0;
};

}  // namespace quenmar
