/*
 * Produces the list of places a new session can start in and carries out the choice. A query runs
 * through search, which lists path completions for a path and ranks known folders for a name, then
 * adds a row for a folder to be created. Acting on a row either calls its own handler or reports
 * path and group through onStart. The constructor does not search, so rows appear only after a
 * first search. Answers that may arrive late hold the model weakly and do nothing once it is gone.
 */
#include "newsession/NewSessionModel.h"

#include "model/FolderIndex.h"
#include "model/PathNames.h"
#include "model/Settings.h"
#include "platform/Localized.h"
#include "platform/LocalizedSystemError.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <expected>

namespace quenmar {
namespace {

// A name match with its sort keys worked out beforehand. The last field is its position among the
// matches, which settles complete ties.
struct Ranked {
    QString path;
    QString lowerPath;
    QString tag;
    bool ctx = false;
    int rank = 0;
    double score = 0;
    qsizetype collected = 0;
};

QString trimBlanks(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

// A slash anywhere makes a path: "src/app" is completed, while "app" is searched by name.
bool isPathQuery(const QString& query)
{
    return query.startsWith(u'/') || query.startsWith(u'~') || query.contains(u'/');
}

// mkdir -p that keeps the system's reason when it fails.
std::expected<void, QString> makeFolders(const QString& path)
{
    // Empty parts are dropped, so "/a//b/" reads as "/a/b". The prefix is built up from the root,
    // so the path has to be absolute.
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    QString prefix;
    for (const QString& part : parts) {
        prefix += u'/' + part;
        const QByteArray native = QFile::encodeName(prefix);
        // Creating first and examining the failure afterwards leaves no gap in which another
        // process could make the folder between a check and the call.
        if (::mkdir(native.constData(), 0777) == 0)
            continue;
        // Saved at once, because the stat below may overwrite errno.
        const int error = errno;
        struct stat info {};
        if (error == EEXIST && ::stat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            continue;
        // An existing entry that is no folder is reported as ENOTDIR: for "/a/file/b" the trouble
        // is that "file" cannot hold b, not that it exists.
        return std::unexpected(localizedSystemError(error == EEXIST ? ENOTDIR : error));
    }
    return {};
}

}  // namespace

NewSessionModel::NewSessionModel(QList<Group> groups, QHash<QString, int> counts, QList<Candidate> cloneCandidates,
                                 QString startFolder, QString home, FolderIndex& index,
                                 QList<QPair<QString, QString>> context, QObject* parent)
    : QObject(parent),
      m_groups(std::move(groups)),
      m_counts(std::move(counts)),
      m_cloneCandidates(std::move(cloneCandidates)),
      m_startFolder(std::move(startFolder)),
      m_home(std::move(home)),
      m_context(std::move(context)),
      m_index(index)
{
    beep = [] { QApplication::beep(); };
    finderSource = [](std::function<void(const std::optional<QString>&)> answer) {
        FolderIndex::finderFolder(std::move(answer));
    };
    pickFolder = [](const QString& folder, FolderInput::Completion done) {
        FolderInput::openPanel(folder, false, std::move(done), QApplication::activeWindow());
    };
}

// Setting an equal value emits nothing, so listeners are not woken without a change.
template <class T> void NewSessionModel::assign(T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
}

void NewSessionModel::setSelected(int selected)
{
    assign(m_selected, selected);
}

void NewSessionModel::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    // These belong to the old text. A confirmation left armed would let a single activation create
    // the folder if the same target came up again.
    m_notFoundPath.reset();
    m_confirmPath.reset();
    m_createError.reset();
    search();
    emit changed();
}

void NewSessionModel::search()
{
    const QString query = trimBlanks(m_query);
    QHash<QString, Group> byFolder;
    // The first group of a folder wins; a plain insert would let later ones replace it.
    for (const Group& group : std::as_const(m_groups))
        if (!byFolder.contains(group.cwd))
            byFolder.insert(group.cwd, group);
    // The rows must be in place before the create row is added, since its position depends on what
    // they contain.
    m_candidates = isPathQuery(query) ? pathRows(query, byFolder) : nameRows(query, byFolder);
    addCreateCandidate(query);
    m_selected = 0;
    emit changed();
}

QList<NewSessionModel::Candidate> NewSessionModel::pathRows(const QString& query,
                                                            const QHash<QString, Group>& byFolder) const
{
    QList<Candidate> rows;
    for (const QString& completion : FolderIndex::completions(query, m_home, completionLimit)) {
        // Normalized so that the lookup by group folder below can match.
        const QString path = FolderIndex::normalizePath(completion);
        Candidate row{path, std::nullopt, {}, {}, {}, {}, false};
        if (const auto group = byFolder.constFind(path); group != byFolder.cend())
            row.group = *group;
        rows.append(std::move(row));
    }
    return rows;
}

QList<NewSessionModel::Candidate> NewSessionModel::nameRows(const QString& query,
                                                            const QHash<QString, Group>& byFolder) const
{
    // Folders in the order of their sources; the first source of a folder
    // gives its tag. An empty path names nothing and is never listed.
    QList<QPair<QString, QString>> collected;
    QSet<QString> seen;
    const auto collect = [&](const QString& path, const QString& tag) {
        if (path.isEmpty() || seen.contains(path))
            return;
        seen.insert(path);
        collected.append({path, tag});
    };
    QSet<QString> contextPaths;
    // Context comes first, so a folder that is also a repository carries the context's label, not
    // "Git".
    for (const auto& [path, label] : m_context) {
        collect(path, label);
        contextPaths.insert(path);
    }
    // The group folders and used folders that are still there, all checked
    // at once.
    QStringList local;
    for (const Group& group : m_groups)
        if (!group.host)
            local.append(group.cwd);
    local.append(m_index.uses().keys());
    const QList<bool> there = FolderIndex::present(local, FolderIndex::Presence::folder);
    // Walks the answers in the order local was filled: groups without a host, then used folders.
    // For local A, hosted B, local C and one used folder, there[0] is A, there[1] is C and
    // there[2] is the used one. The short circuit keeps a hosted group from consuming an answer,
    // so both loops must keep matching the filling order.
    qsizetype checked = 0;
    for (const Group& group : m_groups)
        if (group.host || there[checked++])
            collect(group.cwd, {});
    for (auto it = m_index.uses().cbegin(); it != m_index.uses().cend(); ++it)
        if (there[checked++])
            collect(it.key(), {});
    const QString git = QStringLiteral("Git");
    for (const QString& repo : m_index.repos())
        collect(repo, git);

    // Read once, so that all scores refer to the same moment.
    const double now = m_index.now();
    const QStringList words = FolderIndex::queryWords(query);
    QList<Ranked> ranked;
    ranked.reserve(collected.size());
    for (const auto& [path, tag] : collected) {
        QString lowerPath = path.toLower();
        std::optional<int> rank = FolderIndex::matchRank(words, lowerPath);
        double bonus = 0;
        if (const auto group = byFolder.constFind(path); group != byFolder.cend()) {
            // The group's name is tried as if it were one more path component, so a folder can be
            // found by either; the lower of the two ranks counts.
            if (const std::optional<int> named = FolderIndex::matchRank(words, (path + u'/' + group->name).toLower()))
                rank = rank ? std::min(*rank, *named) : *named;
            // A group lifts its folder even with no count: 0 gives 0.5, and 3 gives 0.8. This adds
            // to the index score and so matters only between equal ranks.
            bonus = 0.5 + 0.1 * m_counts.value(group->id, 0);
        }
        if (!rank)
            continue;
        ranked.append({path, std::move(lowerPath), tag, contextPaths.contains(path), *rank,
                       bonus + m_index.score(path, now), ranked.size()});
    }
    // Only the first rows are listed: those are put in order, as a stable
    // sort of them all would (the collected order breaks the last ties).
    const qsizetype listed = std::min<qsizetype>(ranked.size(), folderRowLimit);
    // Context outweighs match quality: a context folder of rank 3 stands before any other folder
    // of rank 0.
    std::partial_sort(ranked.begin(), ranked.begin() + listed, ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.ctx != b.ctx)
            return a.ctx;
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.score != b.score)
            return a.score > b.score;
        if (a.lowerPath != b.lowerPath)
            return a.lowerPath < b.lowerPath;
        return a.collected < b.collected;
    });

    QList<Candidate> folders;
    for (qsizetype i = 0; i < listed; ++i) {
        Candidate row{ranked[i].path, std::nullopt, ranked[i].tag, {}, {}, {}, false};
        if (const auto group = byFolder.constFind(row.path); group != byFolder.cend())
            row.group = *group;
        folders.append(std::move(row));
    }
    // These rows come on top of folderRowLimit, which bounds the folders alone. They follow the
    // folders for an empty query and lead once something is typed.
    QList<Candidate> extensions = matchingCloneCandidates(m_cloneCandidates, query);
    if (query.isEmpty())
        return folders + extensions;
    return extensions + folders;
}

