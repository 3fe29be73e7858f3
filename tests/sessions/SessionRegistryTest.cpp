/*
 * Exercises the session registry on real files, real child processes and a clock that moves only
 * when told to. The fixture redirects the settings, points the agent's configuration at a
 * temporary folder and hands the registry a map of live process ids, so a test decides what a
 * status pass will find. State comes in by direct changes, by hook reports and by passes over
 * status files and transcripts; it is checked in memory, on disk and in the number of
 * announcements. Saving, passes and the announcements of reports need the event loop, so the tests
 * run it before they look.
 */
#include "GitRepo.h"
#include "model/Settings.h"
#include "model/SettingsDefaults.h"
#include "model/UsageCounters.h"
#include "platform/ProcessInfo.h"
#include "sessions/SessionRegistry.h"
#include "support/BackgroundProcess.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/QtPrint.h"
#include "support/SmallDisk.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QThreadPool>

#include <memory>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace quenmar;
using quenmar::test::BackgroundProcess;
using quenmar::test::readFile;
using quenmar::test::writeFile;
using Counter = UsageCounters::Counter;

namespace {

QString q(const fs::path& p)
{
    return QString::fromStdString(p.string());
}

// The start time is fixed and sessionId repeats the id, so two calls with the same arguments give
// equal sessions, which a later test relies on.
Session makeSession(const QString& id, const QString& cwd = QStringLiteral("/tmp"))
{
    Session s;
    s.id = id;
    s.cwd = cwd;
    s.startedAt = 1'700'000'000'000;
    s.sessionId = id;
    return s;
}

class RegistryTest : public ::testing::Test {
protected:
    RegistryTest()
    {
        fs::create_directories(home.dataFolder());
        // Goes to the redirected settings, since members are set up before this body runs. Tests
        // that want no last messages turn it off again.
        Settings::setShowLastMessage(true);
    }

    std::unique_ptr<SessionRegistry> open()
    {
        // Each call makes a new registry on the same files, so a second call within a test shows
        // what really reached the disk. Announcements of all of them count into the same number.
        auto registry = std::make_unique<SessionRegistry>(cli, q(sessionsPath), clock);
        registry->setOnChange([this](const QList<Session>&) { ++changes; });
        // Asked through a function rather than copied, so a process started or dropped later is
        // seen by the next pass.
        registry->setPids([this] { return live; });
        return registry;
    }

    // Until what the last changes left to write is on disk.
    static void written(const SessionRegistry& registry)
    {
        // The wait runs the event loop; merely blocking this thread would keep the end of a save
        // from being handled here.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !registry.saving(); }, 20000));
    }

    static void runPass(SessionRegistry& registry)
    {
        // The pass reads on a pool thread and merges through the event loop, so the future can
        // only finish while that loop runs.
        QFuture<void> done = registry.poll();
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 20000));
    }

    // A status file shaped like the one Claude Code keeps for a running process.
    void writeStatusFile(int pid, const nlohmann::json& fields)
    {
        nlohmann::json file = nlohmann::json::parse(test::fixture("claude/status-file.json"));
        file["pid"] = pid;
        // The system clock and not the test's clock, because the file describes a real process
        // that was started just now.
        file["startedAt"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        // Merged last, so a test can replace every field of the fixture, the start time included.
        file.update(fields);
        writeFile(configFolder / "sessions" / (std::to_string(pid) + ".json"), file.dump());
    }

    int startProcess(const QString& key, const std::vector<std::string>& argv = {"/bin/sleep", "30"})
    {
        processes.push_back(std::make_unique<BackgroundProcess>(argv));
        // The map runs from pid to session id. An entry stays until a test removes it, whatever
        // becomes of the process itself.
        live.insert(processes.back()->pid(), key);
        return processes.back()->pid();
    }

    double clockMilliseconds() const
    {
        // The test clock in the unit of statusUpdatedAt, so file times can be placed just before
        // or after a report.
        return std::chrono::duration<double, std::milli>(clock.now().time_since_epoch()).count();
    }

    bool sessionsFileExists() const { return fs::exists(sessionsPath); }

    test::TempHome home;
    SettingsDefaults settings{q(home.configHome() / "de.ostrel.quenmar.json")};
    SettingsDefaults::Redirect redirect{settings};
    test::ManualClock clock;
    fs::path configFolder = home.root() / "claude-config";
    // Reads configFolder, which therefore has to be declared above it. The program is /bin/false,
    // so nothing here depends on an installed agent.
    ClaudeCLI cli{QStringLiteral("/bin/false"), {{QStringLiteral("CLAUDE_CONFIG_DIR"), q(configFolder)}}};
    fs::path sessionsPath = home.dataFolder() / "sessions.json";
    QMap<qint64, QString> live;
    std::vector<std::unique_ptr<BackgroundProcess>> processes;
    int changes = 0;
};

// The pointer leads into the registry's own list, or is null for an unknown id. Look the session
// up again after anything that may change the list, as the tests do after each pass.
const Session* find(const SessionRegistry& registry, const QString& id)
{
    for (const Session& s : registry.sessions())
        if (s.id == id)
            return &s;
    return nullptr;
}

// ---- the list, its files and statistics

