/*
 * Measures, draws and words the small texts of the status bar. Widths and drawing use the font
 * carried by the StyledText, so a piece measured first lands in the space reserved for it, and
 * vertical placing goes by cap height. The other functions turn percentages, times and session
 * counts into colours and localized texts; they take the current moment as an argument and keep no
 * state, though the colours depend on the current theme.
 */
#include "statusbar/BarText.h"

#include "accounts/UsageFigures.h"
#include "platform/Localized.h"
#include "ui/ColorMath.h"
#include "ui/ColorTheme.h"
#include "ui/MonoFont.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace quenmar::barText {

QFont font(bool bold, double size)
{
    return monoFont(bold, size);
}

StyledText styled(const QString& text, bool bold, double size, const QColor& color)
{
    return {text, font(bold, size), color};
}

double width(const StyledText& text)
{
    return QFontMetricsF(text.font).horizontalAdvance(text.text);
}

QFont placingFont(const StyledText& text)
{
    return text.text.isEmpty() ? font(false, 11) : text.font;
}

double baseline(const QFont& font, double centreY)
{
    const QFontMetricsF metrics(font);
    // The top sits at centre − ascent + cap height / 2, so the baseline,
    // one ascent lower, sits half a cap height below the centre.
    return centreY + metrics.capHeight() / 2;
}

void draw(QPainter& painter, const StyledText& text, double x, double centreY, double maxWidth)
{
    const QFont used = placingFont(text);
    const QFontMetricsF metrics(used);
    QString shown = text.text;
    // A negative maxWidth, left when the row has no room, is raised to 0 before the text is cut.
    // If nothing remains, the painter is not touched.
    if (metrics.horizontalAdvance(shown) > maxWidth)
        shown = metrics.elidedText(shown, Qt::ElideRight, std::max(0.0, maxWidth));
    if (shown.isEmpty())
        return;
    // Font and pen are put back afterwards, so the caller's next drawing is not affected.
    painter.save();
    painter.setFont(used);
    painter.setPen(text.color);
    painter.drawText(QPointF(x, baseline(used, centreY)), shown);
    painter.restore();
}

double piecesWidth(const QList<StyledText>& pieces)
{
    double sum = 0;
    for (const StyledText& piece : pieces)
        sum += width(piece);
    return sum;
}

double chipWidth(const QList<StyledText>& texts)
{
    QList<QList<StyledText>> single;
    // Each text becomes a list of one piece, so both chip widths share one formula.
    for (const StyledText& text : texts)
        single.push_back(QList<StyledText>{text});
    return piecesChipWidth(single);
}

double piecesChipWidth(const QList<QList<StyledText>>& texts)
{
    double sum = 20;
    for (const QList<StyledText>& text : texts)
        sum += piecesWidth(text);
    // Two texts of 30 and 40 give 20 + 70 + 5 = 95. Without the check an empty list would lose 5
    // and come out at 15 instead of 20.
    if (texts.size() > 1)
        sum += 5.0 * double(texts.size() - 1);
    return sum;
}

QColor readableErrorColor()
{
    const ColorTheme theme = ColorTheme::current();
    // The contrast is taken against the well's own colour, which differs between dark and light
    // themes, and not against the theme's background.
    const std::array well{ColorMath::of(theme.dark ? QColor(5, 5, 5) : QColor(13, 13, 12))};
    return ColorMath::of(theme.error).withContrast(well, ColorMath::of(Qt::white), 4.5).toColor();
}

QColor usageColor(qint64 percent, std::optional<qint64> plan)
{
    const ColorTheme theme = ColorTheme::current();
    // Without a pace the limits are fixed: 70 turns to the waiting colour, 90 to the error colour.
    if (!plan) {
        if (percent >= 90)
            return theme.error;
        return percent >= 70 ? theme.waiting : theme.idle;
    }
    // With a pace of 50, 51 is an error, 45 to 50 is waiting and 44 is idle. Reaching the pace
    // exactly is not yet an error.
    if (percent > *plan)
        return theme.error;
    return percent >= *plan - 5 ? theme.waiting : theme.idle;
}

