// The running application on a data folder that fills up or turns
// read-only, killed at the wrong moment, or started on a damaged profile:
// nothing confirmed is lost and nothing fails in silence.
#include "AppProcess.h"

#include "support/ChildRun.h"
#include "support/Fixtures.h"
#include "support/SessionBus.h"
#include "support/SmallDisk.h"
#include "support/StalledMount.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <ostream>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quenmar::test::AppProcess;
using quenmar::test::ChildResult;
using quenmar::test::SmallDisk;

namespace {

class StoredData : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(home.configHome() / "de.ostrel.quenmar");
        quenmar::test::writeFile(home.configHome() / "de.ostrel.quenmar" / "de.ostrel.quenmar.json",
                                 R"({"helpShown":true})");
        fs::create_directories(folder);
        fs::create_directories(other);
    }

    // The data folder on a disk of its own; false with the test skipped
    // where the machine forbids mounting.
    bool mountDisk()
    {
        std::string whyNot;
        disk = SmallDisk::mount(home.dataFolder(), whyNot);
        if (!disk)
            reason = whyNot;
        return disk != nullptr;
    }

    void start()
    {
        app = std::make_unique<AppProcess>(std::vector<std::string>{}, home.root() / "app.log");
        // Before the socket is there the client would start an instance of its own.
        ASSERT_TRUE(quenmar::test::waitUntil([&] { return fs::exists(home.dataFolder() / "quenmar.sock"); }, 60s))
            << app->output();
        ASSERT_TRUE(quenmar::test::waitUntil([&] { return quenmar({"ls"}).exitStatus == 0; }, 60s)) << app->output();
    }

    ChildResult quenmar(std::vector<std::string> words) const
    {
        words.insert(words.begin(), (quenmar::test::binaryFolder() / "quenmar").string());
        return quenmar::test::runChild(words, 30s);
    }

    // A new session in `folder`, its key.
    std::string newSession(const std::string& name) const
    {
        const ChildResult started = quenmar({"new", "-d", "-c", folder.string(), "--name", name});
        EXPECT_EQ(started.exitStatus, 0) << started.output;
        std::string key = started.output;
        while (!key.empty() && key.back() == '\n')
            key.pop_back();
        return key;
    }

    std::string file(const char* name) const
    {
        const fs::path path = home.dataFolder() / name;
        return fs::exists(path) ? quenmar::test::readFile(path) : std::string();
    }

    // A write of the settings after `since` bytes of the output that took
    // `key`: the application says so on the debug channel of its profile
    // category, with the keys each write took.
    ::testing::AssertionResult written(const std::string& key, std::size_t since) const
    {
        const std::string said = "Einstellungen geschrieben:";
        const bool found = quenmar::test::waitUntil(
            [&] {
                const std::string output = app->output();
                for (auto at = output.find(said, since); at != std::string::npos; at = output.find(said, at + 1)) {
                    if (output.substr(at, output.find('\n', at) - at).find(key) != std::string::npos)
                        return true;
                }
                return false;
            },
            30s);
        if (found)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no write of " << key << " in:\n" << app->output();
    }

    // A new session, and the write of the settings its count went out with.
    void newSessionWritten(const std::string& name)
    {
        const std::size_t since = app->output().size();
        newSession(name);
        ASSERT_TRUE(written("stats.sessions", since));
    }

    // Ends the application as a desktop logging out would.
    void terminate()
    {
        app->signal(SIGTERM);
        ASSERT_EQ(app->waitForExit(20s), 0) << app->output();
    }

    quenmar::test::TempHome home;
    quenmar::test::SessionBus bus{home.root()};
    quenmar::test::ScopedEnvironment logging{{{"QT_LOGGING_RULES", "de.ostrel.quenmar.profile.debug=true"}}};
    fs::path folder = home.root() / "projekt";
    fs::path other = home.root() / "sammlung";
    std::unique_ptr<SmallDisk> disk;
    std::string reason;
    std::unique_ptr<AppProcess> app;
};

