#pragma once

#include "history/HistorySession.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QThreadPool>

#include <optional>

namespace quenmar {

// The history's records between runs: one CBOR file per configuration
// folder below the user's cache folder, the records as an array of maps
// under their field names. Only this application reads it, and a file that
// does not decode exactly counts as absent.
struct HistoryCache {
    // Far beyond the prompts of a very busy user's every conversation; a
    // larger file (or anything but a regular file) counts as absent.
    static constexpr qint64 sizeLimit = qint64(1) << 30;

    // $XDG_CACHE_HOME/de.ostrel.quenmar/session-history-v2<folder, "/" as "_">.cbor
    static QString location(const QString& configDirectory);

    // Keyed by path, the later record winning; empty when the file is
    // missing, unreadable, too large or not exactly what `save` writes. Decodes on the
    // idle threads of `pool` as well when one is given.
    static QHash<QString, HistorySession> load(const QString& file, QThreadPool* pool = nullptr);
    // Atomically; false when the file could not be written.
    static bool save(const QString& file, const QList<HistorySession>& sessions);

    static QByteArray encode(const QList<HistorySession>& sessions);
    static std::optional<QList<HistorySession>> decode(const QByteArray& data, QThreadPool* pool = nullptr);
};

}  // namespace quenmar
