/*
 * Builds one account's card from a title line, a chart and a note, and switches between the last
 * two. setAccount() passes the texts to the labels and the curves to the LimitChart, then shows
 * either the chart or the centred note, depending on whether there is anything to draw. The card
 * paints only its own background; the children draw the rest.
 */
#include "stats/LimitCard.h"

#include "platform/Localized.h"
#include "stats/LimitChart.h"
#include "stats/StatsText.h"
#include "ui/InstrumentSurfaceView.h"
#include "ui/ThemeNotifier.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace quenmar {

LimitCard::LimitCard(QWidget* parent)
    : QWidget(parent),
      m_title(new StatsText({}, true, 12, &ColorTheme::fg)),
      m_detail(new StatsText({}, false, 11, &ColorTheme::muted)),
      m_chart(new LimitChart),
      m_empty(new StatsText(localized("Noch keine Messwerte in diesem Zeitraum."), false, 12, &ColorTheme::muted))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    titleLine->addWidget(m_title);
    titleLine->addStretch(1);
    titleLine->addWidget(m_detail);
    layout->addLayout(titleLine);
    layout->addWidget(m_chart);
    layout->addWidget(m_empty);
    m_empty->setAlignment(Qt::AlignCenter);
    // Same 110 scaled points as LimitChart::chartHeight(), so swapping chart and note leaves the
    // card's height about the same. It has to run again on each theme change because the scale may
    // differ.
    const auto sizeEmpty = [this] {
        m_empty->setMinimumHeight(static_cast<int>(std::round(110 * ThemeNotifier::instance().scale())));
    };
    sizeEmpty();
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, sizeEmpty);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LimitCard::setAccount(const AccountLimits& account, const StatsSnapshot& snapshot)
{
    m_title->setText(account.title);
    m_detail->setText(account.detail);
    m_chart->setSnapshot(snapshot);
    m_chart->setAccount(account);
    // Connectors alone count as data: a value measured before the range and held through it gives
    // bridges but no points.
    const bool hasData = !account.points.isEmpty() || !account.bridges.isEmpty();
    m_chart->setVisible(hasData);
    m_empty->setVisible(!hasData);
}

bool LimitCard::showsEmptyText() const
{
    // isHidden() tells what setVisible() asked for, so the answer holds even while the card itself
    // is not on screen.
    return !m_empty->isHidden();
}

void LimitCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    InstrumentSurfaceView::paintPart(painter, InstrumentSurfaceView::Part::group(), rect());
}

}  // namespace quenmar
