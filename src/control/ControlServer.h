#pragma once

#include "core/ControlError.h"
#include "core/ControlRequest.h"
#include "core/ControlResponse.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace quenmar {

// The application's end of the control socket. One thread accepts, checks
// that the peer runs as this user and reads its one request line (5 s at
// most); the handler runs on the main thread; the reply is written from a
// pool thread and the connection closed. Knows nothing of commands.
class ControlServer {
public:
    // Delivers the one reply of a request; may be called later, from the
    // main thread. A request whose Reply is dropped uncalled is closed
    // without an answer.
    using Reply = std::function<void(const ControlResponse&)>;
    // Gets the request as decoded (its caller untouched) and the peer's pid
    // as the kernel reports it; runs on the main thread.
    using Handler = std::function<void(const ControlRequest&, std::int32_t peerPid, Reply)>;

    static constexpr std::chrono::seconds receiveLimit{5};
    // A peer that does not take its reply must not keep a thread forever.
    static constexpr std::chrono::seconds sendLimit{5};
    static constexpr int backlog = 16;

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
    struct Connection;
    void acceptLoop(int listenFd, int wakeFd);
    void serve(int listenFd);

    std::string m_path;
    Handler m_handler;
    // Lives on the main thread; requests are posted to it.
    std::unique_ptr<QObject> m_mainThread;
    std::thread m_thread;
    int m_wakeFd = -1;
    // The connection being read, so that stop can cut a silent peer short.
    std::mutex m_readingMutex;
    int m_readingFd = -1;
    bool m_stopping = false;
};

}  // namespace quenmar
