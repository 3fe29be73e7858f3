/*
 * Tests the two readers that turn a child's raw bytes into events, one for protocol messages and
 * one for stderr. Each call passes a chunk, a time and the list to append to, so neither a process
 * nor a real clock is needed. Unfinished lines and the counts of the current one-second window
 * live in the reader between calls. Tests clear the list between steps to see just the new events.
 */
#include "extensions/ProtocolLines.h"
#include "extensions/StderrLines.h"

#include <gtest/gtest.h>

using namespace quenmar;
using namespace std::chrono_literals;

namespace {

const ReaderTime t0{std::chrono::hours(1)};

template <class Case>
int countOf(const ReaderEvents& events)
{
    int n = 0;
    for (const ReaderEvent& event : events) {
        if (std::holds_alternative<Case>(event.value))
            ++n;
    }
    return n;
}

int messages(const ReaderEvents& events)
{
    return countOf<ExtensionMessage>(events);
}

QByteArray lines(const char* line, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += QByteArray(line) + "\n";
    return bytes;
}

const ReaderEvent flood{ReaderEvent::Violation{ExtensionKill::flood}};
const ReaderEvent longLine{ReaderEvent::Violation{ExtensionKill::longLine}};

TEST(ProtocolLines, TheFiftyFirstCountedMessageInASecondKills)
{
    ProtocolLines reader;
    ReaderEvents events;
    // The garbage line counts as well: 49 messages and 1 garbage make the 50 allowed. At 999 ms
    // the window still holds them, so the first ready is number 51 and kills, and the second gives
    // no event.
    reader.ingest(lines(R"({"t":"status"})", 49) + "garbage\n", t0, events);
    EXPECT_EQ(messages(events), 49);
    EXPECT_EQ(countOf<ReaderEvent::Garbage>(events), 1);
    events.clear();
    reader.ingest(R"({"t":"ready"})" "\n" R"({"t":"ready"})" "\n", t0 + 999ms, events);
    EXPECT_EQ(events, ReaderEvents{flood});
    EXPECT_TRUE(reader.dead());
    events.clear();
    // By now the window would be empty again, yet a dead reader stays dead and ignores the input.
    reader.ingest(R"({"t":"ready"})" "\n", t0 + 5s, events);
    EXPECT_TRUE(events.empty());
}

TEST(ProtocolLines, TheWindowSlides)
{
    ProtocolLines reader;
    ReaderEvents events;
    reader.ingest(lines(R"({"t":"pong","id":1})", 50), t0, events);
    // Exactly one second later the first 50 have left the window, so another 50 fit. At 999 ms, as
    // in the test above, they would still count.
    reader.ingest(lines(R"({"t":"pong","id":1})", 50), t0 + 1s, events);
    EXPECT_EQ(messages(events), 100);
    EXPECT_FALSE(reader.dead());
}

TEST(ProtocolLines, RequestsAreNeitherCountedNorThrottled)
{
    ProtocolLines reader;
    ReaderEvents events;
    reader.ingest(lines(R"({"t":"run","id":1,"argv":[]})", 100) + lines(R"({"t":"secret","id":1,"op":"get","key":"k"})", 100),
                  t0, events);
    EXPECT_EQ(messages(events), 200);
    EXPECT_FALSE(reader.dead());
}

TEST(ProtocolLines, LogsBeyondFiftyAreDroppedAndCounted)
{
    ProtocolLines reader;
    ReaderEvents events;
    reader.ingest(lines(R"({"t":"log","text":"x"})", 60), t0, events);
    EXPECT_EQ(messages(events), 50);
    EXPECT_EQ(countOf<ReaderEvent::Skipped>(events), 0);
    EXPECT_EQ(reader.logs().deadline(), t0 + 1s);
    events.clear();
    // The caller has to roll the window at the deadline, since no input may come to do it. With
    // the 10 dropped logs reported nothing is pending, and the deadline disappears.
    reader.logs().roll(t0 + 1s, events);
    EXPECT_EQ(events, ReaderEvents{ReaderEvent{ReaderEvent::Skipped{10}}});
    EXPECT_EQ(reader.logs().deadline(), std::nullopt);
}

TEST(ProtocolLines, EndReportsSkippedLogsBeforeTheEnd)
{
    ProtocolLines reader;
    ReaderEvents events;
    reader.ingest(lines(R"({"t":"log","text":"x"})", 52), t0, events);
    events.clear();
    // The end does not wait for the window to run out. The 2 dropped logs must come before Eof,
    // which closes the list.
    reader.end(events);
    EXPECT_EQ(events, (ReaderEvents{{ReaderEvent::Skipped{2}}, {ReaderEvent::Eof{}}}));
}

QByteArray lineOf(qsizetype size)
{
    // A log line padded to the exact size.
    const QByteArray head = R"({"t":"log","text":")";
    // The 2 stands for the closing quote and brace. The head has 19 characters, so a size of
    // 1048576 takes 1048555 letters; sizes below 21 are not possible.
    return head + QByteArray(size - head.size() - 2, 'a') + "\"}";
}

