// The control socket's server: its file, its framing, its time limit and who
// may talk to it, with real sockets and the Qt event loop running the handler.
#include "control/ControlServer.h"
#include "core/ControlLine.h"
#include "support/QtPrint.h"
#include "support/RawSocket.h"
#include "support/TempHome.h"

#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

// What the handler was given for one request: the parsed line and the process id the server
// reports for the peer.
struct Seen {
    ControlRequest request;
    std::int32_t pid = 0;
};

// A server whose handler records each request and answers "erhalten".
class RecordingServer {
public:
    // The handler captures this, so an object of this class must stay where it was built for as
    // long as its server can call back.
    explicit RecordingServer(std::string path)
        : server(std::move(path), [this](const ControlRequest& request, std::int32_t pid, ControlServer::Reply reply) {
              seen.push_back({request, pid});
              // ok() ends the text with a newline, which is why the tests expect "erhalten\n"
              // inside the reply's stdout.
              reply(ControlResponse::ok("erhalten"));
          })
    {
    }
    ControlServer server;
    std::vector<Seen> seen;
};


// Sends the pieces with a pause between them, half-closes when asked, and
// returns all bytes of the reply; the event loop runs meanwhile so the
// handler can answer.
std::string exchange(const std::string& path, std::vector<std::string> pieces, bool halfClose)
{
    // The client blocks in read, so it needs its own thread: on the test's thread it would stop
    // the event loop that runs the handler. It borrows path and pieces by reference, which holds
    // because get() waits for it before they go.
    auto reply = std::async(std::launch::async, [&] {
        const int fd = quenmar::test::connectUnixSocket(path);
        if (fd < 0)
            return std::string("<keine Verbindung>");
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // The pause lets the server read one piece before the next is sent; without it the
            // pieces could arrive as a single read and the split would go untested.
            if (i > 0)
                std::this_thread::sleep_for(50ms);
            // Pieces go out as they are, so a request that is to end with a newline must carry it
            // in its last piece.
            quenmar::writeControlLine(fd, pieces[i]);
        }
        // Only the sending side is shut, which tells the server that no more input comes while the
        // reply can still be read.
        if (halfClose)
            ::shutdown(fd, SHUT_WR);
        std::string bytes;
        char buffer[4096];
        ssize_t count;
        // Reading goes on until the server closes or an error occurs, so a complete return value
        // also means that the server closed after its reply.
        while ((count = ::read(fd, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<std::size_t>(count));
        ::close(fd);
        return bytes;
    });
    // Polling with a zero wait never blocks, so the event loop keeps turning. The 15 s leave room
    // for the silent peer, whose reply takes 5 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return reply.wait_for(0s) == std::future_status::ready; }, 15000));
    return reply.get();
}

TEST(ControlServer, StartReplacesAStaleFileAndMakesAPrivateSocket)
{
    quenmar::test::TempHome home;
    const fs::path folder = home.root() / "neu/daten";
    const std::string path = (folder / "quenmar.sock").string();
    fs::create_directories(folder);
    // An ordinary file stands at the path. Binding a Unix socket to an existing name fails, so
    // start() has to remove it first.
    std::ofstream(path) << "vom letzten Absturz";
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);

    RecordingServer recording(path);
    ASSERT_TRUE(recording.server.start());
    struct stat info {};
    // lstat looks at the entry itself, so a symbolic link to a socket would not pass.
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // The mask includes the set-id and sticky bits, so the mode has to be exactly read and write
    // for the owner, although the folder itself is readable by others.
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // A folder it has to make is for this user alone.
    const fs::path fresh = home.root() / "frisch/ordner";
    // Neither "frisch" nor "ordner" exists, so start() has to make both levels before it can bind.
    RecordingServer second((fresh / "quenmar.sock").string());
    ASSERT_TRUE(second.server.start());
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(ControlServer, SocketPathsUpTo103BytesAreAccepted)
{
    quenmar::test::TempHome home;
    const std::string base = (home.root() / "s").string() + "/";
    // The lengths below are unsigned, so a base longer than 103 bytes would wrap round to a huge
    // count. With a base of 40 bytes, for example, 63 letters make the path that fits and 64 the
    // one that does not.
    ASSERT_LT(base.size(), 90u);
    const std::string fits = base + std::string(103 - base.size(), 'a');
    const std::string tooLong = base + std::string(104 - base.size(), 'b');

    RecordingServer accepted(fits);
    EXPECT_TRUE(accepted.server.start());
    EXPECT_TRUE(fs::exists(fits));

    RecordingServer refused(tooLong);
    // Linux has room for 108 bytes in a socket address, so a path of 104 is turned down by the
    // server's own limit, before any file is made.
    const auto started = refused.server.start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().message, "Socket-Pfad zu lang: " + tooLong);
    EXPECT_FALSE(fs::exists(tooLong));
}

