/*
 * Feeds transcripts to SessionHistoryParser and checks the prompts, times, titles and folder it
 * takes from them, and how far into the file it got. The fixture keeps the last result and hands
 * it to the next parse, so consecutive calls of pass() test reading on from an earlier state. Two
 * offsets matter throughout: size is what the listing reported, while parsed is the end of the
 * last line that was consumed. Further tests cover the reading of timestamps, the listing of
 * transcripts and the choice of a display title.
 */
#include "HistoryTestKit.h"

#include "history/SessionHistoryParser.h"
#include "support/LogCapture.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

using nlohmann::json;
using quenmar::HistorySession;
using quenmar::SessionHistoryParser;
using namespace quenmar::test;

namespace {

constexpr double march1 = 1740837909.0;  // 2025-03-01T14:05:09Z
// The name has to be a UUID, since the listing skips other files and listed() would then report
// time 0.
const std::string id = "0b7c5d2e-4f1a-4c3b-9d8e-6a5f4e3d2c1b";

class SessionHistoryParserTest : public ::testing::Test {
protected:
    // Writes `content` as the transcript and brings `session` up to date.
    HistorySession pass(const std::string& content)
    {
        path = projects.write("-work-demo", id, content);
        session = SessionHistoryParser::parse(listed(path), session);
        return *session;
    }

    // The order of these members matters: projects is initialized from home.root(), so home must
    // be constructed first.
    TempHome home;
    ClaudeProjects projects{home.root() / "claude"};
    std::filesystem::path path;
    // Empty until the first pass. A test that wants a parse from the start again has to reset it.
    std::optional<HistorySession> session;
};

// The expected times are a list of their own, not one per prompt: a repeated prompt adds a time
// without a text, and an unreadable timestamp leaves a text without a time.
struct LineCase {
    const char* name;
    std::string content;
    QStringList prompts;
    QList<double> times;
    QString cwd;
    std::optional<QString> customTitle = std::nullopt;
    std::optional<QString> aiTitle = std::nullopt;
};

// A key in `extra` replaces the whole value of that key, nested objects included. Overriding
// "message" therefore also drops the role and content that userObject() put there.
json with(json object, const json& extra)
{
    object.update(extra);
    return object;
}

TEST_F(SessionHistoryParserTest, LineRules)
{
    // The content is an array with one block here, where userObject() gives a plain string. The
    // folder differs from the one in the prompt that follows, which shows that a tool result does
    // not set cwd.
    const json toolResult = {{"type", "user"},
                             {"cwd", "/from/tool"},
                             {"message", {{"role", "user"}, {"content", {{{"type", "tool_result"}, {"content", "ok"}}}}}}};
    const json customTitle = {{"type", "custom-title"}, {"customTitle", "Umbau"}};
    // Some rows need a second look. 15:05:09.5 at +0100 is 14:05:09.5 UTC, hence march1 + 0.5. In
    // the row on synthetic prompts the later lines name /work/demo, so the first folder found is
    // the one that stays. An origin of null, without a kind or with a number as kind counts as a
    // human prompt; the kind "hook" does not.
    const LineCase cases[] = {
        {"tool result ignored, also for cwd", line(toolResult) + userLine("Hallo", "x", "/work/b"), {"Hallo"}, {},
         "/work/b"},
        {"a prompt twice: one text, two times",
         userLine("Hallo  Welt") + userLine("Hallo Welt", "2025-03-01T14:05:10.000Z"), {"Hallo Welt"},
         {march1 + 0.123, march1 + 1}, "/work/demo"},
        {"seconds without fraction give no time, an offset is read",
         userLine("a", "2025-03-01T14:05:09Z") + userLine("b", "2025-03-01T15:05:09.5+0100"), {"a", "b"},
         {march1 + 0.5}, "/work/demo"},
        {"origin kinds",
         line(with(userObject("human"), {{"origin", {{"kind", "human"}}}})) +
             line(with(userObject("hook"), {{"origin", {{"kind", "hook"}}}})) +
             line(with(userObject("missing"), {{"origin", nullptr}})) +
             line(with(userObject("number"), {{"origin", {{"kind", 5}}}})) +
             line(with(userObject("no kind"), {{"origin", json::object()}})),
         {"human", "missing", "number", "no kind"}, {march1 + 0.123, march1 + 0.123, march1 + 0.123, march1 + 0.123},
         "/work/demo"},
        {"synthetic and relayed prompts give no text and no time, but the folder",
         line(with(userObject("Zusammenfassung", "2025-03-01T14:05:09.123Z", "/work/first"), {{"isCompactSummary", true}})) +
             line(with(userObject("System"), {{"promptSource", "system"}})) +
             userLine("Another Claude session sent a message: hallo") + userLine("<command-name>/clear"),
         {}, {}, "/work/first"},
        {"text blocks joined, image markers and runs of blanks gone",
         line(with(userObject(""), {{"message",
                                     {{"role", "user"},
                                      {"content", {{{"type", "text"}, {"text", "Teil [Image #12] eins"}},
                                                   {{"type", "image"}},
                                                   {{"type", "text"}, {"text", "Teil\n zwei"}}}}}}})),
         {"Teil eins Teil zwei"}, {march1 + 0.123}, "/work/demo"},
        {"a title line that also holds the user probe is a user line",
         line(with(customTitle, {{"message", {{"type", "user"}}}})), {}, {}, ""},
        {"the later custom title wins; one without a string keeps it",
         line(customTitle) + line(with(customTitle, {{"customTitle", "Zweiter"}})) +
             line(with(customTitle, {{"customTitle", 7}})),
         {}, {}, "", "Zweiter"},
        {"ai title",
         line({{"type", "ai-title"}, {"aiTitle", "Parser aufräumen"}}) + line({{"type", "ai-title"}}), {}, {}, "",
         std::nullopt, "Parser aufräumen"},
        {"meta and side-chain lines are no prompts",
         line(with(userObject("meta"), {{"isMeta", true}})) + line(with(userObject("side"), {{"isSidechain", true}})),
         {}, {}, "/work/demo"},
    };
    for (const LineCase& c : cases) {
        // The cases share one file. With the previous result still in place, the parser would read
        // on from the old offset and skip the start of the new text.
        session.reset();
        const HistorySession parsed = pass(c.content);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parsed.prompts, c.prompts);
        EXPECT_EQ(parsed.promptTimes, c.times);
        EXPECT_EQ(parsed.cwd, c.cwd);
        EXPECT_EQ(parsed.customTitle, c.customTitle);
        EXPECT_EQ(parsed.aiTitle, c.aiTitle);
        // Each text ends with a line feed, so the offset reaches the end even where the lines gave
        // no prompt.
        EXPECT_EQ(parsed.parsed, c.content.size());
        EXPECT_EQ(parsed.sessionId.toStdString(), id);
    }
}