TEST_F(RegistryTest, AddingCountsByKindAndRefusesDuplicates)
{
    auto registry = open();
    test::LogCapture log;
    registry->add(makeSession("shell-1"));
    registry->add(makeSession("pi-1"));
    registry->add(makeSession("ssh-1"));
    // The id's prefix decides the kind: shell-1 counts as a terminal, pi-1 and ssh-1 as sessions.
    EXPECT_EQ(UsageCounters::value(Counter::terminals), 1);
    EXPECT_EQ(UsageCounters::value(Counter::sessions), 2);
    EXPECT_EQ(UsageCounters::record(), 3);
    EXPECT_EQ(changes, 3);

    written(*registry);
    // Read only once the saving is over, or a write still due from the adds would look like one
    // caused by the duplicate.
    const std::string fileBefore = readFile(sessionsPath);
    // Differs from the first pi-1 in its folder, so the check below can tell a refusal from a
    // replacement.
    Session again = makeSession("pi-1", "/elsewhere");
    registry->add(again);
    EXPECT_EQ(registry->sessions().size(), 3);
    EXPECT_EQ(find(*registry, "pi-1")->cwd, "/tmp");
    EXPECT_EQ(UsageCounters::value(Counter::sessions), 2);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(readFile(sessionsPath), fileBefore);
    EXPECT_EQ(log.count("add: Id 'pi-1' existiert schon, ignoriert"), 1);

    auto reopened = open();
    EXPECT_EQ(reopened->sessions(), registry->sessions());
}

TEST_F(RegistryTest, RemovedBatchGoesToTheFrontOfAtMostFiftyClosed)
{
    QJsonArray older;
    for (int i = 0; i < 49; ++i)
        older.append(ClosedSession{makeSession(QStringLiteral("old-%1").arg(i)), 1000.0 - i}.toJson());
    writeFile(home.dataFolder() / "closed.json", QJsonDocument(older).toJson().toStdString());

    auto registry = open();
    ASSERT_EQ(registry->closed().size(), 49);
    for (const char* id : {"a", "b", "x", "c"})
        registry->add(makeSession(id));
    // Moves the clock between adding and removing, so closedAt has to be the time of the removal.
    clock.advance(std::chrono::seconds(5));
    registry->remove({"c", "a", "b", "unknown"});
    written(*registry);

    const auto& closed = registry->closed();
    ASSERT_EQ(closed.size(), 50);
    const double now = std::chrono::duration<double>(clock.now().time_since_epoch()).count();
    // The batch keeps the order of the session list, a, b, c, and not the order of the call; x
    // stays open and the unknown id is passed over.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(closed[i].session.id, QStringList({"a", "b", "c"})[i]);
        EXPECT_EQ(closed[i].closedAt, now);
    }
    EXPECT_EQ(closed[3].session.id, "old-0");
    // 3 new and 49 old entries make 52; the limit of 50 drops old-47 and old-48 from the end.
    EXPECT_EQ(closed.back().session.id, "old-46");
    EXPECT_EQ(registry->sessions().size(), 1);

    auto reopened = open();
    EXPECT_EQ(reopened->closed(), closed);
    EXPECT_EQ(reopened->sessions().size(), 1);

    // Nothing matched: still written and announced, nothing closed.
    fs::remove(sessionsPath);
    // Only the difference counts, because the changes above have been announced already.
    const int before = changes;
    registry->remove({"nobody"});
    written(*registry);
    EXPECT_TRUE(sessionsFileExists());
    EXPECT_EQ(changes, before + 1);
    EXPECT_EQ(registry->closed().size(), 50);
}

TEST_F(RegistryTest, NewerSchemaIsReadButNeverWritten)
{
    const std::string newer =
        R"({"version": 2, "items": [{"id": "a", "cwd": "/tmp", "startedAt": 1, "sessionId": "a", "name": ""}]})";
    writeFile(sessionsPath, newer);
    test::LogCapture log;
    auto registry = open();
    ASSERT_TRUE(registry->readOnly());
    ASSERT_EQ(registry->sessions().size(), 1);

    registry->add(makeSession("b"));
    registry->rename("b", "neu");
    registry->remove({"a"});
    written(*registry);
    // In memory the registry goes on as usual: b was added, a removed and put among the closed.
    // Only the files stay as they were.
    EXPECT_EQ(registry->sessions().size(), 1);
    EXPECT_EQ(registry->closed().size(), 1);
    EXPECT_EQ(readFile(sessionsPath), newer);
    EXPECT_FALSE(fs::exists(home.dataFolder() / "closed.json"));
    // The three changes of one burst are one write, refused once.
    EXPECT_EQ(log.count("sessions.json hat eine neuere Schema-Version, wird nicht überschrieben"), 1);
}

