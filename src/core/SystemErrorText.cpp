/*
 * Turns an errno value into a readable text. One constant table pairs numbers with German phrases;
 * germanSystemReason searches it, and systemErrorText builds on that search and falls back to the
 * standard library's message. commonSystemErrors lists the numbers of the same table, so a new row
 * reaches all three functions.
 */
#include "core/SystemErrorText.h"

#include <array>
#include <cerrno>
#include <system_error>

// Marks the texts for the translation tools; the interface looks them up in
// its translation, the core uses them as they stand.
#ifndef QT_TR_NOOP
#define QT_TR_NOOP(text) text
#endif

namespace quenmar {

namespace {

struct Reason {
    int error;
    const char* text;
};

// The array's size is deduced from its rows. Different numbers may share a text, as EACCES and
// EPERM do, so a text does not identify its error.
constexpr std::array reasons{
    Reason{ENOENT, QT_TR_NOOP("Datei oder Ordner nicht gefunden")},
    Reason{ENOTDIR, QT_TR_NOOP("ein Teil des Pfads ist kein Ordner")},
    Reason{EISDIR, QT_TR_NOOP("ist ein Ordner")},
    Reason{EEXIST, QT_TR_NOOP("existiert schon")},
    Reason{ENOTEMPTY, QT_TR_NOOP("Ordner ist nicht leer")},
    Reason{EACCES, QT_TR_NOOP("keine Berechtigung")},
    Reason{EPERM, QT_TR_NOOP("keine Berechtigung")},
    Reason{ENOSPC, QT_TR_NOOP("kein Platz mehr auf dem Datenträger")},
    Reason{EDQUOT, QT_TR_NOOP("Speicherkontingent erschöpft")},
    Reason{EROFS, QT_TR_NOOP("Datenträger ist schreibgeschützt")},
    Reason{EIO, QT_TR_NOOP("Ein-/Ausgabefehler")},
    Reason{ENAMETOOLONG, QT_TR_NOOP("Name zu lang")},
    Reason{ELOOP, QT_TR_NOOP("zu viele symbolische Verknüpfungen")},
    Reason{EXDEV, QT_TR_NOOP("liegt auf einem anderen Datenträger")},
    Reason{EBUSY, QT_TR_NOOP("wird gerade benutzt")},
    Reason{ETXTBSY, QT_TR_NOOP("wird gerade benutzt")},
    Reason{EMFILE, QT_TR_NOOP("zu viele offene Dateien")},
    Reason{ENFILE, QT_TR_NOOP("zu viele offene Dateien")},
    Reason{ENOMEM, QT_TR_NOOP("nicht genug Speicher")},
    Reason{ENOEXEC, QT_TR_NOOP("kein ausführbares Programm")},
    Reason{E2BIG, QT_TR_NOOP("Argumente zu lang")},
    Reason{EAGAIN, QT_TR_NOOP("gerade nicht verfügbar, später erneut versuchen")},
    Reason{EINVAL, QT_TR_NOOP("ungültiger Wert")},
    Reason{ECONNREFUSED, QT_TR_NOOP("Verbindung abgelehnt")},
    Reason{ETIMEDOUT, QT_TR_NOOP("keine Antwort in der Zeit")},
    Reason{ENXIO, QT_TR_NOOP("Gerät nicht vorhanden")},
    Reason{ENODEV, QT_TR_NOOP("Gerät nicht vorhanden")},
};

}  // namespace

// The result points to a string literal: it stays valid for the whole run and must not be freed.
// Callers have to test for null before making a string of it.
const char* germanSystemReason(int error)
{
    for (const Reason& reason : reasons) {
        if (reason.error == error)
            return reason.text;
    }
    return nullptr;
}

std::vector<int> commonSystemErrors()
{
    std::vector<int> errors;
    for (const Reason& reason : reasons)
        errors.push_back(reason.error);
    return errors;
}

// EACCES yields the table's phrase, while ESRCH has no row and takes the generic category's
// message.
std::string systemErrorText(int error)
{
    if (const char* text = germanSystemReason(error))
        return text;
    return std::generic_category().message(error);
}

}  // namespace quenmar
