/*
 * Turns an error number, an error code or a finished description into a text to show. The latter
 * two are traced back to a number where possible, so that one overload chooses the words.
 */
#include "platform/LocalizedSystemError.h"

#include "core/SystemErrorText.h"
#include "platform/Localized.h"

#include <cstring>

namespace quenmar {

QString localizedSystemError(int error)
{
    if (const char* text = germanSystemReason(error))
        return localized(text);
    return QString::fromLocal8Bit(std::strerror(error));
}

QString localizedSystemError(const std::error_code& error)
{
    // On Linux the values of these two categories are errno numbers; in another category the same
    // value may mean something else.
    if (error.category() == std::system_category() || error.category() == std::generic_category())
        return localizedSystemError(error.value());
    return QString::fromStdString(error.message());
}

QString localizedSystemError(const QString& systemDescription)
{
    // Qt describes a file's failure in the words strerror gives.
    for (int error : commonSystemErrors()) {
        if (systemDescription == QString::fromLocal8Bit(std::strerror(error)))
            return localizedSystemError(error);
    }
    return systemDescription;
}

}  // namespace quenmar