// The item this version cannot read belongs to the newer format: the file
// stays as it is, byte for byte, whatever the registry goes through.
TEST_F(RegistryTest, NewerSchemaWithAnItemThisVersionCannotReadIsLeftAlone)
{
    // The second item has no cwd and text where startedAt should be a number. The first one is
    // still shown, so one unreadable item does not cost the whole list.
    const std::string newer =
        R"({"version": 2, "items": [{"id": "a", "cwd": "/tmp", "startedAt": 1, "sessionId": "a", "name": ""},)"
        R"( {"id": "b", "startedAt": "gestern"}]})";
    writeFile(sessionsPath, newer);
    test::LogCapture log;
    auto registry = open();
    ASSERT_TRUE(registry->readOnly());
    ASSERT_EQ(registry->sessions().size(), 1);
    ASSERT_TRUE(registry->lastError());
    EXPECT_EQ(*registry->lastError(), "sessions.json hat eine neuere Schema-Version: 1 von 2 Einträgen hier nicht "
                                      "lesbar, Datei bleibt unverändert");

    // Three different ways to a save: a change of the list, a report with a new conversation id,
    // and a pass.
    registry->add(makeSession("c"));
    registry->applyReportedStatus("a", "working", QStringLiteral("conv-neu"));
    runPass(*registry);
    EXPECT_EQ(readFile(sessionsPath), newer);
    // Counts whatever else lies in the data folder, so a backup or a temporary file left there
    // would be noticed as well.
    int others = 0;
    for (const auto& entry : fs::directory_iterator(home.dataFolder()))
        others += entry.path().filename() != "sessions.json" ? 1 : 0;
    EXPECT_EQ(others, 0) << "nothing moved aside, nothing written beside it";
}

// A file that exists but cannot be read is protected too, and the refusal
// names that reason rather than a schema version.
TEST_F(RegistryTest, UnreadableFileRefusalNamesItsReason)
{
    // A link to itself cannot be opened, even by root.
    fs::create_directories(sessionsPath.parent_path());
    fs::create_symlink(sessionsPath.filename(), sessionsPath);
    test::LogCapture log;
    auto registry = open();
    ASSERT_TRUE(registry->readOnly());
    registry->add(makeSession("a"));
    written(*registry);
    EXPECT_EQ(log.count("sessions.json ist nicht lesbar, wird nicht überschrieben"), 1);
    EXPECT_EQ(log.count("sessions.json hat eine neuere Schema-Version, wird nicht überschrieben"), 0);
    // Looks at the link itself, since its content cannot be read. Had the registry put a regular
    // file in its place, read_symlink would throw.
    EXPECT_EQ(fs::read_symlink(sessionsPath), sessionsPath.filename());
}

TEST_F(RegistryTest, DuplicateIdsOnDiskKeepTheFirst)
{
    // A bare array without a version is read too, and unlike a newer schema it is not an error.
    const std::string twice =
        R"([{"id": "a", "cwd": "/one", "startedAt": 1, "sessionId": "a", "name": ""},
            {"id": "a", "cwd": "/two", "startedAt": 1, "sessionId": "a", "name": ""}])";
    writeFile(sessionsPath, twice);
    test::LogCapture log;
    auto registry = open();
    ASSERT_EQ(registry->sessions().size(), 1);
    EXPECT_EQ(registry->sessions().front().cwd, "/one");
    EXPECT_EQ(log.count("sessions.json: 1 doppelte Id(s) bereinigt"), 1);
    // Loading cleans up only the list in memory; opening alone does not rewrite the file.
    EXPECT_EQ(readFile(sessionsPath), twice);
}

TEST_F(RegistryTest, NamesTitlesAndErrors)
{
    auto registry = open();
    registry->add(makeSession("a"));
    // White space goes from both ends, line breaks and tabs included. A name with nothing else in
    // it removes the custom name instead of storing an empty one.
    registry->rename("a", "  \n Mein Name \t\n");
    EXPECT_EQ(registry->sessions()[0].customName, "Mein Name");
    registry->rename("a", " \n ");
    EXPECT_EQ(registry->sessions()[0].customName, std::nullopt);

    // Unlike a custom name, the local title is kept exactly as given, and the first one stays: the
    // second call neither replaces nor announces anything.
    registry->setLocalTitle("a", " Titel ");
    const int afterTitle = changes;
    registry->setLocalTitle("a", "anderer");
    EXPECT_EQ(registry->sessions()[0].localTitle, " Titel ");
    EXPECT_EQ(changes, afterTitle);

    // With no error set there is nothing to clear and nothing to announce. The two announcements
    // counted at the end are setError and the clearError after it.
    registry->clearError();
    EXPECT_EQ(changes, afterTitle);
    registry->setError("/usr/bin/claude: claude nicht gefunden", true);
    EXPECT_TRUE(registry->lastErrorIsMissingBinary());
    registry->clearError();
    EXPECT_EQ(registry->lastError(), std::nullopt);
    EXPECT_EQ(changes, afterTitle + 2);
}

// ---- hook reports

