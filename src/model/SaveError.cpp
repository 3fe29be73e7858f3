#include "model/SaveError.h"

#include "platform/Localized.h"

#include <cerrno>

namespace quenmar {

namespace {

// The usual reasons in words; any other keeps the system's text.
const char* reasonText(const std::error_code& reason)
{
    if (reason.category() != std::system_category() && reason.category() != std::generic_category())
        return nullptr;
    switch (reason.value()) {
    case ENOSPC:
        return "kein Platz mehr auf dem Datenträger";
    case EDQUOT:
        return "Speicherkontingent erschöpft";
    case EROFS:
        return "Datenträger ist schreibgeschützt";
    case EACCES:
    case EPERM:
        return "keine Schreibrechte";
    case EIO:
        return "Ein-/Ausgabefehler";
    case ENOENT:
    case ENOTDIR:
        return "Ordner fehlt";
    default:
        return nullptr;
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
