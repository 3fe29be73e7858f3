// Answers read under a limit from a loopback server: endless, one byte over,
// announced as too long, trickling in, falling silent, and redirected.
#include "platform/LimitedReply.h"

#include "support/ChildRun.h"
#include "support/EndlessServer.h"
#include "support/EventLoopWait.h"
#include "support/HttpTestServer.h"
#include "support/PeakMemory.h"


#include <QDir>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

using namespace quenmar;
using namespace std::chrono_literals;
using test::HttpTestServer;

namespace {

// The kernel keeps one folder per thread there, so the entries are the threads alive at this
// moment.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Sockets a child of the process (a session's shell) would inherit.
int inheritableSockets()
{
    int count = 0;
    // System is needed because the links of sockets point to no real file, and the listing would
    // leave them out otherwise.
    for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        // readlink does not end its text with a NUL. The zeroed buffer, read one byte short, does.
        char target[64] = {};
        const QByteArray link = "/proc/self/fd/" + name.toLatin1();
        if (::readlink(link.constData(), target, sizeof target - 1) > 0 && std::string_view(target).starts_with("socket:") &&
            !(::fcntl(name.toInt(), F_GETFD) & FD_CLOEXEC))
            ++count;
    }
    return count;
}

// Each test has its own server and an object to which the answers are tied. The object is declared
// last and so destroyed first, which lets go of open answers before the server stops.
class LimitedReplyTest : public ::testing::Test {
protected:
    // Sends one GET and runs the event loop until the answer is in, for at most 30 seconds. After
    // that it records a failure and returns nothing, so callers assert the result before they look
    // into it. The request may bring its own time-outs; its URL is set here.
    std::optional<LimitedBody> get(const QString& path, qint64 limit, QNetworkRequest request = QNetworkRequest(),
                                   const QString& base = {})
    {
        request.setUrl(QUrl((base.isEmpty() ? server.baseUrl() : base) + path));
        std::optional<LimitedBody> read;
        sendLimited(home, request, "GET", {}, limit, [&read](LimitedBody body) { read = std::move(body); });
        EXPECT_TRUE(test::waitFor([&] { return read.has_value(); }, 30s)) << path.toStdString();
        return read;
    }

    HttpTestServer server;
    QObject home;
};

TEST_F(LimitedReplyTest, KeepsTheLimitAndCutsOffOneByteMoreDeclaredOrCounted)
{
    constexpr qint64 limit = 100'000;
    // Without a declared value the server states the body's true length, unless it sends chunks.
    // The last case sends 10 bytes but announces 100,001, and the announcement alone must be
    // enough to refuse it.
    const struct {
        const char* what;
        qint64 size;
        std::optional<qint64> declared;  // -1: none, the body ends with the connection
        bool chunked;
        bool over;
    } cases[] = {
        {"exactly the limit, declared", limit, std::nullopt, false, false},
        {"exactly the limit, undeclared", limit, -1, false, false},
        {"one byte more, declared", limit + 1, std::nullopt, false, true},
        {"one byte more, undeclared", limit + 1, -1, false, true},
        {"one byte more, in chunks", limit + 1, std::nullopt, true, true},
        {"a declared length beyond the limit, whatever follows", 10, limit + 1, false, true},
    };
    for (const auto& [what, size, declared, chunked, over] : cases) {
        const QByteArray body(size, 'x');
        // Split into 50,000 and 50,001 bytes, neither piece is over the limit; just their sum is.
        HttpTestServer::Reply reply = chunked ? HttpTestServer::stream({body.left(size / 2), body.mid(size / 2)})
                                              : HttpTestServer::json(200, body);
        reply.contentLength = declared;
        server.setReply("/body", reply);
        const auto read = get("/body", limit);
        ASSERT_TRUE(read) << what;
        EXPECT_EQ(read->overLimit, over) << what;
        // Holds for refused answers too: the byte too many is not handed over.
        EXPECT_LE(read->bytes.size(), limit) << what;
        if (!over) {
            EXPECT_EQ(read->bytes, body) << what;
        }
    }
}

TEST_F(LimitedReplyTest, AnEndlessBodyEndsAtTheLimitWithMemoryNearIt)
{
    const test::EndlessServer endless;
    // Measured from after the server's start, so its own memory does not count.
    const test::PeakMemory memory;
    const auto read = get("/endless", ReplyLimit::list, QNetworkRequest(), endless.baseUrl());
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->overLimit);
    EXPECT_EQ(read->bytes.size(), ReplyLimit::list);
    // The limit is 4 MiB, so the peak may rise by less than 12 MiB: room for buffers, but not for
    // a body that is collected first and cut afterwards.
    EXPECT_LT(memory.rise(), ReplyLimit::list + (8 << 20)) << "peak rise in bytes";
}

