// Following Claude Code's transcripts, and the texts taken from them.
#include "core/Transcript.h"
#include "support/Fixtures.h"
#include "support/ManualClock.h"
#include "support/PeakMemory.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>

using namespace std::chrono_literals;
using nlohmann::json;
using quenmar::Transcript;

namespace {

// Letters, digits and hyphens, which locate accepts; with .jsonl added, the id is the file name in
// a project folder.
const std::string recordedId = "5d0c3a1e-7b2f-4e8a-9c6d-1f2e3a4b5c6d";

// The recorded transcript, cut before the user line of its second prompt.
struct RecordedTranscript {
    std::string whole = quenmar::test::fixture("claude/transcript.jsonl");
    // find lands inside the prompt's line, rfind goes back to the line feed before it, and the 1
    // added steps to the line's first byte. firstTurn() therefore ends with a complete line, and
    // this offset is also its size. whole must stay declared above, because members are
    // initialised in that order.
    std::size_t secondPrompt = whole.rfind('\n', whole.find(R"("content":"RUN: touch datei.txt")")) + 1;
    std::string firstTurn() const { return whole.substr(0, secondPrompt); }
};

// dump() without an indent puts the message on one line and escapes line feeds inside its strings,
// so the one added here is the line's only one. It is needed: refresh takes a line once it has
// ended.
std::string assistantLine(const json& items, bool sidechain = false)
{
    return json{{"type", "assistant"}, {"isSidechain", sidechain}, {"message", {{"role", "assistant"}, {"content", items}}}}
               .dump() +
           "\n";
}

json toolUse(const json& input)
{
    return {{"type", "tool_use"}, {"name", "Tool"}, {"input", input}};
}

// GoogleTest builds a new fixture for each test, so folder, clock and count start afresh. A test
// writes a transcript, passes the entries of one refresh to the next as the previous ones, and
// compares the outcome.
class Transcripts : public ::testing::Test {
protected:
    std::string config() const { return (home.root() / "claude").string(); }
    std::filesystem::path transcript(const std::string& project, const std::string& id) const
    {
        return home.root() / "claude/projects" / project / (id + ".jsonl");
    }
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next refresh reads it. Append mode creates a missing file but not its folder.
    void append(const std::filesystem::path& path, const std::string& text)
    {
        std::ofstream(path, std::ios::app | std::ios::binary) << text;
    }
    // The callback adds to counted, a running total over the refreshes of a test that is not reset
    // between them: expected counts are sums.
    Transcript::Entries refresh(const std::vector<std::string>& ids, const Transcript::Entries& previous,
                                bool wantText = true)
    {
        return Transcript::refresh(ids, config(), previous, wantText, [this](std::int64_t n) { counted += n; },
                                   clock);
    }

    quenmar::test::TempHome home;
    quenmar::test::ManualClock clock;
    std::int64_t counted = 0;
};

TEST_F(Transcripts, LocateTriesEveryProjectFolderInListingOrder)
{
    quenmar::test::writeFile(transcript("-home-a", "abc-1"), "{}\n");
    quenmar::test::writeFile(transcript("-home-b", "abc-1"), "{}\n");
    quenmar::test::writeFile(transcript("-home-b", "abc_2"), "{}\n");
    // The order of a directory listing is unspecified, so the test asks for the first folder
    // instead of assuming -home-a. Both hold abc-1, and the one listed first must win.
    const auto first = std::filesystem::directory_iterator(home.root() / "claude/projects")->path().filename();
    EXPECT_EQ(Transcript::locate("abc-1", config()), transcript(first.string(), "abc-1").string());
    EXPECT_EQ(Transcript::locate("abc_2", config()), transcript("-home-b", "abc_2").string());
    EXPECT_EQ(Transcript::locate("abc-3", config()), std::nullopt);
    // A configuration folder that does not exist is an ordinary miss, not an exception.
    EXPECT_EQ(Transcript::locate("abc-1", "/nonexistent"), std::nullopt);
}

TEST_F(Transcripts, LocateAcceptsOnlyPlainIds)
{
    // A file that ids with path characters would reach.
    quenmar::test::writeFile(home.root() / "claude/geheim.jsonl", "{}\n");
    quenmar::test::writeFile(transcript("p", "x"), "{}\n");
    // From projects/p, the id ../../geheim would lead to claude/geheim.jsonl, which exists, so it
    // is the check of the id that has to refuse it. The empty id, the space, the dot and the
    // letter outside ASCII are refused as well.
    for (const char* id : {"", "../../geheim", "../x", "p/x", "a b", "x.jsonl", "ü"})
        EXPECT_EQ(Transcript::locate(id, config()), std::nullopt) << id;
}

TEST_F(Transcripts, GrowthIsReadFromThePreviousSizeAndCountsNewPrompts)
{
    RecordedTranscript recorded;
    const auto path = transcript("-tmp-proj", recordedId);
    quenmar::test::writeFile(path, recorded.firstTurn());

    // With no previous entries this is a first reading: it sets path, size and text but reports no
    // prompts, although the first turn holds one.
    auto entries = refresh({recordedId}, {});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[recordedId].path, path.string());
    EXPECT_EQ(entries[recordedId].size, recorded.secondPrompt);
    EXPECT_EQ(entries[recordedId].text, "Erledigt.");
    EXPECT_EQ(counted, 0) << "a transcript read for the first time counts nothing";

