#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quenmar {

// The folders the user works in, apart from groups and sessions: the git
// repositories a background scan found below the usual folders
// (folders.json) and how often and how recently each folder started a
// session (folders-uses.json), with the folder operations every path field
// uses. Lives on the main thread; only the repository walk and the writing
// of its result run in a pool task.
class FolderIndex {
public:
    // JSON members "count" and "last" (seconds since 1970).
    struct Use {
        qint64 count = 0;
        double last = 0;
        bool operator==(const Use&) const = default;
    };

    static constexpr double maxUseAge = 7'776'000;  // 90 days
    static constexpr qsizetype maxUses = 500;
    static constexpr int scanDepth = 4;
    static constexpr int scanLimit = 5000;
    // Far beyond either file of the largest index.
    static constexpr qint64 fileLimit = 8 << 20;

    // The index over the current profile's data folder, made on first use.
    static FolderIndex& shared();

    // Loads both files of `dataFolder`; a damaged uses file, and either file
    // when it can never be read (a folder, a FIFO, far too large), is moved
    // aside and reported, and the index starts without it. One that cannot
    // be read now (no permission) is never written over.
    explicit FolderIndex(const QString& dataFolder);
    ~FolderIndex();
    FolderIndex(const FolderIndex&) = delete;
    FolderIndex& operator=(const FolderIndex&) = delete;

    const QStringList& repos() const { return m_repos; }
    const QHash<QString, Use>& uses() const { return m_uses; }
    bool scanning() const { return m_scanning; }
    const QString& reposPath() const { return m_reposPath; }
    const QString& usesPath() const { return m_usesPath; }

    // Seconds since 1970; tests move it.
    std::function<double()> now = [] { return currentTime(); };
    static double currentTime();

    // Blanks and line breaks trimmed at both ends, a leading "~" or "~/" made
    // the home folder, and trailing slashes dropped (a lone "/" stays) unless
    // `keepTrailingSlash`. Touches no file; the result may be relative or
    // empty.
    static QString normalizePath(const QString& text, bool keepTrailingSlash = false);

    // The folder an absolute path names or lies in: a folder (or a link to
    // one) gives its normalised path, a file its parent folder; nothing for a
    // relative path or one that names nothing.
    static std::optional<QString> existingFolder(const QString& path);

    // The folder on the clipboard: the first file URL when there is one,
    // else a one-line text of at most 1023 characters naming a folder.
    static std::optional<QString> folderFromPasteboard();

    // The folder of the desktop's front file-manager window. No Linux
    // desktop tells it, so the answer is always none; it still comes later
    // on the main thread, as a real answer would.
    using FolderAnswer = std::function<void(const std::optional<QString>& folder)>;
    static void finderFolder(FolderAnswer answer);

    // Names of the visible sub-folders (links to folders count), in the
    // order the system lists them; an unreadable folder has none.
    static QStringList subfolders(const QString& folder);

    // Folders a typed path may mean, walked from "/" or from `base` piece by
    // piece: an exact name, else names beginning with the piece (case
    // ignored), else, for the last piece only, names holding its characters
    // in order; each step cut to `limit`. A text ending in "/" lists the
    // sub-folders of what it reached.
    static QStringList completions(const QString& text, const QString& base, int limit);
    // What Tab puts into a folder field holding `text`: the first of its
    // completions, unless there is none or the field already names it. A
    // field's Tab completes while this has something and then moves on.
    static std::optional<QString> tabCompletion(const QString& text, const QString& base);

    // How well a query matches a folder, 0 best to 3; nothing when it does
    // not match.
    static std::optional<int> matchRank(const QString& query, const QString& path);
    // The same for a query already cut into its lower-case words and a path
    // already in lower case, for matching one query against many folders.
    static QStringList queryWords(const QString& query);
    static std::optional<int> matchRank(const QStringList& words, const QString& lowerPath);
    // Whether a folder (or a link to one) is there, and whether anything is.
    static bool isFolder(const QString& path);
    static bool exists(const QString& path);
    // The same for each path, in order: the sheet checks thousands each time
    // it opens, so a long list is checked on a few threads side by side.
    enum class Presence { folder, anything };
    static QList<bool> present(const QStringList& paths, Presence kind);

    // Where a folder typed for a new session may be created: strictly inside
    // `home`, where nothing exists yet, with no "." or ".." part; a bare
    // name lies in `startFolder`, a bare name with a blank nowhere. The
    // parent may be abbreviated ("~/de/x" lies in the first folder of home
    // beginning with "de").
    static std::optional<QString> newFolderTarget(const QString& text, const QString& startFolder,
                                                  const QString& home);
    // The folder a typed path's parent names: itself when it is a folder,
    // else its first completion from `completionBase`, else as typed (to be
    // created with the new folder). A relative parent lies in `base`.
    static QString resolveParent(const QString& text, const QString& base, const QString& completionBase);

    // count × a weight falling with the age of the last use.
    double score(const QString& path, double at) const;

    // One more session start in the folder; saves the uses every time.
    void recordUse(const QString& path);
    // Drops repositories and uses whose folders are gone; saves what changed.
    void pruneMissing();
    // Walks `roots` for repositories in a pool task unless a walk runs; the
    // result replaces `repos`, then `completion` runs, on the main thread.
    void startScan(const QStringList& roots, std::function<void()> completion = {});

    // Breadth-first below each root, never entering a repository, hidden
    // folders or the usual bulky ones; sorted by code units.
    static QStringList scanRepositories(const QStringList& roots, int maxDepth, int limit);

private:
    void load();
    void pruneUses();
    void saveUses();

    QString m_dataFolder;
    QString m_reposPath;
    QString m_usesPath;
    QStringList m_repos;
    QHash<QString, Use> m_uses;
    bool m_reposKept = false;
    bool m_usesKept = false;
    bool m_scanning = false;
    // Goes with the index: a scan that ends later finds it expired (checked
    // on the main thread, where the index is destroyed) and drops its result.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

}  // namespace quenmar
