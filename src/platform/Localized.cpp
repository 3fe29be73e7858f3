/*
 * Both functions ask Qt's translator for the key's text under one shared context.
 */
#include "platform/Localized.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace quenmar {

QString localized(const char* germanText)
{
    return QCoreApplication::translate(translationContext, germanText);
}

QString localizedCount(const char* germanText, qint64 count)
{
    // Qt takes the count as an int: -1 becomes 0, and 5000000000 becomes 2147483647 instead of
    // wrapping.
    const int n = int(std::clamp<qint64>(count, 0, std::numeric_limits<int>::max()));
    return QCoreApplication::translate(translationContext, germanText, nullptr, n);
}

}  // namespace quenmar
