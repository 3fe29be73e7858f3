#pragma once

#include "core/ControlResponse.h"

#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace quenmar {

class TerminalView;

// Turns whole terminal buffers into the text of `capture --all`. A long
// scrollback takes tens of milliseconds to read, and a burst of such
// captures would hold the main thread for seconds: the text is read in
// slices of a few milliseconds, a few terminals in turn, with the event
// loop (and every other request) served between slices. Captures of a
// terminal asked for while an earlier one still waits share its build.
// Each reply holds the buffer as it stands when its build ends. Main
// thread only.
class CaptureQueue {
public:
    using Reply = std::function<void(const ControlResponse&)>;
    // The text when the terminal has gone before its build ended.
    using WhenGone = std::function<QString()>;

    // Main-thread time a slice takes, about.
    static constexpr std::chrono::milliseconds slice{4};
    // Terminals read in turn; the others wait.
    static constexpr std::size_t buildsInTurn = 3;

    CaptureQueue();
    // Captures still waiting go unanswered; their replies go with them.
    ~CaptureQueue() = default;
    CaptureQueue(const CaptureQueue&) = delete;
    CaptureQueue& operator=(const CaptureQueue&) = delete;

    void add(TerminalView& terminal, Reply reply, WhenGone whenGone);
    // Builds not ended yet, and the lines they have read so far.
    std::size_t pending() const { return m_builds.size(); }
    std::size_t linesRead() const;

    // The text as UTF-8; when its reply would be longer than a client takes,
    // only its newest whole lines, below a notice.
    static std::string withinReplyLimit(const QString& text);

private:
    struct Build {
        QPointer<TerminalView> terminal;
        WhenGone whenGone;
        std::vector<Reply> replies;
        QString text;
        // Where each line read starts in `text`.
        std::vector<qsizetype> starts;
        // Lines counted for good (index plus the lines dropped before it):
        // the first one read, and the next to read; -1 before the start.
        long long first = -1;
        long long next = -1;
        int generation = 0;
        int restarts = 0;
    };

    void work();
    // Whether the build has reached the end of the buffer.
    static bool advance(Build& build, std::chrono::steady_clock::time_point until);
    static void restart(Build& build);
    static void finish(Build build);

    std::deque<Build> m_builds;
    QTimer m_timer;
};

}  // namespace quenmar