    // These values do not come from the file, so finding them again shows that the entry was
    // carried over and not built anew.
    entries[recordedId].toolCandidates = {"/frueher/datei.c"};
    entries[recordedId].text = "Vorher";
    EXPECT_EQ(refresh({recordedId}, entries), entries) << "an unchanged file keeps its entry";

    // Two further prompts, a tool call in between, and an answer to each.
    append(path, recorded.whole.substr(recorded.secondPrompt));
    // Reading starts at the size the entry holds, so the first turn's prompt is not met again: two
    // are counted, not three.
    auto grown = refresh({recordedId}, entries);
    EXPECT_EQ(counted, 2);
    EXPECT_EQ(grown[recordedId].size, recorded.whole.size());
    EXPECT_EQ(grown[recordedId].text, "Erledigt.");
    // The new candidate goes in front of the carried ones, whereas the text was replaced: Vorher
    // is gone.
    EXPECT_EQ(grown[recordedId].toolCandidates, (std::vector<std::string>{"touch datei.txt", "/frueher/datei.c"}));
}

TEST_F(Transcripts, ShrunkFileIsReadAnewWithoutCounting)
{
    RecordedTranscript recorded;
    const auto path = transcript("-tmp-proj", recordedId);
    quenmar::test::writeFile(path, recorded.whole);
    // The whole recording holds three prompts, yet a first reading counts none.
    auto entries = refresh({recordedId}, {});
    EXPECT_EQ(entries[recordedId].toolCandidates, std::vector<std::string>{"touch datei.txt"});

    quenmar::test::writeFile(path, recorded.firstTurn());
    // The file is now shorter than the size in the entry, so the entry's offset and candidates no
    // longer fit it. Reading starts over: touch datei.txt disappears instead of being merged in,
    // and the remaining prompt is not counted as new.
    auto shrunk = refresh({recordedId}, entries);
    EXPECT_EQ(counted, 0);
    EXPECT_EQ(shrunk[recordedId].size, recorded.secondPrompt);
    EXPECT_TRUE(shrunk[recordedId].toolCandidates.empty());
    EXPECT_EQ(shrunk[recordedId].text, "Erledigt.");

    // A file that went away counts as size 0 and so as cut.
    std::filesystem::remove(path);
    // The path is kept, while text and candidates are dropped.
    EXPECT_EQ(refresh({recordedId}, shrunk)[recordedId], (Transcript::Entry{path.string(), 0, std::nullopt, {}}));
}

TEST_F(Transcripts, MissingTranscriptIsSearchedForAgainAfterThirtySeconds)
{
    // The process id makes these ids differ from those of a test process running beside this one.
    const std::string id = "retry-" + std::to_string(::getpid()) + "-a";
    const std::string other = "retry-" + std::to_string(::getpid()) + "-b";
    auto entries = refresh({id}, {});
    // An id without a transcript still gets an entry, an empty one.
    EXPECT_EQ(entries, (Transcript::Entries{{id, Transcript::Entry{}}})) << "looked for, not there";

    quenmar::test::writeFile(transcript("p", id), assistantLine(json::array({{{"type", "text"}, {"text", "Da"}}})));
    quenmar::test::writeFile(transcript("p", other), "");
    clock.advance(29s);
    // The file for id exists by now, but one second of its wait is left. other has no previous
    // entry and is looked for at once.
    entries = refresh({id, other}, entries);
    EXPECT_EQ(entries[id], Transcript::Entry{}) << "searched again before 30 s";
    EXPECT_EQ(entries[other].path, transcript("p", other).string()) << "the wait holds for one id only";
    // 29 s and 1 s make exactly 30 s, so the wait is over at 30 s and not after it.
    clock.advance(1s);
    entries = refresh({id}, entries);
    EXPECT_EQ(entries[id].path, transcript("p", id).string());
    EXPECT_EQ(entries[id].text, "Da");
}