QList<NewSessionModel::Candidate> NewSessionModel::matchingCloneCandidates(const QList<Candidate>& all,
                                                                          const QString& query)
{
    if (query.isEmpty())
        return all;
    QList<QPair<int, Candidate>> matching;
    // Title and tag are matched as one text, so the words of a query may be spread over both.
    // Equal ranks keep the given order.
    for (const Candidate& candidate : all)
        if (const auto rank = FolderIndex::matchRank(query, candidate.title.value_or(QString()) + u' ' + candidate.tag))
            matching.append({*rank, candidate});
    std::stable_sort(matching.begin(), matching.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<Candidate> rows;
    for (auto& [rank, candidate] : matching)
        rows.append(std::move(candidate));
    return rows;
}

void NewSessionModel::addCreateCandidate(const QString& query)
{
    const std::optional<QString> target =
        query.isEmpty() ? std::nullopt : FolderIndex::newFolderTarget(query, m_startFolder, m_home);
    // Stored even when empty, so createNow cannot act on the target of an earlier query.
    m_createTarget = target;
    if (!target)
        return;
    QPointer<NewSessionModel> self(this);
    // The row carries its own handler, which start calls in place of onStart, so choosing it leads
    // to the confirmation step.
    Candidate row{*target, std::nullopt, localized("neu"), {}, {}, [self, path = *target] {
                      if (self)
                          self->activateCreate(path);
                  },
                  true};
    const QString name = lastPathComponent(*target);
    // A listed folder matching the new name with rank 2 or lower puts the create row last. If the
    // best rank is 3 it goes first and, as search selects row 0, is selected at once. Rows with a
    // handler of their own do not count.
    const bool resembled = std::any_of(m_candidates.cbegin(), m_candidates.cend(), [&](const Candidate& listed) {
        const std::optional<int> rank = listed.select ? std::nullopt : FolderIndex::matchRank(name, listed.path);
        return rank && *rank <= 2;
    });
    if (resembled)
        m_candidates.append(std::move(row));
    else
        m_candidates.prepend(std::move(row));
}

void NewSessionModel::loadFinderFolder()
{
    if (!finderSource)
        return;
    QPointer<NewSessionModel> self(this);
    finderSource([self](const std::optional<QString>& folder) {
        if (!self || !folder || folder->isEmpty())
            return;
        // Removing an earlier entry for this folder leaves one, now in front and tagged "Finder".
        self->m_context.removeIf([&](const auto& entry) { return entry.first == *folder; });
        self->m_context.prepend({*folder, QStringLiteral("Finder")});
        // Searching resets the selection, so it happens only while nothing is typed and the first
        // row is selected. Otherwise the folder shows up with the next search.
        if (self->m_query.isEmpty() && self->m_selected == 0)
            self->search();
    });
}

// ---- acting on the list

void NewSessionModel::submit()
{
    // Listed rows take precedence; the typed text is read as a folder only when there are none.
    if (!m_candidates.isEmpty()) {
        start(m_selected);
        return;
    }
    QString path = FolderIndex::normalizePath(m_query);
    if (path.isEmpty())
        return;
    // A relative path means the start folder, as the create row reads it,
    // never the folder this process happens to run in.
    if (!path.startsWith(u'/')) {
        const QString base = FolderIndex::normalizePath(m_startFolder);
        // The check avoids a doubled slash at the root: base "/" and "x" give "/x", while base
        // "/w" and "x" give "/w/x".
        path = FolderIndex::normalizePath(base.endsWith(u'/') ? base + path : base + u'/' + path);
    }
    if (QFileInfo(path).isDir()) {
        if (onStart)
            onStart(path, std::nullopt);
        return;
    }
    // A repeated attempt on the same path emits nothing new but still beeps.
    assign(m_notFoundPath, std::optional<QString>(path));
    beep();
}

void NewSessionModel::start(int index)
{
    if (index < 0 || index >= m_candidates.size())
        return;
    // A copy, because the handler may lead to a new search that replaces the list while it is
    // still running.
    const Candidate row = m_candidates[index];
    if (row.select) {
        row.select();
        return;
    }
    if (onStart)
        onStart(row.path, row.group);
}

void NewSessionModel::moveSelection(int delta)
{
    // Keeps the upper bound at 0 for an empty list, where size minus one would put it below the
    // lower bound.
    const int last = std::max<int>(0, int(m_candidates.size()) - 1);
    setSelected(std::clamp(m_selected + delta, 0, last));
}

void NewSessionModel::takeSelection()
{
    if (m_selected < 0 || m_selected >= m_candidates.size())
        return;
    // A folder's path counts as a path query, so the search that follows completes from there.
    setQuery(abbreviateHome(m_candidates[m_selected].path, m_home));
}

void NewSessionModel::chooseInFinder()
{
    const QString folder = m_selected >= 0 && m_selected < m_candidates.size() ? m_candidates[m_selected].path
                                                                               : Settings::startFolder();
    if (!pickFolder)
        return;
    QPointer<NewSessionModel> self(this);
    pickFolder(folder, [self](const std::optional<QString>& chosen) {
        // No answer, or an empty one, starts nothing.
        if (self && chosen && !chosen->isEmpty() && self->onStart)
            self->onStart(*chosen, std::nullopt);
    });
}

bool NewSessionModel::drop(const QList<QUrl>& urls)
{
    // The first URL that resolves to an existing folder is used and the rest are ignored.
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        if (const std::optional<QString> folder = FolderIndex::existingFolder(url.toLocalFile())) {
            if (onStart)
                onStart(*folder, std::nullopt);
            return true;
        }
    }
    return false;
}

void NewSessionModel::activateCreate(const QString& target)
{
    // The first activation of a target only arms it; the second, with the same target, creates it.
    // Another target in between arms that one instead.
    if (m_confirmPath == target) {
        createFolderAndStart(target);
        return;
    }
    m_confirmPath = target;
    m_createError.reset();
    emit changed();
}

void NewSessionModel::createFolderAndStart(const QString& path)
{
    if (const auto made = makeFolders(path); !made) {
        // The confirmation stays armed, so activating the row again retries without asking. Parent
        // folders made before the failure remain.
        assign(m_createError, std::optional<QString>(made.error()));
        beep();
        return;
    }
    // Cleared and announced before onStart, so whoever handles the start finds no open question.
    m_notFoundPath.reset();
    m_confirmPath.reset();
    emit changed();
    if (onStart)
        onStart(path, std::nullopt);
}

// Creates without the confirmation step that activateCreate demands.
void NewSessionModel::createNow()
{
    if (m_createTarget)
        createFolderAndStart(*m_createTarget);
    else
        beep();
}

}  // namespace quenmar
