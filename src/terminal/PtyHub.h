#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class QSocketNotifier;

namespace quenmar {

class Pty;

// Reads every pseudo-terminal of the application on one thread and watches
// their children there, so the event loop waits on one descriptor however
// many terminals run, and one wake-up hands on the output of all of them.
// While output streams it is handed on at most once a frame; output after a
// quiet spell, or answering what the user just typed, at once.
//
// Handing on is shared out: each turn of the event loop gives the terminals'
// output a few milliseconds in all, a slice at a time to each in turn, the
// one answering typed input first. What is left waits for the next turn, so
// typed keys and frames never queue behind output however many terminals
// stream, and a terminal whose share is full is held back by its pty.
class PtyHub : public std::enable_shared_from_this<PtyHub> {
public:
    // One terminal: its descriptors and what was read from it and not yet
    // taken by its owner.
    struct Channel {
        int master = -1;
        int pidfd = -1;
        std::uint64_t id = 0;
        Pty* owner = nullptr;  // on the owner's thread only

        std::mutex mutex;
        std::deque<std::string> chunks;
        std::size_t frontTaken = 0;  // bytes of the first chunk already handed on
        // Chunks already handed on, kept for the reader to fill again.
        std::vector<std::string> spare;
        std::size_t queued = 0;
        bool reading = false;       // the master is in the reader's set
        bool paused = false;        // out of the set while its share is full
        bool masterClosed = false;  // the owner stopped reading it
        bool ended = false;         // every process let go of the terminal
        bool exited = false;        // the child has ended
        bool released = false;      // the owner let go; descriptors may be closed
        bool ready = false;         // waiting in the hub's list (hub's lock)
        bool inTurns = false;       // in the owner's queue of turns (owner's thread)
        std::atomic<std::int64_t> echoUntil{0};  // steady clock, nanoseconds
    };

    // The hub of the calling thread, started on first use.
    static std::shared_ptr<PtyHub> shared();
    ~PtyHub();

    // Null when the terminal cannot be watched (no thread or descriptor to
    // spare); the owner then reads it itself.
    std::shared_ptr<Channel> open(Pty* owner, int master, int pidfd);
    // Stops reading the master; the child is still watched.
    void closeMaster(Channel& channel);
    // Stops everything; the descriptors may be closed afterwards.
    void release(const std::shared_ptr<Channel>& channel);

    struct Taken {
        bool more = false;    // left for the next turn
        bool ended = false;   // nothing more will come from the master
        bool exited = false;  // the child has ended
    };

    // Takes what waits, up to budget bytes, into out. Reading resumes if the
    // terminal had filled its share.
    Taken take(Channel& channel, std::deque<std::string>& out, qsizetype budget);
    // Gives taken chunks back for reuse.
    void recycle(Channel& channel, std::string&& chunk);
    // Reads what the master holds right now on the calling thread, in order
    // with what the reader took before.
    void drain(Channel& channel, qsizetype budget);
    // The next output of this terminal answers input and is handed on at once.
    void expectEcho(Channel& channel);
    // Hands the channel on again at the next turn of the event loop.
    void again(const std::shared_ptr<Channel>& channel);

private:
    PtyHub() = default;
    bool start();
    void run();
    // Each says whether it found something to hand on.
    bool readMaster(Channel& channel, std::vector<char>& buffer, bool& urgent);
    bool childEnded(Channel& channel, bool& urgent);
    void markReady(const std::vector<std::shared_ptr<Channel>>& channels);
    void deliver();
    // Queues the channels the reader found ready behind those still waiting
    // for their turn, then puts those answering input first.
    void queueReady();

    int m_epoll = -1;
    int m_wakeFd = -1;  // reader to owner: channels are waiting
    int m_stopFd = -1;  // owner to reader: leave now
    QSocketNotifier* m_notifier = nullptr;
    std::thread m_reader;

    std::mutex m_mutex;
    std::unordered_map<std::uint64_t, std::shared_ptr<Channel>> m_channels;
    std::vector<std::shared_ptr<Channel>> m_ready;
    // On the owner's thread: the channels with output to hand on, in the
    // order of their turns.
    std::deque<std::shared_ptr<Channel>> m_turns;
    std::uint64_t m_nextId = 1;
};

}  // namespace quenmar
