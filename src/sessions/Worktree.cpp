/*
 * Runs git to list a repository's worktrees, turns its text into entries and picks the entry whose
 * path fits a folder or a piece of text. listNow blocks its thread until git ends or the time
 * limit passes, and listWorktrees runs the same call on a pool thread. Both lookups work on a list
 * the caller passes in, so one listing can serve many lookups without starting git again.
 */
#include "sessions/Worktree.h"

#include "platform/ProcessRunner.h"
#include "platform/WaitingPools.h"

#include <QtConcurrent/QtConcurrentRun>

namespace quenmar {

namespace {

// Of the entries that `holds`, the one with the longest path; the earliest
// on ties.
template <class Predicate>
std::optional<Worktree::Entry> longestMatch(const QList<Worktree::Entry>& entries, Predicate holds)
{
    const Worktree::Entry* best = nullptr;
    for (const Worktree::Entry& entry : entries) {
        // Strictly longer, so an equally long later path does not replace the first one found.
        if (holds(entry) && (!best || entry.path.size() > best->path.size()))
            best = &entry;
    }
    return best ? std::optional(*best) : std::nullopt;
}

}  // namespace

QList<Worktree::Entry> Worktree::parsePorcelain(const QString& output)
{
    static const QString worktreePrefix = QStringLiteral("worktree ");
    static const QString branchPrefix = QStringLiteral("branch refs/heads/");
    QList<Entry> entries;
    std::optional<QString> path;
    std::optional<QString> branch;
    for (const QString& line : output.split(u'\n')) {
        // An empty line ends a record. "worktree /r", "branch refs/heads/main" and two empty
        // pieces give one entry, {/r, main}: the first empty piece appends and resets, the second
        // finds no path.
        if (line.isEmpty()) {
            if (path)
                entries.append({*path, branch});
            path.reset();
            branch.reset();
        } else if (line.startsWith(worktreePrefix)) {
            path = line.mid(worktreePrefix.size());
        } else if (line.startsWith(branchPrefix)) {
            branch = line.mid(branchPrefix.size());
        }
    }
    // The last record counts even when no empty line follows it.
    if (path)
        entries.append({*path, branch});
    return entries;
}

QList<Worktree::Entry> Worktree::listNow(const QString& folder)
{
    ProcessRequest request;
    request.executable = QStringLiteral("/usr/bin/git");
    request.arguments = {QStringLiteral("-C"), folder, QStringLiteral("worktree"), QStringLiteral("list"),
                         QStringLiteral("--porcelain")};
    request.timeLimit = gitTimeLimit;
    request.stderrMode = StderrMode::merge;
    auto result = runProcessWithTimeout(request);
    if (!result || result->status != 0)
        return {};
    return parsePorcelain(result->output);
}

std::optional<Worktree::Entry> Worktree::entriesContaining(const QString& folder, const QList<Entry>& entries)
{
    return longestMatch(entries, [&](const Entry& entry) {
        // The character after the prefix must be a slash: /repo holds /repo/src but not /repo2.
        // The size test comes first so that at() stays in range.
        return folder == entry.path || (folder.startsWith(entry.path) && folder.size() > entry.path.size() &&
                                        folder.at(entry.path.size()) == u'/');
    });
}

std::optional<Worktree::Entry> Worktree::entriesForFolder(const QString& folder, const QList<Entry>& entries)
{
    if (folder.startsWith(u'/'))
        return entriesContaining(folder, entries);
    // A plain substring test: "cd /work/app-2" contains both /work/app and /work/app-2, and the
    // longer one wins.
    return longestMatch(entries, [&](const Entry& entry) { return folder.contains(entry.path); });
}

QFuture<QList<Worktree::Entry>> listWorktrees(const QString& folder)
{
    // The folder is captured by copy, since the caller's string may be gone when the pool thread
    // starts.
    return QtConcurrent::run(&programPool(), [folder] { return Worktree::listNow(folder); });
}

}  // namespace quenmar
