/*
 * Turns chart points and bars into text identities and works out the visible part of a bar.
 */
#include "stats/StatsSnapshot.h"

#include <algorithm>
#include <charconv>

namespace quenmar {

QString secondsText(double seconds)
{
    char buffer[64];
    // Without a precision, to_chars writes the shortest digits that read back to the same double:
    // 5.5 stays "5.5", while 5 comes out as "5" and needs the ".0" below.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (text.find('.') == std::string::npos)
        text += ".0";
    return QString::fromStdString(text);
}

QString LimitPoint::id() const
{
    return lineKey() + u'-' + secondsText(date);
}

QString LimitPoint::lineKey() const
{
    return QString::number(static_cast<int>(kind)) + u'-' + (bridge ? QStringLiteral("b") : QString())
        + QString::number(segment);
}

QString PromptBar::id() const
{
    return secondsText(start) + u'-' + project;
}

std::pair<double, double> PromptBar::drawnRange(double lower, double upper) const
{
    const double lo = std::max(start, lower);
    // The outer max keeps a bucket beyond either bound empty instead of reversed: start 300 with
    // upper 250 gives {300, 300}.
    const double hi = std::max(lo, std::min(upper, end - (end - start) / 10));
    return {lo, hi};
}

}  // namespace quenmar
