#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace quenmar {

// One running instance per profile: an exclusive flock on "quenmar.lock" in
// the data folder, held until the process exits, with the holder's pid in it.
// Whoever finds the lock held reads the pid only once the holder has
// written it, so two starts at the same moment cannot both run.
struct InstanceLock {
    static constexpr std::string_view fileName = "quenmar.lock";
    // Logged by the caller when the lock is held by something that is not a
    // running instance of this program.
    static constexpr std::string_view strangerMessage =
        "quenmar.lock von Fremdprozess oder toter pid gehalten, starte trotzdem";

    // The pid of the running instance that holds the lock; nothing when this
    // process may run (it holds the lock now, or the holder is a stranger)
    // or when `error` says why it must not.
    std::optional<int> runningInstance;
    // The lock is held, but not by a running instance of this program.
    bool heldByStranger = false;
    // The lock file cannot serve as one (a folder, a pipe or a device in its
    // place, or it cannot be opened or locked): the German reason, naming
    // the file. This process must not start, or two could share a profile.
    std::optional<std::string> error;

    // Every copy of the program carries this file name, wherever it lies.
    static constexpr std::string_view executableName = "quenmar";

    // Whether `pid` is another running process of this program: its
    // executable, in any folder, is named like ours. A copy elsewhere (an
    // update, a second build) is the same program and must not take over
    // the profile.
    static bool isRunningInstance(int pid);
    // Whether the target of a process's exe link names this program; an
    // executable replaced while it runs (" (deleted)") still does.
    static bool isOwnExecutable(std::string_view target);
};

InstanceLock acquireInstanceLock(const std::filesystem::path& dataFolder);

// The pid of the running instance that holds the lock of `dataFolder`, for
// processes that only look: the lock is tested, never taken. A missing lock
// file means nothing runs; one that exists but cannot be opened, or is no
// regular file, is an error, since who holds it cannot be told.
std::expected<std::optional<int>, std::error_code> findRunningInstance(const std::filesystem::path& dataFolder);

}  // namespace quenmar
