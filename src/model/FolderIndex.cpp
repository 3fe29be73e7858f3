/*
 * Remembers which repositories exist and how often folders are used, and resolves typed paths:
 * completion, ranking and targets for new folders. The constructor loads both stores from the data
 * folder. startScan() searches on the global thread pool and hands the list back to the
 * application's thread, which replaces m_repos; recordUse() prunes and saves the counts.
 * m_reposKept and m_usesKept, set while loading, hold back later writes to a file that could not
 * be read. The path helpers are independent of that state and look at the disk directly.
 */
#include "model/FolderIndex.h"

#include "core/AtomicFile.h"
#include "core/PrivateFolder.h"
#include "core/Profile.h"
#include "model/FuzzyMatch.h"
#include "model/JSONFile.h"
#include "model/PathNames.h"
#include "platform/Localized.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QUrl>

#include <algorithm>
#include <deque>
#include <filesystem>

#include <sys/stat.h>

namespace quenmar {
namespace {

// Compared case-sensitively and at any depth below a root: "build" is skipped, "Build" is not. A
// root is scanned whatever its name.
const QStringList skippedNames{u"node_modules"_qs, u"vendor"_qs,       u"build"_qs,    u"dist"_qs,
                               u"Library"_qs,      u"Applications"_qs, u"Pictures"_qs, u"Music"_qs,
                               u"Movies"_qs,       u"Desktop"_qs,      u"Documents"_qs, u"Downloads"_qs};

QString childPath(const QString& folder, const QString& name)
{
    // Avoids "//etc" for the root folder. An empty name yields the folder with a closing slash,
    // which newFolderTarget() uses as a prefix.
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Makes the data folder when it is missing; the old file stays whole on
// any failure.
std::optional<SaveError> writeAtomically(const QString& path, const QByteArray& data)
{
    const std::filesystem::path file = QFile::encodeName(path).toStdString();
    std::error_code reason = createPrivateFolders(file.parent_path());
    if (!reason) {
        if (auto written = writeFileAtomically(file, std::string_view(data.constData(), data.size())); !written)
            reason = written.error();
    }
    if (!reason)
        return std::nullopt;
    return SaveError{lastPathComponent(path), reason};
}

// Every value must carry an integral "count" and a numeric "last".
std::optional<QHash<QString, FolderIndex::Use>> decodeUses(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QHash<QString, FolderIndex::Use> uses;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One bad entry rejects the whole store, so that load() sets the file aside instead of
        // saving over it with entries lost.
        if (!it->isObject())
            return std::nullopt;
        const QJsonObject entry = it->toObject();
        const QJsonValue count = entry.value(u"count");
        const QJsonValue last = entry.value(u"last");
        // toInteger() returns 0 for a number with a fraction, so 2.5 is compared with 0 and
        // refused, while 3.0 passes as 3.
        if (!count.isDouble() || !last.isDouble() || count.toDouble() != double(count.toInteger()))
            return std::nullopt;
        uses.insert(it.key(), {count.toInteger(), last.toDouble()});
    }
    return uses;
}

QStringList sortedSubfolders(const QString& folder)
{
    QStringList names = FolderIndex::subfolders(folder);
    // Names that differ only in case keep the order in which the directory listed them.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    return names;
}

}  // namespace

FolderIndex& FolderIndex::shared()
{
    static FolderIndex index(QString::fromStdString(profileDataFolder().string()));
    return index;
}

FolderIndex::FolderIndex(const QString& dataFolder)
    : m_dataFolder(dataFolder),
      m_reposPath(childPath(dataFolder, u"folders.json"_qs)),
      m_usesPath(childPath(dataFolder, u"folders-uses.json"_qs))
{
    load();
}

FolderIndex::~FolderIndex() = default;

double FolderIndex::currentTime()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

QString FolderIndex::normalizePath(const QString& text, bool keepTrailingSlash)
{
    QString path = text.trimmed();
    // Just the caller's own home is expanded: "~/src" becomes home plus "/src", while "~bob" stays
    // as typed.
    if (path == u"~" || path.startsWith(u"~/"))
        path = QDir::homePath() + path.mid(1);
    // The length check keeps the root: "/a//" becomes "/a", but "/" stays "/".
    if (!keepTrailingSlash)
        while (path.size() > 1 && path.endsWith(u'/'))
            path.chop(1);
    return path;
}

std::optional<QString> FolderIndex::existingFolder(const QString& path)
{
    // A relative path would depend on the process's working directory, so it is refused.
    if (!path.startsWith(u'/'))
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    if (info.isDir())
        return normalizePath(path);
    // For a file the folder around it is the answer: "/a/b.txt" gives "/a". For "/b.txt" the part
    // before the slash is empty, hence the explicit "/".
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

std::optional<QString> FolderIndex::folderFromPasteboard()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return std::nullopt;
    // The first local file decides, even when it no longer exists; the text is then not tried.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return existingFolder(url.toLocalFile());
    const QString text = data->text();
    if (text.contains(u'\n') || text.size() > 1023)
        return std::nullopt;
    return existingFolder(normalizePath(text));
}

void FolderIndex::finderFolder(FolderAnswer answer)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || !answer)
        return;
    // The answer is always "none", but it arrives through the event loop, so a caller sees it
    // after this call has returned.
    QMetaObject::invokeMethod(application, [answer = std::move(answer)] { answer(std::nullopt); }, Qt::QueuedConnection);
}

