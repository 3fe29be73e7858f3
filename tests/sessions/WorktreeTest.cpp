#include "GitRepo.h"
#include "sessions/Worktree.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using quenmar::Worktree;
using Entry = quenmar::Worktree::Entry;

namespace {

QString q(const std::filesystem::path& p)
{
    return QString::fromStdString(p.string());
}

TEST(WorktreePorcelain, ReadsRecordsInGitsOrder)
{
    const QString output = QStringLiteral(
        "worktree /r\nHEAD 1111\nbranch refs/heads/main\n\n"
        "worktree /r/wt/x\nHEAD 2222\nbranch refs/heads/feature/x\n\n"
        "worktree /r/wt/detached\nHEAD 3333\ndetached\n\n"
        "worktree /bare\nbare\n\n"
        "warning: something odd\n"
        "worktree /r/wt/last\nbranch refs/heads/last");
    const QList<Entry> expected{{"/r", "main"},
                                {"/r/wt/x", "feature/x"},
                                {"/r/wt/detached", std::nullopt},
                                {"/bare", std::nullopt},
                                {"/r/wt/last", "last"}};
    EXPECT_EQ(Worktree::parsePorcelain(output), expected);
    EXPECT_TRUE(Worktree::parsePorcelain(QString()).isEmpty());
}

TEST(WorktreeLookup, FindsTheInnermostWorktree)
{
    const QList<Entry> entries{{"/r", "main"}, {"/r/wt/a", "a"}, {"/q/wt/b", "b"}, {"/q/wt/c", "c"}};
    struct Case {
        QString folder;
        std::optional<QString> path;
    };
    const std::vector<Case> cases{
        {"/r/wt/a/src", "/r/wt/a"},
        {"/r/x", "/r"},
        {"/rx", std::nullopt},
        {"/r", "/r"},
        {"/r/wt/ab", "/r"},
        {"cd /r/wt/a && make", "/r/wt/a"},
        {"git -C /q/wt/c log", "/q/wt/c"},
        {"ls /q/wt/b /q/wt/c", "/q/wt/b"},  // equally long: the earlier entry
        {"make", std::nullopt},
    };
    for (const Case& c : cases) {
        auto found = Worktree::entriesForFolder(c.folder, entries);
        EXPECT_EQ(found ? std::optional(found->path) : std::nullopt, c.path) << c.folder.toStdString();
    }
}

TEST(WorktreeListing, AsksRealGit)
{
    quenmar::test::TempHome home;
    quenmar::test::GitRepo repo(home.root() / "repo");
    const auto linked = repo.addWorktree("repo-feature", "feature/x");

    const QList<Entry> expected{{q(repo.folder()), "main"}, {q(linked), "feature/x"}};
    EXPECT_EQ(quenmar::listWorktrees(q(repo.folder() / "")).result(), expected);
    EXPECT_EQ(Worktree::listNow(q(linked)), expected);
    EXPECT_TRUE(Worktree::listNow(q(home.root())).isEmpty());
    EXPECT_TRUE(Worktree::listNow(q(home.root() / "missing")).isEmpty());
}

}  // namespace
