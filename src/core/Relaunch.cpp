/*
 * Starts programs that are to live on independently of this process, including a fresh copy of the
 * application itself. spawnDetached does the actual spawn; relaunchApp gives it a shell that waits
 * for this process to end, while handOff gives it a shell that puts the command in the background
 * and exits. Command words travel as shell arguments, so the shell does not parse them.
 */
#include "core/Relaunch.h"

#include "core/SpawnAttributes.h"

#include "core/Profile.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace quenmar {

std::vector<std::string> relaunchScript(int pid, const std::string& executable,
                                        const std::optional<std::string>& profileName)
{
    // The word after the script becomes `$0`, so the pid is `$1`. `kill -0` sends no signal and
    // just tests whether the process exists, every 0.2 seconds; `shift` then drops the pid and
    // `exec` runs the rest in place of the shell.
    std::vector<std::string> argv{
        "/bin/sh", "-c", R"(while kill -0 "$1" 2>/dev/null; do sleep 0.2; done; shift; exec "$@")",
        "quenmar-relaunch", std::to_string(pid), executable};
    if (profileName) {
        argv.push_back("--profile");
        argv.push_back(*profileName);
    }
    return argv;
}

std::string ownExecutable()
{
    // readlink adds no terminator and cuts a long path silently, so a completely filled buffer
    // counts as failure and gives an empty string.
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return {};
    path.resize(static_cast<std::size_t>(length));
    return path;
}

namespace {

// The pointers lead into `texts`, which must outlive the spawn call.
std::vector<char*> pointers(const std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (const std::string& text : texts)
        result.push_back(const_cast<char*>(text.c_str()));
    result.push_back(nullptr);
    return result;
}

}  // namespace

std::optional<int> spawnDetached(const std::vector<std::string>& argv, const StartPlace& place)
{
    if (argv.empty())
        return std::nullopt;
    const SpawnAttributes attributes(POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (place.folder)
        posix_spawn_file_actions_addchdir_np(&actions, place.folder->c_str());

    std::vector<char*> args = pointers(argv);
    std::vector<char*> environment = place.environment ? pointers(*place.environment) : std::vector<char*>{};
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the first word has to be a path. It returns the error
    // number directly.
    const int error =
        posix_spawn(&pid, args[0], &actions, attributes.get(), args.data(), place.environment ? environment.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return std::nullopt;
    return pid;
}

void relaunchApp()
{
    const std::string executable = ownExecutable();
    if (!executable.empty())
        spawnDetached(relaunchScript(static_cast<int>(getpid()), executable, launchProfileName()));
}

void openTemporaryInstance(const std::string& executable)
{
    // ownExecutable, the default argument, gives an empty path when it fails.
    if (executable.empty())
        return;
    handOff({executable, "--profile", std::string(Profile::temporaryName)}, false);
}

bool handOff(const std::vector<std::string>& command, bool quiet, const StartPlace& place)
{
    // "quenmar-open" fills `$0`, so that `"$@"` begins with the first word of the command.
    std::vector<std::string> argv{"/bin/sh", "-c", quiet ? R"(exec >/dev/null 2>&1; "$@" &)" : R"("$@" &)",
                                  "quenmar-open"};
    argv.insert(argv.end(), command.begin(), command.end());
    const auto shell = spawnDetached(argv, place);
    if (!shell)
        return false;
    int status = 0;
    // Reaps the shell, retrying when a signal interrupts the wait.
    while (waitpid(*shell, &status, 0) < 0 && errno == EINTR) {
    }
    // The shell ends at once with 0 once the program runs in the background.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace quenmar
