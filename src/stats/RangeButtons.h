#pragma once

#include "stats/StatsRange.h"

#include <QWidget>

namespace quenmar {

class StatsModel;

// The four range titles; the chosen one on the row highlight. They never
// take the keyboard focus, which stays with the overlay.
class RangeButtons : public QWidget {
    Q_OBJECT
public:
    explicit RangeButtons(StatsModel& model, QWidget* parent = nullptr);

    static QString title(StatsRange range);
    QRectF buttonRect(StatsRange range) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    StatsModel& m_model;
};

}  // namespace quenmar
