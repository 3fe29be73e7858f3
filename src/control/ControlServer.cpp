#include "control/ControlServer.h"

#include "core/ControlLine.h"
#include "core/ControlSocket.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QEvent>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quenmar {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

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

using Bytes = std::shared_ptr<const std::string>;

// Whatever of `bytes` the peer takes at once; the connection ends after it.
void sendWithoutWaiting(int fd, std::string_view bytes)
{
    if (!bytes.empty())
        (void)::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

// The reply's bytes; one the client would refuse becomes a failure it can
// show, since otherwise it could only say it got no answer.
std::string encodeReply(const ControlResponse& response)
{
    std::string bytes = response.encode();
    if (bytes.size() > controlReplyLimit)
        bytes = ControlResponse::failure("Antwort zu lang (höchstens " + std::to_string(controlReplyLimit >> 20) +
                                         " MiB)")
                    .encode();
    return bytes;
}

Bytes encodeShared(const ControlResponse& response)
{
    return std::make_shared<const std::string>(encodeReply(response));
}

// Encodes large replies one after another on a thread of its own and hands
// their bytes on. One reply given to many requests at once (a capture they
// share) is encoded once, its bytes shared by all of them: the last reply is
// kept for that a moment after it is done. Replies still waiting when the
// encoder goes are encoded first.
class ReplyEncoder {
public:
    using Done = std::function<void(std::uint64_t id, Bytes bytes)>;

    explicit ReplyEncoder(Done done) : m_done(std::move(done)), m_thread([this] { work(); }) {}
    ~ReplyEncoder()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    ReplyEncoder(const ReplyEncoder&) = delete;
    ReplyEncoder& operator=(const ReplyEncoder&) = delete;

    void encode(std::uint64_t id, const ControlResponse& response)
    {
        Bytes ready;
        {
            std::lock_guard lock(m_mutex);
            if (!m_recent || !(m_recent->response == response)) {
                m_recent = std::make_shared<Job>(Job{response, nullptr, {}});
                m_jobs.push_back(m_recent);
                m_wake.notify_one();
            }
            if (!m_recent->bytes) {
                m_recent->ids.push_back(id);
                return;
            }
            ready = m_recent->bytes;
        }
        m_done(id, std::move(ready));
    }

private:
    struct Job {
        ControlResponse response;
        Bytes bytes;  // null until encoded
        std::vector<std::uint64_t> ids;
    };
    static constexpr std::chrono::seconds keepRecent{1};

    void work()
    {
        std::unique_lock lock(m_mutex);
        const auto due = [this] { return m_stopping || !m_jobs.empty(); };
        for (;;) {
            if (!m_wake.wait_for(lock, keepRecent, due)) {
                m_recent.reset();
                m_wake.wait(lock, due);
            }
            if (m_jobs.empty())
                return;
            const std::shared_ptr<Job> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            Bytes bytes = encodeShared(job->response);
            lock.lock();
            job->bytes = bytes;
            const std::vector<std::uint64_t> ids = std::exchange(job->ids, {});
            lock.unlock();
            for (const std::uint64_t id : ids)
                m_done(id, bytes);
            lock.lock();
        }
    }

    const Done m_done;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Job>> m_jobs;
    std::shared_ptr<Job> m_recent;
    bool m_stopping = false;
    std::thread m_thread;
};

// Replies this long (output and error together) are encoded by the mailbox's
// encoder; shorter ones by whoever gives them, in microseconds.
constexpr std::size_t largeReply = 64 * 1024;

}  // namespace

// Where replies meet the loop thread, as bytes. A large one (a capture, a
// long listing) is encoded on a thread of the mailbox's own: neither the
// main thread nor the loop, which serves every other connection meanwhile,
// spends the time, and a small reply never waits behind it.
// Outlives the loop while replies are outstanding: a reply to a connection
// the stopped loop left behind is sent from here without waiting.
class ControlServer::Mailbox {
public:
    // Null bytes: the connection ends without a reply.
    using Letter = std::pair<std::uint64_t, Bytes>;