TEST_F(RegistryTest, ReportsSetStatusAndWaitingReason)
{
    auto registry = open();
    registry->add(makeSession("a"));
    registry->applyReportedStatus("a", "waiting", {}, {}, QStringLiteral("Erlaubnis"));
    EXPECT_EQ(registry->sessions()[0].waitingFor, "Erlaubnis");
    // The reason belongs to the waiting status, so a report with another status drops it even
    // though it brings one along.
    registry->applyReportedStatus("a", "working", {}, {}, QStringLiteral("Erlaubnis"));
    EXPECT_EQ(registry->sessions()[0].waitingFor, std::nullopt);
    // The spelling matters for the reason only: "Waiting" still counts as the waiting status, but
    // its reason is not kept.
    registry->applyReportedStatus("a", "Waiting", {}, {}, QStringLiteral("Erlaubnis"));
    EXPECT_EQ(registry->sessions()[0].rawStatus, "Waiting");
    EXPECT_EQ(registry->sessions()[0].status(), SessionStatus::waiting);
    EXPECT_EQ(registry->sessions()[0].waitingFor, std::nullopt);
    EXPECT_TRUE(registry->reported().contains("a"));

    // Delivers the announcement still due from the reports above, so that it is not mistaken for
    // one about the unknown id.
    QCoreApplication::sendPostedEvents();
    const int before = changes;
    registry->applyReportedStatus("unknown", "working");
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(changes, before);
}

TEST_F(RegistryTest, ReportsWriteOnlyWhatIsStoredAndAnnounceOnlyChanges)
{
    auto registry = open();
    registry->add(makeSession("a"));
    // No process with this pid is needed, since the report takes the number straight from the map.
    live.insert(4242, "a");
    fs::remove(sessionsPath);
    int changesBefore = changes;

    // Announced once the events already waiting are handled: the report's
    // answer goes first.
    registry->applyReportedStatus("a", "working");
    EXPECT_EQ(registry->sessions()[0].pid, 4242);
    EXPECT_EQ(changes, changesBefore);
    QCoreApplication::sendPostedEvents();
    // A bare status is not worth a save: the list is announced, but the file removed above does
    // not come back.
    EXPECT_FALSE(sessionsFileExists());
    EXPECT_EQ(changes, ++changesBefore);

    // The same report once more changes nothing, so there is neither a save nor an announcement.
    registry->applyReportedStatus("a", "working");
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(sessionsFileExists());
    EXPECT_EQ(changes, changesBefore);

    test::LogCapture log;
    // QString() passes a value that is present but empty, where {} passes none. The log line
    // mentions a title, yet the session stays as it is.
    registry->applyReportedStatus("a", "working", QString(), QString());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(log.count("status working für a · Titel"), 1);
    EXPECT_EQ(changes, changesBefore);

    // A burst of reports, one announcement.
    registry->applyReportedStatus("a", "waiting", {}, {}, QStringLiteral("Erlaubnis"));
    // Both reports come before the event loop runs again, so listeners see only the final state,
    // working with its message.
    registry->applyReportedStatus("a", "working", {}, {}, {}, QStringLiteral("Fertig."));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(changes, ++changesBefore);
    EXPECT_EQ(registry->lastMessages().value("a"), "Fertig.");

    // The conversation id and the name are stored with the session, so this report, unlike the
    // ones before, brings the file back.
    registry->applyReportedStatus("a", "working", QStringLiteral("conv-2"), QStringLiteral("Agentenname"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sessionsFileExists(); }, 2000));
    EXPECT_EQ(registry->sessions()[0].sessionId, "conv-2");
    EXPECT_EQ(registry->sessions()[0].name, "Agentenname");

    // From here on a reported message is not taken over: the older text stays, while the report
    // itself is still announced.
    Settings::setShowLastMessage(false);
    changesBefore = changes;
    registry->applyReportedStatus("a", "working", {}, {}, {}, QStringLiteral("Neu."));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(changes, changesBefore + 1);
    EXPECT_EQ(registry->lastMessages().value("a"), "Fertig.");
}

// A disk that fills up: the list stays in memory, the registry says why it
// could not write, and whatever writes next takes every change with it.
TEST_F(RegistryTest, AFailedWriteStaysDueUntilItSucceeds)
{
    std::string whyNot;
    // Comes before open(), so the registry finds its folder already on the small disk. Where such
    // a disk cannot be mounted the test is skipped with the reason.
    const auto disk = test::SmallDisk::mount(home.dataFolder(), whyNot);
    if (!disk)
        GTEST_SKIP() << whyNot;
    auto registry = open();
    registry->add(makeSession("a"));
    registry->add(makeSession("b"));
    written(*registry);
    // Taken while there is still room; the failed save must leave exactly this content behind.
    const std::string before = readFile(sessionsPath);
    disk->fill();

    // The long name makes the new list larger than the one on disk, although a session is removed
    // right after.
    registry->rename("a", QString(2000, u'n'));
    registry->remove({"b"});
    written(*registry);
    EXPECT_EQ(registry->sessions().size(), 1);
    EXPECT_EQ(registry->failedSaves(), 2u);  // the list once for both changes, closed.json once
    ASSERT_TRUE(registry->saveError());
    EXPECT_EQ(registry->saveError()->message(),
              "Speichern von sessions.json fehlgeschlagen: kein Platz mehr auf dem Datenträger");
    EXPECT_EQ(readFile(sessionsPath), before);

    disk->makeRoom();
    // Nothing is waited for afterwards, so both files have to be written, and the error gone, by
    // the time this returns.
    registry->retrySave();
    EXPECT_FALSE(registry->saveError());
    const auto reopened = open();
    ASSERT_EQ(reopened->sessions().size(), 1);
    EXPECT_EQ(reopened->sessions()[0].customName, QString(2000, u'n'));
    ASSERT_EQ(reopened->closed().size(), 1);
    EXPECT_EQ(reopened->closed()[0].session.id, "b");
}

