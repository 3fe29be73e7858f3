#pragma once

#include "core/Clock.h"
#include "core/ControlRequest.h"
#include "core/ControlResponse.h"

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quenmar {

// The command-line client: `quenmar <command> …` sends the words to the
// running application and exits with its reply's status; `quenmar hook
// claude` reports one Claude Code hook event and always succeeds.
struct CommandLineClient {
    static constexpr std::chrono::milliseconds retryInterval{250};
    // How long the client waits for the application to come up, and for
    // any one reply.
    static constexpr std::chrono::seconds waitingLimit{30};
    // Claude Code waits for its hooks; a hung application must not stall
    // every session, so a hook gives up after this long. The request is in
    // the socket by then and is still handled.
    static constexpr std::chrono::seconds hookReceiveLimit{3};
    // Between two attempts of a hook to get into a full queue.
    static constexpr std::chrono::milliseconds hookRetryPause{50};
    // Claude Code's hook input is a few kilobytes, written at once: input
    // beyond either bound is no hook event and is not reported.
    static constexpr std::size_t hookInputLimit = 4 << 20;
    static constexpr std::chrono::milliseconds hookInputTime{5000};

    static constexpr std::string_view socketVariable = "QUENMAR_SOCKET";
    static constexpr std::string_view callerVariable = "QUENMAR_SESSION_KEY";
    static constexpr std::string_view socketFileName = "quenmar.sock";
    static constexpr std::string_view hookUsage = "hook claude (liest das Hook-JSON von stdin)";
};

// `words` are the arguments after the program name (at least one).
int runCommandLineClient(std::span<const std::string> words);
// `words` start with "hook"; 0, or 1 for other words than "hook claude".
int runHookCommand(std::span<const std::string> words);

// Everything on `fd` up to its end, or why not: more than `limit` bytes,
// no end within `time`, a read error (a German text).
std::expected<std::string, std::string> readHookInput(int fd, std::size_t limit, std::chrono::milliseconds time);

// One exchange with the application. Nothing when nobody listens (no socket
// file, connection refused); an error when the path is too long, no socket
// could be made, connecting failed otherwise (no permission, no room in the
// queue within `receiveLimit`: `connectError` says which), no reply came
// within `receiveLimit`, or the reply does not decode.
ControlResult<std::optional<ControlResponse>> sendControlRequest(const ControlRequest& request,
                                                                 const std::string& socketPath,
                                                                 std::chrono::milliseconds receiveLimit);

// Whether a failed exchange may be tried again: connecting timed out or the
// application's queue was full, so the request never arrived.
bool isBusyApplication(const ControlError& error);

// Sends again every retry interval while there is no reply or the reply
// says the application is still starting, until the waiting limit has
// passed on `clock`; returns the last result.
ControlResult<std::optional<ControlResponse>> waitForApplication(
    std::optional<ControlResponse> reply, const ControlRequest& request, const std::string& socketPath,
    const Clock& clock, const std::function<void(std::chrono::milliseconds)>& sleep);

// Whether the application must not be started by the client: it was quit
// normally moments ago. The temporary profile is never held back.
bool quitMarkerBlocksStart(const std::optional<std::string>& profileName, const std::filesystem::path& dataFolder,
                           std::chrono::system_clock::time_point now);

// The command that starts the desktop application of `executable` on the
// profile the client runs under.
std::vector<std::string> launchCommand(const std::string& executable, const std::optional<std::string>& profileName);

// Starts the application in the background, in a session of its own and
// detached from the client's input and output, and returns once the
// starter has handed it off.
void launchApplication();

}  // namespace quenmar