TEST_F(LimitedReplyTest, ASlowTrickleWithinTheLimitArrivesWhole)
{
    QList<QByteArray> pieces;
    // Ten pieces of 100 bytes, "a" to "j", fill the limit of 1000 exactly.
    for (char c = 'a'; c < 'k'; ++c)
        pieces.append(QByteArray(100, c));
    server.setReply("/slow", HttpTestServer::stream(pieces, 50ms));
    QNetworkRequest request;
    // Idle time-out only: the whole answer takes longer than one pause.
    request.setTransferTimeout(2'000);
    const auto read = get("/slow", 1000, request);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->overLimit);
    EXPECT_EQ(read->error, QNetworkReply::NoError);
    EXPECT_EQ(read->bytes, pieces.join());
}

// However long a peer keeps an exchange going, byte by byte or silent, it
// ends: at its deadline or its longest pause. Two hundred of them at once
// hold the engine's one thread, not one each.
TEST_F(LimitedReplyTest, StalledPeersEndAtTheirDeadlineOrPauseOnOneThread)
{
    // 600 bytes at 100 ms each would take a minute. No pause comes near 10 s, so this one can end
    // just by its deadline of 1.5 s. The silent path is the reverse: its pause of 500 ms runs out
    // long before the deadline of 30 s.
    server.setReply("/trickle", HttpTestServer::stream(QList<QByteArray>(600, "x"), 100ms));
    server.setReply("/silent", HttpTestServer::json(200, "late", 60s));
    const struct {
        const char* path;
        std::chrono::milliseconds pause;
        std::chrono::milliseconds deadline;
    } cases[] = {
        {"/trickle", 10s, 1500ms},
        {"/silent", 500ms, 30s},
    };
    for (const auto& [path, pause, deadline] : cases) {
        constexpr int count = 200;
        QNetworkRequest request(QUrl(server.baseUrl() + path));
        request.setTransferTimeout(int(pause.count()));
        setTransferDeadline(request, deadline);
        // Taken before the first transfer of this round. The engine's thread may exist already
        // from an earlier test, hence the check for at most one more.
        const int before = threadCount();
        // Sized in advance, as the callbacks write to their own element by index while others are
        // still being sent.
        std::vector<std::optional<LimitedBody>> reads(count);
        std::vector<std::chrono::steady_clock::duration> took(count);
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            sendLimited(home, request, "GET", {}, 1 << 20, [&, i](LimitedBody body) {
                reads[i] = std::move(body);
                took[i] = std::chrono::steady_clock::now() - started;
            });
        }
        int most = before;
        int inheritable = 0;
        ASSERT_TRUE(test::waitFor(
            [&] {
                // Sampled within the wait, because both are peaks: once the transfers are over,
                // the extra threads and sockets may be gone.
                most = std::max(most, threadCount());
                inheritable = std::max(inheritable, inheritableSockets());
                return std::ranges::all_of(reads, [](const auto& read) { return read.has_value(); });
            },
            60s))
            << path;
        // The engine's own thread, made by the first exchange of the process.
        EXPECT_LE(most, before + 1) << path << ": threads while " << count << " exchanges ran";
        EXPECT_EQ(inheritable, 0) << path << ": sockets without close-on-exec";
        const auto limit = std::min(pause, deadline);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(reads[i]->error, QNetworkReply::TimeoutError) << path << " #" << i;
            // A lower bound: an exchange that ended sooner did so for some other reason than its
            // limit. The upper bound is the 60 seconds of the wait.
            EXPECT_GE(took[i], limit) << path << " #" << i;
        }
    }
}

// The engine stops at the process's end before curl's TLS library cleans up
// under it; what was under way never answers.
TEST(TransfersAtExit, TheProcessEndsQuietlyWithTransfersUnderWay)
{
    // A process's end can be watched just from outside, so a helper program runs as a child. Its
    // output is checked besides the status, to show that it got as far as its last message.
    const test::ChildResult run = test::runChild({QUENMAR_BINARY_DIR "/transfers-at-exit"}, 20s);
    ASSERT_TRUE(run.exitStatus.has_value()) << run.output;
    EXPECT_EQ(*run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("ended quietly"), std::string::npos) << run.output;
}

