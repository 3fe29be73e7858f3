#include "model/SaveError.h"

#include "core/SystemErrorText.h"
#include "platform/Localized.h"

#include <cerrno>

namespace quenmar {

namespace {

// The usual reasons in the words of a save; the other common ones in the
// words every system error takes, any rarer one in the system's text.
const char* reasonText(const std::error_code& reason)
{
    if (reason.category() != std::system_category() && reason.category() != std::generic_category())
        return nullptr;
    switch (reason.value()) {
    case EACCES:
    case EPERM:
        return "keine Schreibrechte";
    case ENOENT:
    case ENOTDIR:
        return "Ordner fehlt";
    default:
        return germanSystemReason(reason.value());
    }
}

constexpr const char* frame = "Speichern von %1 fehlgeschlagen: %2";

}  // namespace

QString SaveError::message() const
{
    const char* text = reasonText(reason);
    return QString::fromUtf8(frame).arg(fileName, text ? QString::fromUtf8(text) : QString::fromStdString(reason.message()));
}

QString SaveError::shownMessage() const
{
    const char* text = reasonText(reason);
    return localized(frame).arg(fileName, text ? localized(text) : QString::fromStdString(reason.message()));
}

}  // namespace quenmar
