#include "control/ControlServer.h"

#include "core/ControlLine.h"
#include "core/ControlSocket.h"
#include "platform/Log.h"

#include <QThreadPool>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace quenmar {

namespace fs = std::filesystem;

// One accepted connection; closed when the last holder lets go.
struct ControlServer::Connection {
    explicit Connection(int descriptor) : fd(descriptor) {}
    ~Connection() { ::close(fd); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const int fd;
    std::atomic<bool> answered{false};
};

namespace {

void setTimeLimit(int fd, int option, std::chrono::seconds limit)
{
    timeval value{static_cast<time_t>(limit.count()), 0};
    ::setsockopt(fd, SOL_SOCKET, option, &value, sizeof value);
}

ControlResult<void> createFolder(const fs::path& folder)
{
    if (folder.empty())
        return {};
    std::error_code error;
    if (fs::is_directory(folder, error))
        return {};
    fs::create_directories(folder, error);
    if (error)
        return controlFailure(folder.string() + ": " + error.message());
    // Only this user has any business near the socket.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    return {};
}

}  // namespace

ControlServer::ControlServer(std::string path, Handler handler)
    : m_path(std::move(path)), m_handler(std::move(handler)), m_mainThread(std::make_unique<QObject>())
{
}

ControlServer::~ControlServer()
{
    if (m_thread.joinable())
        stop();
}

ControlResult<void> ControlServer::start()
{
    if (auto folder = createFolder(fs::path(m_path).parent_path()); !folder)
        return folder;
    const auto address = makeSocketAddress(m_path);
    if (!address)
        return std::unexpected(address.error());

    std::error_code ignored;
    fs::remove(m_path, ignored);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return controlFailure(std::string("socket: ") + std::strerror(errno));

    const mode_t previous = ::umask(077);
    int result = ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    ::umask(previous);
    if (result == 0)
        result = ::chmod(m_path.c_str(), 0600);
    if (result == 0)
        result = ::listen(fd, backlog);
    if (result != 0) {
        const std::string text = std::strerror(errno);
        ::close(fd);
        return controlFailure("bind " + m_path + ": " + text);
    }

    m_wakeFd = ::eventfd(0, EFD_CLOEXEC);
    if (m_wakeFd < 0) {
        const std::string text = std::strerror(errno);
        ::close(fd);
        return controlFailure("socket: " + text);
    }
    m_stopping = false;
    m_thread = std::thread([this, fd, wake = m_wakeFd] { acceptLoop(fd, wake); });
    qCInfo(lcControl).noquote() << "Steuer-Socket" << QString::fromStdString(m_path);
    return {};
}

void ControlServer::stop()
{
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        (void)!::write(m_wakeFd, &one, sizeof one);
        {
            // A peer that keeps silent must not hold up the quit.
            std::lock_guard lock(m_readingMutex);
            m_stopping = true;
            if (m_readingFd >= 0)
                ::shutdown(m_readingFd, SHUT_RDWR);
        }
        m_thread.join();
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
    std::error_code ignored;
    fs::remove(m_path, ignored);
}

void ControlServer::acceptLoop(int listenFd, int wakeFd)
{
    for (;;) {
        pollfd ready[2] = {{wakeFd, POLLIN, 0}, {listenFd, POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (ready[0].revents != 0)
            break;
        if (ready[1].revents & POLLIN)
            serve(listenFd);
    }
    ::close(listenFd);
}

void ControlServer::serve(int listenFd)
{
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    auto connection = std::make_shared<Connection>(fd);

    // Another user's process gets nothing at all, not even a refusal.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer || peer.uid != ::getuid())
        return;

    setTimeLimit(fd, SO_RCVTIMEO, receiveLimit);
    setTimeLimit(fd, SO_SNDTIMEO, sendLimit);

    std::optional<std::string> line;
    {
        std::lock_guard lock(m_readingMutex);
        if (m_stopping)
            return;
        m_readingFd = fd;
    }
    line = readControlLine(fd);
    {
        std::lock_guard lock(m_readingMutex);
        m_readingFd = -1;
    }

    auto request = line ? ControlRequest::decode(*line) : controlFailure("ungültige Anfrage");
    if (!request) {
        writeControlLine(fd, ControlResponse::invalidRequest().encode());
        return;
    }

    const std::int32_t pid = peer.pid;
    QMetaObject::invokeMethod(
        m_mainThread.get(),
        [this, request = std::move(*request), pid, connection] {
            m_handler(request, pid, [connection](const ControlResponse& response) {
                if (connection->answered.exchange(true))
                    return;
                QThreadPool::globalInstance()->start(
                    [connection, bytes = response.encode()] { writeControlLine(connection->fd, bytes); });
            });
        },
        Qt::QueuedConnection);
}

}  // namespace quenmar
