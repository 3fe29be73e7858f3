#pragma once

#include "model/SaveError.h"

#include <QtGlobal>

#include <expected>
#include <optional>

namespace quenmar {

// How the writes of one stored file went: after a failed write the file is
// due, with the reason, until a later write succeeds.
class SaveState {
public:
    // Returns whether the write succeeded.
    bool record(const std::expected<void, SaveError>& outcome)
    {
        if (outcome) {
            m_error.reset();
            return true;
        }
        m_error = outcome.error();
        ++m_failures;
        return false;
    }

    bool due() const { return m_error.has_value(); }
    const std::optional<SaveError>& error() const { return m_error; }
    // How many writes have failed so far: whoever changed the store learns
    // from it whether that change reached the disk.
    quint64 failures() const { return m_failures; }

private:
    std::optional<SaveError> m_error;
    quint64 m_failures = 0;
};

}  // namespace quenmar
