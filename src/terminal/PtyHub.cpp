#include "terminal/PtyHub.h"

#include "terminal/Pty.h"

#include <QObject>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace quenmar {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// The reader stops reading a terminal while this much of it waits to be
// handed on, so a program that writes faster than the terminal shows is held
// back by the terminal, as it would be without the thread.
constexpr std::size_t kInboxLimit = 1024 * 1024;
// Reads that arrive while earlier ones still wait are joined up to this size.
constexpr std::size_t kChunkLimit = 256 * 1024;
// Full-size chunks kept for reuse while output streams in.
constexpr std::size_t kSpareChunks = 2;
// While output streams, the owner is woken at most this often: the terminals
// paint at most once a frame, so waking it for every few bytes a spinner
// writes buys nothing.
constexpr std::chrono::milliseconds kFrame{16};
// Output this soon after input to the same terminal is an echo.
constexpr std::chrono::milliseconds kEchoWindow{250};
// The main thread's time for terminal output in one turn of its event loop,
// all terminals together: what a key or a frame may wait behind them.
constexpr std::chrono::microseconds kTurnShare{4000};
// What one terminal hands on before the next has its go.
constexpr qsizetype kSlice = 32 * 1024;

constexpr std::uint64_t kStopKey = 0;

std::uint64_t masterKey(std::uint64_t id)
{
    return id << 1;
}

std::uint64_t childKey(std::uint64_t id)
{
    return (id << 1) | 1;
}

std::int64_t steadyNow()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

void signalEvent(int fd)
{
    const std::uint64_t one = 1;
    while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void clearEvent(int fd)
{
    std::uint64_t count = 0;
    while (::read(fd, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

bool watch(int epoll, int fd, std::uint64_t key)
{
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = key;
    return epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

void unwatch(int epoll, int fd)
{
    epoll_ctl(epoll, EPOLL_CTL_DEL, fd, nullptr);
}

// Appends one read to the waiting chunks.
void queueRead(PtyHub::Channel& channel, std::string_view bytes)
{
    auto& chunks = channel.chunks;
    if (!chunks.empty() && chunks.back().size() + bytes.size() <= kChunkLimit) {
        chunks.back().append(bytes);
    } else if (!channel.spare.empty()) {
        chunks.push_back(std::move(channel.spare.back()));
        channel.spare.pop_back();
        chunks.back().assign(bytes);
    } else {
        const bool first = chunks.empty();
        chunks.emplace_back();
        chunks.back().reserve(first ? bytes.size() : kChunkLimit);
        chunks.back().append(bytes);
    }
    channel.queued += bytes.size();
}

}  // namespace

std::shared_ptr<PtyHub> PtyHub::shared()
{
    thread_local std::weak_ptr<PtyHub> current;
    if (std::shared_ptr<PtyHub> hub = current.lock())
        return hub;
    std::shared_ptr<PtyHub> hub(new PtyHub);
    if (!hub->start())
        return nullptr;
    current = hub;
    return hub;
}

bool PtyHub::start()
{
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_epoll < 0 || m_wakeFd < 0 || m_stopFd < 0 || !watch(m_epoll, m_stopFd, kStopKey))
        return false;
    try {
        m_reader = std::thread(&PtyHub::run, this);
    } catch (const std::system_error&) {
        return false;
    }
    m_notifier = new QSocketNotifier(m_wakeFd, QSocketNotifier::Read);
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { deliver(); });
    // The notifier may be the one whose signal is running when the last
    // terminal goes: it is deleted later and closes the descriptor then.
    QObject::connect(m_notifier, &QObject::destroyed, [fd = m_wakeFd] { ::close(fd); });
    return true;
}

PtyHub::~PtyHub()
{
    if (m_reader.joinable()) {
        signalEvent(m_stopFd);
        m_reader.join();
    }
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
    } else if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
    }
    if (m_stopFd >= 0)
        ::close(m_stopFd);
    if (m_epoll >= 0)
        ::close(m_epoll);
}