// A prompt taken or answered makes the transcript due, a question does not.
TEST_F(RegistryTest, FirstReportedPromptWinsAndPromptsAndAnswersMakeTranscriptDue)
{
    auto registry = open();
    registry->add(makeSession("a"));
    // The last argument is the prompt. The first one is kept for the session, and the one in the
    // next report does not replace it.
    registry->applyReportedStatus("a", "working", {}, {}, {}, {}, QStringLiteral("Erste Idee"));
    registry->applyReportedStatus("a", "done", {}, {}, {}, {}, QStringLiteral("Zweite Idee"));
    EXPECT_EQ(registry->sessions()[0].firstPrompt, "Erste Idee");
    for (const auto& [word, due] : {std::pair{"working", true}, {"idle", true}, {"waiting", false}}) {
        // A new session for each word, because a transcript already due would hide whether this
        // report made it so.
        const QString key = QStringLiteral("k-") + QString::fromLatin1(word);
        registry->add(makeSession(key));
        registry->applyReportedStatus(key, QString::fromLatin1(word));
        EXPECT_EQ(registry->transcriptDue().contains(key), due) << word;
    }
}

// ---- the status pass

TEST_F(RegistryTest, UnreportedSessionFollowsItsStatusFile)
{
    auto registry = open();
    const QString folder = q(home.root() / "shop");
    registry->add(makeSession("a", folder));
    registry->add(makeSession("b", folder));
    const int pidA = startProcess("a");
    const int pidB = startProcess("b");
    // No hook has reported for these sessions, so the pass takes status, pid and conversation id
    // from the file alone.
    writeStatusFile(pidA, {{"status", "working"}, {"sessionId", "conv-a"}, {"name", "shop-3f"}, {"cwd", folder.toStdString()}});
    writeStatusFile(pidB, {{"status", "waiting"}, {"waitingFor", "Erlaubnis"}, {"name", ""}});

    runPass(*registry);
    const Session* a = find(*registry, "a");
    EXPECT_EQ(a->status(), SessionStatus::running);
    EXPECT_EQ(a->pid, pidA);
    EXPECT_EQ(a->sessionId, "conv-a");
    EXPECT_EQ(a->name, "");  // the agent's own generated name is ignored
    const Session* b = find(*registry, "b");
    EXPECT_EQ(b->waitingFor, "Erlaubnis");
    EXPECT_EQ(b->name, "");

    // The process is still in the live map; only its file is gone. That is enough to clear status
    // and pid, while the conversation id, once learned, stays.
    fs::remove(configFolder / "sessions" / (std::to_string(pidA) + ".json"));
    runPass(*registry);
    a = find(*registry, "a");
    EXPECT_EQ(a->rawStatus, std::nullopt);
    EXPECT_EQ(a->pid, std::nullopt);
    EXPECT_EQ(a->status(), SessionStatus::idle);
    EXPECT_EQ(a->sessionId, "conv-a");
}

// One case of a hook report weighed against a status file for the same process: what each of them
// says, how their times lie, and which one the session shows after the pass.
struct WeighCase {
    const char* name;
    QString reported;
    std::string fileStatus;
    double fileOffset;    // statusUpdatedAt minus the report time, ms
    int laterMs;          // how long after the report the pass runs
    QString expected;
    std::optional<QString> waitingFor;
    bool transcriptDue;
};

// googletest finds this by the argument's type and prints the case's name in place of the bytes of
// the struct.
void PrintTo(const WeighCase& c, std::ostream* out)
{
    *out << c.name;
}

class WeighTest : public RegistryTest, public ::testing::WithParamInterface<WeighCase> {};

TEST_P(WeighTest, ReportAgainstStatusFile)
{
    const WeighCase& c = GetParam();
    auto registry = open();
    registry->add(makeSession("a"));
    const int pid = startProcess("a");
    registry->applyReportedStatus("a", c.reported, {}, {}, QStringLiteral("vom Hook"));
    // Exactly the time of the report, since the test clock stands still between the two lines.
    const double reportedAt = clockMilliseconds();
    // Report and file carry different reasons, so the one shown afterwards reveals where the
    // status came from.
    writeStatusFile(pid, {{"status", c.fileStatus}, {"statusUpdatedAt", reportedAt + c.fileOffset},
                          {"waitingFor", "aus der Datei"}});
    // Moves only the registry's view of the time; the times of report and file stay as they are.
    clock.advance(std::chrono::milliseconds(c.laterMs));

    runPass(*registry);
    const Session& s = registry->sessions()[0];
    EXPECT_EQ(s.rawStatus, c.expected);
    EXPECT_EQ(s.waitingFor, c.waitingFor);
    EXPECT_EQ(s.pid, pid);
    EXPECT_EQ(registry->transcriptDue().contains("a"), c.transcriptDue);
    // Losing against the file does not discard the report: the session still counts as reported.
    EXPECT_TRUE(registry->reported().contains("a"));
}

