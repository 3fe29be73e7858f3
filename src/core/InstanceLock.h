#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace quenmar {

// One running instance per profile: an exclusive flock on "quenmar.lock" in
// the data folder, held until the process exits, with the holder's pid in it.
struct InstanceLock {
    static constexpr std::string_view fileName = "quenmar.lock";
    // Logged by the caller when the lock is held by something that is not a
    // running instance of this program.
    static constexpr std::string_view strangerMessage =
        "quenmar.lock von Fremdprozess oder toter pid gehalten, starte trotzdem";

    // The pid of the running instance that holds the lock; nothing when this
    // process may run (it holds the lock now, or the file could not be
    // opened, or the holder is a stranger).
    std::optional<int> runningInstance;
    // The lock is held, but not by a running instance of this program.
    bool heldByStranger = false;

    // Whether `pid` is another running process of this program: its
    // executable is the one this process runs.
    static bool isRunningInstance(int pid);
};

InstanceLock acquireInstanceLock(const std::filesystem::path& dataFolder);

// The pid of the running instance that holds the lock of `dataFolder`, for
// processes that only look: the lock is tested, never taken.
std::optional<int> findRunningInstance(const std::filesystem::path& dataFolder);

}  // namespace quenmar
