#pragma once

#include <QString>

#include <optional>

namespace quenmar {

// What became of storing the login Claude Code holds as an account.
enum class CaptureOutcome {
    // First, so that a capture cut short by the service's end, which answers
    // the default value, never reads as stored.
    notStored,  // the keyring took no copy; nothing was added
    noLogin,    // Claude Code holds no usable login
    stored,
};

// Why nothing was stored, and what to do, in the interface's language;
// nothing when the login was stored. Wherever the adding was asked for
// tells it the same way.
struct CaptureFailure {
    QString title;
    QString detail;
};
std::optional<CaptureFailure> captureFailure(CaptureOutcome outcome);

}  // namespace quenmar
