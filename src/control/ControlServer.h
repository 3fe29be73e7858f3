#pragma once

#include "core/ControlError.h"
#include "core/ControlRequest.h"
#include "core/ControlResponse.h"

#include <QObject>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace quenmar {

// The application's end of the control socket. One thread runs a poll loop
// over the listening socket and every open connection: it accepts, checks
// that the peer runs as this user, gathers each peer's one request line and
// writes each reply, never waiting on any single peer. The handler runs on
// the main thread, status reports before other requests. Knows nothing of
// commands beyond that.
class ControlServer {
public:
    // Delivers the one reply of a request; may be called later, from the
    // main thread. A request whose Reply is dropped uncalled is told that
    // the application is quitting; later calls are ignored.
    using Reply = std::function<void(const ControlResponse&)>;
    // Gets the request as decoded (its caller untouched) and the peer's pid
    // as the kernel reports it; runs on the main thread.
    using Handler = std::function<void(const ControlRequest&, std::int32_t peerPid, Reply)>;

    // From accept to the end of the request line.
    static constexpr std::chrono::seconds receiveLimit{5};
    // From the reply being ready to its last byte taken by the peer.
    static constexpr std::chrono::seconds sendLimit{5};
    static constexpr int backlog = 16;
    // Connections open at once, so that a flood of peers cannot take the
    // descriptors the rest of the application needs. Beyond it the oldest
    // connection still without its request gives way, else the new one is
    // refused; either is told so.
    static constexpr std::size_t connectionLimit = 512;

    // Opens nothing yet. Create and use on the main thread.
    ControlServer(std::string path, Handler handler);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    const std::string& path() const { return m_path; }

    // Creates the socket's folder (0700 when missing), replaces whatever is
    // at the path, binds with mode 0600 and starts accepting.
    ControlResult<void> start();
    // Stops accepting and removes the socket file. Requests already handed
    // to the handler are still answered.
    void stop();

private:
    class Mailbox;
    class PendingReply;
    class Loop;
    class Inbox;

    // From the loop thread: runs the handler on the main thread.
    void handOver(ControlRequest request, std::int32_t peerPid, Reply reply);

    std::string m_path;
    Handler m_handler;
    // Lives on the main thread; requests wait there for the handler.
    std::unique_ptr<Inbox> m_inbox;
    std::shared_ptr<Mailbox> m_mailbox;
    std::thread m_thread;
};

}  // namespace quenmar