QStringList FolderIndex::subfolders(const QString& folder)
{
    QStringList names;
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.fileName();
        // isDir() follows symbolic links: a link to a folder is listed, a dangling one is not.
        if (!name.startsWith(u'.') && QFileInfo(childPath(folder, name)).isDir())
            names.append(name);
    }
    return names;
}

std::optional<QString> FolderIndex::tabCompletion(const QString& text, const QString& base)
{
    const QStringList found = completions(text, base, 20);
    // A best hit equal to the typed text would complete nothing, so it counts as no completion.
    if (found.isEmpty() || normalizePath(found.first()) == normalizePath(text))
        return std::nullopt;
    return found.first();
}

// Walks the typed path part by part, keeping the set of folders that match so far. If "/usr/local"
// is the only fit, "/us/lo" goes from "/" to "/usr" and on to "/usr/local".
QStringList FolderIndex::completions(const QString& text, const QString& base, int limit)
{
    const QString typed = normalizePath(text, true);
    QStringList parts = typed.split(u'/');
    QStringList current{base};
    if (typed.startsWith(u'/')) {
        // "/usr/lo" splits into "", "usr" and "lo"; the empty first part stands for the root,
        // which takes the place of `base`.
        parts.removeFirst();
        current = {u"/"_qs};
    }
    // A closing slash leaves an empty last part and asks for the contents: "/usr/" lists what is
    // in "/usr". Empty text splits into one empty part as well and so lists `base`.
    const bool listAll = !parts.isEmpty() && parts.last().isEmpty();
    if (listAll)
        parts.removeLast();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const QString lowerPart = part.toLower();
        // Fuzzy hits are allowed just for a last part still being typed; a part followed by a
        // slash must match exactly or by its beginning.
        const bool strict = i + 1 < parts.size() || listAll;
        QStringList exact, prefix, fuzzy;
        for (const QString& folder : std::as_const(current))
            for (const QString& name : sortedSubfolders(folder)) {
                const QString path = childPath(folder, name);
                const QString lowerName = name.toLower();
                if (name == part)
                    exact.append(path);
                else if (lowerName.startsWith(lowerPart))
                    prefix.append(path);
                else if (!strict && fuzzyMatch(lowerPart, lowerName))
                    fuzzy.append(path);
            }
        // The better class hides the weaker ones across all folders of this level: typing "src"
        // offers "src" and not "src-old".
        current = !exact.isEmpty() ? exact : !prefix.isEmpty() ? prefix : fuzzy;
        // Cutting at each level also bounds how many folders the next level has to read.
        current = current.mid(0, limit);
        if (current.isEmpty())
            return {};
    }
    if (!listAll)
        return current;
    QStringList all;
    for (const QString& folder : std::as_const(current))
        for (const QString& name : sortedSubfolders(folder))
            all.append(childPath(folder, name));
    return all.mid(0, limit);
}

