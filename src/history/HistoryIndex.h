#pragma once

#include "history/FoldedText.h"
#include "history/HistoryHit.h"
#include "history/HistorySession.h"

#include <QList>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quenmar {

// The search over past conversations: every session with a prompt or a
// title, most recently active first, with everything a query compares
// against folded in advance, so a query costs only byte searches. Immutable
// once built; copies share one body, so it crosses threads freely.
class HistoryIndex {
public:
    HistoryIndex();

    // Pure; runs on the scan's background thread, folding on the idle
    // threads of `pool` as well when one is given.
    static HistoryIndex build(const QList<HistorySession>& sessions, QThreadPool* pool = nullptr);

    const QList<HistorySession>& sessions() const { return m_data->sessions; }

    // Sessions holding every word of `query` in their title, folder or
    // prompts, those with more words in the title first; when none holds
    // them all, a loose match of the letters over title and folder name.
    QList<HistoryHit> search(const QString& query, qsizetype limit) const;

    // An excerpt around the first occurrence of the folded `term` in the
    // first prompt holding it: 30 characters before it, 160 in all.
    static std::optional<QString> snippet(const HistorySession& session, std::string_view term);

    // Whether the characters of `query` (three or more) occur in order in
    // `label`, all within three times the query's length of the first.
    static bool labelMatches(const FoldedText& query, const FoldedText& label);

private:
    struct Data {
        QList<HistorySession> sessions;
        std::vector<std::string> haystacks;  // title, folder and prompts
        std::vector<std::string> titles;
        std::vector<FoldedText> labels;  // title and folder name
    };

    explicit HistoryIndex(std::shared_ptr<const Data> data) : m_data(std::move(data)) {}

    QList<HistoryHit> fuzzySearch(const QString& query, qsizetype limit) const;

    std::shared_ptr<const Data> m_data;
};

}  // namespace quenmar
