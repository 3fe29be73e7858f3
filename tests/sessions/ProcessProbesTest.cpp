/*
 * Checks the process probes against real child processes. The first test starts one parent per
 * table row, waits until the expected generations below it are running, and then asks
 * findRunningToolShells about all parents in one call, so the rows must not influence each other.
 * The second starts a sleep with a known variable in its environment and checks the text
 * processArguments gives for it. Both wait before they assert, because a process exists before its
 * program and arguments can be read.
 */
#include "sessions/ProcessProbes.h"
#include "support/BackgroundProcess.h"
#include "support/ChildRun.h"
#include "support/QtPrint.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <memory>

using namespace quenmar;
using quenmar::test::BackgroundProcess;
using quenmar::test::waitUntil;

namespace {

const std::string marker = "/root/.claude/shell-snapshots/snapshot-bash-1700000000-abc.sh";

struct ParentCase {
    const char* name;
    std::string childCommand;          // started in the background by the parent shell
    // Used only for the waiting: an empty list is satisfied at once, so the parent without
    // children is not waited for.
    std::vector<QString> lineage;      // executable names down the first child of each generation
    bool hasToolShell;
};

// A path that cannot be read becomes an empty file name, which equals none of the names asked for
// here.
bool isStarted(int pid, const QString& executableName)
{
    return QFileInfo(processExecutablePath(pid).value_or(QString())).fileName() == executableName &&
           processArguments(pid).has_value();
}

TEST(ProcessProbes, FindsParentsWhoseChildShellRunsAToolCommand)
{
    // The ':' after a sleep keeps bash from replacing itself with its last command, so the child
    // remains a bash with its own arguments.
    const std::vector<ParentCase> cases{
        {"no children", "", {}, false},
        {"tool shell", "bash -c 'source " + marker + "; sleep 30; :'", {"bash"}, true},
        {"marker in the shell's environment", "env SNAPSHOT=" + marker + " bash -c 'sleep 30; :'", {"bash"}, true},
        {"interactive shell", "bash -c 'sleep 30; :'", {"bash"}, false},
        {"marker outside a shell", "env SNAPSHOT=" + marker + " sleep 30", {"sleep"}, false},
        // The outer shell's own arguments must not hold the whole marker.
        {"tool shell only below a plain shell",
         "bash -c 'folder=/root/.claude/shell-snapshots; bash -c \"source $folder/snapshot-x.sh; sleep 30; :\" & wait'",
         {"bash", "bash"}, false},
    };

    std::vector<std::unique_ptr<BackgroundProcess>> parents;
    QList<int> pids;
    for (const ParentCase& c : cases) {
        // With a child command the shell stays in wait as the parent; without one, exec turns the
        // shell itself into sleep and the pid has no child.
        const std::string script = c.childCommand.empty() ? "exec sleep 30" : c.childCommand + " & wait";
        parents.push_back(std::make_unique<BackgroundProcess>(std::vector<std::string>{"/bin/sh", "-c", script}));
        const int parent = parents.back()->pid();
        pids.append(parent);
        // A forked child shows its parent's image until it has exec'd, and
        // no arguments for a moment after.
        ASSERT_TRUE(waitUntil([&] {
            int pid = parent;
            for (const QString& name : c.lineage) {
                const QList<int> children = childPids(pid);
                if (children.isEmpty() || !isStarted(children.front(), name))
                    return false;
                pid = children.front();
            }
            return true;
        })) << c.name;
    }
    // Appended after the rows, so pids[i] and cases[i] stay aligned in the loop below.
    const int gone = quenmar::test::runChild({"/bin/true"}, std::chrono::seconds(5)).pid;
    pids.append(gone);

    const QSet<int> found = findRunningToolShells(pids);

    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(found.contains(pids[i]), cases[i].hasToolShell) << cases[i].name;
    EXPECT_FALSE(found.contains(gone));
}

TEST(ProcessProbes, ArgumentsAreOneTextWithSpacesForZeroBytes)
{
    ::setenv("QUENMAR_PROBE", "Grüße \xff", 1);
    // The child takes its environment at the start, so the variable is needed only around this
    // line. Its byte 0xff is not valid UTF-8 and is expected back as U+FFFD.
    BackgroundProcess process({"/bin/sleep", "30"});
    ::unsetenv("QUENMAR_PROBE");

    ASSERT_TRUE(waitUntil([&] { return isStarted(process.pid(), QStringLiteral("sleep")); }));
    const std::optional<QString> arguments = processArguments(process.pid());
    ASSERT_TRUE(arguments);
    EXPECT_TRUE(arguments->startsWith(QStringLiteral("/bin/sleep 30 "))) << arguments->toStdString();
    EXPECT_TRUE(arguments->contains(QStringLiteral(" QUENMAR_PROBE=Grüße \uFFFD ")));
    EXPECT_FALSE(arguments->contains(QChar(u'\0')));
    EXPECT_FALSE(processArguments(-1));
}

}  // namespace