std::optional<int> FolderIndex::matchRank(const QString& query, const QString& path)
{
    return matchRank(queryWords(query), path.toLower());
}

QStringList FolderIndex::queryWords(const QString& query)
{
    return query.toLower().split(u' ', Qt::SkipEmptyParts);
}

// Expects both sides in lower case. The last word must match the folder's name, the earlier ones
// may lie anywhere in the path: "work api" gives 0 for "/home/al/work/api-server", and "work
// server" gives 1. Lower ranks are better, and nullopt means no match.
std::optional<int> FolderIndex::matchRank(const QStringList& words, const QString& lowerPath)
{
    if (words.isEmpty())
        return 0;
    const QString name = lastPathComponent(lowerPath);
    for (qsizetype i = 0; i + 1 < words.size(); ++i)
        if (!lowerPath.contains(words[i]))
            return std::nullopt;
    const QString& last = words.last();
    if (name.startsWith(last))
        return 0;
    if (name.contains(last))
        return 1;
    if (fuzzyMatch(last, name))
        return 2;
    // Matching loosely over the whole path is the weakest hit, and it is open to a single word
    // only.
    if (words.size() == 1 && fuzzyMatch(last, lowerPath))
        return 3;
    return std::nullopt;
}

std::optional<QString> FolderIndex::newFolderTarget(const QString& text, const QString& startFolder,
                                                   const QString& home)
{
    const QString typed = normalizePath(text);
    const QStringList parts = typed.split(u'/', Qt::SkipEmptyParts);
    // Dot parts are refused because the home check below compares text and does not resolve them.
    if (parts.isEmpty() || parts.contains(u"."_qs) || parts.contains(u".."_qs))
        return std::nullopt;
    const QString& name = parts.last();
    QString parent;
    // A bare name goes into the start folder and may not contain a space; with a slash, as in
    // "work/my app", a space is fine.
    if (typed.contains(u'/'))
        parent = resolveParent(typed, startFolder, home);
    else if (name.contains(u' '))
        return std::nullopt;
    else
        parent = normalizePath(startFolder);
    const QString target = childPath(parent, name);
    const QString normalizedHome = normalizePath(home);
    // The prefix ends in a slash, so with home "/home/al" neither "/home/alice/x" nor the home
    // folder itself passes.
    if (!target.startsWith(childPath(normalizedHome, {})))
        return std::nullopt;
    // exists() follows links and reports a dangling one as absent, yet its name is taken;
    // isSymLink() catches that case.
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
        return std::nullopt;
    return target;
}

// Takes the parent literally first and completes it only when no such folder exists. For "wo/new"
// with base "/home/al" it tries "/home/al/wo", then the best completion of "wo" below
// `completionBase`. Without a completion the literal path is returned, so the result need not
// exist.
QString FolderIndex::resolveParent(const QString& text, const QString& base, const QString& completionBase)
{
    const qsizetype slash = text.lastIndexOf(u'/');
    const QString parent = slash < 0 ? QString() : text.left(slash);
    const QString dir = text.startsWith(u'/') ? (parent.isEmpty() ? u"/"_qs : parent)
                                              : childPath(normalizePath(base), parent);
    if (QFileInfo(dir).isDir())
        return dir;
    const QStringList found = completions(parent.isEmpty() ? u"/"_qs : parent, normalizePath(completionBase), 20);
    return found.isEmpty() ? dir : found.first();
}

double FolderIndex::score(const QString& path, double at) const
{
    // The path is looked up as given, while recordUse() stores it normalized, so one with a
    // closing slash scores 0.
    const auto use = m_uses.constFind(path);
    if (use == m_uses.constEnd())
        return 0;
    const double age = at - use->last;
    // The age in seconds weighs the count by hour, day and week: 3 uses with the last one half an
    // hour ago score 12, while 10 uses with the last one two weeks ago score 5.
    const double weight = age < 3'600 ? 4 : age < 86'400 ? 2 : age < 604'800 ? 1 : 0.5;
    return double(use->count) * weight;
}

