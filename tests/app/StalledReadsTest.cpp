// The user's files on a mount that stopped answering: an ssh include and
// Pi's settings whose reads never return. Twelve `ssh-hosts` once took every
// worker of the pool the session list writes with, so that nothing else was
// answered and SIGTERM did not end the application; the agent picker waited
// on the main thread. Now the reads wait on a pool of their own, as many as
// it takes and no more, the rest are told at once that it is busy, every
// other command answers, and the application quits without them.
#include "ShownApp.h"

#include "core/ControlLine.h"
#include "core/ControlRequest.h"
#include "core/ControlResponse.h"
#include "core/FileText.h"
#include "platform/WaitingPools.h"
#include "support/RawSocket.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace quenmar::test;

namespace {

using Clock = std::chrono::steady_clock;

long long ms(Clock::duration duration)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

// Threads of the process that wait at the stand-in for the hung mount: it
// holds them in opening its FIFO, for whose writer they wait.
int stalledReads(int pid)
{
    int stalled = 0;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::error_code gone;
        if (fs::exists(task.path() / "wchan", gone) && readFile(task.path() / "wchan") == "wait_for_partner")
            ++stalled;
    }
    return stalled;
}

// One request sent; the answer is read later, or never.
class Asked {
public:
    Asked(const fs::path& socket, const std::vector<std::string>& words, const std::string& cwd)
        : m_fd(connectUnixSocket(socket.string())), m_began(Clock::now())
    {
        quenmar::writeControlLine(m_fd, quenmar::ControlRequest{words, cwd}.encode());
    }
    ~Asked() { ::close(m_fd); }
    Asked(const Asked&) = delete;
    Asked& operator=(const Asked&) = delete;

    // The answer when one comes within `limit`.
    std::optional<quenmar::ControlResponse> answer(std::chrono::milliseconds limit)
    {
        pollfd ready{m_fd, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(limit.count())) != 1)
            return std::nullopt;
        m_took = Clock::now() - m_began;
        const timeval most{10, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &most, sizeof most);
        const auto line = quenmar::readControlLine(m_fd);
        if (!line)
            return std::nullopt;
        const auto decoded = quenmar::ControlResponse::decode(*line);
        return decoded ? std::optional(*decoded) : std::nullopt;
    }
    Clock::duration took() const { return m_took; }
    int fd() const { return m_fd; }

private:
    int m_fd;
    Clock::time_point m_began;
    Clock::duration m_took{};
};

class StalledReads : public ShownApp {
protected:
    void SetUp() override
    {
        ShownApp::SetUp();
        fs::create_directories(project);
        // A session's shell that ends on the hang-up, so that quitting has
        // no session to wait for.
        writeFile(shell, "#!/bin/sh\n"
                         "if [ $# -gt 0 ]; then exec /bin/sh \"$@\"; fi\n"
                         "echo $$ > '" + shellPid.string() + "'\n"
                         "exec sleep 1000\n");
    }

    // Reads of the files below `folder` never return in the application
    // started next.
    void stallReadsBelow(const fs::path& folder)
    {
        fs::create_directories(folder);
        ASSERT_EQ(::mkfifo((folder / ".stall").c_str(), 0600), 0);
        m_stalled = std::make_unique<ScopedEnvironment>(
            std::map<std::string, std::string>{{quenmar::stalledFolderVariable, folder.string()}});
    }

    fs::path socket() const { return home.dataFolder() / "quenmar.sock"; }

    // A command answered within `limit`, successfully.
    void answersWithin(const std::vector<std::string>& words, std::chrono::milliseconds limit)
    {
        Asked asked(socket(), words, project.string());
        const auto answer = asked.answer(limit);
        ASSERT_TRUE(answer) << words.front() << " got no answer within " << limit.count() << " ms";
        std::cout << words.front() << " answered after " << ms(asked.took()) << " ms\n";
        EXPECT_EQ(answer->status, 0) << words.front() << ": " << answer->standardError;
    }

    // SIGTERM ends the application within 5 s, whatever still waits on the mount.
    void quitsWithin5Seconds(AppProcess& app)
    {
        const auto asked = Clock::now();
        app.signal(SIGTERM);
        EXPECT_EQ(app.waitForExit(5s), 0) << app.output();
        std::cout << "quit after " << ms(Clock::now() - asked) << " ms\n";
    }

    fs::path project = home.root() / "projekt";

private:
    std::unique_ptr<ScopedEnvironment> m_stalled;
};

