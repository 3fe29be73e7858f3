#pragma once

#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace quenmar {

// Dates in the locale's own pattern for a set of fields, given as a CLDR
// skeleton ("EEEdMMM", "jm"): ICU's pattern generator picks order, separators
// and the 12- or 24-hour clock. Qt has no such generator. The formatters are
// made once per locale and skeleton; main thread only.
class LocaleDateFormat {
public:
    static QString format(double secondsSince1970, const QString& skeleton, const QLocale& locale,
                          const QTimeZone& zone = QTimeZone::systemTimeZone());
    // The locale's pattern for the skeleton, in ICU's pattern syntax.
    static QString pattern(const QString& skeleton, const QLocale& locale);
};

}  // namespace quenmar
