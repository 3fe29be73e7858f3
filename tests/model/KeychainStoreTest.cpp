/*
 * Runs the keychain store against a keyring that the fixture starts on its own session bus under a
 * temporary home, and blocks on the returned futures so that steps follow one another. The
 * command-line test runs a scanner thread beside real writes and reads its flags once that thread
 * is joined. The last test needs no keyring: it hands the store a shell script that hangs, then
 * checks that the global thread pool still runs work. It ends by releasing the script through a
 * stop file and signals.
 */
#include "model/KeychainStore.h"
#include "support/BackgroundProcess.h"
#include "support/SessionBus.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

using quenmar::KeychainStore;

namespace {

const QString service = QStringLiteral("de.ostrel.quenmar.account");

class KeychainStoreTest : public ::testing::Test {
protected:
    void SetUp() override { bus.startKeyring(); }

    // result() blocks until the operation has finished, so a read placed after a write sees what
    // that write left.
    std::optional<QString> read(const QString& account) { return store.read(service, account).result(); }
    bool write(const QString& account, const QString& secret) { return store.write(service, account, secret).result(); }

    // Order matters: the bus is built from the home's path, and destruction runs backwards, so the
    // store goes first and the directory last.
    quenmar::test::TempHome home;
    quenmar::test::SessionBus bus{home.root()};
    KeychainStore store;
};

TEST_F(KeychainStoreTest, WritesReadsAndReplaces)
{
    // Non-ASCII text, a character outside the 16-bit range, quotes and a dollar sign would come
    // back changed if any step lost the encoding or let a shell expand the text.
    const QString secret = QStringLiteral("Grüße, Schlüssel € ‽ 🔑 \"quoted\" $HOME");
    EXPECT_TRUE(write(QStringLiteral("alice"), secret));
    EXPECT_EQ(read(QStringLiteral("alice")), secret);
    // Without an account the lookup goes by service alone. Alice's is the only item written so
    // far, so the answer is unambiguous; after bob is added it would not be.
    EXPECT_EQ(store.read(service, std::nullopt).result(), secret);

    EXPECT_TRUE(write(QStringLiteral("alice"), QStringLiteral("second")));
    EXPECT_EQ(read(QStringLiteral("alice")), QStringLiteral("second"));

    // Surrounding whitespace does not survive the round trip, so a secret that needs it cannot be
    // kept this way.
    EXPECT_TRUE(write(QStringLiteral("bob"), QStringLiteral("  padded\n")));
    EXPECT_EQ(read(QStringLiteral("bob")), QStringLiteral("padded"));
    EXPECT_EQ(read(QStringLiteral("alice")), QStringLiteral("second"));
}

TEST_F(KeychainStoreTest, MissingOrBlankItemsReadAsNone)
{
    EXPECT_EQ(read(QStringLiteral("nobody")), std::nullopt);
    // Removing an absent item yields nothing to compare; the call only has to finish.
    store.remove(service, QStringLiteral("nobody")).waitForFinished();

    // The write itself succeeds, but nothing is left after trimming, and that reads as no item
    // instead of an empty secret.
    ASSERT_TRUE(write(QStringLiteral("blank"), QStringLiteral(" \n\t")));
    EXPECT_EQ(read(QStringLiteral("blank")), std::nullopt);

    ASSERT_TRUE(write(QStringLiteral("carol"), QStringLiteral("kept")));
    ASSERT_TRUE(write(QStringLiteral("dave"), QStringLiteral("gone soon")));
    store.remove(service, QStringLiteral("dave")).waitForFinished();
    EXPECT_EQ(read(QStringLiteral("dave")), std::nullopt);
    EXPECT_EQ(read(QStringLiteral("carol")), QStringLiteral("kept"));
}

TEST_F(KeychainStoreTest, AToolThatCannotStartGivesNothing)
{
    // A failed start arrives through the normal results: no value, false, or just a finished
    // future. Callers need no separate error path.
    const KeychainStore broken(QStringLiteral("/no/such/secret-tool"));
    EXPECT_EQ(broken.read(service, QStringLiteral("alice")).result(), std::nullopt);
    EXPECT_FALSE(broken.write(service, QStringLiteral("alice"), QStringLiteral("x")).result());
    broken.remove(service, QStringLiteral("alice")).waitForFinished();
}

// Every command line on the machine, read as fast as /proc allows.
class CommandLineScanner {
public:
    explicit CommandLineScanner(std::string secret) : m_secret(std::move(secret)), m_thread([this] { scan(); }) {}
    // Joining here covers a test that returns early from a failed ASSERT; destroying a thread that
    // is still joinable would end the process.
    ~CommandLineScanner() { stop(); }
    void stop()
    {
        m_stop = true;
        // After the first join the thread is no longer joinable, so the destructor may call this
        // again after an explicit stop.
        if (m_thread.joinable())
            m_thread.join();
    }
    bool sawTool() const { return m_sawTool; }
    bool sawSecret() const { return m_sawSecret; }

private:
    void scan()
    {
        while (!m_stop) {
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
                const std::string name = entry.path().filename().string();
                // Process directories have purely numeric names: "1234" is read, "self" is
                // skipped.
                if (name.find_first_not_of("0123456789") != std::string::npos)
                    continue;
                const std::string commandLine = quenmar::test::readProcessFile(entry.path() / "cmdline");
                // Arguments in cmdline are separated by NUL bytes, not spaces, so the two words
                // are searched for separately; "secret-tool store" as one string would not match.
                if (commandLine.find("secret-tool") != std::string::npos &&
                    commandLine.find("store") != std::string::npos)
                    m_sawTool = true;
                // Checked for every process, not just the tool, so a wrapper or helper that
                // carried the secret would count too.
                if (commandLine.find(m_secret) != std::string::npos)
                    m_sawSecret = true;
            }
        }
    }