// The newer side wins and a tie goes to the report: 1 ms is enough for the file, 0 ms is not. A
// reported working also yields to an older idle in the file, but only once more than 5000 ms have
// passed since the report: it holds at 4900 and 5000 and gives way at 5001, which makes the
// transcript due. A reported idle stays even against a file 1000 ms newer.
INSTANTIATE_TEST_SUITE_P(
    Cases, WeighTest,
    ::testing::Values(
        WeighCase{"newer_file_wins", "waiting", "busy", 1, 0, "busy", std::nullopt, false},
        WeighCase{"equal_time_keeps_report", "waiting", "busy", 0, 0, "waiting", "vom Hook", false},
        WeighCase{"newer_waiting_file_brings_its_reason", "working", "waiting", 1, 0, "waiting", "aus der Datei",
                  false},
        WeighCase{"stale_running_gives_way_to_idle", "working", "idle", -1000, 5001, "idle", std::nullopt, true},
        WeighCase{"running_holds_at_4900", "working", "idle", -1000, 4900, "working", std::nullopt, false},
        WeighCase{"running_holds_at_exactly_5000", "working", "idle", -1000, 5000, "working", std::nullopt, false},
        WeighCase{"reported_idle_is_final", "idle", "working", 1000, 0, "idle", std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryTest, EndedProcessDropsItsReport)
{
    auto registry = open();
    registry->add(makeSession("a"));
    startProcess("a");
    registry->applyReportedStatus("a", "working", {}, {}, {}, QStringLiteral("Antwort"));
    runPass(*registry);
    EXPECT_EQ(registry->lastMessages().value("a"), "Antwort");

    // Ends the process as far as the registry can tell; the sleep itself goes on running.
    live.clear();
    runPass(*registry);
    // Status and message came from the report and go with it, as nothing else backs them.
    EXPECT_FALSE(registry->reported().contains("a"));
    EXPECT_EQ(registry->sessions()[0].rawStatus, std::nullopt);
    EXPECT_FALSE(registry->lastMessages().contains("a"));
}

TEST_F(RegistryTest, ShellFolderFollowsCdAndIsSaved)
{
    const fs::path moved = home.root() / "moved";
    fs::create_directories(moved);
    auto registry = open();
    registry->add(makeSession("shell-1", q(home.root())));
    registry->add(makeSession("c", q(home.root())));
    // exec keeps the pid, so the process in the live map is the one whose folder changes.
    startProcess("shell-1", {"/bin/sh", "-c", "cd '" + moved.string() + "' && exec sleep 30"});
    startProcess("c", {"/bin/sh", "-c", "cd '" + moved.string() + "' && exec sleep 30"});
    // Both processes must have moved before the pass; otherwise the unchanged folder of "c" would
    // prove nothing.
    ASSERT_TRUE(test::waitUntil([&] { return processWorkingDirectory(processes[0]->pid()) == q(moved) &&
                                             processWorkingDirectory(processes[1]->pid()) == q(moved); }));
    runPass(*registry);
    EXPECT_EQ(find(*registry, "shell-1")->cwd, q(moved));
    // The same move, but this id has no shell- prefix: such a session keeps the folder it was
    // started in.
    EXPECT_EQ(find(*registry, "c")->cwd, q(home.root()));
    // Written soon after the pass, on a pool thread.
    // The adds are written soon too: until then the file may hold no session.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // A registry reads the file when it is opened, so every round of the wait needs a new
            // one.
            const auto reopened = open();
            const Session* shell = find(*reopened, "shell-1");
            return shell && shell->cwd == q(moved);
        },
        10000));
}

// Between its fork and its exec a shell's child still runs this program in
// this program's folder: a pass meeting it then keeps the shell's folder.
TEST_F(RegistryTest, AShellNotYetStartedKeepsItsFolder)
{
    auto registry = open();
    registry->add(makeSession("shell-1", q(home.root())));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child stays between fork and exec until it is killed. In a program with threads it may
    // only make async-signal-safe calls there, and _exit keeps it from running the test program's
    // cleanup.
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    live.insert(child, "shell-1");
    runPass(*registry);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(find(*registry, "shell-1")->cwd, q(home.root()));
}

// A reported title goes to disk on a pool thread; a registry that ends
// while that write runs (the application quitting) writes the newest list
// itself, and an older one never lands over it.
TEST_F(RegistryTest, AReportWrittenInTheBackgroundSurvivesTheEnd)
{
    auto registry = open();
    registry->add(makeSession("a"));
    registry->add(makeSession("b"));
    registry->applyReportedStatus("a", "working", {}, QStringLiteral("Titel im Hintergrund"));
    // Gives the write of the first title the chance to start, so the second title is a change that
    // write does not hold.
    QCoreApplication::processEvents();
    registry->applyReportedStatus("b", "working", {}, QStringLiteral("Titel vor dem Ende"));
    // The file is read right after this without a wait, so the destructor has to finish the save
    // itself.
    registry.reset();
    const std::string written = readFile(sessionsPath);
    EXPECT_NE(written.find("Titel im Hintergrund"), std::string::npos) << written;
    EXPECT_NE(written.find("Titel vor dem Ende"), std::string::npos) << written;
    // Lets work left on the pool run out; a late write of the older list would show as a
    // difference below.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(readFile(sessionsPath), written);
}