// A new conversation's transcript is written with its first prompt: what a
// transcript holds that was not there when first looked for is all new.
TEST_F(Transcripts, ATranscriptThatAppearsLaterCountsEveryPromptInIt)
{
    RecordedTranscript recorded;
    const std::string id = "appears-" + std::to_string(::getpid());
    const auto path = transcript("-tmp-proj", id);
    // This failed search is what makes the later reading count: without it, the transcript would
    // be read for the first time and add nothing.
    auto entries = refresh({id}, {});
    quenmar::test::writeFile(path, recorded.firstTurn());
    // Without this step the next refresh would still be waiting and not look for the file.
    clock.advance(30s);
    entries = refresh({id}, entries);
    EXPECT_EQ(counted, 1);
    EXPECT_EQ(entries[id].size, recorded.secondPrompt);
    EXPECT_EQ(entries[id].text, "Erledigt.");
    append(path, recorded.whole.substr(recorded.secondPrompt));
    refresh({id}, entries);
    // One prompt from the first turn and two from the growth.
    EXPECT_EQ(counted, 3);
}

TEST_F(Transcripts, TextOnlyWhenWanted)
{
    const auto path = transcript("p", "t1");
    quenmar::test::writeFile(path, assistantLine(json::array({{{"type", "text"}, {"text", "Eins"}}})));
    auto entries = refresh({"t1"}, {}, false);
    // Text that is not wanted is nullopt, not an empty string.
    EXPECT_EQ(entries["t1"].text, std::nullopt);
    entries["t1"].text = "Alt";
    append(path, assistantLine(json::array({{{"type", "text"}, {"text", "Zwei"}}})));
    // A text already known stays as it is: Zwei neither replaces nor clears it.
    EXPECT_EQ(refresh({"t1"}, entries, false)["t1"].text, "Alt");
}

TEST_F(Transcripts, ToolCandidatesNewestFirstFromTheMainConversation)
{
    const auto path = transcript("p", "c1");
    quenmar::test::writeFile(
        path, assistantLine(json::array({toolUse({{"file_path", "/a.c"}, {"command", "make"}}),
                                         toolUse({{"path", "relativ/b.c"}, {"notebook_path", "/n.ipynb"}})})) +
                  assistantLine(json::array({toolUse({{"file_path", "/nebenbei.c"}})}), true) +
                  "kein json\n" + assistantLine(json::array({toolUse({{"command", "ls -l"}}), {{"type", "text"}}})));
    // Calls are listed newest first, and within a call file_path comes before command. The JSON
    // library sorts object keys, which would put command first, so the order is refresh's own.
    // relativ/b.c falls out as a relative path, /nebenbei.c as part of a sidechain; the line that
    // is no JSON is skipped without ending the reading.
    EXPECT_EQ(refresh({"c1"}, {})["c1"].toolCandidates,
              (std::vector<std::string>{"ls -l", "/n.ipynb", "/a.c", "make"}));
}

TEST_F(Transcripts, MergedToolCandidatesKeepTwenty)
{
    const auto path = transcript("p", "c2");
    quenmar::test::writeFile(path, "");
    // Reading the empty file first gives an entry with size 0, so the line appended later is
    // growth to be merged.
    auto entries = refresh({"c2"}, {});
    for (int i = 0; i < 19; ++i)
        entries["c2"].toolCandidates.push_back("/alt/" + std::to_string(i));
    append(path, assistantLine(json::array({toolUse({{"file_path", "/neu/1"}}), toolUse({{"file_path", "/neu/2"}})})));
    auto candidates = refresh({"c2"}, entries)["c2"].toolCandidates;
    ASSERT_EQ(candidates.size(), 20u);
    EXPECT_EQ(candidates[0], "/neu/2");
    EXPECT_EQ(candidates[1], "/neu/1");
    // 19 old and 2 new make 21, one too many. The last, /alt/18, is dropped, and index 19 holds
    // /alt/17 behind the two new ones.
    EXPECT_EQ(candidates[19], "/alt/17");
}