std::optional<qint64> usageAgeMinutes(std::optional<TimePoint> measured, TimePoint now)
{
    if (!measured)
        return std::nullopt;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - *measured).count();
    // Exactly 600 seconds still counts as fresh; from 601 on the result is at least 10, since the
    // division rounds down.
    if (seconds <= 600)
        return std::nullopt;
    return seconds / 60;
}

QString usageRowText(const UsageRow& row)
{
    if (!row.pct)
        return localized("%1: Nutzung nicht abrufbar").arg(row.label);
    const QString pct = QString::number(*row.pct);
    if (!row.plan)
        return localized("%1: %2 % verbraucht").arg(row.label, pct);
    return localized("%1: %2 % verbraucht, %3 % nach Plan").arg(row.label, pct, QString::number(*row.plan));
}

QString relativeText(TimePoint date, TimePoint now)
{
    // Each unit is rounded down, so 7199 seconds read as 1 hour, not 2. A moment already past
    // gives 0 seconds rather than a negative number.
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(date - now).count();
    if (seconds < 60)
        return localized("in %1 Sek.").arg(std::max<qint64>(seconds, 0));
    if (seconds < 3600)
        return localized("in %1 Min.").arg(seconds / 60);
    if (seconds < 86400)
        return localized("in %1 Std.").arg(seconds / 3600);
    return localizedCount(QT_TR_N_NOOP("in %n Tg."), seconds / 86400);
}

QString resetSuffix(std::optional<TimePoint> reset, TimePoint now)
{
    // A reset at this very moment counts as past and gives no suffix.
    if (!reset || *reset <= now)
        return {};
    return QStringLiteral(" · ")
           + localized("Reset %1 (%2)").arg(UsageFigures::resetTimeText(*reset, now), relativeText(*reset, now));
}

namespace {

// Entries with a count of zero or less are left out, so the list can be empty.
QStringList counted(const std::array<std::pair<int, const char*>, 3>& entries)
{
    QStringList texts;
    for (const auto& [count, format] : entries)
        if (count > 0)
            texts << localized(format).arg(count);
    return texts;
}

}  // namespace

QStringList countWords(int running, int waiting, int error)
{
    // German says "1 WARTET", "2 WARTEN".
    QStringList texts;
    // QT_TR_N_NOOP merely marks the texts for translation; the lookup with the right plural form
    // happens in localizedCount inside the loop.
    for (const auto& [count, format] : {std::pair{running, QT_TR_N_NOOP("%n ARBEITEN")},
                                        std::pair{waiting, QT_TR_N_NOOP("%n WARTEN")},
                                        std::pair{error, QT_TR_N_NOOP("%n FEHLER")}})
        if (count > 0)
            texts << localizedCount(format, count);
    return texts;
}

QStringList countBadges(int running, int waiting, int error)
{
    return counted({std::pair{running, "%1A"}, std::pair{waiting, "%1W"}, std::pair{error, "%1F"}});
}

QString countsSummary(const StatusCounts& counts)
{
    // Running, waiting, idle and detached are listed even at zero, errors just when there are
    // some. The total at the end comes from StatusCounts, not from adding up the entries here.
    QStringList entries{localizedCount(QT_TR_N_NOOP("%n arbeiten"), counts.running),
                        localizedCount(QT_TR_N_NOOP("%n warten"), counts.waiting), localized("%1 fertig").arg(counts.idle)};
    if (counts.error > 0)
        entries << localized("%1 mit Fehler").arg(counts.error);
    entries << localized("%1 getrennt").arg(counts.detached);
    return entries.join(QStringLiteral(", ")) + localizedCount(QT_TR_N_NOOP(" · %n Sessions"), counts.total());
}

QString clockText(TimePoint now)
{
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(milliseconds.count()).toString(QStringLiteral("HH:mm"));
}

}  // namespace quenmar::barText
