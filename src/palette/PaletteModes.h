#pragma once

#include "core/Clock.h"
#include "palette/PaletteItem.h"
#include "palette/PaletteSource.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quenmar {

// What one presentation of the palette has asked its source already, so
// slow answers are taken once per opening; `remoteError` outlives it.
struct PaletteCaches {
    // Host → its tmux sessions; an entry without a list is still being asked.
    QHash<QString, std::optional<QStringList>> remoteCache;
    std::optional<QList<PaletteSource::SessionEntry>> buffersCache;
    // Asked once; no list while the answer is still out.
    bool hostsAsked = false;
    std::optional<QStringList> hostsCache;
    bool historyRefreshed = false;
    // Host → whether its last listing failed; kept across presentations.
    QHash<QString, bool> remoteError;

    // A new presentation: everything but the failed hosts is asked afresh.
    void reset();
};

// The palette's lines for a search text: the mode its first character
// chooses, built from the source and the caches. Needs no window, so the
// window, its tests and the benchmark run the same code.
class PaletteModes {
public:
    struct Lines {
        QList<PaletteItem> items;
        // The sessions the lines point at, for modes that highlight them.
        std::optional<QSet<QString>> highlight;
    };
    // Late answers: the hosts to offer, a host's tmux listing, and whether
    // the history update built a new index. Each may be left empty.
    struct Completions {
        std::function<void(QStringList hosts)> hosts;
        std::function<void(const QString& host, std::optional<QStringList> names)> remote;
        std::function<void(bool changed)> history;
    };

    PaletteModes(const PaletteSource& source, PaletteCaches& caches, Completions completions = {},
                 const Clock& clock = Clock::system());

    Lines lines(const QString& text);

    QList<PaletteItem> commandItems(const QString& query) const;
    QList<PaletteItem> defaultItems() const;
    QList<PaletteItem> searchItems(const QString& query) const;
    QList<PaletteItem> remoteItems(const QString& query);
    QList<PaletteItem> historyItems(const QString& query);
    QList<PaletteItem> terminalItems(const QString& query);

    PaletteItem historyItem(const HistoryHit& hit) const;
    static PaletteItem hostItem(const QString& host, const QString& detail,
                                const std::shared_ptr<const PaletteSource::Connect>& connect);
    QList<PaletteSource::SessionEntry> sessionsInGroup(const QString& groupId) const;

    // The remote mode's cache entry for a late answer: none becomes an
    // empty list with the host marked as failed.
    static void storeRemote(PaletteCaches& caches, const QString& host, const std::optional<QStringList>& names);

    static constexpr int historyLimit = 200;
    static constexpr int terminalLineLimit = 300;
    static constexpr int previewLength = 70;

private:
    PaletteItem sessionItem(const PaletteSource::SessionEntry& entry, int indent) const;
    PaletteItem groupItem(const Group& group) const;

    const PaletteSource& m_source;
    PaletteCaches& m_caches;
    Completions m_completions;
    const Clock& m_clock;
};

}  // namespace quenmar
