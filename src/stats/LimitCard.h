#pragma once

#include "stats/StatsSnapshot.h"

#include <QWidget>

namespace quenmar {

class LimitChart;
class StatsText;

// One account's card: title and usage line over its limit chart, or a note
// when the range holds no measurement.
class LimitCard : public QWidget {
    Q_OBJECT
public:
    explicit LimitCard(QWidget* parent = nullptr);

    void setAccount(const AccountLimits& account, const StatsSnapshot& snapshot);
    LimitChart* chart() const { return m_chart; }
    bool showsEmptyText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StatsText* m_title;
    StatsText* m_detail;
    LimitChart* m_chart;
    StatsText* m_empty;
};

}  // namespace quenmar