    std::string m_secret;
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_sawTool = false;
    std::atomic<bool> m_sawSecret = false;
    // Declared last because the thread starts in the initializer list and uses the secret and the
    // flags at once; they must be constructed before it.
    std::thread m_thread;
};

TEST_F(KeychainStoreTest, TheSecretNeverShowsOnACommandLine)
{
    const QString secret = QStringLiteral("tölpel-7f3a9c1e-geheim");
    CommandLineScanner scanner(secret.toStdString());
    // A write is over in a few milliseconds; repeat it until the scanner has
    // caught the tool running at least once.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!scanner.sawTool() && std::chrono::steady_clock::now() < giveUp)
        ASSERT_TRUE(write(QStringLiteral("alice"), secret));
    scanner.stop();

    // Without a sighting of the tool, not having seen the secret would prove nothing.
    ASSERT_TRUE(scanner.sawTool());
    EXPECT_FALSE(scanner.sawSecret());
    EXPECT_EQ(read(QStringLiteral("alice")), secret);
}

// A keyring waiting on a prompt nobody answers: its tool holds a thread
// for up to a minute per operation. Those threads are the keyring's own;
// the global pool, which the status pass and the file reads need, stays
// free.
TEST(KeychainStoreWaiting, AToolThatNeverAnswersLeavesTheGlobalPoolFree)
{
    quenmar::test::TempHome home;
    const auto tool = home.root() / "secret-tool";
    const auto started = home.root() / "started";
    const auto stop = home.root() / "stop";
    // While the stop file is absent, the script records its process id and then execs sleep, which
    // keeps that id, so killing the recorded id ends the sleeping process itself. Once the file
    // exists, new runs exit with 1 straight away.
    quenmar::test::writeFile(tool, "#!/bin/sh\n[ -e '" + stop.string() + "' ] && exit 1\necho $$ >> '" +
                                       started.string() + "'\nexec sleep 1000\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    const KeychainStore stuck(QString::fromStdString(tool.string()));
    QList<QFuture<bool>> writes;
    // Twice the pool's limit, for example 16 writes for 8 threads, would occupy every global
    // thread if the store ran its work there.
    for (int i = 0; i < 2 * QThreadPool::globalInstance()->maxThreadCount(); ++i)
        writes.append(stuck.write(service, QStringLiteral("a%1").arg(i), QStringLiteral("geheim")));
    ASSERT_TRUE(quenmar::test::waitUntil([&] {
        return std::filesystem::exists(started) && !quenmar::test::readFile(started).empty();
    }));

    // Well within the minute a tool may take.
    std::atomic<bool> ran = false;
    QThreadPool::globalInstance()->start([&ran] { ran = true; });
    EXPECT_TRUE(quenmar::test::waitUntil([&] { return ran.load(); }, std::chrono::seconds(20)));
    for (const QFuture<bool>& write : writes)
        EXPECT_FALSE(write.isFinished());

    // Must come before the killing: writes still queued then start a script that exits at once
    // instead of another sleeper.
    quenmar::test::writeFile(stop, "");
    // Reads the ids afresh on each poll, because a script that passed its stop check earlier may
    // add its id after the previous pass.
    const auto allEnded = [&] {
        std::istringstream pids(quenmar::test::readFile(started));
        for (int pid; pids >> pid;)
            ::kill(pid, SIGKILL);
        return std::ranges::all_of(writes, [](const QFuture<bool>& write) { return write.isFinished(); });
    };
    EXPECT_TRUE(quenmar::test::waitUntil(allEnded, std::chrono::seconds(30)));
    for (QFuture<bool>& write : writes)
        EXPECT_FALSE(write.result());
}

}  // namespace