// A transcript growing by 10 MB a second took the application to half a
// gigabyte, every part it grew by held and parsed at once. Each step here
// appends a thousand answers, a prompt, and a hole of 100 MB that reads as
// one line of zeros, far beyond any line: after a gigabyte the reading still
// costs no more than a block, the longest line it keeps, and one answer.
TEST_F(Transcripts, AGigabyteOfGrowthCostsTheLongestLineNotTheLength)
{
    const auto path = transcript("p", "wachsend");
    quenmar::test::writeFile(path, "");
    auto entries = refresh({"wachsend"}, {});
    const quenmar::test::PeakMemory memory;
    // The padding brings the thousand answers of a step to about 1 MB.
    const std::string padding(900, 'x');
    for (int step = 1; step <= 10; ++step) {
        std::string answers;
        for (int i = 0; i < 1000; ++i)
            answers += assistantLine(json::array(
                {toolUse({{"command", "make " + std::to_string(i)}}),
                 {{"type", "text"}, {"text", "Antwort " + std::to_string(step) + "." + std::to_string(i) + padding}}}));
        append(path, answers + R"({"type":"user","message":{"role":"user","content":"Weiter )" +
                         std::to_string(step) + R"("}})" "\n");
        // Growing the file this way fills it with zero bytes without the test holding 100 MB
        // itself.
        std::filesystem::resize_file(path, std::filesystem::file_size(path) + 100'000'000);
        // The line feed ends the zeros as one line, so that the entry's size can reach the end of
        // the file.
        append(path, "\n");
        entries = refresh({"wachsend"}, entries);
    }
    std::cout << "peak rise " << (memory.rise() >> 20) << " MiB over "
              << (std::filesystem::file_size(path) >> 20) << " MiB\n";
    // 16 MiB is less than one hole of 100 MB: holding a single such line whole would fail the
    // test.
    EXPECT_LT(memory.rise(), 16 << 20);
    // One prompt a step: the zeros add none, and no prompt behind them is lost.
    EXPECT_EQ(counted, 10);
    EXPECT_EQ(entries["wachsend"].size, std::filesystem::file_size(path));
    EXPECT_EQ(entries["wachsend"].text, "Antwort 10.999" + padding);
    EXPECT_EQ(entries["wachsend"].toolCandidates.front(), "make 999");
    EXPECT_EQ(entries["wachsend"].toolCandidates.size(), 20u);
}

// A line still being written is taken once it is complete, not cut in two.
TEST_F(Transcripts, ALineHalfWrittenIsReadWhenItEnds)
{
    const auto path = transcript("p", "halb");
    quenmar::test::writeFile(path, "");
    auto entries = refresh({"halb"}, {});
    const std::string line = assistantLine(json::array({toolUse({{"file_path", "/ganz/da"}})}));
    append(path, line.substr(0, 30));
    entries = refresh({"halb"}, entries);
    // size is the end of the last complete line taken, not the length of the file, which is 30
    // here. If it moved on to 30, the next refresh would start in the middle of the line and lose
    // it.
    EXPECT_EQ(entries["halb"].size, 0u);
    append(path, line.substr(30));
    entries = refresh({"halb"}, entries);
    EXPECT_EQ(entries["halb"].size, line.size());
    EXPECT_EQ(entries["halb"].toolCandidates, std::vector<std::string>{"/ganz/da"});
}

TEST_F(Transcripts, FirstPromptSkipsWrappersAndStopsAtTheByteLimit)
{
    RecordedTranscript recorded;
    const auto path = transcript("p", "f1");
    quenmar::test::writeFile(path, recorded.whole);
    // 262144 is the number of bytes looked at, 50 the number of characters kept. Markdown marks
    // stay in a first prompt.
    EXPECT_EQ(Transcript::firstPrompt(path.string(), 262144, 50), "Hallo **Welt**");
    // The ellipsis comes on top of the five characters.
    EXPECT_EQ(Transcript::firstPrompt(path.string(), 262144, 5), "Hallo…");
    // Cut inside the first prompt's line: nothing before it is a prompt.
    const std::size_t firstPrompt = recorded.whole.find("Hallo **Welt**");
    EXPECT_EQ(Transcript::firstPrompt(path.string(), firstPrompt, 50), std::nullopt);

    const auto wrapped = transcript("p", "f2");
    // A command wrapper and a line marked isMeta come before the typed prompt. Neither is taken,
    // and neither ends the search.
    quenmar::test::writeFile(
        wrapped,
        json{{"type", "user"}, {"message", {{"content", "<command-name>/clear</command-name>"}}}}.dump() + "\n" +
            json{{"type", "user"}, {"isMeta", true}, {"message", {{"content", "Vom Agenten"}}}}.dump() + "\n" +
            json{{"type", "user"}, {"message", {{"content", "  Baue   die\nSuche  "}}}}.dump() + "\n");
    EXPECT_EQ(Transcript::firstPrompt(wrapped.string(), 262144, 50), "Baue die Suche");
    EXPECT_EQ(Transcript::firstPrompt((home.root() / "fehlt.jsonl").string(), 262144, 50), std::nullopt);
}