TEST_F(SessionHistoryParserTest, AnUnfinishedLineWaitsForItsLineFeed)
{
    const std::string first = userLine("Eins");
    const std::string second = userLine("Zwei");
    // The second line is cut after 30 bytes. They count in size but not in parsed, so the next
    // pass starts at the beginning of that line and reads it whole.
    HistorySession parsed = pass(first + second.substr(0, 30));
    EXPECT_EQ(parsed.prompts, QStringList({"Eins"}));
    EXPECT_EQ(parsed.parsed, first.size());
    EXPECT_EQ(parsed.size, first.size() + 30);

    parsed = pass(first + second);
    EXPECT_EQ(parsed.prompts, QStringList({"Eins", "Zwei"}));
    EXPECT_EQ(parsed.parsed, first.size() + second.size());
}

// The parser tells an appended file from a new one by length alone. "Drei" is as long as "Eins",
// so the first line seems known and just "Zwei" is read. The file with "Neu" is one byte shorter
// than a single earlier line, less than what was consumed, so the parse starts over.
TEST_F(SessionHistoryParserTest, ReadsOnlyWhatWasAppendedUnlessTheFileShrank)
{
    pass(userLine("Eins"));
    // The old line changed at the same length: it is not read again.
    HistorySession parsed = pass(userLine("Drei") + userLine("Zwei"));
    EXPECT_EQ(parsed.prompts, QStringList({"Eins", "Zwei"}));

    parsed = pass(userLine("Neu"));
    EXPECT_EQ(parsed.prompts, QStringList({"Neu"}));
    // Starting over drops the old times along with the old prompts.
    EXPECT_EQ(parsed.promptTimes.size(), 1);
}

