// Bursts at the control socket that must cost everyone else nothing: two
// hundred whole-buffer captures of a session that printed 300,000 lines, by
// clients that never read their reply and clients that read it slowly, and
// a thousand idle connections. A hook gives up on its status report after
// 3 seconds, and every small command is meant to answer within one.
#include "ControlRig.h"

#include "core/ControlLine.h"
#include "support/QtPrint.h"
#include "support/RawSocket.h"

#include <QTest>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using quenmar::ControlResponse;
using quenmar::ControlServer;
using quenmar::test::ControlRig;
using quenmar::test::Ran;
using Clock = std::chrono::steady_clock;

namespace {

const QString key = u"aaaaaaaa-0000-4000-8000-00000000000a"_qs;

// Sockets open in this process, the server's among them. (Other
// descriptors come and go with the pool's threads.)
int openSockets()
{
    namespace fs = std::filesystem;
    std::error_code error;
    return static_cast<int>(std::count_if(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator(),
                                          [&error](const fs::directory_entry& entry) {
                                              return fs::read_symlink(entry.path(), error).string().starts_with(
                                                  "socket:");
                                          }));
}

// Connected, the request line sent and the sending side closed.
int sendRequest(const std::string& socket, const std::string& line)
{
    const int fd = quenmar::test::connectUnixSocket(socket);
    if (fd >= 0) {
        quenmar::writeControlLine(fd, line);
        ::shutdown(fd, SHUT_WR);
    }
    return fd;
}

// Whether the server has closed its end, without reading what it sent.
bool hungUp(int fd)
{
    pollfd watched{fd, POLLIN, 0};
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & POLLHUP) != 0;
}

// Everything there is to read now, up to the end of the stream.
std::string readAvailable(int fd)
{
    std::string bytes;
    char buffer[65536];
    for (ssize_t count; (count = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(count));
    return bytes;
}

// The built client's round trips, in milliseconds.
class Timings {
public:
    void add(Clock::duration took) { m_ms.push_back(std::chrono::duration<double, std::milli>(took).count()); }

    // Printed, and checked with a margin: on a machine busy with other
    // work a client's own start takes a good part of a second, but an
    // answer that waited for the burst would take several.
    void expectWellUnderAHooksWait(const char* what)
    {
        ASSERT_FALSE(m_ms.empty());
        std::sort(m_ms.begin(), m_ms.end());
        const double p95 = m_ms[std::min(m_ms.size() - 1, m_ms.size() * 95 / 100)];
        std::printf("%s: p50 %.0f ms, p95 %.0f ms, max %.0f ms over %zu runs\n", what, m_ms[m_ms.size() / 2], p95,
                    m_ms.back(), m_ms.size());
        EXPECT_LT(m_ms.back(), 2000.0) << what;
    }

private:
    std::vector<double> m_ms;
};

class Bursts : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.addSession(key, u"Lang"_qs);
        rig.addGroup(u"11111111-eins"_qs, u"Eins"_qs, {key});
        rig.start(key);
        socket = quenmar::AttachManager::socketPath()->toStdString();
    }

    // Prints 300,000 lines of 72 digits; the scrollback keeps the last
    // 10,000, some 740 KB.
    void fill()
    {
        quenmar::QuenmarTerminalView* view = rig.attach->terminal(key);
        view->sendText(u"awk 'BEGIN { for (i = 0; i < 300000; i++) printf \"%072d\\n\", i }'\r"_qs);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->visibleRows().join(u'\n').contains(last); }, 120000));
    }

    Ran timed(const QStringList& words, Timings& timings)
    {
        const auto started = Clock::now();
        Ran ran = rig.runOutside(words);
        timings.add(Clock::now() - started);
        return ran;
    }

    // `ls` and a status report with a new title, one after the other.
    void probe(int rounds)
    {
        for (int i = 0; i < rounds; ++i) {
            const Ran listed = timed({u"ls"_qs}, list);
            EXPECT_EQ(listed.status, 0) << listed.err.toStdString();
            EXPECT_TRUE(listed.out.contains(u"Lang"_qs)) << listed.out.toStdString();
            const QString title = u"Bericht %1"_qs.arg(++reports);
            const Ran reported =
                timed({u"status"_qs, u"working"_qs, u"-t"_qs, u"Lang"_qs, u"--title"_qs, title}, status);
            EXPECT_EQ(reported.status, 0) << reported.err.toStdString();
            EXPECT_EQ(rig.find(key)->name, title);
        }
    }

    ControlRig rig;
    std::string socket;
    const QString last = u"%1"_qs.arg(299999, 72, 10, QChar(u'0'));
    Timings list;
    Timings status;
    int reports = 0;
};

