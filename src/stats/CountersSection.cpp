/*
 * Shows usage counters as text cells under a heading that tells since when they count. A refresh
 * reads the counters and hands a new list to the cell widget, which formats, measures and paints
 * it. No layout is stored: size hints and painting each work out from the current texts and fonts
 * whether one line fits, so both have to use the same widths, heights and gaps.
 */
#include "stats/CountersSection.h"

#include "model/UsageCounters.h"
#include "platform/Localized.h"
#include "stats/StatsChartKit.h"
#include "stats/StatsText.h"
#include "ui/CapsLabel.h"
#include "ui/MonoFont.h"
#include "ui/ThemeNotifier.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace quenmar {

// The counter cells: value, label and for the record its date, laid out in
// one line when the width allows, else in two columns.
class CountersSection::Cells : public QWidget {
public:
    explicit Cells(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // A theme change can alter the font scale and with it the cell sizes, so the layout has to
        // ask for new hints before a repaint is enough.
        connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] {
            updateGeometry();
            update();
        });
    }

    void setCounters(QList<Counter> counters)
    {
        m_counters = std::move(counters);
        // A longer number can widen its cell and tip the row into two columns, which changes the
        // height as well.
        updateGeometry();
        update();
    }

    // An exact fit still counts as one line.
    bool twoColumns(int width) const { return oneLineWidth() > width; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        if (!twoColumns(width))
            return static_cast<int>(std::ceil(cellHeight()));
        // Rounds up so that an odd last cell gets its own row: five counters make 3 rows with 2
        // gaps, 20 units on top of the cell heights. An empty list has a line width of 0 and takes
        // the branch above.
        const qsizetype rows = (m_counters.size() + 1) / 2;
        return static_cast<int>(std::ceil(rows * cellHeight() + (rows - 1) * 10));
    }
    QSize sizeHint() const override
    {
        // The width is rounded up because a hint of 400 for a line of 400.3 would already switch
        // to two columns.
        return {static_cast<int>(std::ceil(oneLineWidth())), heightForWidth(static_cast<int>(std::ceil(oneLineWidth())))};
    }
    // The narrowest width at which the two columns keep their gap; the height is left to
    // heightForWidth().
    QSize minimumSizeHint() const override { return {static_cast<int>(std::ceil(columnWidth(0) + 24 + columnWidth(1))), 0}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const bool split = twoColumns(width());
        double y = 0;
        double x = 0;
        for (qsizetype i = 0; i < m_counters.size(); ++i) {
            if (split) {
                // Fills row by row: index 3 goes to the right column of the second row, at y =
                // cellHeight() + 10.
                x = i % 2 == 0 ? 0 : columnWidth(0) + 24;
                y = static_cast<double>(i / 2) * (cellHeight() + 10);
            }
            paintCell(painter, m_counters[i], QPointF(x, y));
            // In one line each cell takes just its own width, and y stays 0.
            if (!split)
                x += cellWidth(m_counters[i]) + 24;
        }
    }

