#pragma once

#include "model/PathNames.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

// What the history knows of one Claude Code transcript. The members are
// implicitly shared, so the history's entries, its index and the palette hold
// the same texts instead of copies.
struct HistorySession {
    QString sessionId;  // the file name without ".jsonl"
    QString path;
    QString cwd;  // from the first user line that carries one
    std::optional<QString> customTitle;
    std::optional<QString> aiTitle;
    QStringList prompts;  // cleaned, a repeat of the one before left out
    QList<double> promptTimes;  // seconds since 1970 of every prompt whose time reads
    double lastActive = 0;  // the file's modification time
    quint64 size = 0;  // the file's size when it was listed
    quint64 parsed = 0;  // just past the last line feed consumed

    bool operator==(const HistorySession&) const = default;

    // The title a past conversation is shown and searched under.
    QString displayTitle() const;
};

}  // namespace quenmar
