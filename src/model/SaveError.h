#pragma once

#include <QString>

#include <system_error>

namespace quenmar {

// Why a stored file could not be written. The store that met it keeps its
// changes in memory and writes again later; meanwhile the reason shows in
// the status bar and in the answer of the control command that changed it.
struct SaveError {
    QString fileName;
    std::error_code reason;

    // German, for the log and the control answer.
    QString message() const;
    // The same through the translation, for the status bar.
    QString shownMessage() const;

    bool operator==(const SaveError&) const = default;
};

}  // namespace quenmar
