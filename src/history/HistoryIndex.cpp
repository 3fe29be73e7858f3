/*
 * Prepares past sessions for searching and answers queries from the prepared text. Building
 * filters and sorts the sessions, then fills three vectors that run parallel to the session list,
 * so one position means the same session in all of them. A search splits the query into words,
 * folds them like the stored text and keeps the sessions holding them all, ranked by words in the
 * title. When none qualifies, a loose match of characters over the labels takes over.
 */
#include "history/HistoryIndex.h"

#include "core/UnicodeText.h"
#include "history/ParallelWork.h"

#include <algorithm>
#include <cstring>

namespace quenmar {

namespace {

constexpr std::size_t snippetLead = 30;
constexpr std::size_t snippetLength = 160;
constexpr std::size_t fuzzyMinimum = 3;

// An empty needle counts as found, so a word that folded to nothing would not rule a session out.
bool contains(std::string_view haystack, std::string_view needle)
{
    return needle.empty() || ::memmem(haystack.data(), haystack.size(), needle.data(), needle.size());
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

std::string haystackText(const QString& title, const HistorySession& session)
{
    std::string text;
    FoldedText::appendFolded(text, title);
    // The line feed keeps a query word from matching across the end of one field and the start of
    // the next; the words are split at white space and so hold none themselves.
    text += '\n';
    FoldedText::appendFolded(text, session.cwd);
    for (const QString& prompt : session.prompts) {
        text += '\n';
        FoldedText::appendFolded(text, prompt);
    }
    return text;
}

std::string withoutWhiteSpace(std::string_view text)
{
    std::string joined;
    for (std::string_view piece : splitAtWhiteSpace(text))
        joined += piece;
    return joined;
}

// The longest token in characters as typed; the first of equal ones.
std::string_view snippetTerm(const std::vector<std::string_view>& tokens)
{
    // Testing for an empty `longest` admits the first token whatever its count, and the strict
    // comparison keeps the earlier of two equal ones.
    std::string_view longest;
    std::size_t longestLength = 0;
    for (std::string_view token : tokens) {
        const std::size_t length = graphemeCount(token);
        if (longest.empty() || length > longestLength) {
            longest = token;
            longestLength = length;
        }
    }
    return longest;
}

}  // namespace

// An empty body instead of a null pointer lets sessions() and search() work on a default index
// without a check.
HistoryIndex::HistoryIndex() : m_data(std::make_shared<const Data>()) {}

HistoryIndex HistoryIndex::build(const QList<HistorySession>& sessions, QThreadPool* pool)
{
    auto data = std::make_shared<Data>();
    for (const HistorySession& session : sessions) {
        if (!session.prompts.isEmpty() || session.customTitle || session.aiTitle)
            data->sessions.append(session);
    }
    // Sorting has to come before the vectors are filled, because they refer to sessions by
    // position. Being stable, it keeps sessions with equal times in the order they were given.
    std::stable_sort(data->sessions.begin(), data->sessions.end(),
                     [](const HistorySession& a, const HistorySession& b) { return a.lastActive > b.lastActive; });
    const auto count = static_cast<std::size_t>(data->sessions.size());
    // Sized before the jobs start, so no vector reallocates while several threads write to their
    // own elements.
    data->haystacks.resize(count);
    data->titles.resize(count);
    data->labels.resize(count);
    // Each position is written by one job only.
    auto fold = [&data](std::size_t i) {
        const HistorySession& session = data->sessions[static_cast<qsizetype>(i)];
        const QString title = session.displayTitle();
        data->haystacks[i] = haystackText(title, session);
        FoldedText::appendFolded(data->titles[i], title);
        const QString folder = session.cwd.isEmpty() ? QString() : lastPathComponent(session.cwd);
        data->labels[i] = FoldedText(utf8(title + u' ' + folder));
    };
    constexpr std::size_t chunk = 32;
    // Rounds up: 70 sessions give (70 + 31) / 32 = 3 chunks, the last covering positions 64 to 69;
    // no sessions give no chunks.
    const std::size_t chunks = (count + chunk - 1) / chunk;
    auto foldChunk = [&](std::size_t c) {
        for (std::size_t i = c * chunk; i < std::min(count, (c + 1) * chunk); ++i)
            fold(i);
    };
    if (pool) {
        runInParallel(*pool, chunks, foldChunk);
    } else {
        for (std::size_t c = 0; c < chunks; ++c)
            foldChunk(c);
    }
    return HistoryIndex(std::move(data));
}

QList<HistoryHit> HistoryIndex::search(const QString& query, qsizetype limit) const
{
    QList<HistoryHit> hits;
    const std::string typed = utf8(query);
    // The tokens are views, so the text they were split from stays in a named variable for as long
    // as they are used.
    const auto tokens = splitAtWhiteSpace(typed);
    const QList<HistorySession>& sessions = m_data->sessions;
    if (tokens.empty()) {
        for (qsizetype i = 0; i < std::min(limit, sessions.size()); ++i)
            hits.append({sessions[i], std::nullopt});
        return hits;
    }
    std::vector<std::string> folded;
    for (std::string_view token : tokens)
        folded.push_back(FoldedText::fold(token));

    struct Candidate {
        std::size_t position;
        int score;
    };
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < m_data->haystacks.size(); ++i) {
        const std::string& haystack = m_data->haystacks[i];
        // The words may occur in any order and in different fields, also inside longer words.
        if (!std::all_of(folded.begin(), folded.end(), [&](const std::string& t) { return contains(haystack, t); }))
            continue;
        // For the query "fix login", a title holding both words scores 2 and one holding just
        // "login" scores 1.
        const auto score = std::count_if(folded.begin(), folded.end(),
                                         [&](const std::string& t) { return contains(m_data->titles[i], t); });
        candidates.push_back({i, static_cast<int>(score)});
    }
    if (candidates.empty())
        return fuzzySearch(query, limit);
    // Equal scores stay in the index's order, most recently active first. The limit applies only
    // after this sort, since an older session may win by its title.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    const std::string term = FoldedText::fold(snippetTerm(tokens));
    // A negative limit becomes 0 before the cast, which would otherwise turn it into a huge
    // unsigned count.
    const std::size_t count = std::min(candidates.size(), static_cast<std::size_t>(std::max<qsizetype>(limit, 0)));
    for (std::size_t k = 0; k < count; ++k) {
        const HistorySession& session = sessions[static_cast<qsizetype>(candidates[k].position)];
        hits.append({session, snippet(session, term)});
    }
    return hits;
}

QList<HistoryHit> HistoryIndex::fuzzySearch(const QString& query, qsizetype limit) const
{
    QList<HistoryHit> hits;
    // Blanks are dropped because the characters are compared one by one: "my app" is looked for as
    // "myapp" and needs no blank in the label.
    const FoldedText fuzzy(withoutWhiteSpace(utf8(query)));
    if (fuzzy.size() < fuzzyMinimum)
        return hits;
    for (std::size_t i = 0; i < m_data->labels.size() && hits.size() < limit; ++i) {
        if (labelMatches(fuzzy, m_data->labels[i]))
            hits.append({m_data->sessions[static_cast<qsizetype>(i)], std::nullopt});
    }
    return hits;
}

bool HistoryIndex::labelMatches(const FoldedText& query, const FoldedText& label)
{
    const std::size_t m = query.size();
    if (label.isEmpty() || m == 0)
        return false;
    // Tries each occurrence of the first character as a start. From there, taking the earliest fit
    // for every next character is enough, as it leaves the most room for the rest.
    for (std::size_t p = 0; p < label.size(); ++p) {
        if (label.character(p) != query.character(0))
            continue;
        std::size_t matched = 1;
        // The window includes the start itself: with 3 query characters and p = 2 it ends before
        // position 11, or at the label's end if that comes sooner.
        const std::size_t end = std::min(p + 3 * m, label.size());
        for (std::size_t q = p + 1; q < end && matched < m; ++q) {
            if (label.character(q) == query.character(matched))
                ++matched;
        }
        if (matched == m)
            return true;
    }
    return false;
}

std::optional<QString> HistoryIndex::snippet(const HistorySession& session, std::string_view term)
{
    for (const QString& prompt : session.prompts) {
        const std::string text = utf8(prompt);
        const auto match = FoldedText::findCharacter(text, term);
        if (!match)
            continue;
        // Positions count characters, not bytes. A match at 100 gives an excerpt from 70 up to
        // 230; one at 12 starts at 0, as the subtraction would wrap below zero.
        const std::size_t start = *match < snippetLead ? 0 : *match - snippetLead;
        // Turning character counts into byte offsets here keeps both cuts from splitting a
        // character.
        const std::size_t from = graphemePrefixLength(text, start);
        const std::size_t to = graphemePrefixLength(text, start + snippetLength);
        QString excerpt = QString::fromUtf8(text.data() + from, static_cast<qsizetype>(to - from));
        return start > 0 ? QStringLiteral("…") + excerpt : excerpt;
    }
    return std::nullopt;
}

}  // namespace quenmar