TEST_F(LimitedReplyTest, RedirectsLeadOnlyToHttpsOrFromThisMachineToThisMachine)
{
    const struct {
        const char* origin;
        const char* target;
        bool allowed;
    } cases[] = {
        {"https://api.example.org/a", "https://codeload.example.org/b", true},
        {"https://api.example.org/a", "http://elsewhere.example.org/b", false},
        {"https://api.example.org/a", "http://127.0.0.1:8080/b", false},
        {"https://api.example.org/a", "http://localhost/b", false},
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:9090/b", true},
        {"http://localhost/a", "http://[::1]/b", true},
        {"http://127.0.0.1/a", "https://example.org/b", true},
        {"http://127.0.0.1/a", "http://example.org/b", false},
        {"https://127.0.0.1/a", "http://127.0.0.1/b", true},
        {"https://api.example.org/a", "file:///etc/passwd", false},
        {"https://api.example.org/a", "ftp://example.org/b", false},
    };
    for (const auto& [origin, target, allowed] : cases)
        EXPECT_EQ(redirectAllowed(QUrl(origin), QUrl(target)), allowed) << origin << " → " << target;
}

TEST_F(LimitedReplyTest, ARefusedRedirectEndsTheReplyWithItsReasonAndIsNotFollowed)
{
    server.setReply("/final", HttpTestServer::json(200, "here"));
    const auto redirect = [](const QByteArray& location) {
        HttpTestServer::Reply reply = HttpTestServer::json(302, {});
        reply.headers = {{"Location", location}};
        return reply;
    };
    // A relative target is resolved against the server's own address, so it stays on this machine
    // and is followed.
    server.setReply("/local", redirect("/final"));
    server.setReply("/away", redirect("http://example.org/final"));

    const auto followed = get("/local", 1000);
    ASSERT_TRUE(followed);
    EXPECT_FALSE(followed->refusedRedirect);
    EXPECT_EQ(followed->bytes, "here");

    // The followed redirect has already fetched /final. Without clearing, the last check would
    // find that request.
    server.clearRequests();
    const auto refused = get("/away", 1000);
    ASSERT_TRUE(refused);
    ASSERT_TRUE(refused->refusedRedirect);
    EXPECT_EQ(*refused->refusedRedirect,
              u"Weiterleitung nach „http://example.org/final“ abgelehnt: nur https oder http auf dieser Maschine"_qs);
    EXPECT_TRUE(server.requests("/final").isEmpty());
}

// What `done` holds (a promise, in the application) is let go with its home,
// while the transfer still runs: left to the answer's queued call, it would
// be destroyed at exit inside Qt's locked event queue and hang the process.
TEST_F(LimitedReplyTest, WhatTheCallerHandedOverGoesWithItsHome)
{
    server.setReply("/slow", HttpTestServer::json(200, "late", 300ms));
    // Stands in for the promise. Once it is reset below, the callback holds the one remaining
    // reference, so watched tells whether the callback still exists.
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> watched = held;
    bool called = false;
    {
        QObject gone;
        QNetworkRequest request(QUrl(server.baseUrl() + "/slow"));
        sendLimited(gone, request, "GET", {}, 1000, [held, &called](LimitedBody) { called = true; });
        held.reset();
        // The home must go while the transfer is under way, so the block ends after the request
        // has reached the server and before the answer, 300 ms later.
        ASSERT_TRUE(test::waitFor([&] { return !server.requests("/slow").isEmpty(); }, 30s));
    }
    // Checked before the event loop runs again: the callback must go in the home's destructor, not
    // in some later event.
    EXPECT_TRUE(watched.expired());
    // The answer that comes after goes nowhere.
    const auto read = get("/slow", 1000);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->bytes, "late");
    // The second request waited its own 300 ms with the event loop running, time enough for the
    // first answer to arrive and find no one.
    EXPECT_FALSE(called);
}

TEST_F(LimitedReplyTest, TheMessageNamesTheLimit)
{
    // The unit is the largest that divides the limit evenly in these cases: 65,536 becomes 64 KiB,
    // while 1000 is no multiple of 1024 and stays in bytes.
    EXPECT_EQ(overLimitText(ReplyLimit::list), u"Antwort zu groß (über 4 MiB)"_qs);
    EXPECT_EQ(overLimitText(64 * 1024), u"Antwort zu groß (über 64 KiB)"_qs);
    EXPECT_EQ(overLimitText(1000), u"Antwort zu groß (über 1000 Bytes)"_qs);
}

}  // namespace