    Mailbox()
        : m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          m_encoder(std::make_unique<ReplyEncoder>(
              [this](std::uint64_t id, Bytes bytes) { deliver(id, std::move(bytes)); }))
    {
    }
    ~Mailbox()
    {
        // Its last replies still reach their connections.
        m_encoder.reset();
        for (const auto& [id, fd] : m_orphans)
            ::close(fd);
        if (m_wakeFd >= 0)
            ::close(m_wakeFd);
    }
    Mailbox(const Mailbox&) = delete;
    Mailbox& operator=(const Mailbox&) = delete;

    int wakeFd() const { return m_wakeFd; }

    void post(std::uint64_t id, const ControlResponse& response)
    {
        if (response.standardOutput.size() + response.standardError.size() < largeReply)
            return deliver(id, encodeShared(response));
        m_encoder->encode(id, response);
    }

    void requestStop()
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        wake();
    }

    bool stopping()
    {
        std::lock_guard lock(m_mutex);
        return m_stopping;
    }

    std::vector<Letter> take()
    {
        std::uint64_t count = 0;
        (void)!::read(m_wakeFd, &count, sizeof count);
        std::lock_guard lock(m_mutex);
        return std::exchange(m_letters, {});
    }

    // The loop ends; connections still waiting for their reply get it from
    // here, including replies that came after the loop's last look.
    void adopt(const std::vector<std::pair<std::uint64_t, int>>& waiting)
    {
        std::lock_guard lock(m_mutex);
        m_loopRunning = false;
        for (const auto& [id, fd] : waiting)
            m_orphans.emplace(id, fd);
        for (const auto& [id, bytes] : std::exchange(m_letters, {}))
            answerOrphan(id, bytes);
    }

private:
    void deliver(std::uint64_t id, Bytes bytes)
    {
        std::lock_guard lock(m_mutex);
        if (m_loopRunning) {
            m_letters.emplace_back(id, std::move(bytes));
            wake();
            return;
        }
        answerOrphan(id, bytes);
    }

    void wake()
    {
        const std::uint64_t one = 1;
        (void)!::write(m_wakeFd, &one, sizeof one);
    }

    void answerOrphan(std::uint64_t id, const Bytes& bytes)
    {
        const auto orphan = m_orphans.find(id);
        if (orphan == m_orphans.end())
            return;
        if (bytes)
            sendWithoutWaiting(orphan->second, *bytes);
        ::close(orphan->second);
        m_orphans.erase(orphan);
    }

    std::mutex m_mutex;
    const int m_wakeFd;
    std::vector<Letter> m_letters;
    std::unordered_map<std::uint64_t, int> m_orphans;
    bool m_loopRunning = true;
    bool m_stopping = false;
    // Last: it goes first, its jobs reaching the members above.
    std::unique_ptr<ReplyEncoder> m_encoder;
};

// One request's way back to its connection; may be answered from any thread.
class ControlServer::PendingReply {
public:
    PendingReply(std::weak_ptr<Mailbox> mailbox, std::uint64_t id) : m_mailbox(std::move(mailbox)), m_id(id) {}
    // A request that lost its handler (the application quits, or the
    // command was dropped while it waited) still gets its one reply.
    ~PendingReply() { answer(ControlResponse::quitting()); }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    void answer(const ControlResponse& response)
    {
        if (m_answered.exchange(true))
            return;
        if (auto mailbox = m_mailbox.lock())
            mailbox->post(m_id, response);
    }

private:
    std::weak_ptr<Mailbox> m_mailbox;
    const std::uint64_t m_id;
    std::atomic<bool> m_answered{false};
};

// The loop thread's view of every open connection. No call here waits on
// a peer: every socket is non-blocking and each connection carries its own
// deadline.
class ControlServer::Loop {
public:
    Loop(ControlServer& server, int listenFd, std::shared_ptr<Mailbox> mailbox)
        : m_server(server), m_listenFd(listenFd), m_mailbox(std::move(mailbox)), m_chunk(controlChunkSize),
          m_refusal(encodeShared(ControlResponse::failure("zu viele gleichzeitige Verbindungen (höchstens " +
                                                          std::to_string(connectionLimit) + ")")))
    {
    }

