#include "platform/TransferEngine.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace quenmar {

namespace {

// How often m_running transfers are looked at (given up, silent, past their
// deadline) when no connection has anything to say.
constexpr std::chrono::milliseconds lookInterval{100};
// With nothing m_running the engine sleeps until a transfer comes.
constexpr int restMs = 60'000;

// Every byte a transfer has moved so far, either way, headers included.
curl_off_t bytesMoved(CURL* easy)
{
    curl_off_t down = 0;
    curl_off_t up = 0;
    long headers = 0;
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
    curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up);
    curl_easy_getinfo(easy, CURLINFO_HEADER_SIZE, &headers);
    return down + up + headers;
}

// The descriptors open in the process, but the one this look itself uses.
std::set<int> openDescriptors()
{
    std::set<int> open;
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return open;
    const int own = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != own)
            open.insert(std::atoi(entry->d_name));
    }
    ::closedir(folder);
    return open;
}

// curl opens the socket pair that wakes a waiting multi handle without
// close-on-exec, and every child the application starts (a session's shell)
// would inherit it for the rest of the run. A descriptor another thread
// opened meanwhile is marked too, as all of ours are meant to be.
CURLM* makeMulti()
{
    const std::set<int> before = openDescriptors();
    CURLM* multi = curl_multi_init();
    for (const int fd : openDescriptors()) {
        if (!before.contains(fd))
            ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    }
    return multi;
}

}  // namespace

struct TransferEngine::Running {
    Transfer transfer;
    Clock::time_point lastByte;
    curl_off_t moved = 0;

    Clock::time_point due() const
    {
        const Clock::time_point silent = lastByte + transfer.silence;
        return transfer.deadline ? std::min(silent, *transfer.deadline) : silent;
    }
};

TransferEngine& TransferEngine::shared()
{
    // Never deleted (see `stop`). The guard is made after the engine, whose
    // making sets curl up, and curl's set-up registers the TLS library's
    // clean-up for the process's end: the guard's end comes first.
    static TransferEngine* const engine = new TransferEngine;
    static const struct StopAtExit {
        ~StopAtExit() { engine->stop(); }
    } guard;
    return *engine;
}

TransferEngine::TransferEngine()
{
    prepareCurl();
    m_multi = makeMulti();
    m_thread = std::thread([this] { run(); });
}

void TransferEngine::start(Transfer transfer)
{
    std::lock_guard guard(m_lock);
    m_incoming.push_back(std::move(transfer));
    // Under the lock: once stopping, the multi handle may be gone.
    if (!m_stopping)
        curl_multi_wakeup(m_multi);
}

void TransferEngine::stop()
{
    {
        std::lock_guard guard(m_lock);
        if (m_stopping)
            return;
        m_stopping = true;
        curl_multi_wakeup(m_multi);
    }
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else if (m_thread.joinable())
        m_thread.join();
}

void TransferEngine::run()
{
    for (;;) {
        {
            std::lock_guard guard(m_lock);
            if (m_stopping)
                break;
        }
        admit();
        int active = 0;
        curl_multi_perform(m_multi, &active);
        int left = 0;
        while (const CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg == CURLMSG_DONE)
                finish(message->easy_handle, message->data.result, TransferCut::none);
        }
        look();
        curl_multi_poll(m_multi, nullptr, 0, waitMs(), nullptr);
    }
    abandon();
}

void TransferEngine::admit()
{
    std::vector<Transfer> incoming;
    {
        std::lock_guard guard(m_lock);
        incoming.swap(m_incoming);
    }
    for (Transfer& transfer : incoming) {
        auto entry = std::make_unique<Running>();
        entry->transfer = std::move(transfer);
        entry->lastByte = Clock::now();
        CURL* easy = entry->transfer.easy.get();
        m_running.push_back(std::move(entry));
        if (curl_multi_add_handle(m_multi, easy) != CURLM_OK)
            finish(easy, CURLE_FAILED_INIT, TransferCut::none);
    }
}

void TransferEngine::look()
{
    const Clock::time_point now = Clock::now();
    for (std::size_t i = 0; i < m_running.size();) {
        Running& entry = *m_running[i];
        CURL* easy = entry.transfer.easy.get();
        if (entry.transfer.givenUp && entry.transfer.givenUp()) {
            finish(easy, CURLE_ABORTED_BY_CALLBACK, TransferCut::givenUp);
            continue;
        }
        if (const curl_off_t moved = bytesMoved(easy); moved != entry.moved) {
            entry.moved = moved;
            entry.lastByte = now;
        }
        if (entry.transfer.deadline && now >= *entry.transfer.deadline) {
            finish(easy, CURLE_OPERATION_TIMEDOUT, TransferCut::deadline);
            continue;
        }
        if (now - entry.lastByte >= entry.transfer.silence) {
            finish(easy, CURLE_OPERATION_TIMEDOUT, TransferCut::silence);
            continue;
        }
        ++i;
    }
}

void TransferEngine::finish(CURL* easy, CURLcode code, TransferCut cut)
{
    const auto found = std::ranges::find_if(m_running, [easy](const auto& entry) { return entry->transfer.easy.get() == easy; });
    if (found == m_running.end())
        return;
    std::unique_ptr<Running> entry = std::move(*found);
    m_running.erase(found);
    curl_multi_remove_handle(m_multi, easy);
    entry->transfer.easy.reset();
    const std::function<void(CURLcode, TransferCut)> ended = std::move(entry->transfer.ended);
    entry.reset();
    if (ended)
        ended(code, cut);
}

int TransferEngine::waitMs() const
{
    if (m_running.empty())
        return restMs;
    const Clock::time_point now = Clock::now();
    Clock::time_point next = now + lookInterval;
    for (const auto& entry : m_running)
        next = std::min(next, entry->due());
    long wait = static_cast<long>(std::chrono::ceil<std::chrono::milliseconds>(std::max(next - now, Clock::duration::zero())).count());
    long curlWait = -1;
    if (curl_multi_timeout(m_multi, &curlWait) == CURLM_OK && curlWait >= 0)
        wait = std::min(wait, curlWait);
    return static_cast<int>(wait);
}

void TransferEngine::abandon()
{
    std::lock_guard guard(m_lock);
    for (Transfer& transfer : m_incoming) {
        auto entry = std::make_unique<Running>();
        entry->transfer = std::move(transfer);
        m_running.push_back(std::move(entry));
    }
    m_incoming.clear();
    for (auto& entry : m_running) {
        curl_multi_remove_handle(m_multi, entry->transfer.easy.get());
        entry->transfer.easy.reset();
        m_abandoned.push_back(std::move(entry));
    }
    m_running.clear();
    curl_multi_cleanup(m_multi);
    m_multi = nullptr;
}

}  // namespace quenmar