std::shared_ptr<PtyHub::Channel> PtyHub::open(Pty* owner, int master, int pidfd)
{
    auto channel = std::make_shared<Channel>();
    channel->master = master;
    channel->pidfd = pidfd;
    channel->owner = owner;
    {
        std::lock_guard lock(m_mutex);
        channel->id = m_nextId++;
        m_channels.emplace(channel->id, channel);
    }
    std::lock_guard lock(channel->mutex);
    if (!watch(m_epoll, master, masterKey(channel->id)) || !watch(m_epoll, pidfd, childKey(channel->id))) {
        unwatch(m_epoll, master);
        std::lock_guard hubLock(m_mutex);
        m_channels.erase(channel->id);
        return nullptr;
    }
    channel->reading = true;
    return channel;
}

void PtyHub::closeMaster(Channel& channel)
{
    std::lock_guard lock(channel.mutex);
    if (channel.reading)
        unwatch(m_epoll, channel.master);
    channel.reading = false;
    channel.masterClosed = true;
    channel.chunks.clear();
    channel.frontTaken = 0;
    channel.queued = 0;
}

void PtyHub::release(const std::shared_ptr<Channel>& channel)
{
    {
        std::lock_guard lock(m_mutex);
        m_channels.erase(channel->id);
    }
    std::lock_guard lock(channel->mutex);
    if (channel->reading)
        unwatch(m_epoll, channel->master);
    if (!channel->exited)
        unwatch(m_epoll, channel->pidfd);
    channel->reading = false;
    channel->released = true;
    channel->owner = nullptr;
}

PtyHub::Taken PtyHub::take(Channel& channel, std::deque<std::string>& out, qsizetype budget)
{
    std::lock_guard lock(channel.mutex);
    std::size_t room = static_cast<std::size_t>(std::max<qsizetype>(budget, 0));
    while (!channel.chunks.empty() && room > 0) {
        std::string& front = channel.chunks.front();
        const std::size_t left = front.size() - channel.frontTaken;
        if (left > room) {
            // Part of it now, the rest at the terminal's next go.
            out.emplace_back(front, channel.frontTaken, room);
            channel.frontTaken += room;
            channel.queued -= room;
            break;
        }
        if (channel.frontTaken > 0)
            front.erase(0, channel.frontTaken);
        channel.frontTaken = 0;
        channel.queued -= left;
        room -= left;
        out.push_back(std::move(front));
        channel.chunks.pop_front();
    }
    if (channel.paused && channel.queued < kInboxLimit && !channel.released && !channel.masterClosed) {
        channel.paused = false;
        channel.reading = watch(m_epoll, channel.master, masterKey(channel.id));
    }
    return {!channel.chunks.empty(), channel.ended, channel.exited};
}

void PtyHub::recycle(Channel& channel, std::string&& chunk)
{
    if (chunk.capacity() < kChunkLimit)
        return;
    std::lock_guard lock(channel.mutex);
    if (channel.spare.size() < kSpareChunks)
        channel.spare.push_back(std::move(chunk));
}

void PtyHub::drain(Channel& channel, qsizetype budget)
{
    std::lock_guard lock(channel.mutex);
    if (channel.ended || channel.masterClosed || channel.released)
        return;
    char buffer[kReadChunk];
    qsizetype total = 0;
    while (total < budget) {
        const ssize_t n = ::read(channel.master, buffer, sizeof buffer);
        if (n > 0) {
            queueRead(channel, std::string_view(buffer, static_cast<std::size_t>(n)));
            total += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        // EIO: every process let go of the terminal.
        channel.ended = true;
        if (channel.reading)
            unwatch(m_epoll, channel.master);
        channel.reading = false;
        return;
    }
}

void PtyHub::expectEcho(Channel& channel)
{
    const auto until = std::chrono::steady_clock::now() + kEchoWindow;
    channel.echoUntil.store(until.time_since_epoch().count(), std::memory_order_relaxed);
}

void PtyHub::again(const std::shared_ptr<Channel>& channel)
{
    markReady({channel});
    signalEvent(m_wakeFd);
}

void PtyHub::run()
{
    using Clock = std::chrono::steady_clock;
    std::vector<char> buffer(kReadChunk);
    epoll_event events[64];
    Clock::time_point lastWake;
    bool wakeOwed = false;
    std::vector<std::shared_ptr<Channel>> readied;
    for (;;) {
        int timeout = -1;
        if (wakeOwed) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(lastWake + kFrame - Clock::now());
            timeout = static_cast<int>(std::max<std::int64_t>(0, left.count()));
        }
        const int count = epoll_wait(m_epoll, events, std::size(events), timeout);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return;
        bool urgent = false;
        readied.clear();
        for (int i = 0; i < count; ++i) {
            const std::uint64_t key = events[i].data.u64;
            if (key == kStopKey)
                return;
            std::shared_ptr<Channel> channel;
            {
                std::lock_guard lock(m_mutex);
                const auto found = m_channels.find(key >> 1);
                if (found != m_channels.end())
                    channel = found->second;
            }
            if (!channel)
                continue;
            // The owner may have read the master itself, an echo it waited
            // for: then there is nothing to hand on.
            const bool got = (key & 1) ? childEnded(*channel, urgent) : readMaster(*channel, buffer, urgent);
            if (got)
                readied.push_back(std::move(channel));
        }
        if (!readied.empty()) {
            markReady(readied);
            wakeOwed = true;
        }
        const auto now = Clock::now();
        if (wakeOwed && (urgent || now - lastWake >= kFrame)) {
            signalEvent(m_wakeFd);
            lastWake = now;
            wakeOwed = false;
        }
    }
}