    void run()
    {
        std::vector<pollfd> watched;
        std::vector<std::uint64_t> ids;
        for (;;) {
            watch(watched, ids);
            if (::poll(watched.data(), watched.size(), timeout()) < 0 && errno != EINTR)
                break;
            if (watched[0].revents != 0) {
                if (m_mailbox->stopping())
                    break;
                deliver(m_mailbox->take());
            }
            for (std::size_t i = 2; i < watched.size(); ++i) {
                if (watched[i].revents != 0)
                    serve(ids[i - 2]);
            }
            if (watched[1].revents != 0)
                acceptWaiting();
            expire();
        }
        finish();
    }

private:
    enum class Stage { reading, handling, writing };

    struct Connection {
        int fd = -1;
        std::int32_t pid = 0;
        Stage stage = Stage::reading;
        SteadyClock::time_point deadline;
        std::string request;
        Bytes reply;  // shared with the other requests given the same reply
        std::size_t sent = 0;
    };

    void watch(std::vector<pollfd>& watched, std::vector<std::uint64_t>& ids) const
    {
        watched.clear();
        ids.clear();
        watched.push_back({m_mailbox->wakeFd(), POLLIN, 0});
        // poll skips a negative descriptor.
        watched.push_back({SteadyClock::now() >= m_acceptPausedUntil ? m_listenFd : -1, POLLIN, 0});
        for (const auto& [id, connection] : m_connections) {
            if (connection.stage == Stage::handling)
                continue;
            const short events = connection.stage == Stage::reading ? POLLIN : POLLOUT;
            watched.push_back({connection.fd, events, 0});
            ids.push_back(id);
        }
    }