TEST_F(SessionHistoryParserTest, AFileCutShortUnderTheReaderYieldsWhatWasComplete)
{
    std::string content;
    // The number makes each prompt different. Equal prompts would be merged, and the count of
    // prompts could not be compared with the count of line feeds below.
    for (int i = 0; i < 2000; ++i)
        content += userLine("Auftrag " + std::to_string(i) + std::string(1000, 'x'));
    path = projects.write("-work-demo", id, content);
    const auto before = listed(path);
    // Cut in the middle of a line, after the listing took its size.
    std::filesystem::resize_file(path, content.size() / 2);
    const HistorySession cut = SessionHistoryParser::parse(before, std::nullopt);
    // The size stays the one from the listing, though the file is only half as long by now. The
    // next listing then reports another size, which shows that the file has changed.
    EXPECT_EQ(cut.size, content.size());
    EXPECT_LT(cut.parsed, content.size() / 2);
    const std::string half = content.substr(0, content.size() / 2);
    // The offset is the byte after the last line feed that is still in the file.
    EXPECT_EQ(cut.parsed, half.rfind('\n') + 1);
    EXPECT_EQ(cut.prompts.size(), std::count(half.begin(), half.end(), '\n'));

    // The next pass sees the new size and ends where a fresh parse ends.
    const auto after = listed(path);
    // The file is now shorter than cut.size but longer than cut.parsed, so the consumed part is
    // still valid. Reading on from there must give the same as reading from the start.
    EXPECT_EQ(SessionHistoryParser::parse(after, cut), SessionHistoryParser::parse(after, std::nullopt));

    // The entry outlives its file. Parsing it must give an empty session instead of failing.
    std::filesystem::remove(path);
    const HistorySession gone = SessionHistoryParser::parse(before, std::nullopt);
    EXPECT_EQ(gone.parsed, 0u);
    EXPECT_EQ(gone.size, before.size);
    EXPECT_TRUE(gone.prompts.isEmpty());
}

TEST_F(SessionHistoryParserTest, DamagedLinesChangeNothing)
{
    const std::string content = fixture("claude/history/damaged.jsonl");
    const HistorySession parsed = pass(content);
    EXPECT_EQ(parsed.prompts, QStringList({"Erster Auftrag", "Zweiter Auftrag"}));
    // The second time is 14:07:00.5: two minutes after 14:05:09, less the nine seconds, plus the
    // fraction.
    EXPECT_EQ(parsed.promptTimes, QList<double>({march1 + 0.123, march1 + 60 * 2 - 9 + 0.5}));
    EXPECT_EQ(parsed.cwd, "/work/demo");
    // Damaged lines are consumed like others. If the offset stopped at one, each later pass would
    // meet it again.
    EXPECT_EQ(parsed.parsed, content.rfind('\n') + 1);
}

TEST_F(SessionHistoryParserTest, LinesOfMegabytes)
{
    // Five MiB, below the limit for a line, so both long lines are parsed and not skipped.
    const std::string big(5 << 20, 'a');
    const json toolResult = {{"type", "user"},
                             {"message", {{"role", "user"}, {"content", {{{"type", "tool_result"}, {"content", big}}}}}}};
    const std::string content = line(toolResult) + userLine("Start " + big) + userLine("Ende");
    const HistorySession parsed = pass(content);
    ASSERT_EQ(parsed.prompts.size(), 2);
    // Prompts are cut at 2000 characters, here the six of "Start " and 1994 more. The ellipsis
    // comes on top.
    EXPECT_EQ(parsed.prompts[0], "Start " + QString(1994, u'a') + QString("…"));
    EXPECT_EQ(parsed.prompts[1], "Ende");
    EXPECT_EQ(parsed.parsed, content.size());
}

TEST_F(SessionHistoryParserTest, LinesOverTheLimitAreSkippedAndLoggedOncePerFile)
{
    // The text alone has as many bytes as the limit, so the JSON around it takes the line over.
    const std::string huge = userLine("Riesig " + std::string(SessionHistoryParser::lineLimit, 'x'));
    const std::string content = userLine("Vor") + huge + userLine("Mitte") + huge + userLine("Nach");
    // Has to exist before the parse, or it would miss the message.
    LogCapture log;
    HistorySession parsed = pass(content);
    EXPECT_EQ(parsed.prompts, QStringList({"Vor", "Mitte", "Nach"}));
    // The skipped lines count as consumed, and reading goes on right after their line feeds.
    EXPECT_EQ(parsed.parsed, content.size());
    EXPECT_EQ(log.count("übersprungen"), 1);

    // Still unfinished at the end: it waits for its line feed like any line.
    const std::string open = content + huge.substr(0, huge.size() - 1);
    // Without its line feed the long line is not consumed, so the offset stays at the end of the
    // lines before it.
    parsed = pass(open);
    EXPECT_EQ(parsed.parsed, content.size());
    parsed = pass(open + "\n" + userLine("Danach"));
    EXPECT_EQ(parsed.prompts, QStringList({"Vor", "Mitte", "Nach", "Danach"}));
}

