/*
 * Formats dates through ICU, with two caches that last as long as the process. `format` fetches a
 * formatter by locale and skeleton; on a miss that is built from the pattern `pattern` returns,
 * which in turn uses one generator per locale. The caches have no lock, and a formatter's zone is
 * changed in place between calls.
 */
#include "ui/LocaleDateFormat.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <map>
#include <memory>
#include <utility>

namespace quenmar {

namespace {

icu::UnicodeString toIcu(const QString& text)
{
    // This constructor copies the characters, so the result may outlive `text`.
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    // ICU's buffer need not end in a null character, so the length goes along with it.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale icuLocale(const QLocale& locale)
{
    return icu::Locale(locale.name().toLatin1().constData());
}

using Key = std::pair<QString, QString>;

std::map<QString, std::unique_ptr<icu::DateTimePatternGenerator>>& generators()
{
    static std::map<QString, std::unique_ptr<icu::DateTimePatternGenerator>> cache;
    return cache;
}

// A formatter with the zone it was last given, so the zone is made anew
// only when it changes.
struct Formatter {
    // Null when ICU could not build the formatter; `format` then returns an empty string.
    std::unique_ptr<icu::SimpleDateFormat> format;
    QByteArray zone;
};

std::map<Key, Formatter>& formatters()
{
    static std::map<Key, Formatter> cache;
    return cache;
}

Formatter& formatter(const QString& skeleton, const QLocale& locale)
{
    const Key key{locale.name(), skeleton};
    auto& cache = formatters();
    // A map does not move its entries on insertion, so the returned reference stays valid as the
    // cache grows.
    if (const auto it = cache.find(key); it != cache.end())
        return it->second;
    UErrorCode status = U_ZERO_ERROR;
    auto made = std::make_unique<icu::SimpleDateFormat>(toIcu(LocaleDateFormat::pattern(skeleton, locale)),
                                                        icuLocale(locale), status);
    if (U_FAILURE(status))
        made.reset();
    // A failure is stored too, so the same locale and skeleton are not tried again.
    return cache.emplace(key, Formatter{std::move(made), {}}).first->second;
}

}  // namespace

QString LocaleDateFormat::pattern(const QString& skeleton, const QLocale& locale)
{
    auto& cache = generators();
    auto it = cache.find(locale.name());
    if (it == cache.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> made(
            icu::DateTimePatternGenerator::createInstance(icuLocale(locale), status));
        if (U_FAILURE(status))
            made.reset();
        it = cache.emplace(locale.name(), std::move(made)).first;
    }
    // Without a generator the skeleton itself serves as the pattern: its fields still print, but
    // in the order given and without the locale's separators.
    if (!it->second)
        return skeleton;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString best = it->second->getBestPattern(toIcu(skeleton), status);
    return U_FAILURE(status) ? skeleton : fromIcu(best);
}

QString LocaleDateFormat::format(double secondsSince1970, const QString& skeleton, const QLocale& locale,
                                 const QTimeZone& zone)
{
    Formatter& made = formatter(skeleton, locale);
    if (!made.format)
        return {};
    if (made.zone != zone.id()) {
        // The formatter takes ownership of the new zone and frees the one it held.
        made.format->adoptTimeZone(icu::TimeZone::createTimeZone(toIcu(QString::fromUtf8(zone.id()))));
        made.zone = zone.id();
    }
    icu::UnicodeString text;
    // ICU counts in milliseconds since 1970, so 1.5 seconds becomes 1500.
    made.format->format(secondsSince1970 * 1000.0, text);
    return fromIcu(text);
}

}  // namespace quenmar