TEST_F(RegistryTest, PassWithoutChangeIsSilent)
{
    auto registry = open();
    registry->add(makeSession("a"));
    // The add's own save has to be over before the file is removed, or it would bring the file
    // back and look like a save by the pass.
    written(*registry);
    fs::remove(sessionsPath);
    const int before = changes;
    runPass(*registry);
    EXPECT_TRUE(registry->polled());
    EXPECT_EQ(changes, before + 1);  // the first pass always announces
    // The second pass finds the same state and stays silent.
    runPass(*registry);
    EXPECT_EQ(changes, before + 1);
    EXPECT_FALSE(sessionsFileExists());
}

TEST_F(RegistryTest, ChangesDuringAPassSurviveTheMerge)
{
    auto registry = open();
    for (const char* id : {"a", "b"})
        registry->add(makeSession(id));
    const int pid = startProcess("a");
    // One second older than the report that follows, so the merge has to prefer the report.
    writeStatusFile(pid, {{"status", "working"}, {"statusUpdatedAt", clockMilliseconds() - 1000}});

    QFuture<void> done = registry->poll();
    // The pass is reading on a pool thread; its merge waits for the event loop.
    registry->applyReportedStatus("a", "waiting", QStringLiteral("conv-neu"), QStringLiteral("Neuer Name"),
                                  QStringLiteral("Erlaubnis"));
    registry->add(makeSession("late"));
    registry->remove({"b"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 20000));

    // The pass began with a and b. The merge must not bring back b, removed meanwhile, nor drop
    // "late", which the pass never saw.
    ASSERT_EQ(registry->sessions().size(), 2);
    const Session* a = find(*registry, "a");
    EXPECT_EQ(a->rawStatus, "waiting");
    EXPECT_EQ(a->waitingFor, "Erlaubnis");
    EXPECT_EQ(a->sessionId, "conv-neu");
    EXPECT_EQ(a->name, "Neuer Name");
    EXPECT_EQ(a->pid, pid);
    EXPECT_EQ(*find(*registry, "late"), makeSession("late"));
    EXPECT_EQ(find(*registry, "b"), nullptr);
}

// ---- transcripts: first prompts, last messages, worktrees

nlohmann::json toolCall(const std::string& tool, const nlohmann::json& input)
{
    // One transcript line with a single tool call. The array is spelled out so that content is
    // surely a list of blocks, even with one element.
    return {{"type", "assistant"},
            {"isSidechain", false},
            {"message",
             {{"role", "assistant"},
              {"content", nlohmann::json::array({{{"type", "tool_use"}, {"id", "toolu_1"}, {"name", tool}, {"input", input}}})}}}};
}

nlohmann::json userPrompt(const std::string& text)
{
    return {{"type", "user"}, {"isSidechain", false}, {"message", {{"role", "user"}, {"content", text}}}};
}

TEST_F(RegistryTest, TranscriptGivesFirstPromptLastMessageAndWorktree)
{
    test::GitRepo repo(home.root() / "repo");
    const fs::path linked = repo.addWorktree("repo-feature", "feature/x");
    const QString conversation = "7e57c0de-0000-4000-8000-00000000a001";
    // The file's name is the conversation id, which is how the session and its transcript find
    // each other.
    const fs::path transcript = configFolder / "projects/-repo" / (conversation.toStdString() + ".jsonl");
    std::string lines = test::fixture("claude/transcript.jsonl");
    auto append = [&](const nlohmann::json& line) {
        // Writes all lines so far each time, so the file only grows, as a transcript in use does.
        lines += line.dump() + "\n";
        writeFile(transcript, lines);
    };
    // The path in a tool call shows where the agent works: this one lies in the linked worktree,
    // though the session was opened in the main folder.
    append(toolCall("Edit", {{"file_path", (linked / "src/main.cpp").string()}}));

    auto registry = open();
    Session s = makeSession(conversation, q(repo.folder()));
    registry->add(s);
    runPass(*registry);
    const Session* found = find(*registry, conversation);
    EXPECT_EQ(found->firstPrompt, "Hallo **Welt**");
    EXPECT_EQ(found->activeWorktree, q(linked));
    EXPECT_EQ(found->branch, "feature/x");
    EXPECT_TRUE(registry->lastMessages().contains(conversation));

    // Taken after the first pass, so the difference below covers only the lines appended from here
    // on.
    const std::int64_t messagesBefore = UsageCounters::value(Counter::messages);
    append(userPrompt("Und jetzt?"));
    // Names no folder and so says nothing about a worktree; the Read after it leads back to the
    // main folder. Of the three lines only the prompt counts as a message.
    append(toolCall("Bash", {{"command", "ls"}}));
    append(toolCall("Read", {{"file_path", (repo.folder() / "README").string()}}));
    runPass(*registry);
    found = find(*registry, conversation);
    EXPECT_EQ(found->activeWorktree, std::nullopt);
    EXPECT_EQ(found->branch, "main");
    EXPECT_EQ(UsageCounters::value(Counter::messages), messagesBefore + 1);

    // Created after earlier passes have looked at the repository, so the registry has to notice
    // worktrees that appear later.
    const fs::path added = repo.addWorktree("repo-later", "later");
    append(toolCall("Write", {{"file_path", (added / "neu.txt").string()}}));
    runPass(*registry);
    found = find(*registry, conversation);
    EXPECT_EQ(found->activeWorktree, q(added));
    EXPECT_EQ(found->branch, "later");

    // A command line that names a worktree's folder selects it, not the
    // main folder whose path it also contains.
    append(toolCall("Bash", {{"command", "cd " + linked.string() + " && make"}}));
    runPass(*registry);
    found = find(*registry, conversation);
    EXPECT_EQ(found->activeWorktree, q(linked));
    EXPECT_EQ(found->branch, "feature/x");

    // A reported message outranks the transcript's text; without the
    // setting there are no last messages at all.
    startProcess(conversation);
    registry->applyReportedStatus(conversation, "working", {}, {}, {}, QStringLiteral("vom Hook"));
    runPass(*registry);
    EXPECT_EQ(registry->lastMessages().value(conversation), "vom Hook");
    Settings::setShowLastMessage(false);
    runPass(*registry);
    EXPECT_TRUE(registry->lastMessages().isEmpty());
}

