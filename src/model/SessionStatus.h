#pragma once

#include <QSet>
#include <QString>

#include <array>
#include <optional>

namespace quenmar {

enum class SessionStatus { running, waiting, idle, error };

inline constexpr std::array<SessionStatus, 4> allSessionStatuses{
    SessionStatus::running, SessionStatus::waiting, SessionStatus::idle, SessionStatus::error};

QString sessionStatusText(SessionStatus status);
// Accepts exactly the four lower-case names.
std::optional<SessionStatus> sessionStatusFromText(const QString& text);

// Maps a free status word from a hook report or a status file onto a status.
// Unknown words count as idle and are logged once per word and process run.
SessionStatus mapStatusWord(const std::optional<QString>& word);

// The distinct lower-cased words mapStatusWord did not know so far.
QSet<QString> unknownStatusWords();

}  // namespace quenmar
