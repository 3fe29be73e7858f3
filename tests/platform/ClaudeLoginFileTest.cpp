/*
 * Checks how ClaudeLoginFile reads and writes the text of .credentials.json in a folder given to
 * it. Each test starts with a temporary home in which that folder does not exist yet, puts files,
 * links or modes there directly, and then goes through the login object. read() and write() hand
 * back something whose result() is asked, readNow() and writeNow() answer directly. The cases
 * cover absent and unsuitable files, permissions, leftovers, reading while another thread writes,
 * and a folder that cannot be made.
 */
#include "platform/ClaudeLoginFile.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using quenmar::ClaudeLoginFile;
using quenmar::test::TempHome;
using quenmar::test::writeFile;

namespace {

// The mask keeps the set-id and sticky bits along with the access bits, so an unexpected one of
// those fails the comparison too.
fs::perms modeOf(const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; }

class ClaudeLoginFileTest : public ::testing::Test {
protected:
    // Has to stay the first member: the folder, the file and the login are initialised from it in
    // the order of declaration.
    TempHome home;
    fs::path folder = home.home() / ".claude";
    fs::path file = folder / ".credentials.json";
    ClaudeLoginFile login{QString::fromStdString((home.home() / ".claude").string())};
};

TEST_F(ClaudeLoginFileTest, MissingFileOrFolderReadsAsNothing)
{
    EXPECT_EQ(login.read().result(), std::nullopt);
    fs::create_directories(folder);
    EXPECT_EQ(login.read().result(), std::nullopt);
    writeFile(file, " \n");
    EXPECT_EQ(login.readNow(), std::nullopt) << "blank text";
}

// Each hostile stand-in is refused at once, logged, and reads as no login.
TEST_F(ClaudeLoginFileTest, AnythingButASmallRegularFileReadsAsNoLogin)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"link to /dev/zero", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); }},
        {"FIFO without a writer", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"folder", [](const fs::path& at) { fs::create_directory(at); }},
        {"over 1 MiB", [](const fs::path& at) {
             // Well-formed JSON with a token of 1,048,576 letters, so its size is the one thing
             // that sets it apart from a login.
             writeFile(at, "{\"claudeAiOauth\":{\"accessToken\":\"" + std::string(1 << 20, 'a') + "\"}}");
         }},
    };
    fs::create_directories(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(file);
        c.make(file);
        quenmar::test::LogCapture log;
        // Read on another thread, so that a read which blocks can be noticed after 60 seconds.
        auto reading = std::async(std::launch::async, [this] { return login.readNow(); });
        if (reading.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            // Free the blocked reader before failing, so the test ends.
            const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
            // A non-blocking open for writing succeeds on a FIFO once a reader has it open.
            // Closing it again gives that reader its end of file; without this, the future's
            // destructor would wait for the thread for ever.
            if (writer >= 0)
                ::close(writer);
            ADD_FAILURE() << "the read blocked";
            continue;
        }
        EXPECT_EQ(reading.get(), std::nullopt);
        EXPECT_EQ(log.count("keine Anmeldung"), 1);
    }
    fs::remove_all(file);
    // 1,048,574 blanks and the two braces make 1,048,576 bytes. The braces are needed because
    // blank text alone reads as nothing.
    writeFile(file, std::string((1 << 20) - 2, ' ') + "{}");
    EXPECT_EQ(login.readNow()->size(), 1 << 20) << "exactly 1 MiB still reads";
}

TEST_F(ClaudeLoginFileTest, WritesAreWholeAndPrivate)
{
    ASSERT_TRUE(login.write(QStringLiteral("{\"claudeAiOauth\":{}}")).result());
    EXPECT_EQ(modeOf(folder), fs::perms::owner_all) << "a missing folder is made 0700";
    EXPECT_EQ(modeOf(file), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(login.readNow(), QStringLiteral("{\"claudeAiOauth\":{}}"));

    // Widens the file to 0644 by hand, since the first write left it at 0600.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    ASSERT_TRUE(login.writeNow(QStringLiteral("zweiter Text € 🔑")));
    EXPECT_EQ(modeOf(file), fs::perms::owner_read | fs::perms::owner_write) << "also over a 0644 file";
    EXPECT_EQ(login.readNow(), QStringLiteral("zweiter Text € 🔑"));

    // A temporary file left by a crash is neither read nor in the way.
    writeFile(folder / ".credentials.json.new-abcdef", "half");
    ASSERT_TRUE(login.writeNow(QStringLiteral("dritter")));
    EXPECT_EQ(login.readNow(), QStringLiteral("dritter"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++entries;
    // The two are the file itself and the leftover planted above, which the write did not clear
    // away.
    EXPECT_EQ(entries, 2u) << "each write leaves only the file itself";
}

TEST_F(ClaudeLoginFileTest, AReaderOnlyEverSeesAWholeText)
{
    // Texts of different letters and lengths: a cut or mixed read equals neither of them.
    const QString first = QString(300'000, u'a');
    const QString second = QString(200'000, u'b');
    ASSERT_TRUE(login.writeNow(first));
    std::atomic<bool> stop = false;
    std::atomic<int> torn = 0, reads = 0;
    std::thread reader([&] {
        while (!stop) {
            const auto text = login.readNow();
            ++reads;
            // A missing text counts as torn as well, for the first one was in place before the
            // reader started.
            if (!text || (*text != first && *text != second))
                ++torn;
        }
    });
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(login.writeNow(i % 2 ? first : second));
    stop = true;
    reader.join();
    // Without a single read, zero torn ones would prove nothing.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(torn.load(), 0);
}

TEST_F(ClaudeLoginFileTest, AWriteThatCannotPlaceItsFileFails)
{
    writeFile(home.home() / "blocked", "a file where the folder should be");
    ClaudeLoginFile blocked(QString::fromStdString((home.home() / "blocked").string()));
    EXPECT_FALSE(blocked.writeNow(QStringLiteral("x")));
    // The file in the folder's place must survive the failed write unchanged.
    EXPECT_EQ(quenmar::test::readFile(home.home() / "blocked"), "a file where the folder should be");
}

}  // namespace
