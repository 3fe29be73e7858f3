// A background picture the application cannot read at once, stored in the
// settings and so met at every start: a FIFO nobody writes to, or one whose
// writer is slow. The window comes up, the socket answers, SIGTERM ends the
// application, and the log says which file could not be used.
#include "AppProcess.h"

#include "core/FileText.h"

#include "support/BackgroundProcess.h"
#include "support/ChildRun.h"
#include "support/Fixtures.h"
#include "support/SessionBus.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quenmar::test::AppProcess;
using quenmar::test::ChildResult;
using quenmar::test::waitUntil;

namespace {

class BackgroundPicture : public ::testing::Test {
protected:
    ChildResult quenmar(const char* word, std::chrono::milliseconds limit) const
    {
        return quenmar::test::runChild({(quenmar::test::binaryFolder() / "quenmar").string(), word}, limit);
    }

    // Starts the application on a FIFO as its picture, with a writer that
    // never writes or none, and ends it.
    void startAndEnd(bool writer)
    {
        const fs::path fifo = home.root() / "picture.fifo";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const int written = writer ? ::open(fifo.c_str(), O_RDWR | O_CLOEXEC) : -1;
        startAndEnd(fifo, "keine gewöhnliche Datei");
        if (written >= 0)
            ::close(written);
    }

    // Starts the application on `picture`, sees the notice that names it
    // for `reason`, and ends it.
    void startAndEnd(const fs::path& picture, const std::string& reason)
    {
        quenmar::test::writeFile(home.configHome() / "de.ostrel.quenmar" / "de.ostrel.quenmar.json",
                                 R"({"helpShown":true,"workspace.backgroundImage":")" + picture.string() + R"("})");
        AppProcess app({}, home.root() / "app.log");
        // Before the socket is there the client would start an instance of its own.
        ASSERT_TRUE(waitUntil([&] { return fs::exists(home.dataFolder() / "quenmar.sock"); }, 60s)) << app.output();
        ASSERT_TRUE(waitUntil([&] { return quenmar("ls", 30s).exitStatus == 0; }, 60s)) << app.output();
        const ChildResult listed = quenmar("ls", 1s);
        EXPECT_EQ(listed.exitStatus, 0) << "the window painted, the socket answers within a second: "
                                        << listed.output;
        const std::string notice = "Hintergrundbild „" + picture.string() + "“ nicht verwendbar: " + reason;
        EXPECT_TRUE(waitUntil([&] { return app.output().find(notice) != std::string::npos; }, 30s)) << app.output();
        app.signal(SIGTERM);
        EXPECT_EQ(app.waitForExit(5s), 0) << app.output();
    }

    quenmar::test::TempHome home;
    quenmar::test::SessionBus bus{home.root()};
};

TEST_F(BackgroundPicture, AFifoWithoutWriterNeverHoldsTheApplication)
{
    startAndEnd(false);
}

TEST_F(BackgroundPicture, AFifoWrittenSlowlyNeverHoldsTheApplication)
{
    startAndEnd(true);
}

// A picture on a mount that stopped answering: its read never ends, and
// the notice comes all the same after a few seconds.
TEST_F(BackgroundPicture, APictureWhoseReadNeverEndsIsNamedAfterAWhile)
{
    const fs::path mount = home.root() / "haengt";
    fs::create_directories(mount);
    ASSERT_EQ(::mkfifo((mount / ".stall").c_str(), 0600), 0);
    quenmar::test::writeFile(mount / "bild.png", "");
    const quenmar::test::ScopedEnvironment stalled({{quenmar::stalledFolderVariable, mount.string()}});
    startAndEnd(mount / "bild.png", "keine Antwort nach 3 s");
}

}  // namespace