TEST_F(Bursts, CapturesNobodyReadsHoldUpNoOne)
{
    fill();
    const std::string request = R"({"argv":["capture","--all","-t","Lang"],"cwd":"/"})" "\n";
    // The first client run leaves what a process start keeps for later.
    probe(1);
    const int socketsBefore = openSockets();

    std::vector<int> silent;
    for (int i = 0; i < 200; ++i)
        silent.push_back(sendRequest(socket, request));
    // Ten more take their reply 64 KB at a time, with a pause after each.
    std::vector<std::string> slowReplies(10);
    std::atomic<int> slowDone = 0;
    std::vector<std::jthread> slow;
    for (std::string& reply : slowReplies)
        slow.emplace_back([this, &request, &slowDone, &reply] {
            const int fd = sendRequest(socket, request);
            char buffer[65536];
            for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;) {
                reply.append(buffer, static_cast<std::size_t>(count));
                std::this_thread::sleep_for(50ms);
            }
            ::close(fd);
            ++slowDone;
        });
    for (const int fd : silent)
        ASSERT_GE(fd, 0);

    probe(8);
    list.expectWellUnderAHooksWait("ls beside 200 captures nobody reads");
    status.expectWellUnderAHooksWait("status --title beside 200 captures nobody reads");

    ASSERT_TRUE(QTest::qWaitFor([&] { return slowDone == 10; }, 30000));
    for (const std::string& reply : slowReplies) {
        const auto decoded = ControlResponse::decode(reply);
        ASSERT_TRUE(decoded) << reply.substr(0, 200);
        EXPECT_NE(decoded->standardOutput.find(last.toStdString() + "\n"), std::string::npos);
    }

    // Past its write limit each silent client is dropped, holding no more
    // than the part of its reply the socket took.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(silent.begin(), silent.end(), hungUp); },
        static_cast<int>(std::chrono::milliseconds(ControlServer::sendLimit).count()) + 20000));
    for (const int fd : silent) {
        EXPECT_LT(readAvailable(fd).size(), slowReplies.front().size());
        ::close(fd);
    }
    EXPECT_EQ(rig.runOutside({u"ls"_qs}).status, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return openSockets() == socketsBefore; }, 5000))
        << openSockets() << " sockets, " << socketsBefore << " before";
}

TEST_F(Bursts, IdleConnectionsHoldUpNoOne)
{
    // The test holds a thousand connections and the server up to its limit.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 4096));
    ::setrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < 2200)
        GTEST_SKIP() << "no room for 2,200 descriptors";

    // Opened beside the first commands, as fast as the server takes them.
    std::vector<int> idle(1000, -1);
    std::atomic<bool> opened = false;
    std::jthread opener([&] {
        for (int& fd : idle)
            fd = quenmar::test::connectUnixSocket(socket);
        opened = true;
    });
    probe(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.load(); }, 20000));
    for (const int fd : idle)
        ASSERT_GE(fd, 0);
    list.expectWellUnderAHooksWait("ls beside 1,000 idle connections");
    status.expectWellUnderAHooksWait("status --title beside 1,000 idle connections");

    // The oldest idle ones gave way to the newer, each told why.
    const std::string refusal = ControlResponse::failure("zu viele gleichzeitige Verbindungen (höchstens " +
                                                         std::to_string(ControlServer::connectionLimit) + ")")
                                    .encode();
    const std::size_t refused = idle.size() - ControlServer::connectionLimit;
    for (std::size_t i = 0; i < refused; ++i) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return hungUp(idle[i]); }, 5000)) << "connection " << i;
        EXPECT_EQ(readAvailable(idle[i]), refusal) << "connection " << i;
    }
    for (const int fd : idle)
        ::close(fd);
}

}  // namespace
