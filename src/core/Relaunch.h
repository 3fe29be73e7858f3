#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quenmar {

// The program and arguments of the shell that waits for process `pid` to end
// and then starts `executable` again on the same profile. The pid, the path
// and the name travel as arguments of the script, never inside its text.
std::vector<std::string> relaunchScript(int pid, const std::string& executable,
                                        const std::optional<std::string>& profileName);

// Starts the relaunch shell for this process; it outlives the quit. A
// failure to start is ignored.
void relaunchApp();

// The path of this process's executable.
std::string ownExecutable();

// Starts another instance of this program on the profile "tmp", not as our
// child. A failure to start is ignored.
void openTemporaryInstance(const std::string& executable = ownExecutable());

// The environment a started program receives ("NAME=value" each), and the
// folder it starts in; nothing keeps this process's own.
struct StartPlace {
    std::optional<std::vector<std::string>> environment;
    std::optional<std::string> folder;
};

// Starts `argv` in a session of its own with standard input on /dev/null,
// default signal handling and an empty signal mask; does not wait. Returns
// the child's pid, or nothing when it could not be started.
std::optional<int> spawnDetached(const std::vector<std::string>& argv, const StartPlace& place = {});

// Starts `command` through a shell that backgrounds it and ends at once, so
// the started program is not our child; only the shell is reaped. With
// `quiet`, the program's output goes to the null device. The words of
// `command` reach the program as they are: the shell only passes them on.
// False when the shell could not be started (also when `folder` cannot be
// entered).
bool handOff(const std::vector<std::string>& command, bool quiet, const StartPlace& place = {});

}  // namespace quenmar