// 64 GiB that take a few kilobytes on disk: the parse neither holds the
// endless line nor reads the holes.
TEST_F(SessionHistoryParserTest, SparseTranscriptOf64GiB)
{
    constexpr std::uintmax_t size = std::uintmax_t(64) << 30;
    path = projects.write("-work-demo", id, "");
    // Growing a file this way leaves a hole that reads as zero bytes and takes no space on file
    // systems that support it.
    std::filesystem::resize_file(path, size);
    const HistorySession empty = SessionHistoryParser::parse(listed(path), std::nullopt);
    EXPECT_EQ(empty.size, size);
    // There is no line feed in the whole file, so there is no complete line to consume.
    EXPECT_EQ(empty.parsed, 0u);
    EXPECT_TRUE(empty.prompts.isEmpty());

    // A prompt before the hole and one after it are both found.
    const std::string before = userLine("Eins");
    // The leading line feed ends the line that the zero bytes form. Without it the prompt would be
    // the tail of that line and be lost with it.
    const std::string after = "\n" + userLine("Zwei");
    {
        // Opening for reading as well as writing keeps the content; writing alone would truncate
        // the file and remove the hole. The block closes the stream, so the bytes are in the file
        // before it is listed.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.write(before.data(), static_cast<std::streamsize>(before.size()));
        file.seekp(static_cast<std::streamoff>(size));
        file.write(after.data(), static_cast<std::streamsize>(after.size()));
    }
    const HistorySession parsed = SessionHistoryParser::parse(listed(path), std::nullopt);
    EXPECT_EQ(parsed.prompts, QStringList({"Eins", "Zwei"}));
    // The offset counts the hole too, as part of a line that has been passed.
    EXPECT_EQ(parsed.parsed, size + after.size());
}

TEST_F(SessionHistoryParserTest, TitlesAreCutLikePrompts)
{
    const std::string longTitle(3000, 't');
    const HistorySession parsed = pass(line({{"type", "custom-title"}, {"customTitle", longTitle}}));
    // A cut title has 2000 characters in all, while a cut prompt has its ellipsis in addition to
    // the 2000.
    EXPECT_EQ(parsed.customTitle->size(), 2000);
}

TEST_F(SessionHistoryParserTest, RecordedTranscript)
{
    const HistorySession parsed = pass(fixture("claude/history/renamed-session.jsonl"));
    EXPECT_EQ(parsed.prompts, QStringList({"Baue den Parser um", "Prüfe den Café-Export bitte", "RUN: touch datei.txt"}));
    // Four times for three prompts: a prompt sent again adds its time but no second text.
    EXPECT_EQ(parsed.promptTimes.size(), 4);
    EXPECT_EQ(parsed.cwd, "/tmp/quenmar-test-4LDf9c/project");
    EXPECT_EQ(parsed.customTitle, QString("Parser-Umbau"));
    EXPECT_EQ(parsed.aiTitle, std::nullopt);
    EXPECT_EQ(parsed.displayTitle(), "Parser-Umbau");
}