private:
    static double scale() { return ThemeNotifier::instance().scale(); }
    // Fonts are built anew on each call, so a changed scale takes effect without any cache to
    // clear.
    static QFont valueFont() { return monoFont(true, 16 * scale()); }
    static QFont labelFont() { return monoFont(false, 12 * scale()); }
    static QFont dateFont() { return monoFont(false, 11 * scale()); }
    static QString dateText(double date) { return chartDate(date, QStringLiteral("dMMMy")); }

    double cellWidth(const Counter& counter) const
    {
        // Measures the same strings in the same fonts as paintCell() draws; a change to one has to
        // be made in the other, or texts run into the next cell.
        double width = std::max(QFontMetricsF(valueFont()).horizontalAdvance(groupedNumber(counter.value)),
                                QFontMetricsF(labelFont()).horizontalAdvance(counter.label));
        if (counter.date)
            width = std::max(width, QFontMetricsF(dateFont()).horizontalAdvance(dateText(*counter.date)));
        return width;
    }
    double cellHeight() const
    {
        // A single dated counter makes all cells taller, which keeps the rows evenly spaced.
        bool dated = false;
        for (const Counter& counter : m_counters)
            dated = dated || counter.date.has_value();
        return QFontMetricsF(valueFont()).height() + 2 + QFontMetricsF(labelFont()).height()
            + (dated ? 2 + QFontMetricsF(dateFont()).height() : 0);
    }
    double oneLineWidth() const
    {
        double width = 0;
        for (const Counter& counter : m_counters)
            width += cellWidth(counter);
        // Without the lower bound an empty list would come out at -24.
        return width + 24 * std::max<qsizetype>(0, m_counters.size() - 1);
    }
    double columnWidth(int column) const
    {
        double width = 0;
        // Steps through every second counter: of five, column 0 measures 0, 2 and 4, column 1
        // measures 1 and 3. A column without cells is 0 wide.
        for (qsizetype i = column; i < m_counters.size(); i += 2)
            width = std::max(width, cellWidth(m_counters[i]));
        return width;
    }
    void paintCell(QPainter& painter, const Counter& counter, QPointF at) const
    {
        const ColorTheme& theme = ThemeNotifier::instance().theme();
        // Each call moves `at`, the method's own copy, down by one text line, so the order of
        // calls is the order on screen. Text is drawn from its baseline, hence the added ascent.
        const auto line = [&](const QFont& font, const QColor& colour, const QString& text) {
            const QFontMetricsF metrics(font);
            painter.setFont(font);
            painter.setPen(colour);
            painter.drawText(QPointF(at.x(), at.y() + metrics.ascent()), text);
            at.ry() += metrics.height() + 2;
        };
        line(valueFont(), theme.fg, groupedNumber(counter.value));
        line(labelFont(), theme.muted, counter.label);
        if (counter.date)
            line(dateFont(), theme.accentText, dateText(*counter.date));
    }

    QList<Counter> m_counters;
};

CountersSection::CountersSection(QWidget* parent)
    : QWidget(parent), m_since(new StatsText({}, false, 11, &ColorTheme::muted)), m_cells(new Cells)
{
    // Widgets made without a parent get this section as parent through the layout, which settles
    // their ownership.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(new CapsLabel(localized("GESAMT"), true, true));
    heading->addWidget(m_since);
    heading->addStretch(1);
    layout->addLayout(heading);
    layout->addWidget(m_cells);
    layout->addWidget(new StatsText(localized("Gezählt wird, solange Quenmar läuft."), false, 11, &ColorTheme::muted));
    // Comes after both m_since and m_cells exist, since refresh() writes to them.
    refresh();
}

QList<CountersSection::Counter> CountersSection::counters()
{
    using enum UsageCounters::Counter;
    // A record date of 0 or less becomes nullopt below, which drops the date line from that cell.
    const double recordDate = UsageCounters::recordDate();
    // List order is screen order: split in two columns, messages, terminals and record stand on
    // the left.
    return {
        {QStringLiteral("messages"), UsageCounters::value(messages), localized("Nachrichten geschickt"), std::nullopt},
        {QStringLiteral("sessions"), UsageCounters::value(sessions), localized("Sessions geöffnet"), std::nullopt},
        {QStringLiteral("terminals"), UsageCounters::value(terminals), localized("Terminals geöffnet"), std::nullopt},
        {QStringLiteral("switches"), UsageCounters::value(focusSwitches), localized("Kachelwechsel"), std::nullopt},
        {QStringLiteral("record"), UsageCounters::record(), localized("Meiste Sessions gleichzeitig"),
         recordDate > 0 ? std::optional(recordDate) : std::nullopt},
    };
}

void CountersSection::refresh()
{
    const double since = UsageCounters::since();
    m_since->setText(since > 0 ? localized("Seit") + u' ' + chartDate(since, QStringLiteral("dMMMMy"))
                               : localized("Noch nichts gezählt."));
    m_cells->setCounters(counters());
}

QString CountersSection::sinceText() const
{
    // Gives the text as of the last refresh, without reading the counters again.
    return m_since->text();
}

bool CountersSection::twoColumns() const
{
    // Judges by the width the cells have now, so the answer can change with each resize.
    return m_cells->twoColumns(m_cells->width());
}

}  // namespace quenmar
