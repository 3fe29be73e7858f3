// Real Claude Code writes a transcript against the local model server; a
// refresh of the history must find its prompts, folder, times and title.
// With QUENMAR_RECORD_HISTORY_FIXTURE set to a file, the transcript is also
// saved there (how tests/fixtures/claude/history/ was recorded).
#include "core/Transcript.h"
#include "history/SessionHistory.h"
#include "support/ClaudeOffline.h"
#include "support/ClaudeTerminal.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

using namespace std::chrono_literals;
using quenmar::HistorySession;
using quenmar::SessionHistory;
using quenmar::test::ClaudeInTerminal;
using quenmar::test::ClaudeOffline;

namespace {

// Drives Claude Code in a terminal through four prompts, a permission question and a rename, then
// checks what SessionHistory reads back from disk. Progress is judged from the transcript, by
// counting assistant entries as plain text, and from the screen where a question has to be drawn
// first. The history is refreshed only after the title entry has been written, so it has the whole
// conversation to read. One fixed conversation id ties the steps together: it is given at launch,
// locates the transcript and is expected in the result.
std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(ClaudeHistory, RefreshFindsWhatClaudeWrote)
{
    QUENMAR_REQUIRE_CLAUDE();
    quenmar::test::TempHome home;
    ClaudeOffline claude(home.root());
    const std::string conversation = "3f1c2b4a-5d6e-4f70-8a9b-0c1d2e3f4a5b";
    const std::string config = claude.configDirectory().string();
    ClaudeInTerminal terminal({ClaudeOffline::executable().string(), "--session-id", conversation,
                               "--permission-mode", "default"},
                              claude.environment(), claude.projectDirectory());

    // The path is looked up anew on each call, since the transcript need not exist yet. Until it
    // does the text is empty, so a count gives 0 and the wait goes on.
    auto transcript = [&] {
        auto path = quenmar::Transcript::locate(conversation, config);
        return path ? quenmar::test::readFile(*path) : std::string();
    };
    auto answers = [&](std::size_t n) {
        // n is copied because the returned check is run after this call has ended.
        return [&, n] { return occurrences(transcript(), R"("type":"assistant")") >= n; };
    };
    auto screenShows = [&](const char* text) {
        return [&, text] { return terminal.screenText().find(text) != std::string::npos; };
    };
    // Text and Enter go separately, as a person types.
    auto submit = [&](const std::string& text) {
        ASSERT_TRUE(terminal.type(text));
        // A condition that is never true makes this a plain pause of 300 ms.
        terminal.waitUntil([] { return false; }, 300ms);
        ASSERT_TRUE(terminal.type("\r"));
    };

    ASSERT_TRUE(terminal.waitUntil(screenShows("shortcuts"), 40s)) << terminal.screenText();
    submit("Baue den Parser um");
    ASSERT_TRUE(terminal.waitUntil(answers(1), 30s)) << terminal.screenText();
    // The repeat gives the history a duplicate to fold: one entry in prompts, but two in
    // promptTimes.
    submit("Baue den Parser um");
    ASSERT_TRUE(terminal.waitUntil(answers(2), 30s)) << terminal.screenText();
    submit("Prüfe den Café-Export [Image #1] bitte");
    ASSERT_TRUE(terminal.waitUntil(answers(3), 30s)) << terminal.screenText();
    submit("RUN: touch datei.txt");
    ASSERT_TRUE(terminal.waitUntil(screenShows("proceed"), 30s)) << terminal.screenText();
    // The question takes keys only a moment after it is drawn.
    terminal.waitUntil([] { return false; }, 2s);
    ASSERT_TRUE(terminal.type("1"));
    // The count covers the whole transcript, so going from 3 to 5 means this turn must add two
    // assistant entries. Waiting for 4 could end before the turn does.
    ASSERT_TRUE(terminal.waitUntil(answers(5), 30s)) << terminal.screenText();
    submit("/rename Parser-Umbau");
    ASSERT_TRUE(terminal.waitUntil([&] { return transcript().find(R"("type":"custom-title")") != std::string::npos; },
                                   30s))
        << terminal.screenText();

    if (const char* record = std::getenv("QUENMAR_RECORD_HISTORY_FIXTURE"))
        quenmar::test::writeFile(record, transcript());

    SessionHistory history;
    bool done = false;
    history.refresh(QString::fromStdString(config), [&](bool) { done = true; });
    QElapsedTimer waited;
    waited.start();
    while (!done && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(done);

    ASSERT_EQ(history.entries().size(), 1);
    const HistorySession session = history.entries().begin().value();
    EXPECT_EQ(session.sessionId.toStdString(), conversation);
    EXPECT_EQ(session.cwd.toStdString(), claude.projectDirectory().string());
    // Four prompts give three entries: the repeat is folded, and "[Image #1]" goes together with
    // one of the spaces around it.
    EXPECT_EQ(session.prompts,
              QStringList({"Baue den Parser um", "Prüfe den Café-Export bitte", "RUN: touch datei.txt"}));
    ASSERT_EQ(session.promptTimes.size(), 4);
    const double now = static_cast<double>(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
    for (double time : session.promptTimes)
        EXPECT_NEAR(time, now, 600);
    EXPECT_EQ(session.customTitle, QString("Parser-Umbau"));
    EXPECT_EQ(session.displayTitle(), "Parser-Umbau");
    ASSERT_TRUE(history.index());
    // The query matches "Café-Export" although case, accent and hyphen differ.
    const auto hits = history.index()->search("cafe export", 10);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits.front().snippet, QString("Prüfe den Café-Export bitte"));
}

}  // namespace
