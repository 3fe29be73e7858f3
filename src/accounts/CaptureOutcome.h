#pragma once

namespace quenmar {

// What became of storing the login Claude Code holds as an account.
enum class CaptureOutcome {
    // First, so that a capture cut short by the service's end, which answers
    // the default value, never reads as stored.
    notStored,  // the keyring took no copy; nothing was added
    noLogin,    // Claude Code holds no usable login
    stored,
};

}  // namespace quenmar