    // Milliseconds until the next deadline, rounded up; -1 when none.
    int timeout() const
    {
        std::optional<SteadyClock::time_point> next;
        for (const auto& [id, connection] : m_connections) {
            if (connection.stage != Stage::handling && (!next || connection.deadline < *next))
                next = connection.deadline;
        }
        const auto now = SteadyClock::now();
        if (m_acceptPausedUntil > now && (!next || m_acceptPausedUntil < *next))
            next = m_acceptPausedUntil;
        if (!next)
            return -1;
        if (*next <= now)
            return 0;
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*next - now).count());
    }

    void acceptWaiting()
    {
        // A bounded batch, so that a stream of connects cannot starve the
        // connections already open.
        for (int i = 0; i < 64; ++i) {
            const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    m_acceptPausedUntil = SteadyClock::now() + std::chrono::milliseconds(100);
                return;
            }
            // Another user's process gets nothing at all, not even a refusal.
            ucred peer{};
            socklen_t size = sizeof peer;
            if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer ||
                peer.uid != ::getuid()) {
                ::close(fd);
                continue;
            }
            if (m_connections.size() >= connectionLimit && !makeRoom()) {
                refuse(fd);
                continue;
            }
            Connection connection;
            connection.fd = fd;
            connection.pid = peer.pid;
            connection.deadline = SteadyClock::now() + receiveLimit;
            m_connections.emplace(m_nextId++, std::move(connection));
        }
    }

    // At the limit, the oldest connection still without its whole request
    // (in practice: one that never sends any) gives way to the new one and
    // is told why; a flood of idle peers costs the others nothing. False
    // when every connection is past its request.
    bool makeRoom()
    {
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            const std::uint64_t id = it->first;
            Connection& connection = it->second;
            ++it;
            if (connection.stage != Stage::reading)
                continue;
            // What it has sent meanwhile counts before it is taken for idle.
            readFrom(id, connection);
            const auto found = m_connections.find(id);
            if (found != m_connections.end() && found->second.stage == Stage::reading) {
                refuse(found->second.fd);
                m_connections.erase(found);
                return true;
            }
        }
        return false;
    }

    void refuse(int fd)
    {
        sendWithoutWaiting(fd, *m_refusal);
        ::close(fd);
    }

    void serve(std::uint64_t id)
    {
        const auto found = m_connections.find(id);
        if (found == m_connections.end())
            return;
        if (found->second.stage == Stage::reading)
            readFrom(id, found->second);
        else if (found->second.stage == Stage::writing)
            writeTo(id, found->second);
    }

    // Takes what the peer has sent so far; the request is complete with the
    // chunk that holds a newline, at the end of the stream, or past the limit.
    void readFrom(std::uint64_t id, Connection& connection)
    {
        for (;;) {
            const ssize_t count = ::read(connection.fd, m_chunk.data(), m_chunk.size());
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (count <= 0)
                break;
            const auto length = static_cast<std::size_t>(count);
            connection.request.append(m_chunk.data(), length);
            if (std::memchr(m_chunk.data(), '\n', length) || connection.request.size() > controlLineLimit)
                break;
        }
        finishReading(id, connection);
    }

    void finishReading(std::uint64_t id, Connection& connection)
    {
        std::optional<ControlRequest> request;
        if (!connection.request.empty() && connection.request.size() <= controlLineLimit) {
            if (auto decoded = ControlRequest::decode(connection.request))
                request = std::move(*decoded);
        }
        if (!request) {
            const bool tooLong = connection.request.size() > controlLineLimit;
            startWriting(id, connection,
                         encodeShared(tooLong ? ControlResponse::tooLong() : ControlResponse::invalidRequest()));
            return;
        }
        connection.stage = Stage::handling;
        std::string().swap(connection.request);
        auto pending = std::make_shared<PendingReply>(m_mailbox, id);
        m_server.handOver(std::move(*request), connection.pid,
                          [pending](const ControlResponse& response) { pending->answer(response); });
    }

    void deliver(std::vector<Mailbox::Letter> letters)
    {
        for (auto& [id, bytes] : letters) {
            const auto found = m_connections.find(id);
            if (found == m_connections.end() || found->second.stage != Stage::handling)
                continue;
            if (bytes)
                startWriting(id, found->second, std::move(bytes));
            else
                close(id);
        }
    }

    void startWriting(std::uint64_t id, Connection& connection, Bytes reply)
    {
        connection.stage = Stage::writing;
        std::string().swap(connection.request);
        connection.reply = std::move(reply);
        connection.sent = 0;
        connection.deadline = SteadyClock::now() + sendLimit;
        writeTo(id, connection);
    }

    // A failed write is silent; the connection ends either way once the
    // reply is out or cannot go.
    void writeTo(std::uint64_t id, Connection& connection)
    {
        const std::string& reply = *connection.reply;
        while (connection.sent < reply.size()) {
            const ssize_t count =
                ::send(connection.fd, reply.data() + connection.sent, reply.size() - connection.sent, MSG_NOSIGNAL);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (count <= 0)
                break;
            connection.sent += static_cast<std::size_t>(count);
        }
        close(id);
    }

    // A request not complete in time is taken as it stands (usually: not a
    // request); a reply not taken in time is dropped with its connection.
    void expire()
    {
        const auto now = SteadyClock::now();
        std::vector<std::uint64_t> due;
        for (const auto& [id, connection] : m_connections) {
            if (connection.stage != Stage::handling && connection.deadline <= now)
                due.push_back(id);
        }
        for (const std::uint64_t id : due) {
            auto& connection = m_connections.at(id);
            if (connection.stage == Stage::reading)
                finishReading(id, connection);
            else
                close(id);
        }
    }

    void close(std::uint64_t id)
    {
        const auto found = m_connections.find(id);
        if (found == m_connections.end())
            return;
        ::close(found->second.fd);
        m_connections.erase(found);
    }

    // Requests still with the handler are answered later through the
    // mailbox; everything else ends now.
    void finish()
    {
        deliver(m_mailbox->take());
        std::vector<std::pair<std::uint64_t, int>> waiting;
        for (const auto& [id, connection] : m_connections) {
            if (connection.stage == Stage::handling) {
                waiting.emplace_back(id, connection.fd);
                continue;
            }
            if (connection.stage == Stage::writing)
                sendWithoutWaiting(connection.fd, std::string_view(*connection.reply).substr(connection.sent));
            ::close(connection.fd);
        }
        m_connections.clear();
        m_mailbox->adopt(waiting);
        ::close(m_listenFd);
    }

    ControlServer& m_server;
    const int m_listenFd;
    std::shared_ptr<Mailbox> m_mailbox;
    std::vector<char> m_chunk;
    const Bytes m_refusal;
    // Oldest first: the order in which idle ones give way.
    std::map<std::uint64_t, Connection> m_connections;
    std::uint64_t m_nextId = 1;
    SteadyClock::time_point m_acceptPausedUntil;
};

