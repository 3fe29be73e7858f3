#pragma once

#include "platform/CurlHandle.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quenmar {

// Why the engine ended a transfer itself.
enum class TransferCut {
    none,      // curl ended it: done, failed, or stopped by one of its callbacks
    silence,   // no byte either way for longer than its pause allows
    deadline,  // it ran past its deadline, however steadily bytes came
    givenUp,   // its owner gave it up
};

// Every HTTP transfer of the process on one thread: libcurl's multi
// interface waits on all connections at once, so a peer that stalls or
// trickles holds a connection, never a thread, however many there are.
// Made on first use; at the end of the process it ends what still runs,
// before curl's TLS library cleans up.
class TransferEngine {
public:
    using Clock = std::chrono::steady_clock;

    struct Transfer {
        CurlEasy easy;  // ready to go, its own callbacks set
        // The longest pause without a byte, and when it must have ended.
        std::chrono::milliseconds silence{30'000};
        std::optional<Clock::time_point> deadline;
        // Asked at every turn of the engine (several times a second); true
        // ends the transfer.
        std::function<bool()> givenUp;
        // On the engine's thread, once, when the transfer ends, also when it
        // was given up; it may start the next one (a redirect). Its captures
        // are let go after the easy handle, so they may own what the handle's
        // callbacks point to.
        std::function<void(CURLcode, TransferCut)> ended;
    };

    static TransferEngine& shared();

    // Never blocks: the transfer starts at the engine's next turn.
    void start(Transfer transfer);

    // Ends every transfer without `ended` and the engine's thread with them;
    // later transfers never start. What the ended ones hold is kept, never
    // run or let go: at the process's end it may lead to objects already
    // gone.
    void stop();

private:
    struct Running;

    TransferEngine();
    void run();
    void admit();
    void look();
    void finish(CURL* easy, CURLcode code, TransferCut cut);
    int waitMs() const;
    void abandon();

    CURLM* m_multi = nullptr;
    std::vector<std::unique_ptr<Running>> m_running;  // the engine's thread only
    std::mutex m_lock;
    std::vector<Transfer> m_incoming;
    std::vector<std::unique_ptr<Running>> m_abandoned;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace quenmar