bool PtyHub::readMaster(Channel& channel, std::vector<char>& buffer, bool& urgent)
{
    std::lock_guard lock(channel.mutex);
    if (!channel.reading)
        return false;
    const ssize_t n = ::read(channel.master, buffer.data(), buffer.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return false;
    if (n > 0) {
        queueRead(channel, std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        if (channel.echoUntil.load(std::memory_order_relaxed) > steadyNow())
            urgent = true;
        if (channel.queued >= kInboxLimit) {
            unwatch(m_epoll, channel.master);
            channel.reading = false;
            channel.paused = true;
            urgent = true;
        }
        return true;
    }
    // EIO: every process let go of the terminal.
    unwatch(m_epoll, channel.master);
    channel.reading = false;
    channel.ended = true;
    urgent = true;
    return true;
}

bool PtyHub::childEnded(Channel& channel, bool& urgent)
{
    std::lock_guard lock(channel.mutex);
    if (channel.exited || channel.released)
        return false;
    unwatch(m_epoll, channel.pidfd);
    channel.exited = true;
    urgent = true;
    return true;
}

void PtyHub::markReady(const std::vector<std::shared_ptr<Channel>>& channels)
{
    std::lock_guard lock(m_mutex);
    for (const std::shared_ptr<Channel>& channel : channels) {
        if (!channel->ready) {
            channel->ready = true;
            m_ready.push_back(channel);
        }
    }
}

void PtyHub::queueReady()
{
    {
        std::lock_guard lock(m_mutex);
        for (std::shared_ptr<Channel>& channel : m_ready) {
            channel->ready = false;
            if (!channel->inTurns) {
                channel->inTurns = true;
                m_turns.push_back(std::move(channel));
            }
        }
        m_ready.clear();
    }
    const std::int64_t now = steadyNow();
    std::stable_partition(m_turns.begin(), m_turns.end(), [now](const std::shared_ptr<Channel>& channel) {
        return channel->echoUntil.load(std::memory_order_relaxed) > now;
    });
}

void PtyHub::deliver()
{
    // A terminal's owner may end the last terminal, and with it the hub.
    const std::shared_ptr<PtyHub> keep = shared_from_this();
    clearEvent(m_wakeFd);
    queueReady();
    const auto until = std::chrono::steady_clock::now() + kTurnShare;
    while (!m_turns.empty()) {
        std::shared_ptr<Channel> channel = std::move(m_turns.front());
        m_turns.pop_front();
        channel->inTurns = false;
        Pty* owner = channel->owner;
        if (owner && owner->deliverFromHub(kSlice)) {
            channel->inTurns = true;
            m_turns.push_back(std::move(channel));
        }
        if (std::chrono::steady_clock::now() >= until)
            break;
    }
    // The rest after the event loop's next turn.
    if (!m_turns.empty())
        signalEvent(m_wakeFd);
}

}  // namespace quenmar
