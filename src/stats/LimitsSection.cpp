/*
 * Lays out the limit cards under a header with a colour legend. setSnapshot() matches the number
 * of cards to the accounts and fills them; layoutCards() then places them in a grid. The same
 * layout runs again when the theme changes, when the surrounding overlay's width limit changes,
 * and when showing the section finds a different overlay. The cards are kept between snapshots, so
 * a refresh mostly refills existing widgets.
 */
#include "stats/LimitsSection.h"

#include "platform/Localized.h"
#include "stats/LimitCard.h"
#include "stats/LimitChart.h"
#include "stats/StatsChartKit.h"
#include "stats/StatsText.h"
#include "ui/CapsLabel.h"
#include "ui/MonoFont.h"
#include "ui/OverlayLimit.h"
#include "ui/ThemeNotifier.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace quenmar {

namespace {

// The three windows with their colours, always all of them.
class LimitLegend : public QWidget {
public:
    explicit LimitLegend(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        // The scale sets the font size, so a theme change can alter the size hint as well as the
        // picture.
        connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] {
            updateGeometry();
            update();
        });
    }

    // Adds up the same steps paintEvent() takes for each kind: swatch, 4 gap, label, 14 space. The
    // two must change together, or the last label is cut off or space is left over.
    QSize sizeHint() const override
    {
        const double scale = ThemeNotifier::instance().scale();
        const QFontMetricsF metrics(monoFont(false, 11 * scale));
        double width = 0;
        for (const LimitKind kind : kinds)
            width += 8 * scale + 4 + metrics.horizontalAdvance(LimitChart::kindLabel(kind)) + 14;
        return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.height()))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ThemeNotifier& notifier = ThemeNotifier::instance();
        const double scale = notifier.scale();
        const QFont font = monoFont(false, 11 * scale);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        double x = 0;
        for (const LimitKind kind : kinds) {
            // Uses the kind's number as colour slot, as LimitChart does for its curves, so legend
            // and curves agree.
            paintSwatch(painter, QPointF(x, (height() - 8 * scale) / 2), slotColor(static_cast<int>(kind), notifier.theme()), scale);
            x += 8 * scale + 4;
            painter.setPen(notifier.theme().muted);
            const QString label = LimitChart::kindLabel(kind);
            painter.drawText(QPointF(x, (height() - metrics.height()) / 2 + metrics.ascent()), label);
            x += metrics.horizontalAdvance(label) + 14;
        }
    }

private:
    static constexpr LimitKind kinds[] = {LimitKind::session, LimitKind::weekly, LimitKind::fable};
};

}  // namespace

LimitsSection::LimitsSection(QWidget* parent)
    : QWidget(parent), m_grid(new QGridLayout)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new CapsLabel(localized("LIMITS"), true, true));
    header->addWidget(new StatsText(localized("Verbraucht in Prozent"), false, 11, &ColorTheme::muted));
    header->addWidget(new LimitLegend);
    header->addStretch(1);
    layout->addLayout(header);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(12);
    m_grid->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_grid);
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, &LimitsSection::layoutCards);
}

// At scale 1 a width of 1000 fits two cards, since 1000 / 380 is cut to 2; at scale 1.5 a card
// needs 570 and only one fits. There are never more columns than accounts, and at least one, even
// without accounts, because layoutCards() divides by the result.
int LimitsSection::columns(qsizetype accounts, double maxWidth, double scale)
{
    qsizetype fit = accounts;
    // Without a finite width all accounts go side by side; converting an infinite value to an
    // integer would be undefined.
    if (std::isfinite(maxWidth))
        fit = static_cast<qsizetype>(maxWidth / (380 * scale));
    return static_cast<int>(std::max<qsizetype>(1, std::min(accounts, fit)));
}

double LimitsSection::maxWidth() const
{
    // The pointer clears itself when the overlay is destroyed, and the width then counts as
    // unlimited.
    return m_limit ? m_limit->maxWidth() : OverlayLimit::unlimited;
}

void LimitsSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Looked up on showing, when the section has its place among its parent widgets. Comparing
    // with the known overlay keeps repeated showing from connecting the signal again and again.
    OverlayLimit* limit = OverlayLimit::around(this);
    if (limit != m_limit) {
        m_limit = limit;
        if (limit)
            connect(limit, &OverlayLimit::maxWidthChanged, this, &LimitsSection::layoutCards);
        layoutCards();
    }
}

void LimitsSection::setSnapshot(const StatsSnapshot& snapshot)
{
    m_snapshot = snapshot;
    // Surplus cards go from the end, so the remaining ones keep their index, and card i shows
    // account i.
    while (m_cards.size() > snapshot.limits.size())
        delete m_cards.takeLast();
    while (m_cards.size() < snapshot.limits.size())
        m_cards.append(new LimitCard(this));
    for (qsizetype i = 0; i < m_cards.size(); ++i)
        m_cards[i]->setAccount(snapshot.limits[i], snapshot);
    layoutCards();
}

void LimitsSection::layoutCards()
{
    m_columns = columns(m_cards.size(), maxWidth(), ThemeNotifier::instance().scale());
    // Each card leaves its old cell first; this takes it out of the layout but doesn't delete it.
    for (LimitCard* card : m_cards)
        m_grid->removeWidget(card);
    // A grid never gives up columns it once had. Going from three columns to two, the third would
    // keep its stretch and take a share of the width.
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->setColumnStretch(c, 0);
    // Fills row by row: with two columns, card 4 goes to row 2, column 0.
    for (qsizetype i = 0; i < m_cards.size(); ++i)
        m_grid->addWidget(m_cards[i], static_cast<int>(i / m_columns), static_cast<int>(i % m_columns), Qt::AlignTop);
    for (int c = 0; c < m_columns; ++c) {
        // Equal stretch shares out the width evenly, also when the last row is not full.
        m_grid->setColumnStretch(c, 1);
        m_grid->setColumnMinimumWidth(c, 10);
    }
}

}  // namespace quenmar
