// The control socket's server: its file, its framing, its time limit and who
// may talk to it, with real sockets and the Qt event loop running the handler.
#include "control/ControlServer.h"
#include "core/ControlLine.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quenmar::ControlRequest;
using quenmar::ControlResponse;
using quenmar::ControlServer;

namespace {

struct Seen {
    ControlRequest request;
    std::int32_t pid = 0;
};

// A server whose handler records each request and answers "erhalten".
class RecordingServer {
public:
    explicit RecordingServer(std::string path)
        : server(std::move(path), [this](const ControlRequest& request, std::int32_t pid, ControlServer::Reply reply) {
              seen.push_back({request, pid});
              reply(ControlResponse::ok("erhalten"));
          })
    {
    }
    ControlServer server;
    std::vector<Seen> seen;
};

int connectTo(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends the pieces with a pause between them, half-closes when asked, and
// returns all bytes of the reply; the event loop runs meanwhile so the
// handler can answer.
std::string exchange(const std::string& path, std::vector<std::string> pieces, bool halfClose)
{
    auto reply = std::async(std::launch::async, [&] {
        const int fd = connectTo(path);
        if (fd < 0)
            return std::string("<keine Verbindung>");
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                std::this_thread::sleep_for(50ms);
            quenmar::writeControlLine(fd, pieces[i]);
        }
        if (halfClose)
            ::shutdown(fd, SHUT_WR);
        std::string bytes;
        char buffer[4096];
        ssize_t count;
        while ((count = ::read(fd, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<std::size_t>(count));
        ::close(fd);
        return bytes;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return reply.wait_for(0s) == std::future_status::ready; }, 15000));
    return reply.get();
}

TEST(ControlServer, StartReplacesAStaleFileAndMakesAPrivateSocket)
{
    quenmar::test::TempHome home;
    const fs::path folder = home.root() / "neu/daten";
    const std::string path = (folder / "quenmar.sock").string();
    fs::create_directories(folder);
    std::ofstream(path) << "vom letzten Absturz";
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);

    RecordingServer recording(path);
    ASSERT_TRUE(recording.server.start());
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // A folder it has to make is for this user alone.
    const fs::path fresh = home.root() / "frisch/ordner";
    RecordingServer second((fresh / "quenmar.sock").string());
    ASSERT_TRUE(second.server.start());
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(ControlServer, SocketPathsUpTo103BytesAreAccepted)
{
    quenmar::test::TempHome home;
    const std::string base = (home.root() / "s").string() + "/";
    ASSERT_LT(base.size(), 90u);
    const std::string fits = base + std::string(103 - base.size(), 'a');
    const std::string tooLong = base + std::string(104 - base.size(), 'b');

    RecordingServer accepted(fits);
    EXPECT_TRUE(accepted.server.start());
    EXPECT_TRUE(fs::exists(fits));

    RecordingServer refused(tooLong);
    const auto started = refused.server.start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().message, "Socket-Pfad zu lang: " + tooLong);
    EXPECT_FALSE(fs::exists(tooLong));
}

struct FramingCase {
    const char* name;
    std::vector<std::string> pieces;
    bool halfClose;
};

void PrintTo(const FramingCase& c, std::ostream* out)
{
    *out << c.name;
}

class Framing : public ::testing::TestWithParam<FramingCase> {};

TEST_P(Framing, TheRequestReachesTheHandlerAndTheReplyComesBack)
{
    quenmar::test::TempHome home;
    const std::string path = (home.root() / "quenmar.sock").string();
    RecordingServer recording(path);
    ASSERT_TRUE(recording.server.start());

    const std::string reply = exchange(path, GetParam().pieces, GetParam().halfClose);
    EXPECT_EQ(reply, R"({"status":0,"stdout":"erhalten\n","stderr":""})" "\n");
    ASSERT_EQ(recording.seen.size(), 1u);
    EXPECT_EQ(recording.seen[0].request,
              (ControlRequest{{"status", "idle", "--session-id", "x"}, "/tmp/projekt", "claude-1"}));
    EXPECT_EQ(recording.seen[0].pid, ::getpid());
}

INSTANTIATE_TEST_SUITE_P(
    Requests, Framing,
    ::testing::Values(
        FramingCase{"one_write",
                    {R"({"argv":["status","idle","--session-id","x"],"cwd":"/tmp/projekt","caller":"claude-1"})" "\n"},
                    false},
        FramingCase{"split_over_writes",
                    {R"({"argv":["status","idle",)", R"("--session-id","x"],"cwd":"\/tmp\/projekt",)",
                     R"("caller":"claude-1"})" "\n"},
                    false},
        FramingCase{"half_closed_without_newline",
                    {R"({"caller":"claude-1","cwd":"/tmp/projekt","argv":["status","idle","--session-id","x"]})"},
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ControlServer, WhatIsNoRequestGetsTheFixedReply)
{
    quenmar::test::TempHome home;
    const std::string path = (home.root() / "quenmar.sock").string();
    RecordingServer recording(path);
    ASSERT_TRUE(recording.server.start());
    const std::string invalid = R"({"status":1,"stdout":"","stderr":"quenmar: ungültige Anfrage\n"})" "\n";

    EXPECT_EQ(exchange(path, {"{\"argv\":[\"ls\"]}\n"}, false), invalid);
    EXPECT_EQ(exchange(path, {"\n"}, false), invalid);
    // A peer that sends nothing is cut off by the receive limit.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(exchange(path, {}, false), invalid);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 4900ms);
    EXPECT_TRUE(recording.seen.empty());
}

TEST(ControlServer, AnotherUsersConnectionGetsNothing)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "switching to another user needs root";
    // A folder and socket the other user can reach, so that only the peer
    // check stands in its way.
    char folderName[] = "/tmp/quenmar-peer-XXXXXX";
    ASSERT_NE(::mkdtemp(folderName), nullptr);
    const fs::path folder(folderName);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    const std::string path = (folder / "quenmar.sock").string();
    RecordingServer recording(path);
    ASSERT_TRUE(recording.server.start());
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);

    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        const int fd = connectTo(path);
        if (fd < 0)
            ::_exit(11);
        quenmar::writeControlLine(fd, R"({"argv":["ls"],"cwd":"/"})" "\n");
        ::shutdown(fd, SHUT_WR);
        char byte;
        // Closed unread, the connection may end in a reset rather than an end.
        ::_exit(::read(fd, &byte, 1) <= 0 ? 0 : 12);
    }
    int status = -1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 10000));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no switch, 11: no connection, 12: got a reply";
    QTest::qWait(50);
    EXPECT_TRUE(recording.seen.empty());
    recording.server.stop();
    fs::remove_all(folder);
}

