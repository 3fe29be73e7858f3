#include "control/CaptureQueue.h"

#include "core/ControlLine.h"
#include "terminal/TerminalView.h"

#include <QThreadPool>

#include <algorithm>
#include <cstddef>
#include <utility>

namespace quenmar {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A build begun again this often (the terminal keeps being laid out anew,
// or drops lines faster than a slice reads them) is ended in one go.
constexpr int restartLimit = 3;

// Bytes of `c` in a JSON string.
std::size_t encodedSize(unsigned char c)
{
    if (c == '"' || c == '\\' || c == '\n' || c == '\r' || c == '\t' || c == '\b' || c == '\f')
        return 2;
    return c < 0x20 ? 6 : 1;
}

}  // namespace

CaptureQueue::CaptureQueue()
{
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { work(); });
}

void CaptureQueue::add(TerminalView& terminal, Reply reply, WhenGone whenGone)
{
    for (Build& build : m_builds) {
        if (build.terminal == &terminal) {
            build.replies.push_back(std::move(reply));
            return;
        }
    }
    Build build;
    build.terminal = &terminal;
    build.whenGone = std::move(whenGone);
    build.replies.push_back(std::move(reply));
    m_builds.push_back(std::move(build));
    m_timer.start();
}

std::size_t CaptureQueue::linesRead() const
{
    std::size_t lines = 0;
    for (const Build& build : m_builds)
        lines += build.starts.size();
    return lines;
}

// One slice of the first build, which then goes behind the others in turn.
void CaptureQueue::work()
{
    if (m_builds.empty()) {
        m_timer.stop();
        return;
    }
    const auto until = SteadyClock::now() + slice;
    Build build = std::move(m_builds.front());
    m_builds.pop_front();
    if (advance(build, until)) {
        finish(std::move(build));
    } else {
        const auto place = static_cast<std::ptrdiff_t>(std::min(m_builds.size(), buildsInTurn - 1));
        m_builds.insert(m_builds.begin() + place, std::move(build));
    }
    if (m_builds.empty())
        m_timer.stop();
}

// The scrollback's lines stay as they are once pushed, so they are read a
// slice at a time; the screen's rows, which the program may still change,
// are read in the last slice together with the scrollback's last line
// (whether the first row continues it may still change too).
bool CaptureQueue::advance(Build& build, SteadyClock::time_point until)
{
    if (!build.terminal)
        return true;
    const TerminalScreen& screen = build.terminal->screen();
    const long long dropped = screen.droppedLines();
    // Laid out for a new width, rows taken back out of the scrollback, or
    // lines dropped before they were read: what was read is gone.
    const bool changed = build.next >= 0 && (screen.layoutGeneration() != build.generation || build.next < dropped ||
                                             build.next > dropped + screen.scrollbackCount());
    if (build.next < 0 || changed) {
        build.restarts += changed ? 1 : 0;
        restart(build);
    }
    const bool inOneGo = build.restarts >= restartLimit;
    const auto read = [&](int line) {
        build.starts.push_back(build.text.size());
        build.text.append(screen.lineText(line));
        if (!screen.isContinuation(line + 1))
            build.text.append(u'\n');
    };
    int line = static_cast<int>(build.next - dropped);
    for (const int settled = screen.scrollbackCount() - 1; line < settled; ++line) {
        read(line);
        if (!inOneGo && line % 256 == 255 && SteadyClock::now() >= until) {
            build.next = dropped + line + 1;
            return false;
        }
    }
    for (const int count = screen.lineCount(); line < count; ++line)
        read(line);
    // Lines read in an earlier slice and dropped since are no longer in the buffer.
    const auto gone = static_cast<std::size_t>(dropped - build.first);
    if (gone >= build.starts.size())
        build.text.clear();
    else if (gone > 0)
        build.text.remove(0, build.starts[gone]);
    return true;
}

void CaptureQueue::restart(Build& build)
{
    const TerminalScreen& screen = build.terminal->screen();
    build.text.clear();
    build.starts.clear();
    build.first = build.next = screen.droppedLines();
    build.generation = screen.layoutGeneration();
}

// Cut and converted on a pool thread: a whole scrollback costs the main
// thread only its reading.
void CaptureQueue::finish(Build build)
{
    QString text = build.terminal ? std::move(build.text) : (build.whenGone ? build.whenGone() : QString());
    QThreadPool::globalInstance()->start([text = std::move(text), replies = std::move(build.replies)] {
        const ControlResponse response = ControlResponse::ok(withinReplyLimit(text));
        for (const Reply& reply : replies)
            reply(response);
    });
}

std::string CaptureQueue::withinReplyLimit(const QString& capture)
{
    constexpr std::size_t room = controlReplyLimit - 4096;
    std::string text = capture.toStdString();
    std::size_t cost = 0;
    std::size_t from = text.size();
    while (from > 0 && cost + encodedSize(static_cast<unsigned char>(text[from - 1])) <= room)
        cost += encodedSize(static_cast<unsigned char>(text[--from]));
    if (from == 0)
        return text;
    const std::size_t lineStart = text.find('\n', from);
    from = lineStart == std::string::npos ? from : lineStart + 1;
    // Never in the middle of a character.
    while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80)
        ++from;
    return "(Anfang abgeschnitten: Ausgabe höchstens " + std::to_string(controlReplyLimit >> 20) + " MiB)\n" +
           text.substr(from);
}

}  // namespace quenmar