// Every prompt counts once, and soon: an idea a conversation started here
// began with, though its transcript was written before the first pass; a
// prompt its hooks report, though its transcript was missing a moment ago;
// of a conversation met with its transcript written, only what comes after.
TEST_F(RegistryTest, PromptsCountOnceTheFirstOfANewConversationToo)
{
    auto registry = open();
    const QString idea = "7e57c0de-0000-4000-8000-00000000b001";
    const QString typed = "7e57c0de-0000-4000-8000-00000000b002";
    const QString old = "7e57c0de-0000-4000-8000-00000000b003";
    // The text of each transcript so far, as every append writes the whole file again.
    std::map<QString, std::string> lines;
    const auto append = [&](const QString& conversation, const std::string& prompt) {
        lines[conversation] += userPrompt(prompt).dump() + "\n";
        writeFile(configFolder / "projects/-work" / (conversation.toStdString() + ".jsonl"), lines[conversation]);
    };
    const auto messages = [] { return UsageCounters::value(Counter::messages); };
    // Written before its session is known to the registry, so this prompt belongs to the past and
    // is not counted.
    append(old, "Was steht in der README?");
    for (const QString& conversation : {old, idea, typed})
        registry->add(makeSession(conversation));
    for (const QString& conversation : {idea, typed}) {
        // Marks a conversation begun here, so that prompts already in its transcript when a pass
        // first meets it still count.
        registry->expectNewConversation(conversation);
        startProcess(conversation);
    }
    append(idea, "Lies die README");
    registry->applyReportedStatus(idea, "working");
    registry->applyReportedStatus(typed, "idle");
    runPass(*registry);
    // Only the prompt of "idea": the one in "old" was there before, and "typed" has no transcript
    // yet.
    EXPECT_EQ(messages(), 1);

    // The hooks report the prompt taken; no time passes on the clock.
    append(typed, "Fasse sie zusammen");
    registry->applyReportedStatus(typed, "working");
    runPass(*registry);
    EXPECT_EQ(messages(), 2);
    append(typed, "Danke");
    append(old, "Und jetzt?");
    registry->applyReportedStatus(typed, "idle");
    runPass(*registry);
    // The second pass finds nothing new. The total is 2 from before plus one new prompt each in
    // "typed" and "old", which makes 4.
    runPass(*registry);
    EXPECT_EQ(messages(), 4);
}

// ---- the polling loop

TEST_F(RegistryTest, PollingSleepsTheIntervalTheBackgroundFlagAsks)
{
    auto registry = open();
    std::vector<std::chrono::milliseconds> sleeps;
    std::function<void()> wake;
    // Takes the place of the real sleep: the length is noted and the wake-up kept, so the loop
    // goes on only when the test calls it.
    registry->setSleeper([&](std::chrono::milliseconds delay, std::function<void()> w) {
        sleeps.push_back(delay);
        wake = std::move(w);
    });

    // Seconds between passes, 2 in the foreground and 5 in the background.
    registry->startPolling(2.0, 5.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sleeps.size() == 1; }, 20000));
    EXPECT_TRUE(registry->polled());  // the first pass ran without a sleep before it
    registry->setBackground(true);
    EXPECT_EQ(sleeps.back(), std::chrono::seconds(2));  // the running sleep keeps its length

    // Ends the sleep by hand; the next pass runs, and only the sleep after it uses the flag set
    // meanwhile.
    wake();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sleeps.size() == 2; }, 20000));
    EXPECT_EQ(sleeps.back(), std::chrono::seconds(5));
    registry->setBackground(false);
    wake();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sleeps.size() == 3; }, 20000));
    EXPECT_EQ(sleeps.back(), std::chrono::seconds(2));

    // A new loop replaces the old one: waking the old one does nothing.
    auto oldWake = wake;
    registry->startPolling(1.0, 3.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sleeps.size() == 4; }, 20000));
    oldWake();
    QTest::qWait(50);
    // Still the four sleeps from before: three of the old loop and one of the new. Had the old
    // loop woken, its pass would have asked for a fifth.
    EXPECT_EQ(sleeps.size(), 4u);
    EXPECT_EQ(sleeps.back(), std::chrono::seconds(1));
}

}  // namespace
