/*
 * Formats byte counts and download progress in the default locale.
 */
#include "settings/PullProgressText.h"

#include <QLocale>

#include <algorithm>

namespace quenmar {

QString decimalFileSize(std::int64_t bytes)
{
    const QLocale locale;
    QString text = locale.formattedDataSize(bytes, 2, QLocale::DataSizeSIFormat);
    const qsizetype point = text.indexOf(locale.decimalPoint());
    if (point < 0)
        return text;
    qsizetype end = point + locale.decimalPoint().size();
    while (end < text.size() && text[end].isDigit())
        ++end;
    // Only zeros after the decimal point are cut: "1.50 GB" becomes "1.5 GB". For "3.00 GB"
    // nothing but the point is left, so it goes too, giving "3 GB".
    qsizetype cut = end;
    while (cut > point + 1 && text[cut - 1] == u'0')
        --cut;
    if (cut == point + locale.decimalPoint().size())
        cut = point;
    return text.left(cut) + text.mid(end);
}

QString pullProgressText(const QString& status, std::int64_t completed, std::int64_t total)
{
    if (total <= 0)
        return status;
    // Capped at 1 so that the share never exceeds 100 %. The cast truncates: 999 of 1000 bytes
    // reads 99 %.
    const double fraction = std::min(static_cast<double>(completed) / static_cast<double>(total), 1.0);
    const int percent = static_cast<int>(fraction * 100);
    return QString::number(percent) + QStringLiteral(" % · ") + decimalFileSize(completed) + QStringLiteral(" / ") +
           decimalFileSize(total);
}

}  // namespace quenmar