TEST_F(StalledReads, SshIncludesThatNeverAnswerHoldNeitherTheSocketNorTheQuit)
{
    const fs::path mount = home.root() / "haengt";
    stallReadsBelow(mount);
    writeFile(home.home() / ".ssh/config", "Host eins\nInclude " + (mount / "hosts").string() + "\nHost zwei\n");
    writeFile(mount / "hosts", "Host drei\n");
    showShellSession(false);
    AppProcess app({}, log("app"));
    ASSERT_TRUE(waitForShell()) << app.output();
    ASSERT_TRUE(waitForSocket()) << app.output();

    std::vector<std::unique_ptr<Asked>> hosts;
    for (int i = 0; i < 20; ++i)
        hosts.push_back(std::make_unique<Asked>(socket(), std::vector<std::string>{"ssh-hosts"}, project.string()));
    // Those beyond the reads the pool takes are told at once that it is busy.
    std::vector<pollfd> waiting;
    for (const auto& asked : hosts)
        waiting.push_back({asked->fd(), POLLIN, 0});
    int busy = 0;
    const auto deadline = Clock::now() + 2s;
    while (busy < 20 - quenmar::userFileReads && Clock::now() < deadline) {
        if (::poll(waiting.data(), waiting.size(), static_cast<int>(ms(deadline - Clock::now()))) <= 0)
            break;
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            if (waiting[i].fd < 0 || !(waiting[i].revents & POLLIN))
                continue;
            waiting[i].fd = -1;
            const auto answer = hosts[i]->answer(0ms);
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->status, 1);
            EXPECT_NE(answer->standardError.find("Quenmar ist beschäftigt: 8 Dateien werden noch gelesen"),
                      std::string::npos)
                << answer->standardError;
            ++busy;
        }
    }
    EXPECT_EQ(busy, 20 - quenmar::userFileReads);
    EXPECT_TRUE(waitUntil([&] { return stalledReads(app.pid()) == quenmar::userFileReads / 2; }, 10s))
        << stalledReads(app.pid()) << " reads wait at the mount";

    answersWithin({"rename", "-t", "shell-1", "umbenannt"}, 2s);
    answersWithin({"new", "-d", "-c", project.string()}, 2s);
    answersWithin({"capture", "-t", "shell-1"}, 2s);
    // What a hook reports.
    answersWithin({"status", "waiting", "-t", "shell-1", "--waiting-for", "Bash"}, 2s);
    answersWithin({"ls"}, 1s);
    quitsWithin5Seconds(app);
}

// Ctrl+Shift+Return asks which agent starts in the focused session's folder;
// the Pi row names Pi's own default model from its settings.
TEST_F(StalledReads, PisSettingsThatNeverAnswerHoldNeitherTheWindowNorTheQuit)
{
    writeFile(home.home() / ".pi/agent/settings.json", R"({"defaultModel":"qwen3"})");
    writeFile(home.home() / ".local/bin/pi", "#!/bin/sh\nexec sleep 1000\n");
    ::chmod((home.home() / ".local/bin/pi").c_str(), 0700);
    stallReadsBelow(home.home() / ".pi");
    installClaude();
    writeFile(home.dataFolder() / "sessions.json", R"([{"id":"shell-1","cwd":")" + project.string() +
                                                      R"(","startedAt":1700000000,"sessionId":"","name":"shell"}])");
    // No notice of what is new takes the keys.
    writeSettings(R"({"workspace.selected":["shell-1"],"helpShown":true,"ask.quit":false,)"
                  R"("whatsNew.lastVersion":")" QUENMAR_VERSION R"(",)"
                  R"("local.feature.piSession.enabled":true,"local.feature.piSession.model":"pi"})");
    AppProcess app({}, log("app"));
    ASSERT_TRUE(waitForShell()) << app.output();
    ASSERT_TRUE(waitForSocket()) << app.output();
    std::vector<std::string> windows;
    ASSERT_TRUE(waitUntil([&] { return !(windows = windowsOf(app.pid())).empty(); }, 20s));

    x("xdotool mousemove --window " + windows.front() + " 700 450 click 1 key ctrl+shift+Return");
    ASSERT_TRUE(waitUntil([&] { return stalledReads(app.pid()) == 1; }, 20s)) << app.output();
    answersWithin({"ls"}, 1s);
    quitsWithin5Seconds(app);
}

}  // namespace