TEST(ProtocolLines, LinesUpToOneMebibyteAreAccepted)
{
    ProtocolLines reader;
    ReaderEvents events;
    const QByteArray exact = lineOf(ProtocolLines::maximumLine);
    ASSERT_EQ(exact.size(), 1048576);
    reader.ingest(exact.first(600000), t0, events);
    reader.ingest(exact.sliced(600000) + "\n", t0, events);
    EXPECT_EQ(messages(events), 1);
    EXPECT_FALSE(reader.dead());

    // One byte too many kills even while the line feed is still missing, so the reader does not go
    // on collecting an endless line.
    for (const bool withLineFeed : {false, true}) {
        ProtocolLines longer;
        ReaderEvents killed;
        longer.ingest(lineOf(ProtocolLines::maximumLine + 1) + (withLineFeed ? "\n" : ""), t0, killed);
        EXPECT_EQ(killed, ReaderEvents{longLine}) << withLineFeed;
    }
}

TEST(StderrLines, CutsLongOutputIntoOneLineOfFiveHundredCharacters)
{
    StderrLines reader;
    ReaderEvents events;
    reader.ingest(QByteArray(5000, 'e'), t0, events);
    ASSERT_EQ(events.size(), 1u);
    const auto& first = std::get<ReaderEvent::Stderr>(events[0].value);
    ASSERT_EQ(first.lines.size(), 1);
    EXPECT_EQ(first.lines[0], QString(500, 'e'));
    events.clear();
    // The cut line was already given out without a line feed, so x starts a new line instead of
    // continuing it. The empty line after it is kept.
    reader.ingest("x\n\n", t0, events);
    EXPECT_EQ(events, (ReaderEvents{ReaderEvent{ReaderEvent::Stderr{{"x", ""}}}}));
}

TEST(StderrLines, CutsByCharactersAndRepairsBytes)
{
    StderrLines reader;
    ReaderEvents events;
    // 499 letters and then a letter with a combining accent: one character.
    reader.ingest(QByteArray(499, 'a') + "e\xCC\x81" "zz\n" "\xFF\n", t0, events);
    const auto& kept = std::get<ReaderEvent::Stderr>(events.at(0).value).lines;
    // The limit counts what a reader sees as characters: 499 letters and the accented e make 500,
    // although the string holds 501 code units. The zz after them is cut off.
    EXPECT_EQ(kept[0], QString(499, 'a') + QString::fromUtf8("e\xCC\x81"));
    EXPECT_EQ(kept[1], QString(QChar(0xFFFD)));
}

TEST(StderrLines, ThrottlesAndFlushesAtTheEnd)
{
    StderrLines reader;
    ReaderEvents events;
    reader.ingest(lines("d", 55) + "tail", t0, events);
    EXPECT_EQ(std::get<ReaderEvent::Stderr>(events.at(0).value).lines.size(), 50);
    events.clear();
    reader.flush(t0 + 10ms, events);
    EXPECT_EQ(events, ReaderEvents{ReaderEvent{ReaderEvent::Skipped{6}}});
}

}  // namespace