// One way of delivering the same request: the writes it is cut into, and whether the end of input
// takes the place of the newline.
struct FramingCase {
    const char* name;
    std::vector<std::string> pieces;
    bool halfClose;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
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
    // The whole stream is compared, so a second reply or stray bytes after the newline would fail
    // as well.
    EXPECT_EQ(reply, R"({"status":0,"stdout":"erhalten\n","stderr":""})" "\n");
    ASSERT_EQ(recording.seen.size(), 1u);
    EXPECT_EQ(recording.seen[0].request,
              (ControlRequest{{"status", "idle", "--session-id", "x"}, "/tmp/projekt", "claude-1"}));
    // The client is a thread of this process, so the peer's process id is our own.
    EXPECT_EQ(recording.seen[0].pid, ::getpid());
}

// The cases also vary the JSON: the second escapes its slashes as \/ and the third puts the keys
// in another order, yet all must parse to the one request the test compares with.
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

    // This is valid JSON, but cwd is absent. A request without caller is accepted elsewhere in
    // these tests, so caller may be left out and cwd may not.
    EXPECT_EQ(exchange(path, {"{\"argv\":[\"ls\"]}\n"}, false), invalid);
    EXPECT_EQ(exchange(path, {"\n"}, false), invalid);
    // A peer that sends nothing is cut off by the receive limit.
    const auto started = std::chrono::steady_clock::now();
    // With no pieces and no half-close, the server sees neither data nor an end of input, so only
    // its time limit can finish the exchange.
    EXPECT_EQ(exchange(path, {}, false), invalid);
    // The limit is 5 s; the 100 ms below it allow for clock and timer slack.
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
    // mkdtemp makes the folder for its owner alone, so the search permission added below is what
    // lets the other user reach the socket by name.
    ASSERT_NE(::mkdtemp(folderName), nullptr);
    const fs::path folder(folderName);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    const std::string path = (folder / "quenmar.sock").string();
    RecordingServer recording(path);
    ASSERT_TRUE(recording.server.start());
    // Connecting needs write permission on the socket file, and start() leaves it at 0600. Without
    // this the child would end with 11 and the peer check would never be reached.
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);

    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user id is dropped, the process may no longer change its
        // group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        // The child leaves through _exit on every path, so it runs no destructors or test teardown
        // that would act on the parent's socket and folder.
        const int fd = quenmar::test::connectUnixSocket(path);
        if (fd < 0)
            ::_exit(11);
        quenmar::writeControlLine(fd, R"({"argv":["ls"],"cwd":"/"})" "\n");
        ::shutdown(fd, SHUT_WR);
        char byte;
        // Closed unread, the connection may end in a reset rather than an end.
        ::_exit(::read(fd, &byte, 1) <= 0 ? 0 : 12);
    }
    int status = -1;
    // WNOHANG keeps the wait from blocking, so the event loop can go on serving the child's
    // connection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 10000));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no switch, 11: no connection, 12: got a reply";
    // A handler call still queued in the event loop gets time to run, so that the empty list means
    // something.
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
    // With its file gone, the path can no longer be connected to, and the helper reports that as
    // -1.
    EXPECT_EQ(quenmar::test::connectUnixSocket(path), -1);
}

TEST(ControlServer, StopDoesNotWaitForASilentPeer)
{
    quenmar::test::TempHome home;
    const std::string path = (home.root() / "quenmar.sock").string();
    RecordingServer recording(path);
    ASSERT_TRUE(recording.server.start());
    const int silent = quenmar::test::connectUnixSocket(path);
    ASSERT_GE(silent, 0);
    // Gives the server time to accept the peer, so that stop() meets an open connection and not
    // one still in the queue.
    std::this_thread::sleep_for(100ms);
    const auto started = std::chrono::steady_clock::now();
    recording.server.stop();
    // The bound lies well under the 5 s receive limit, so a stop() that sat out the silent peer
    // would fail.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    ::close(silent);
}

TEST(ControlServer, AReplyGivenLaterStillArrives)
{
    quenmar::test::TempHome home;
    const std::string path = (home.root() / "quenmar.sock").string();
    ControlServer server(path, [](const ControlRequest&, std::int32_t, ControlServer::Reply reply) {
        // The timer keeps a copy of reply and calls it after the handler has returned, so the
        // connection has to outlive the handler call. The client has half-closed by then, which
        // must not count as having gone away.
        QTimer::singleShot(100, [reply] { reply(ControlResponse{3, "später", "ja"}); });
    });
    ASSERT_TRUE(server.start());
    EXPECT_EQ(exchange(path, {R"({"argv":["ls"],"cwd":"/"})" "\n"}, true),
              R"({"status":3,"stdout":"später","stderr":"ja"})" "\n");
}

