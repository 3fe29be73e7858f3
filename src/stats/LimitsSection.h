#pragma once

#include "stats/StatsSnapshot.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QGridLayout;

namespace quenmar {

class LimitCard;
class OverlayLimit;

// The upper section of the statistics: one limit card per account in as
// many columns as the overlay's width gives 380 points each.
class LimitsSection : public QWidget {
    Q_OBJECT
public:
    explicit LimitsSection(QWidget* parent = nullptr);

    void setSnapshot(const StatsSnapshot& snapshot);
    // Columns for `accounts` cards in an overlay at most `maxWidth` wide.
    static int columns(qsizetype accounts, double maxWidth, double scale);
    int columnCount() const { return m_columns; }
    const QList<LimitCard*>& cards() const { return m_cards; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void layoutCards();
    double maxWidth() const;

    StatsSnapshot m_snapshot;
    QGridLayout* m_grid;
    QList<LimitCard*> m_cards;
    int m_columns = 0;
    QPointer<OverlayLimit> m_limit;
};

}  // namespace quenmar