// A time needs the "T", at least one digit of fraction, and "Z" or an offset without a colon, with
// nothing after it. The offset is subtracted: +0100 takes 3600 seconds away, and -0230 adds 2 *
// 3600 + 30 * 60 = 9000. Days and hours that do not exist are refused, so 29 February passes in a
// leap year while 30 February fails.
TEST(SessionHistoryParser, Timestamps)
{
    const struct {
        const char* text;
        std::optional<double> seconds;
    } cases[] = {
        {"2025-03-01T14:05:09.123Z", march1 + 0.123},
        {"2025-03-01T14:05:09.5+0100", march1 - 3600 + 0.5},
        {"2025-03-01T14:05:09.000-0230", march1 + 9000},
        {"2024-02-29T23:59:59.999999999Z", 1709251199.999999999},
        {"2025-03-01T14:05:09Z", std::nullopt},
        {"2025-03-01T14:05:09.123", std::nullopt},
        {"2025-03-01T14:05:09.123+01:00", std::nullopt},
        {"2025-03-01 14:05:09.123Z", std::nullopt},
        {"2025-02-30T14:05:09.123Z", std::nullopt},
        {"2025-03-01T24:05:09.123Z", std::nullopt},
        {"2025-03-01T14:05:09.Z", std::nullopt},
        {"2025-03-01T14:05:09.123Zx", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto seconds = SessionHistoryParser::parseTimestamp(c.text);
        // Ends the test on a mismatch, so that an expected value that is empty is not dereferenced
        // below.
        ASSERT_EQ(seconds.has_value(), c.seconds.has_value());
        if (seconds) {
            EXPECT_DOUBLE_EQ(*seconds, *c.seconds);
        }
    }
}

// A transcript lies exactly one folder below projects/ and is named by a bare UUID in either case
// plus ".jsonl". The refused names each miss one of these points; the one ending in "g", for
// example, has the right length but not a hexadecimal digit. The same id in two folders gives two
// entries.
TEST(SessionHistoryParser, ListsUuidNamedTranscriptsOneLevelDeep)
{
    TempHome home;
    ClaudeProjects projects(home.root() / "claude");
    const std::string lower = "0b7c5d2e-4f1a-4c3b-9d8e-6a5f4e3d2c1b";
    const std::string upper = "0B7C5D2E-4F1A-4C3B-9D8E-6A5F4E3D2C1B";
    const struct {
        std::string relative;
        bool listed;
    } cases[] = {
        {"a/" + lower + ".jsonl", true},
        {"b/" + upper + ".jsonl", true},
        {"b/" + lower + ".jsonl", true},
        {"a/ABC.jsonl", false},
        {"a/notes.jsonl", false},
        {"a/{" + lower + "}.jsonl", false},
        {"a/" + lower, false},
        {"a/" + lower + ".json", false},
        {"a/" + lower.substr(0, 35) + "g.jsonl", false},
        {"a/deeper/" + lower + ".jsonl", false},
        {lower + ".jsonl", false},
    };
    for (const auto& c : cases)
        writeFile(projects.config() / "projects" / c.relative, "{}\n");
    std::filesystem::create_directories(projects.config() / "projects/c");
    // A folder that cannot be opened must not end the listing of its neighbours.
    std::filesystem::permissions(projects.config() / "projects/c", std::filesystem::perms::none);

    QStringList found;
    for (const auto& file : SessionHistoryParser::listTranscripts(projects.configText())) {
        // Ten is the length of "/projects/", which leaves the path relative to that folder, as in
        // the table.
        found.append(file.path.mid(projects.configText().size() + 10));
        EXPECT_EQ(file.size, 3u);
        EXPECT_GT(file.mtime, 1e9);
    }
    // Directories are read in no fixed order, so both lists are sorted before they are compared.
    found.sort();
    QStringList expected;
    for (const auto& c : cases) {
        if (c.listed)
            expected.append(QString::fromStdString(c.relative));
    }
    expected.sort();
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(SessionHistoryParser::listTranscripts(projects.configText() + "/missing").isEmpty());
}

// The order is custom title, ai title, first prompt cut to 80 characters, session id. A custom
// title that merely repeats the name of the folder is passed over, whatever its case and even with
// a slash at the end of the path: "FOO" in /x/foo/ gives way to the prompt.
TEST(HistorySession, DisplayTitle)
{
    const struct {
        std::optional<QString> customTitle;
        std::optional<QString> aiTitle;
        QStringList prompts;
        QString cwd;
        QString title;
    } cases[] = {
        {"Umbau", "KI", {"Prompt"}, "/x/foo", "Umbau"},
        {"Foo", "KI", {"Prompt"}, "/x/foo", "KI"},
        {"FOO", std::nullopt, {"Prompt"}, "/x/foo/", "Prompt"},
        {std::nullopt, std::nullopt, {QString(100, u'ä'), "zweiter"}, "/x", QString(80, u'ä') + "…"},
        {std::nullopt, std::nullopt, {}, "/x", "sitzung"},
    };
    for (const auto& c : cases) {
        HistorySession session;
        session.sessionId = "sitzung";
        session.customTitle = c.customTitle;
        session.aiTitle = c.aiTitle;
        session.prompts = c.prompts;
        session.cwd = c.cwd;
        EXPECT_EQ(session.displayTitle(), c.title);
    }
}

}  // namespace