// A full disk emptied sessions.json and groups.json while the commands
// answered 0. Now the command says why, the files stay whole, and the next
// change once there is room writes everything.
TEST_F(StoredData, AFullDiskLosesNothing)
{
    if (!mountDisk())
        GTEST_SKIP() << reason;
    start();
    newSession("Eins");
    const std::string sessions = file("sessions.json");
    const std::string groups = file("groups.json");
    ASSERT_NE(sessions.find("Eins"), std::string::npos) << sessions;
    disk->fill();

    const ChildResult renamed = quenmar({"rename", "-t", "Eins", "Zwei"});
    EXPECT_EQ(renamed.exitStatus, 1);
    EXPECT_NE(renamed.output.find("Speichern von sessions.json fehlgeschlagen: kein Platz mehr auf dem Datenträger"),
              std::string::npos)
        << renamed.output;
    const ChildResult grouped = quenmar({"new-group", other.string(), "--name", "Sammlung"});
    EXPECT_EQ(grouped.exitStatus, 1) << grouped.output;
    EXPECT_NE(grouped.output.find("kein Platz mehr auf dem Datenträger"), std::string::npos) << grouped.output;
    EXPECT_EQ(file("sessions.json"), sessions);
    EXPECT_EQ(file("groups.json"), groups);
    // The application itself goes on with the changes.
    EXPECT_NE(quenmar({"ls"}).output.find("Zwei"), std::string::npos);

    disk->makeRoom();
    EXPECT_EQ(quenmar({"rename", "-t", "Zwei", "Drei"}).exitStatus, 0);
    EXPECT_NE(file("sessions.json").find("Drei"), std::string::npos) << file("sessions.json");
    terminate();
    EXPECT_NE(file("groups.json").find("Sammlung"), std::string::npos) << file("groups.json");
}

// A read-only data folder: every change says it is not saved; quitting
// tries once more, and says so when it still cannot.
TEST_F(StoredData, AReadOnlyFolderKeepsTheChangesUntilItCanWrite)
{
    if (!mountDisk())
        GTEST_SKIP() << reason;
    start();
    newSession("Eins");
    newSession("Zwei");
    disk->setReadOnly(true);
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"rename", "-t", "Eins", "Umbenannt"}, {"new-group", other.string(), "--name", "Neu"}, {"kill", "-t", "Zwei"}}) {
        const ChildResult answer = quenmar(words);
        EXPECT_EQ(answer.exitStatus, 1) << words.front() << ": " << answer.output;
        EXPECT_NE(answer.output.find("Datenträger ist schreibgeschützt"), std::string::npos) << answer.output;
    }
    disk->setReadOnly(false);
    terminate();
    EXPECT_NE(file("sessions.json").find("Umbenannt"), std::string::npos) << file("sessions.json");
    EXPECT_EQ(file("sessions.json").find("Zwei"), std::string::npos) << file("sessions.json");
    EXPECT_NE(file("groups.json").find("Neu"), std::string::npos) << file("groups.json");
    EXPECT_EQ(app->output().find("gehen beim Beenden verloren"), std::string::npos) << app->output();
}

TEST_F(StoredData, QuittingSaysWhatCouldNotBeSaved)
{
    if (!mountDisk())
        GTEST_SKIP() << reason;
    start();
    newSession("Eins");
    disk->setReadOnly(true);
    EXPECT_EQ(quenmar({"rename", "-t", "Eins", "Umbenannt"}).exitStatus, 1);
    terminate();
    EXPECT_NE(app->output().find("Speichern von sessions.json fehlgeschlagen: Datenträger ist schreibgeschützt – "
                                 "diese Änderungen gehen beim Beenden verloren"),
              std::string::npos)
        << app->output();
}

// A data folder an older version left open to everyone is closed at the
// start, and what the application writes is its owner's alone.
TEST_F(StoredData, AnOpenDataFolderIsClosed)
{
    fs::create_directories(home.dataFolder());
    quenmar::test::writeFile(home.dataFolder() / "sessions.json", "[]");
    fs::permissions(home.dataFolder(), fs::perms(0755));
    fs::permissions(home.dataFolder() / "sessions.json", fs::perms(0644));
    start();
    newSession("Eins");
    for (const auto& [path, mode] : std::vector<std::pair<fs::path, unsigned>>{
             {home.dataFolder(), 0700}, {home.dataFolder() / "sessions.json", 0600},
             {home.dataFolder() / "groups.json", 0600}, {home.configHome() / "de.ostrel.quenmar", 0700}}) {
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
        EXPECT_EQ(info.st_mode & 0777, mode) << path;
    }
    EXPECT_NE(app->output().find("Ordner " + home.dataFolder().string() + " war für andere lesbar"), std::string::npos)
        << app->output();
}

// A confirmed hook report reaches the disk within a second: killed right
// after, the next start shows the title.
TEST_F(StoredData, AReportedTitleSurvivesAKill)
{
    start();
    const ChildResult started = quenmar({"new", "-d", "-c", folder.string()});
    ASSERT_EQ(started.exitStatus, 0) << started.output;
    const std::string key = started.output.substr(0, started.output.find('\n'));
    const ChildResult reported = quenmar({"status", "idle", "-t", key, "--title", "Gemeldeter Titel"});
    ASSERT_EQ(reported.exitStatus, 0) << reported.output;
    // Generous for a loaded machine; the write is due within a second.
    EXPECT_TRUE(quenmar::test::waitUntil(
        [&] { return file("sessions.json").find("Gemeldeter Titel") != std::string::npos; }, 10s));
    app->signal(SIGKILL);
    app->waitForExit(10s);
    start();
    EXPECT_NE(quenmar({"ls"}).output.find("Gemeldeter Titel"), std::string::npos) << quenmar({"ls"}).output;
}

