/*
 * Runs a user's script for a session event as a separate process. run() checks the script and its
 * folder, collects the session's folder, branch and title, and passes them on as arguments and
 * environment variables. spawnDetached starts the child and returns once it is started, leaving a
 * background thread to collect its exit status. No state is kept between calls.
 */
#include "sessions/HookRunner.h"

#include "core/SpawnAttributes.h"

#include "core/GitBranch.h"
#include "platform/Log.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace quenmar {

namespace {

std::optional<QString> branchOf(const QString& folder)
{
    auto branch = gitBranch(folder.toStdString());
    return branch ? std::optional(QString::fromStdString(*branch)) : std::nullopt;
}

// Starts the script with its standard streams on the null device and the
// signal state of a fresh process; the error number when it did not start.
int spawnDetached(const QString& script, const QStringList& arguments, const ProcessEnvironment& environment,
                  const std::optional<QString>& folder)
{
    // Holds the bytes that argv and envp point into, so it has to live until posix_spawn returns.
    // It is filled completely before pointers are taken.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(script));
    for (const QString& argument : arguments)
        storage.push_back(argument.toUtf8());
    const std::size_t argumentCount = storage.size();
    for (auto it = environment.begin(); it != environment.end(); ++it)
        storage.push_back((it.key() + u'=' + it.value()).toUtf8());
    std::vector<char*> argv, envp;
    // The first argumentCount entries are arguments, the rest environment. A script with three
    // arguments gives argumentCount 4, so index 4 is the first variable.
    for (std::size_t i = 0; i < storage.size(); ++i)
        (i < argumentCount ? argv : envp).push_back(storage[i].data());
    // posix_spawn finds the end of both lists by a null pointer.
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child before the script starts. Without them it would inherit the
    // application's input and output.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Kept in a named local so that the pointer handed over below stays valid. Without a folder
    // the child starts in the application's current one.
    const QByteArray folderBytes = folder ? QFile::encodeName(*folder) : QByteArray();
    if (folder)
        posix_spawn_file_actions_addchdir_np(&actions, folderBytes.constData());
    const SpawnAttributes attributes;
    pid_t pid = -1;
    // Returns the error number itself instead of setting errno. The path is used as given, without
    // a search through PATH.
    const int error = ::posix_spawn(&pid, argv[0], &actions, attributes.get(), argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return error;
    // Nobody looks at the script's end, but it must not stay a zombie.
    std::thread([pid] {
        // Tries again when a signal interrupts the wait. The thread holds just a copy of the pid,
        // so it can outlast this function.
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 0;
}

}  // namespace

QString HookRunner::scriptName(HookEvent event)
{
    switch (event) {
    case HookEvent::newSession:
        return QStringLiteral("session-new");
    case HookEvent::focus:
        return QStringLiteral("session-focus");
    case HookEvent::remove:
        return QStringLiteral("session-remove");
    }
    return {};
}

QString HookRunner::hooksFolder()
{
    return QDir::homePath() + QStringLiteral("/.config/quenmar/hooks");
}

bool HookRunner::hookPathIsSafe(const QString& path)
{
    struct stat info {};
    // A path that cannot be examined counts as refused. Of those that can, a file of this user
    // with mode 0755 passes, while 0775 is refused for its group write bit.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return info.st_uid == ::getuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

void HookRunner::run(HookEvent event, const Session& session, const ProcessEnvironment& baseEnvironment)
{
    const QString name = scriptName(event);
    const QString script = hooksFolder() + u'/' + name;
    const QFileInfo scriptInfo(script);
    // Having no script for an event is the normal case, so this return logs nothing, unlike the
    // ones below.
    if (!scriptInfo.isFile() || !scriptInfo.isExecutable())
        return;
    // The folder is checked as well, because whoever may write to it can replace the script,
    // whatever the script's own mode says.
    if (!hookPathIsSafe(script) || !hookPathIsSafe(hooksFolder())) {
        qCCritical(lcCli, "Hook %s ignoriert: gehört nicht dir oder ist für andere beschreibbar",
                   qUtf8Printable(script));
        return;
    }

    const QString folder = session.activeWorktree.value_or(session.cwd);
    // With an active worktree session.branch is passed over and the branch is read from the
    // worktree's folder. Without one the stored branch is used, and the folder is asked if there
    // is none.
    std::optional<QString> branch = session.activeWorktree ? branchOf(folder) : session.branch;
    if (!branch)
        branch = branchOf(folder);
    const QString title = session.title();

    // Works on a copy, so the caller's environment stays as it was. Inserting replaces a variable
    // of the same name, and QUENMAR_BRANCH is set even when no branch is known, so an inherited
    // value does not reach the script.
    ProcessEnvironment environment = baseEnvironment;
    environment.insert(QStringLiteral("QUENMAR_EVENT"), name);
    environment.insert(QStringLiteral("QUENMAR_CWD"), folder);
    environment.insert(QStringLiteral("QUENMAR_SESSION_ID"), session.sessionId);
    environment.insert(QStringLiteral("QUENMAR_SESSION_KEY"), session.id);
    environment.insert(QStringLiteral("QUENMAR_TITLE"), title);
    environment.insert(QStringLiteral("QUENMAR_BRANCH"), branch.value_or(QString()));

    // Changing into a folder that is gone would make the whole start fail. The script then runs
    // without a change of folder, and still gets the path as its first argument and in
    // QUENMAR_CWD.
    const std::optional<QString> workingFolder =
        QFileInfo(folder).isDir() ? std::optional(folder) : std::nullopt;
    if (int error = spawnDetached(script, {folder, session.sessionId, title}, environment, workingFolder))
        qCCritical(lcCli, "Hook %s: %s", qUtf8Printable(script), std::strerror(error));
}

}  // namespace quenmar
