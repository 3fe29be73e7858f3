#pragma once

#include "stats/StatsChart.h"

namespace quenmar {

// One account's limit curves: solid runs, dashed connectors, dots for a
// lone measurement, on a fixed 0–100 % scale.
class LimitChart : public StatsChart {
    Q_OBJECT
public:
    explicit LimitChart(QWidget* parent = nullptr);

    void setAccount(const AccountLimits& account);
    const AccountLimits& account() const { return m_account; }

    // Per kind the measurement nearest to `date`, when near enough.
    QList<LimitPoint> nearestPoints(double date) const;
    QList<TooltipRow> tooltipRows(double date) const override;
    // One region a limit kind over the plot, valued with its newest point.
    QList<HitRegion> hitRegions() const override;

    static QString kindLabel(LimitKind kind);

protected:
    QList<qint64> valueTicks() const override { return {0, 50, 100}; }
    double valueTop() const override { return 100; }
    QString valueLabel(qint64 tick) const override;
    QColor dayLabelBackground() const override;
    ChartLayer::Marks marks() const override;
    bool showsRule(double) const override { return true; }
    int chartHeight() const override;

private:

    AccountLimits m_account;
};

}  // namespace quenmar