TEST(ControlServer, StopRemovesTheSocket)
{
    quenmar::test::TempHome home;
    const std::string path = (home.root() / "quenmar.sock").string();
    RecordingServer recording(path);
    ASSERT_TRUE(recording.server.start());
    recording.server.stop();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(connectTo(path), -1);
}

TEST(ControlServer, StopDoesNotWaitForASilentPeer)
{
    quenmar::test::TempHome home;
    const std::string path = (home.root() / "quenmar.sock").string();
    RecordingServer recording(path);
    ASSERT_TRUE(recording.server.start());
    const int silent = connectTo(path);
    ASSERT_GE(silent, 0);
    std::this_thread::sleep_for(100ms);
    const auto started = std::chrono::steady_clock::now();
    recording.server.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    ::close(silent);
}

TEST(ControlServer, AReplyGivenLaterStillArrives)
{
    quenmar::test::TempHome home;
    const std::string path = (home.root() / "quenmar.sock").string();
    ControlServer server(path, [](const ControlRequest&, std::int32_t, ControlServer::Reply reply) {
        QTimer::singleShot(100, [reply] { reply(ControlResponse{3, "später", "ja"}); });
    });
    ASSERT_TRUE(server.start());
    EXPECT_EQ(exchange(path, {R"({"argv":["ls"],"cwd":"/"})" "\n"}, true),
              R"({"status":3,"stdout":"später","stderr":"ja"})" "\n");
}

}  // namespace