// Requests on their way to the handler. The main thread takes them in turns
// of a few milliseconds, status reports first, and gives its event loop back
// between turns: a burst of requests never holds the window, and a status
// report (every hook of Claude Code sends one, and the session waits for it)
// waits for no listing or capture that came before it.
class ControlServer::Inbox : public QObject {
public:
    explicit Inbox(const Handler& handler) : m_handler(handler) {}

    // From the loop thread.
    void add(ControlRequest request, std::int32_t peerPid, Reply reply)
    {
        const bool urgent = !request.argv.empty() && request.argv.front() == "status";
        std::lock_guard lock(m_mutex);
        (urgent ? m_urgent : m_others).push_back({std::move(request), peerPid, std::move(reply)});
        if (!std::exchange(m_wakePosted, true))
            wakeLater();
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != wakeEvent())
            return QObject::event(event);
        const auto until = SteadyClock::now() + turn;
        while (auto item = take()) {
            m_handler(item->request, item->peerPid, std::move(item->reply));
            if (SteadyClock::now() >= until) {
                wakeLater();
                break;
            }
        }
        return true;
    }

private:
    struct Item {
        ControlRequest request;
        std::int32_t peerPid = 0;
        Reply reply;
    };
    static constexpr std::chrono::milliseconds turn{8};

    static QEvent::Type wakeEvent()
    {
        static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
        return registered;
    }

    // Posted events are delivered in passes; one posted while a pass runs
    // waits for the next, after input, timers and sockets had their turn.
    void wakeLater() { QCoreApplication::postEvent(this, new QEvent(wakeEvent())); }

    // Nothing when both lanes are empty; the next request then wakes the
    // main thread again.
    std::optional<Item> take()
    {
        std::lock_guard lock(m_mutex);
        std::deque<Item>& lane = m_urgent.empty() ? m_others : m_urgent;
        if (lane.empty()) {
            m_wakePosted = false;
            return std::nullopt;
        }
        Item item = std::move(lane.front());
        lane.pop_front();
        return item;
    }

    const Handler& m_handler;
    std::mutex m_mutex;
    std::deque<Item> m_urgent;
    std::deque<Item> m_others;
    bool m_wakePosted = false;
};

ControlServer::ControlServer(std::string path, Handler handler)
    : m_path(std::move(path)), m_handler(std::move(handler)), m_inbox(std::make_unique<Inbox>(m_handler))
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

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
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

    auto mailbox = std::make_shared<Mailbox>();
    if (mailbox->wakeFd() < 0) {
        const std::string text = std::strerror(errno);
        ::close(fd);
        return controlFailure("socket: " + text);
    }
    m_mailbox = mailbox;
    m_thread = std::thread([this, fd, mailbox] { Loop(*this, fd, mailbox).run(); });
    qCInfo(lcControl).noquote() << "Steuer-Socket" << QString::fromStdString(m_path);
    return {};
}

void ControlServer::stop()
{
    if (m_thread.joinable()) {
        m_mailbox->requestStop();
        m_thread.join();
    }
    std::error_code ignored;
    fs::remove(m_path, ignored);
}

void ControlServer::handOver(ControlRequest request, std::int32_t peerPid, Reply reply)
{
    m_inbox->add(std::move(request), peerPid, std::move(reply));
}

}  // namespace quenmar
