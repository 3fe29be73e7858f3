#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quenmar {

// An exec's output (standard output and error together) and an HTTP body
// end the operation past this many bytes, with a German error.
inline constexpr std::size_t hostOperationByteLimit = 16 << 20;

// What the host operations need of the host: its main queue and the way a
// text reaches Lua.
struct HostServices {
    std::function<void(std::function<void()>)> post;
    std::function<void(std::chrono::steady_clock::duration, std::function<void()>)> postAfter;
    std::function<void(const std::string&)> dispatch;
};

void initializeHostOperations(HostServices services);

// Starts the operation when `text` is one ("exec", "http", "timer" or
// "system" with a whole-number "id") and returns true at once; false for
// every other text, which the caller forwards to the application.
bool startHostOperation(std::string_view text);

// Hands `members` with "t" = "result" and the id to Lua through the main
// queue, never inside the call that asked for it.
void deliverResult(std::int64_t id, nlohmann::json members);

// Refuses every later program start and kills the programs started so far
// with their descendants: the host is ending.
void endPrograms();

// Runs blocking `work` off the main thread with the other requests, at most
// 16 at once; `refuse` gets the German reason when it cannot run.
void runOffMainThread(std::function<void()> work, std::function<void(const std::string&)> refuse);

// Runs `task` on the main queue after `delay`.
void postToMainQueueAfter(std::chrono::steady_clock::duration delay, std::function<void()> task);

}  // namespace quenmar