void FolderIndex::recordUse(const QString& path)
{
    const QString key = normalizePath(path);
    Use& use = m_uses[key];
    use = {use.count + 1, now()};
    // Pruning comes after the new entry, so a path that does not exist is dropped again before
    // saving.
    pruneUses();
    saveUses();
}

bool FolderIndex::isFolder(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FolderIndex::exists(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

// Gives one answer per path in the order of the input, on either route; the callers match answers
// to paths by index.
QList<bool> FolderIndex::present(const QStringList& paths, Presence kind)
{
    const auto check = [kind](const QString& path) { return kind == Presence::folder ? isFolder(path) : exists(path); };
    // Below this, handing the checks to other threads costs more than it saves.
    constexpr qsizetype sideBySide = 256;
    if (paths.size() < sideBySide) {
        QList<bool> found;
        found.reserve(paths.size());
        for (const QString& path : paths)
            found.append(check(path));
        return found;
    }
    // A pool of its own: the global one may be busy with long scans.
    static QThreadPool* checkers = [] {
        // Lives until the program ends, but its idle threads go after five seconds.
        auto* pool = new QThreadPool;
        pool->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 8));
        pool->setExpiryTimeout(5000);
        return pool;
    }();
    return QtConcurrent::blockingMapped<QList<bool>>(checkers, paths, check);
}

void FolderIndex::pruneMissing()
{
    QStringList kept;
    const QList<bool> folders = present(m_repos, Presence::folder);
    for (qsizetype i = 0; i < m_repos.size(); ++i)
        if (folders[i])
            kept.append(m_repos[i]);
    if (kept.size() != m_repos.size()) {
        m_repos = kept;
        // When the file could not be read at load time, the shortened list stays in memory only.
        if (!m_reposKept)
            writeAtomically(m_reposPath, QJsonDocument(QJsonArray::fromStringList(m_repos)).toJson(QJsonDocument::Compact));
    }
    // pruneUses() only removes entries, so an equal size means nothing changed and the write can
    // be spared.
    const qsizetype before = m_uses.size();
    pruneUses();
    if (m_uses.size() != before)
        saveUses();
}

void FolderIndex::pruneUses()
{
    const double at = now();
    // Age is tested first, so the disk is not asked about entries that go anyway.
    QStringList recent;
    for (auto it = m_uses.cbegin(); it != m_uses.cend(); ++it)
        if (at - it->last < maxUseAge)
            recent.append(it.key());
    const QList<bool> there = present(recent, Presence::anything);
    QHash<QString, Use> kept;
    for (qsizetype i = 0; i < recent.size(); ++i)
        if (there[i])
            kept.insert(recent[i], m_uses.value(recent[i]));
    m_uses = std::move(kept);
    if (m_uses.size() <= maxUses)
        return;
    QStringList paths = m_uses.keys();
    // The scores share one moment, `at`; a clock moving on during the sort could change a weight
    // halfway and make the comparison inconsistent.
    std::sort(paths.begin(), paths.end(),
              [&](const QString& a, const QString& b) { return score(a, at) > score(b, at); });
    for (qsizetype i = maxUses; i < paths.size(); ++i)
        m_uses.remove(paths[i]);
}

void FolderIndex::saveUses()
{
    if (m_usesKept)
        return;
    QJsonObject object;
    for (auto it = m_uses.cbegin(); it != m_uses.cend(); ++it)
        object.insert(it.key(), QJsonObject{{u"count"_qs, it->count}, {u"last"_qs, it->last}});
    // After a failed write the counts remain in memory, and the next save writes the full set
    // again.
    if (const auto error = writeAtomically(m_usesPath, QJsonDocument(object).toJson(QJsonDocument::Compact)))
        JSONFile::reportError(error->message(), {});
}

