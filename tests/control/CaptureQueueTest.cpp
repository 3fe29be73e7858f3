// The whole-buffer capture read in slices: whatever the terminal does
// between two slices, every reply is the buffer as it stands when the
// build ends, and captures asked for together share one build.
#include "control/CaptureQueue.h"
#include "terminal/TerminalView.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using quenmar::CaptureQueue;
using quenmar::ControlResponse;
using quenmar::TerminalScreen;
using quenmar::TerminalView;

namespace {

// `count` numbered lines of 70 characters from `first` on.
std::string lines(int first, int count)
{
    std::string text;
    for (int i = first; i < first + count; ++i) {
        const std::string number = std::to_string(i);
        text += "Zeile " + std::string(64 - number.size(), '.') + number + "\r\n";
    }
    return text;
}

// The replies given so far, from any thread.
class Replies {
public:
    CaptureQueue::Reply reply()
    {
        return [this](const ControlResponse& response) {
            const std::lock_guard lock(m_mutex);
            m_given.push_back(response);
        };
    }
    std::vector<ControlResponse> given()
    {
        const std::lock_guard lock(m_mutex);
        return m_given;
    }

private:
    std::mutex m_mutex;
    std::vector<ControlResponse> m_given;
};

// Turns of the event loop until the queue's first slice has run (waiting
// with a time limit would let it run every slice in one go).
bool firstSliceRan(const CaptureQueue& queue)
{
    for (int turn = 0; turn < 100000 && queue.linesRead() == 0; ++turn)
        QCoreApplication::processEvents();
    return queue.linesRead() > 0;
}

struct Change {
    const char* name;
    std::function<void(TerminalScreen&)> apply;
};

void PrintTo(const Change& change, std::ostream* out)
{
    *out << change.name;
}

class CaptureSlices : public ::testing::TestWithParam<Change> {};

// The change comes after the first slice and before the last: the build has
// begun and cannot end in one slice, since its scrollback is long.
TEST_P(CaptureSlices, EveryReplyIsTheBufferWhenTheBuildEnds)
{
    TerminalView view(QRect(0, 0, 640, 480), TerminalView::defaultFont(), {.scrollbackLimit = 50000});
    TerminalScreen& screen = view.screen();
    screen.feed(lines(0, 60000));
    CaptureQueue queue;
    Replies replies;
    for (int i = 0; i < 3; ++i)
        queue.add(view, replies.reply(), [] { return QString(); });
    EXPECT_EQ(queue.pending(), 1u);

    ASSERT_TRUE(firstSliceRan(queue));
    ASSERT_LT(queue.linesRead(), static_cast<std::size_t>(screen.lineCount()));
    GetParam().apply(screen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return replies.given().size() == 3; }, 20000));

    const ControlResponse expected = ControlResponse::ok(screen.bufferText().toStdString());
    for (const ControlResponse& reply : replies.given()) {
        EXPECT_EQ(reply.status, 0);
        EXPECT_EQ(reply.standardOutput.size(), expected.standardOutput.size());
        EXPECT_TRUE(reply.standardOutput == expected.standardOutput);
    }
    EXPECT_EQ(queue.pending(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CaptureSlices,
    ::testing::Values(Change{"nothing", [](TerminalScreen&) {}},
                      Change{"lines_read_are_dropped", [](TerminalScreen& s) { s.feed(lines(60000, 100)); }},
                      Change{"lines_not_read_yet_are_dropped", [](TerminalScreen& s) { s.feed(lines(60000, 55000)); }},
                      Change{"a_new_width", [](TerminalScreen& s) { s.resize(24, 100); }},
                      Change{"more_rows_take_lines_back", [](TerminalScreen& s) { s.resize(40, 80); }},
                      Change{"fewer_rows_push_lines", [](TerminalScreen& s) { s.resize(10, 80); }},
                      Change{"the_screen_written_over",
                             [](TerminalScreen& s) { s.feed("\x1b[H\x1b[2Jneu oben\r\n\x1b[12;5Hmitten"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CaptureQueue, ATerminalGoneBeforeTheEndGivesTheStoredLines)
{
    auto view = std::make_unique<TerminalView>(QRect(0, 0, 640, 480), TerminalView::defaultFont(),
                                               TerminalView::Options{.scrollbackLimit = 50000});
    view->screen().feed(lines(0, 60000));
    CaptureQueue queue;
    Replies replies;
    queue.add(*view, replies.reply(), [] { return QStringLiteral("gespeichert"); });
    ASSERT_TRUE(firstSliceRan(queue));
    view.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !replies.given().empty(); }, 10000));
    EXPECT_EQ(replies.given(), (std::vector<ControlResponse>{ControlResponse::ok("gespeichert")}));
}

}  // namespace