// Counts the entries of /proc/self/fd, including the one the listing itself opens. That extra is
// the same in each call, so only differences between two counts mean anything.
int openDescriptors()
{
    return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// Whether the server has closed its end: everything it sent is read and
// the stream ends (or was reset).
bool closedByServer(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    char buffer[65536];
    for (;;) {
        // Bytes still in the socket's buffer come before the end of the stream, so they are
        // drained first. Reading nothing for now means the server still holds its end, and the
        // caller asks again.
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0 || (count < 0 && errno == ECONNRESET))
            return true;
        if (count < 0)
            return false;
    }
}

// A silent peer, one dripping a byte a second, fifty idle ones and twenty
// that never read their (large) reply: none of them may hold up anyone
// else, none may keep a thread, and each is cut off after its limit.
TEST(ControlServer, MisbehavingPeersDelayNobody)
{
    quenmar::test::TempHome home;
    const std::string path = (home.root() / "quenmar.sock").string();
    // Far more than a socket buffer holds, so that these replies stay unsent.
    const std::string large(1 << 20, 'x');
    int largeReplies = 0;
    ControlServer server(path, [&](const ControlRequest& request, std::int32_t, ControlServer::Reply reply) {
        const bool isLarge = request.argv.front() == "gross";
        largeReplies += isLarge ? 1 : 0;
        reply(ControlResponse::ok(isLarge ? large : "erhalten"));
    });
    ASSERT_TRUE(server.start());
    // Taken after start(), so the server's own descriptors belong to the baseline and only those
    // of connections have to vanish.
    const int descriptorsBefore = openDescriptors();
    const auto started = std::chrono::steady_clock::now();

    std::vector<int> bad;
    // One silent peer and fifty idle ones look alike on the wire. With the dripping one and the
    // twenty below, 72 connections are open at once.
    for (int i = 0; i < 51; ++i)
        bad.push_back(quenmar::test::connectUnixSocket(path));
    const int dripping = quenmar::test::connectUnixSocket(path);
    bad.push_back(dripping);
    // Twelve bytes at one a second outlast the 5 s limit, so a server that restarted its limit
    // with each byte would be caught. MSG_NOSIGNAL turns a send after the cut-off into an error
    // instead of a SIGPIPE that ends the process.
    std::jthread drip([dripping](std::stop_token stop) {
        for (int i = 0; i < 12 && !stop.stop_requested(); ++i) {
            if (::send(dripping, "{", 1, MSG_NOSIGNAL) != 1)
                return;
            std::this_thread::sleep_for(1s);
        }
    });
    for (int i = 0; i < 20; ++i) {
        const int fd = quenmar::test::connectUnixSocket(path);
        quenmar::writeControlLine(fd, R"({"argv":["gross"],"cwd":"/"})" "\n");
        bad.push_back(fd);
    }
    for (const int fd : bad)
        ASSERT_GE(fd, 0);
    // From here the twenty large replies are with the server but cannot be sent in full, as nobody
    // reads them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return largeReplies == 20; }, 15000));
    const auto allReplied = std::chrono::steady_clock::now();

    const std::string answered = R"({"status":0,"stdout":"erhalten\n","stderr":""})" "\n";
    for (int i = 0; i < 8; ++i) {
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(exchange(path, {R"({"argv":["ls"],"cwd":"/"})" "\n"}, false), answered);
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms) << "request " << i;
        // No peer, stalled or served, may occupy a thread of the global pool.
        EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);
        // The pauses spread the eight requests over more than 3 s, while the bad peers are still
        // connected.
        QTest::qWait(400);
    }

    // The limits: 5 s from accept to the end of the request line, 5 s from
    // a reply being ready to its last byte taken.
    const auto cutOff = std::max(started + ControlServer::receiveLimit, allReplied + ControlServer::sendLimit);
    QTest::qWait(static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(cutOff + 500ms - std::chrono::steady_clock::now())
            .count()));
    // The first read on these sockets. Reading sooner would make room in the buffers and let the
    // server finish its large replies, so the send limit would go untested.
    for (std::size_t i = 0; i < bad.size(); ++i)
        EXPECT_TRUE(QTest::qWaitFor([&] { return closedByServer(bad[i]); }, 3000)) << "peer " << i;
    drip.request_stop();
    // The thread must have ended before the descriptors are closed, or it could send into a number
    // that has since been reused.
    drip.join();
    for (const int fd : bad)
        ::close(fd);
    EXPECT_TRUE(QTest::qWaitFor([&] { return openDescriptors() == descriptorsBefore; }, 2000))
        << openDescriptors() << " descriptors, " << descriptorsBefore << " before";
}

}  // namespace
