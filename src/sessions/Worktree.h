#pragma once

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>

namespace quenmar {

// The git worktrees of a repository, as `git worktree list --porcelain`
// reports them, and the lookup of the worktree that holds a folder. Keeps no
// state.
struct Worktree {
    struct Entry {
        QString path;                   // exactly as git prints it
        std::optional<QString> branch;  // without "refs/heads/"; none when detached or bare

        bool operator==(const Entry&) const = default;
    };

    static constexpr double gitTimeLimit = 60;

    // The records of porcelain output, in git's order (the main worktree first).
    static QList<Entry> parsePorcelain(const QString& output);

    // Asks git on the calling thread; for code already on a pool thread. Any
    // failure (git missing, not a repository, the time limit) gives the empty list.
    static QList<Entry> listNow(const QString& folder);

    // The innermost worktree holding the absolute `folder`.
    static std::optional<Entry> entriesContaining(const QString& folder, const QList<Entry>& entries);
    // The same for an absolute path; for any other text (a command line, a
    // relative path) the longest worktree path found anywhere inside it.
    static std::optional<Entry> entriesForFolder(const QString& folder, const QList<Entry>& entries);
};

// Lists the worktrees off the main thread; never fails.
QFuture<QList<Worktree::Entry>> listWorktrees(const QString& folder);

}  // namespace quenmar