// ---- the settings file

fs::path settingsFile(const quenmar::test::TempHome& home)
{
    return home.configHome() / "de.ostrel.quenmar" / "de.ostrel.quenmar.json";
}

// The files set aside in the settings folder.
std::vector<fs::path> setAside(const quenmar::test::TempHome& home)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(home.configHome() / "de.ostrel.quenmar")) {
        if (entry.path().filename().string().starts_with("de.ostrel.quenmar.corrupt-"))
            found.push_back(entry.path());
    }
    return found;
}

struct UnusableSettings {
    const char* name;
    std::function<void(const fs::path&)> make;
};
void PrintTo(const UnusableSettings& c, std::ostream* out) { *out << c.name; }

class UnusableSettingsFile : public StoredData, public ::testing::WithParamInterface<UnusableSettings> {};

// /dev/zero took 12 GB and never got ready, a FIFO never got ready, a
// 300 MB file took minutes. Now the start sets each aside whole and begins
// with the defaults.
TEST_P(UnusableSettingsFile, TheStartSetsItAsideAndUsesTheDefaults)
{
    fs::remove(settingsFile(home));
    GetParam().make(settingsFile(home));
    const auto began = std::chrono::steady_clock::now();
    start();
    std::cout << GetParam().name << ": ready after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count()
              << " ms\n";
    const std::vector<fs::path> asides = setAside(home);
    ASSERT_EQ(asides.size(), 1u) << app->output();
    EXPECT_NE(app->output().find(asides.front().filename().string()), std::string::npos) << app->output();
    // The new session's count is written once its changes pause.
    newSessionWritten("Eins");
    ASSERT_TRUE(fs::is_regular_file(settingsFile(home)));
    EXPECT_NE(quenmar::test::readFile(settingsFile(home)).find("helpShown"), std::string::npos);
    terminate();
    EXPECT_EQ(setAside(home), asides);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UnusableSettingsFile,
    ::testing::Values(UnusableSettings{"DevZero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
                      UnusableSettings{"Fifo", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }},
                      UnusableSettings{"Folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }},
                      UnusableSettings{"Huge",
                                       [](const fs::path& p) {
                                           quenmar::test::writeFile(p, R"({"helpShown": true, "pad": ")");
                                           fs::resize_file(p, 300'000'000);
                                       }}),
    [](const auto& info) { return std::string(info.param.name); });

// The user edits the settings by hand while the application runs (the file
// as it is, keys added), writing in place as editors do: an intact file is
// taken as it is, a broken one is kept aside whole; the application's next
// change never writes over either.
TEST_F(StoredData, SettingsEditedWhileRunningAreKept)
{
    start();
    newSessionWritten("Eins");
    QJsonObject edited = QJsonDocument::fromJson(QByteArray::fromStdString(quenmar::test::readFile(settingsFile(home))))
                             .object();
    edited.insert("checkForUpdates", false);
    edited.insert("colorTheme", "latte");
    for (int i = 0; i < 15; ++i)
        edited.insert(QStringLiteral("eigen.%1").arg(i), i);
    edited.insert("terminal.fontName", "Hack");
    quenmar::test::writeFile(settingsFile(home), QJsonDocument(edited).toJson().toStdString());
    newSessionWritten("Zwei");
    const std::string merged = quenmar::test::readFile(settingsFile(home));
    // The user's keys and the application's count of the new session.
    for (const char* kept : {"\"checkForUpdates\": false", "\"eigen.14\": 14", "\"colorTheme\": \"latte\"", "Hack",
                             "\"stats.sessions\": 2"})
        EXPECT_NE(merged.find(kept), std::string::npos) << kept << " in " << merged;

    const std::string broken = R"({"helpShown": true, "checkForUpdates": fals)";
    quenmar::test::writeFile(settingsFile(home), broken);
    newSessionWritten("Drei");
    const std::vector<fs::path> asides = setAside(home);
    ASSERT_EQ(asides.size(), 1u) << app->output();
    EXPECT_EQ(quenmar::test::readFile(asides.front()), broken);
    EXPECT_NE(app->output().find(asides.front().filename().string()), std::string::npos) << app->output();
    const std::string rewritten = quenmar::test::readFile(settingsFile(home));
    EXPECT_NE(rewritten.find("\"checkForUpdates\": false"), std::string::npos) << rewritten;
    EXPECT_NE(rewritten.find("\"eigen.14\": 14"), std::string::npos) << rewritten;
    EXPECT_NE(rewritten.find("\"stats.sessions\": 3"), std::string::npos) << rewritten;
    terminate();
}

// A settings change the full disk refused counted as written: quitting
// wrote nothing and said nothing. Now quitting tries once more and lists it
// with the other changes that are lost.
TEST_F(StoredData, QuittingSaysWhichSettingsCouldNotBeSaved)
{
    std::string whyNot;
    const auto settingsDisk = SmallDisk::mount(settingsFile(home).parent_path(), whyNot);
    if (!settingsDisk)
        GTEST_SKIP() << whyNot;
    quenmar::test::writeFile(settingsFile(home), R"({"helpShown":true})");
    start();
    newSessionWritten("Eins");
    settingsDisk->fill();
    newSession("Zwei");
    terminate();
    const std::string output = app->output();
    const std::size_t said =
        output.find("Speichern von de.ostrel.quenmar.json fehlgeschlagen: kein Platz mehr auf dem Datenträger (");
    ASSERT_NE(said, std::string::npos) << output;
    const std::string line = output.substr(said, output.find('\n', said) - said);
    EXPECT_NE(line.find("stats.sessions"), std::string::npos) << line;
    EXPECT_NE(line.find("diese Änderungen gehen beim Beenden verloren"), std::string::npos) << line;
}

// The settings file swapped, while the application runs, for a link to a
// file whose reading never returns (a hung network mount): the settings
// writer waited in it, and quitting waited for the writer beyond SIGTERM.
// Now the commands still answer, quitting waits a short while only, and
// the log says which changes did not reach the file.
TEST_F(StoredData, ASettingsFileThatNeverAnswersHoldsNeitherCommandsNorQuitting)
{
    start();
    std::string whyNot;
    const auto mount = quenmar::test::StalledMount::mount(home.root() / "netz", "einstellungen.json", whyNot);
    if (!mount)
        GTEST_SKIP() << whyNot;
    fs::remove(settingsFile(home));
    fs::create_symlink(mount->file(), settingsFile(home));
    // The count of a new session is the change the writer takes to the file.
    newSession("Eins");
    ASSERT_TRUE(quenmar::test::waitUntil([&] { return mount->reads() > 0; }, 30s)) << app->output();

    auto slowest = std::chrono::steady_clock::duration::zero();
    for (int i = 0; i < 5; ++i) {
        const auto began = std::chrono::steady_clock::now();
        const ChildResult listed = quenmar({"ls"});
        slowest = std::max(slowest, std::chrono::steady_clock::now() - began);
        EXPECT_EQ(listed.exitStatus, 0) << listed.output;
        EXPECT_NE(listed.output.find("Eins"), std::string::npos) << listed.output;
    }
    const auto asked = std::chrono::steady_clock::now();
    app->signal(SIGTERM);
    EXPECT_EQ(app->waitForExit(30s), 0) << app->output();
    const auto quitting = std::chrono::steady_clock::now() - asked;
    std::cout << "slowest ls " << std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count()
              << " ms, quit " << std::chrono::duration_cast<std::chrono::milliseconds>(quitting).count() << " ms\n";
    EXPECT_LT(slowest, 1s);
    EXPECT_LT(quitting, 5s);
    const std::string output = app->output();
    const std::size_t said = output.find("Speichern von de.ostrel.quenmar.json bleibt hängen (");
    ASSERT_NE(said, std::string::npos) << output;
    const std::string line = output.substr(said, output.find('\n', said) - said);
    EXPECT_NE(line.find("stats.sessions"), std::string::npos) << line;
    EXPECT_NE(line.find("diese Änderungen gehen beim Beenden verloren"), std::string::npos) << line;
}

// A folder where the profile's lock file should be once let a second
// instance run beside the first. Now the start ends with the reason.
TEST_F(StoredData, ALockThatIsAFolderStopsTheStart)
{
    fs::create_directories(home.dataFolder() / "quenmar.lock");
    AppProcess refused({}, home.root() / "refused.log");
    EXPECT_EQ(refused.waitForExit(30s), 1) << refused.output();
    EXPECT_NE(refused.output().find("quenmar: Die Sperrdatei " + (home.dataFolder() / "quenmar.lock").string() +
                                    " lässt sich nicht öffnen (ist ein Ordner). Quenmar startet nicht"),
              std::string::npos)
        << refused.output();
    EXPECT_FALSE(fs::exists(home.dataFolder() / "quenmar.sock"));
}

}  // namespace
