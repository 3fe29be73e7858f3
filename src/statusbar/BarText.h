#pragma once

#include "accounts/Epochs.h"
#include "statusbar/StatusCounts.h"
#include "statusbar/StyledText.h"
#include "statusbar/UsageRow.h"

#include <QList>

#include <optional>

class QPainter;

namespace quenmar {

// The drawing and text helpers the status bar's pieces share. Sizes are the
// bar's logical points.
namespace barText {

// The bar's monospaced face; the system's fixed font where it is missing.
QFont font(bool bold, double size);
StyledText styled(const QString& text, bool bold, double size, const QColor& color);
double width(const StyledText& text);
// The font whose metrics place a text: its own, or the regular face at 11
// for an empty text.
QFont placingFont(const StyledText& text);
// The baseline that centres capital letters on `centreY`.
double baseline(const QFont& font, double centreY);

// Draws with the capitals centred on `centreY`; wider than `maxWidth`, the
// text is cut and ends in "…".
void draw(QPainter& painter, const StyledText& text, double x, double centreY, double maxWidth);

// The width of pieces drawn touching, as one text in several styles.
double piecesWidth(const QList<StyledText>& pieces);
// 20 + the widths + 5 between consecutive texts.
double chipWidth(const QList<StyledText>& texts);
double piecesChipWidth(const QList<QList<StyledText>>& texts);

// The theme's error colour, raised towards white until it reads on the
// status display's near-black well.
QColor readableErrorColor();
// The theme colour of a usage figure, against the pace when there is one.
QColor usageColor(qint64 percent, std::optional<qint64> plan);
// Whole minutes since the measurement; none when nothing was measured or it
// is at most ten minutes old.
std::optional<qint64> usageAgeMinutes(std::optional<TimePoint> measured, TimePoint now);
QString usageRowText(const UsageRow& row);
// " · Reset 17:30 (in 3 Std.)" for a reset still to come, else "".
QString resetSuffix(std::optional<TimePoint> reset, TimePoint now);
// The distance to a later moment in its largest whole unit: "in 3 Std.".
QString relativeText(TimePoint date, TimePoint now);

QStringList countWords(int running, int waiting, int error);
QStringList countBadges(int running, int waiting, int error);
QString countsSummary(const StatusCounts& counts);
// The status piece's clock, "HH:mm" in the local time zone.
QString clockText(TimePoint now);

}  // namespace barText

}  // namespace quenmar
