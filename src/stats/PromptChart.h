#pragma once

#include "stats/StatsChart.h"

namespace quenmar {

// Prompts per time bucket, stacked by project.
class PromptChart : public StatsChart {
    Q_OBJECT
public:
    explicit PromptChart(QWidget* parent = nullptr);

    // The bars of the bucket holding `date`, bottom of the stack first.
    QList<PromptBar> bucketBars(double date) const;
    QList<TooltipRow> tooltipRows(double date) const override;
    // One region a bucket: its date, its prompts.
    QList<HitRegion> hitRegions() const override;

protected:
    QList<qint64> valueTicks() const override;
    double valueTop() const override;
    QColor dayLabelBackground() const override;
    ChartLayer::Marks marks() const override;
    bool showsRule(double date) const override { return !bucketBars(date).isEmpty(); }
    int chartHeight() const override;
};

}  // namespace quenmar