// A file that cannot be read now stays as it is: nothing is written over it.
void FolderIndex::load()
{
    const auto repos = JSONFile::readStoreFile(m_reposPath, fileLimit);
    // Other refusals do not set the flag, so a later scan may write the file.
    m_reposKept = !repos && repos.error() == FileRefusal::unreadable;
    if (repos) {
        const QJsonDocument document = QJsonDocument::fromJson(*repos);
        QStringList paths;
        // All or nothing: a single value that is not a string leaves the repository list empty.
        bool strings = document.isArray();
        for (const QJsonValue& value : document.array()) {
            strings = strings && value.isString();
            paths.append(value.toString());
        }
        if (strings)
            m_repos = paths;
    }
    const auto data = JSONFile::readStoreFile(m_usesPath, fileLimit);
    m_usesKept = !data && data.error() == FileRefusal::unreadable;
    if (!data)
        return;
    if (auto uses = decodeUses(*data)) {
        m_uses = *uses;
        return;
    }
    // Use counts cannot be found again by scanning, so the damaged file is set aside before a
    // later save could replace it.
    JSONFile::quarantineCorruptFile(m_usesPath);
    JSONFile::reportError(
        localized("%1 ist kaputt, Original gesichert, Datei beginnt leer").arg(lastPathComponent(m_usesPath)), {});
}

void FolderIndex::startScan(const QStringList& roots, std::function<void()> completion)
{
    // A call during a running scan is dropped together with its completion.
    if (m_scanning)
        return;
    m_scanning = true;
    QStringList unique;
    for (const QString& root : roots)
        if (const QString path = normalizePath(root); !unique.contains(path))
            unique.append(path);
    // The worker uses copies and leaves the members alone, as `this` may be gone by the time it
    // finishes. An empty reposPath tells it not to write the file.
    QThreadPool::globalInstance()->start(
        [this, unique, alive = std::weak_ptr<int>(m_alive), reposPath = m_reposKept ? QString() : m_reposPath,
         completion = std::move(completion)] {
            const QStringList found = scanRepositories(unique, scanDepth, scanLimit);
            if (!reposPath.isEmpty())
                writeAtomically(reposPath,
                                QJsonDocument(QJsonArray::fromStringList(found)).toJson(QJsonDocument::Compact));
            QCoreApplication* application = QCoreApplication::instance();
            if (!application)
                return;
            QMetaObject::invokeMethod(application, [this, alive, found, completion] {
                // The index has been destroyed in the meantime, so neither its members nor the
                // completion are touched.
                if (alive.expired())
                    return;
                m_repos = found;
                // Cleared before the completion runs, so that the completion may start another
                // scan.
                m_scanning = false;
                if (completion)
                    completion();
            });
        });
}

// Searches breadth first, so when the limit is reached the repositories nearest to the roots are
// the ones kept.
QStringList FolderIndex::scanRepositories(const QStringList& roots, int maxDepth, int limit)
{
    std::deque<std::pair<QString, int>> queue;
    for (const QString& root : roots)
        queue.emplace_back(root, 0);
    QSet<QString> visited;
    QStringList found;
    while (!queue.empty() && found.size() < limit) {
        const auto [path, depth] = queue.front();
        queue.pop_front();
        // Overlapping roots can queue the same path twice.
        if (visited.contains(path))
            continue;
        visited.insert(path);
        // Existence is enough, because worktrees and submodules have a .git file instead of a
        // folder. The search does not go deeper, so repositories nested inside one are not listed.
        if (QFileInfo::exists(path + u"/.git"_qs)) {
            found.append(path);
            continue;
        }
        // Roots have depth 0. With maxDepth 2 a folder two levels down is still tested for .git,
        // but not opened. This also ends loops made by symbolic links, whose paths differ each
        // time round.
        if (depth >= maxDepth)
            continue;
        QDirIterator entries(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (entries.hasNext()) {
            entries.next();
            const QString name = entries.fileName();
            const QString child = path + u'/' + name;
            if (!name.startsWith(u'.') && !skippedNames.contains(name) && QFileInfo(child).isDir())
                queue.emplace_back(child, depth + 1);
        }
    }
    // Sorted after the limit has been applied, so the order of the paths has no say in which ones
    // are kept.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace quenmar
