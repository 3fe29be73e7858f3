/*
 * Runs SessionHistory against real files in a temporary home and checks when it reads transcripts,
 * rebuilds its index and writes its cache. A refresh lists the transcripts, takes over what the
 * cache or the last scan already knows, parses the rest and reports through a callback whether the
 * index is new. The callback needs a running event loop, so the tests wait with qWaitFor. The
 * usual yardstick is freshParse(), which reads the files without cache or earlier state and must
 * agree with the entries. The cache format has a test of its own.
 */
#include "HistoryTestKit.h"

#include "history/HistoryCache.h"
#include "history/SessionHistory.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QCborValue>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <random>
#include <thread>

using quenmar::HistoryCache;
using quenmar::HistorySession;
using quenmar::SessionHistory;
using quenmar::SessionHistoryParser;
using namespace quenmar::test;

namespace {

const std::string first = "11111111-1111-4111-8111-111111111111";
const std::string second = "22222222-2222-4222-8222-222222222222";
const std::string third = "33333333-3333-4333-8333-333333333333";

// Tells whether a file was written again even if its content is the same. A file replaced by
// another one shows in the inode, one written in place in the modification time, which is compared
// down to the nanosecond.
struct FileStamp {
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const FileStamp& other) const
    {
        return inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

FileStamp stamp(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return {info.st_ino, info.st_mtim};
}

// The cache file lies in the temporary home and not in the history object. Several SessionHistory
// objects in one test therefore share it, as successive runs of a program would.
class SessionHistoryTest : public ::testing::Test {
protected:
    // Refreshes and waits for the completion; its value.
    bool refresh(SessionHistory& target)
    {
        std::optional<bool> result;
        target.refresh(projects.configText(), [&](bool fresh) { result = fresh; });
        // Waiting here processes events, without which the completion would not arrive. After 20
        // seconds the check fails and the result counts as false.
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
        return result.value_or(false);
    }

    // What a fresh parse of every transcript now on disk gives.
    SessionHistory::Entries freshParse() const
    {
        SessionHistory::Entries entries;
        for (const auto& file : SessionHistoryParser::listTranscripts(projects.configText()))
            entries.insert(file.path, SessionHistoryParser::parse(file, std::nullopt));
        return entries;
    }

    QString cacheFile() const { return HistoryCache::location(projects.configText()); }

    QString path(const std::string& project, const std::string& id) const
    {
        return QString::fromStdString(projects.transcript(project, id).string());
    }

    // Declared before projects, which takes its folder from it.
    TempHome home;
    ClaudeProjects projects{home.root() / "claude"};
};

// The slashes of the folder become underscores in the file name, so each configuration folder here
// gets a cache of its own: /a/b ends in "_a_b".
TEST_F(SessionHistoryTest, CacheLocationFollowsTheConfigurationFolder)
{
    EXPECT_EQ(HistoryCache::location("/a/b"),
              QString::fromStdString(home.cacheHome().string()) + "/de.ostrel.quenmar/session-history-v2_a_b.cbor");
}

TEST_F(SessionHistoryTest, RefreshesQueuedDuringAScanShareIt)
{
    projects.write("p", first, userLine("Eins"));
    SessionHistory history;
    std::vector<std::pair<int, bool>> calls;
    bool turnEnded = false;
    bool secondInSameTurn = false;
    history.refresh(projects.configText(), [&](bool fresh) {
        calls.emplace_back(1, fresh);
        // A timer of zero fires once control is back in the event loop. If turnEnded is still
        // false when the second callback runs, both were called in the same turn.
        QTimer::singleShot(0, &history, [&] { turnEnded = true; });
    });
    // The first refresh has returned, but its callback has not run. The second call thus meets a
    // scan in progress.
    EXPECT_TRUE(history.isRunning());
    history.refresh(projects.configText() + "/elsewhere", [&](bool fresh) {
        calls.emplace_back(2, fresh);
        secondInSameTurn = !turnEnded;
    });
    // Waits for the timer too, since it may fire after both callbacks have run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.size() == 2 && turnEnded; }, 20000));
    EXPECT_EQ(calls, (std::vector<std::pair<int, bool>>{{1, true}, {2, true}}));
    EXPECT_TRUE(secondInSameTurn);
    EXPECT_FALSE(history.isRunning());
    // The second request named a folder without transcripts. The one entry shows that it got the
    // result of the first scan and did not start its own.
    EXPECT_EQ(history.entries().size(), 1);
}

TEST_F(SessionHistoryTest, ScansReadOnlyWhatChanged)
{
    projects.write("p", first, userLine("Eins", "2025-03-01T14:05:09.000Z", "/a/b"));
    projects.write("q", second, userLine("Zwei"));
    // A line without prompt or title. The file gets an entry, so it need not be read again, but it
    // does not appear in the index: three entries, two sessions.
    projects.write("q", third, line({{"type", "summary"}}));
    // The times are set by hand and far enough apart that the order of the sessions does not
    // depend on how fast the files were written.
    const auto then = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(projects.transcript("p", first), then + std::chrono::minutes(10));
    std::filesystem::last_write_time(projects.transcript("q", second), then);
    SessionHistory history;
    EXPECT_TRUE(refresh(history));
    EXPECT_EQ(history.entries(), freshParse());
    ASSERT_TRUE(history.index());
    EXPECT_EQ(history.index()->sessions().size(), 2);
    const auto cached = HistoryCache::load(cacheFile());
    EXPECT_EQ(cached, history.entries());

    // Nothing changed: no new index, the cache stays as it is.
    const FileStamp written = stamp(cacheFile());
    const auto index = history.index()->sessions();
    // The first file is ten minutes newer than the second.
    EXPECT_EQ(index.front().sessionId.toStdString(), first);
    EXPECT_FALSE(refresh(history));
    EXPECT_EQ(history.index()->sessions(), index);
    // An equal stamp proves that the cache was not even rewritten with the same content.
    EXPECT_EQ(stamp(cacheFile()), written);

    // Touched at the same size: not read, only the time follows.
    const auto touched = projects.transcript("q", second);
    // This makes the second file the newest, ten minutes ahead of the first. The index still has
    // the old order afterwards, because a new time alone does not rebuild it.
    std::filesystem::last_write_time(touched, then + std::chrono::minutes(20));
    EXPECT_FALSE(refresh(history));
    EXPECT_EQ(history.entries()[path("q", second)].lastActive, listed(touched).mtime);
    EXPECT_EQ(history.index()->sessions(), index);
    // The file still holds the old time. It differs from the entries until a scan finds something
    // to read.
    EXPECT_EQ(HistoryCache::load(cacheFile()), cached);

    // Grown, and one deleted: read, cache rewritten, index rebuilt.
    std::ofstream(projects.transcript("p", first), std::ios::app) << userLine("Drei");
    // Set after the append, which moves the time to now. At five minutes the first file is behind
    // the second at twenty, so the rebuilt index must swap the two.
    std::filesystem::last_write_time(projects.transcript("p", first), then + std::chrono::minutes(5));
    std::filesystem::remove(projects.transcript("q", third));
    EXPECT_TRUE(refresh(history));
    EXPECT_EQ(history.entries(), freshParse());
    // The entry of the deleted file is gone, although it was in the cache.
    EXPECT_EQ(history.entries().size(), 2);
    EXPECT_EQ(history.entries()[path("p", first)].prompts, QStringList({"Eins", "Drei"}));
    EXPECT_EQ(HistoryCache::load(cacheFile()), history.entries());
    // The new index follows the touched file's time.
    EXPECT_EQ(history.index()->sessions().front().sessionId.toStdString(), second);
}

TEST_F(SessionHistoryTest, AFirstRefreshWithACurrentCacheReadsNoTranscript)
{
    projects.write("p", first, userLine("Vorher"));
    {
        // Fills the cache and goes away, so that the later object has nothing but the file to
        // start from.
        SessionHistory earlier;
        refresh(earlier);
    }
    // Same size, other text: only a parse would see it.
    projects.write("p", first, userLine("Anders"));
    const FileStamp written = stamp(cacheFile());

    SessionHistory history;
    // The result is true although no file was parsed: this object had no index before and has
    // built one from the cache.
    EXPECT_TRUE(refresh(history));
    EXPECT_EQ(history.entries()[path("p", first)].prompts, QStringList({"Vorher"}));
    ASSERT_TRUE(history.index());
    EXPECT_EQ(history.index()->search("vorher", 10).size(), 1);
    EXPECT_EQ(stamp(cacheFile()), written);
}

TEST_F(SessionHistoryTest, NoTranscriptsGiveAnEmptyIndex)
{
    SessionHistory history;
    // The first refresh counts as new even without a transcript, so a caller can tell an empty
    // history from one that was not scanned yet. The second finds no change.
    EXPECT_TRUE(refresh(history));
    ASSERT_TRUE(history.index());
    EXPECT_TRUE(history.index()->sessions().isEmpty());
    EXPECT_FALSE(refresh(history));
}

TEST_F(SessionHistoryTest, SessionsAskedDuringAScanComeFromItsIndex)
{
    projects.write("p", first, userLine("Eins"));
    SessionHistory history;
    // Called without a callback. The scan is still running when the sessions are asked for, so the
    // answer has to wait for it.
    history.refresh(projects.configText());
    std::optional<QList<HistorySession>> sessions;
    history.sessions(projects.configText(), [&](QList<HistorySession> result) { sessions = std::move(result); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sessions.has_value(); }, 20000));
    ASSERT_EQ(sessions->size(), 1);
    EXPECT_EQ(sessions->front().prompts, QStringList({"Eins"}));
}

TEST_F(SessionHistoryTest, DamagedCachesMeanAFullParse)
{
    projects.write("p", first, userLine("Eins"));
    projects.write("p", second, line({{"type", "ai-title"}, {"aiTitle", "Titel"}}));
    // A valid cache as a base, from which the damaged ones are made by cutting, adding or changing
    // a little.
    const QByteArray good = HistoryCache::encode(freshParse().values());
    QCborValue sizeAsText = QCborValue::fromCbor(good);
    {
        // The CBOR containers are values, so a change to a copy does not reach the original. The
        // map goes back into the array and the array into the value.
        QCborArray sessions = sizeAsText.toArray();
        QCborMap changed = sessions[0].toMap();
        changed[QStringLiteral("size")] = QStringLiteral("17");
        sessions[0] = changed;
        sizeAsText = sessions;
    }
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(7);
    QByteArray noise(4096, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random());

    // `rewritten` says whether the refresh can put a good cache in place of the damage. It can
    // replace a file, a FIFO or a link, but not a folder of that name, and it cannot write where
    // the folder is read-only or is itself a file. The history must be complete in each case.
    const struct {
        const char* name;
        std::function<void(const QString&)> damage;
        bool rewritten;
    } cases[] = {
        {"empty", [](const QString& file) { writeFile(file.toStdString(), ""); }, true},
        {"truncated", [&](const QString& file) { writeFile(file.toStdString(), good.left(good.size() - 9).toStdString()); },
         true},
        {"trailing bytes", [&](const QString& file) { writeFile(file.toStdString(), (good + "x").toStdString()); },
         true},
        {"random bytes", [&](const QString& file) { writeFile(file.toStdString(), noise.toStdString()); }, true},
        {"size as text",
         [&](const QString& file) { writeFile(file.toStdString(), sizeAsText.toCbor().toStdString()); }, true},
        {"a folder in its place", [](const QString& file) { std::filesystem::create_directories(file.toStdString()); },
         false},
        // Neither is read: the one would hold the reading thread, the other fill memory.
        {"a FIFO in its place", [](const QString& file) { ::mkfifo(QFile::encodeName(file).constData(), 0600); }, true},
        {"a link to /dev/zero", [](const QString& file) { std::filesystem::create_symlink("/dev/zero", file.toStdString()); },
         true},
        {"an unwritable folder",
         [&](const QString&) {
             // Reading and entering stay allowed, but no file can be created in the folder.
             std::filesystem::permissions(home.cacheHome() / "de.ostrel.quenmar",
                                          std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
         },
         // The superuser writes regardless.
         ::geteuid() == 0},
        {"a file in the folder's place",
         [&](const QString& file) {
             std::filesystem::remove_all(home.cacheHome() / "de.ostrel.quenmar");
             writeFile(home.cacheHome() / "de.ostrel.quenmar", "");
         },
         false},
    };
    const auto expected = freshParse();
    std::error_code ignored;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left the folder read-only, which would make removing its
        // content fail. In the first round the folder may not exist yet, so the error is dropped.
        std::filesystem::permissions(home.cacheHome() / "de.ostrel.quenmar", std::filesystem::perms::owner_all,
                                     ignored);
        std::filesystem::remove_all(home.cacheHome());
        std::filesystem::create_directories(home.cacheHome() / "de.ostrel.quenmar");
        c.damage(cacheFile());
        SessionHistory history;
        EXPECT_TRUE(refresh(history));
        EXPECT_EQ(history.entries(), expected);
        ASSERT_TRUE(history.index());
        EXPECT_EQ(history.index()->sessions().size(), 2);
        // Where no good cache could be written, loading gives an empty result instead of an error.
        EXPECT_EQ(HistoryCache::load(cacheFile()).isEmpty(), !c.rewritten);
        if (c.rewritten) {
            EXPECT_EQ(HistoryCache::load(cacheFile()), expected);
        }
    }
}

// Checks that encoding and decoding give back equal sessions, then that the reader refuses
// whatever departs from the format.
TEST(HistoryCache, KeepsEveryFieldAndItsKind)
{
    HistorySession plain;
    plain.sessionId = "id";
    plain.path = "/c/projects/p/id.jsonl";
    HistorySession full = plain;
    full.path = "/c/projects/q/id.jsonl";
    full.cwd = "/home/zoë";
    full.customTitle = "Eigener Titel";
    // An empty title is not the same as none, and the difference must survive.
    full.aiTitle = "";
    full.prompts = {"eins", "zwei"};
    // The second time is a whole number. It has to be stored as a double even so, because the
    // reader refuses an integer where it expects a time.
    full.promptTimes = {1740837909.123, 1740837910};
    full.lastActive = 1740837911.5;
    // Too large for 32 bits, so a narrower integer on the way would show.
    full.size = 1ull << 40;
    full.parsed = (1ull << 40) - 3;

    const QByteArray data = HistoryCache::encode({plain, full});
    EXPECT_EQ(HistoryCache::decode(data), (QList<HistorySession>{plain, full}));
    // An array of open length is CBOR too, though the writer never makes one.
    ASSERT_EQ(static_cast<unsigned char>(data[0]), 0x82);
    // 0x82 opens an array of two items. It is exchanged for 0x9F, which opens an array without a
    // length, and 0xFF, which closes it; the items stay as they are.
    const QByteArray openLength = "\x9F" + data.mid(1) + "\xFF";
    EXPECT_EQ(HistoryCache::decode(openLength), (QList<HistorySession>{plain, full}));
    // Without the closing byte the array never ends, and the data is refused as a whole instead of
    // giving the two sessions read so far.
    EXPECT_EQ(HistoryCache::decode(openLength.chopped(1)), std::nullopt);
    const QCborMap map = QCborValue::fromCbor(data).toArray()[1].toMap();
    EXPECT_TRUE(map[QStringLiteral("size")].isInteger());
    EXPECT_TRUE(map[QStringLiteral("lastActive")].isDouble());
    EXPECT_TRUE(map[QStringLiteral("promptTimes")].toArray()[1].isDouble());
    // A title that is not set leaves its key out of the map, and is not written as null.
    EXPECT_FALSE(QCborValue::fromCbor(data).toArray()[0].toMap().contains(QStringLiteral("customTitle")));

    // A required key missing, or of another kind, fails the whole file.
    QCborArray broken = QCborValue::fromCbor(data).toArray();
    QCborMap withoutCwd = broken[1].toMap();
    withoutCwd.remove(QStringLiteral("cwd"));
    broken[1] = withoutCwd;
    EXPECT_EQ(HistoryCache::decode(QCborValue(broken).toCbor()), std::nullopt);
    QCborMap negative = QCborValue::fromCbor(data).toArray()[1].toMap();
    negative[QStringLiteral("parsed")] = -1;
    EXPECT_EQ(HistoryCache::decode(QCborValue(QCborArray{negative}).toCbor()), std::nullopt);
    // Repairs the offset first, so that the integer in lastActive is the one thing wrong with this
    // map.
    QCborMap timeAsInteger = negative;
    timeAsInteger[QStringLiteral("parsed")] = 1;
    timeAsInteger[QStringLiteral("lastActive")] = 5;
    EXPECT_EQ(HistoryCache::decode(QCborValue(QCborArray{timeAsInteger}).toCbor()), std::nullopt);
    EXPECT_EQ(HistoryCache::decode(QCborValue(QCborMap{}).toCbor()), std::nullopt);
}

TEST_F(SessionHistoryTest, WritersDuringAScanLeaveNothingBehind)
{
    // Transcripts long enough that scans overlap the writers.
    std::string filler;
    // About a megabyte for each file, since a line is more than 300 bytes long.
    for (int i = 0; i < 3000; ++i)
        filler += line({{"type", "assistant"}, {"message", std::string(300, 'z')}});
    projects.write("p", first, userLine("Start") + filler);
    // The last prompt lies far beyond the 5000 bytes that are kept later, so it must be gone from
    // the final entries.
    projects.write("p", second, userLine("Wird gekürzt") + filler + userLine("Weg damit"));
    projects.write("p", third, userLine("Wird gelöscht") + filler);

    SessionHistory history;
    std::atomic<bool> writing = true;
    std::atomic<int> scans = 0;
    // A plain int will do: the writer alone uses it until join(), and the main thread reads it
    // after that.
    int written = 0;
    std::thread writer([&] {
        std::ofstream out(projects.transcript("p", first), std::ios::app);
        // At least 400 lines, and on until three scans have overlapped.
        for (; written < 400 || scans < 3; ++written) {
            const std::string next = userLine("Nachtrag " + std::to_string(written));
            // Half a line, flushed, then the rest: a scan may see either.
            out << next.substr(0, next.size() / 2) << std::flush;
            // The pause leaves the half line in the file long enough for a scan to meet it.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            out << next.substr(next.size() / 2) << std::flush;
            // The cut and the removal happen while scans may hold a listing with the old size or
            // the file that is gone.
            if (written == 100)
                std::filesystem::resize_file(projects.transcript("p", second), 5000);
            if (written == 200)
                std::filesystem::remove(projects.transcript("p", third));
        }
        writing = false;
    });
    // The scans run from this thread, which has the event loop. Counting them lets the writer stop
    // once there were three.
    while (writing) {
        refresh(history);
        ++scans;
    }
    writer.join();
    // The scans before may have seen half a line or an old size. With the writer finished, one
    // more has to bring the entries level with the files.
    refresh(history);
    EXPECT_EQ(history.entries(), freshParse());
    // One prompt from the start and one for each line the writer added. The texts are numbered, so
    // none are merged, and a line read twice or lost in halves would change what the entry holds.
    EXPECT_EQ(history.entries()[path("p", first)].prompts.size(), written + 1);
    EXPECT_FALSE(history.entries().contains(path("p", third)));
    EXPECT_EQ(HistoryCache::load(cacheFile()), history.entries());
}

}  // namespace