TEST(TranscriptUserText, TakesOnlyWhatThePersonTyped)
{
    // A text of nullopt means that the line is no prompt. Text parts are joined by one space, and
    // an image between them leaves no gap: Eins Zwei. Content that is a number or absent, and a
    // message that is a bare string, give nullopt instead of throwing. isMeta counts by its value:
    // false lets the text through.
    struct Case {
        json line;
        std::optional<std::string> text;
    } cases[] = {
        {{{"type", "user"}, {"message", {{"content", "  Hallo \n"}}}}, "Hallo"},
        {{{"type", "user"},
          {"message",
           {{"content", json::array({{{"type", "text"}, {"text", "Eins"}},
                                     {{"type", "image"}},
                                     {{"type", "text"}, {"text", "Zwei"}}})}}}},
         "Eins Zwei"},
        {{{"type", "user"}, {"message", {{"content", json::array({{{"type", "tool_result"}, {"content", "x"}}})}}}},
         std::nullopt},
        {{{"type", "user"}, {"isMeta", true}, {"message", {{"content", "Meta"}}}}, std::nullopt},
        {{{"type", "user"}, {"isSidechain", true}, {"message", {{"content", "Neben"}}}}, std::nullopt},
        {{{"type", "user"}, {"isMeta", false}, {"message", {{"content", "Echt"}}}}, "Echt"},
        {{{"type", "user"}, {"message", {{"content", "<local-command-stdout>x</local-command-stdout>"}}}},
         std::nullopt},
        {{{"type", "user"}, {"message", {{"content", 5}}}}, std::nullopt},
        {{{"type", "user"}, {"message", {{"role", "user"}}}}, std::nullopt},
        {{{"type", "user"}, {"message", "Hallo"}}, std::nullopt},
        {{{"type", "assistant"}, {"message", {{"content", "Antwort"}}}}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Transcript::userText(c.line), c.text) << c.line.dump();
}

TEST(TranscriptCleanPrompt, MakesOneShortLine)
{
    // Its first 50 characters end with the space behind "und". That space is removed before the
    // ellipsis goes on, so 49 characters and the ellipsis remain.
    const std::string longPrompt = "Bitte baue die Suche um, sodass sie schneller und genauer ist";
    // 60 characters in 180 bytes. A limit of 50 characters is 150 bytes, so the cut falls between
    // two pairs; counting bytes or code points would cut elsewhere.
    const std::string accented = [] {
        std::string text;
        for (int i = 0; i < 60; ++i)
            text += "e\xCC\x81";  // e and a combining acute: one character
        return text;
    }();
    // An image mark goes only when it has a number, and a text of exactly the limit gets no
    // ellipsis. The ideographic and the no-break space count as white space. cleaned is nullopt
    // when nothing is left or the text is a command wrapper.
    struct Case {
        std::string text;
        std::size_t limit;
        std::optional<std::string> cleaned;
    } cases[] = {
        {"[Image #1]  Schau   dir\ndas an [Image #23]", 50, "Schau dir das an"},
        {"[Image #] bleibt", 50, "[Image #] bleibt"},
        {longPrompt, 50, "Bitte baue die Suche um, sodass sie schneller und…"},
        {"Bitte baue die Suche um, sodass sie schneller    und genauer", 45, "Bitte baue die Suche um, sodass sie schneller…"},
        {std::string(50, 'x'), 50, std::string(50, 'x')},
        {accented, 50, accented.substr(0, 150) + "…"},
        {"Eins\u3000zwei\u00A0drei", 50, "Eins zwei drei"},
        {"  <command-name>/clear</command-name>", 50, std::nullopt},
        {" \n\t ", 50, std::nullopt},
        {"[Image #4]", 50, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Transcript::cleanPrompt(c.text, c.limit), c.cleaned) << c.text;
}

TEST(TranscriptFlattenMarkdown, DropsMarksAndCollapsesWhiteSpace)
{
    // There is no limit here, unlike in cleanPrompt: 300 characters come back whole. Backquotes
    // around a space leave nothing but white space, which gives nullopt and not an empty string.
    struct Case {
        std::string text;
        std::optional<std::string> flat;
    } cases[] = {
        {"## Ergebnis\n\nDas ist **fertig**.", "Ergebnis Das ist fertig."},
        {"`make test`  lief\t*grün*", "make test lief grün"},
        {"`` ` ``", std::nullopt},
        {"", std::nullopt},
        {std::string(300, 'a'), std::string(300, 'a')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Transcript::flattenMarkdown(c.text), c.flat) << c.text;
}

}  // namespace
