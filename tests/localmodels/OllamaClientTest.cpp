// The Ollama client against a local server speaking Ollama's HTTP API.
#include "localmodels/OllamaClient.h"
#include "platform/LimitedReply.h"

#include "support/AwaitFuture.h"
#include "support/EndlessServer.h"
#include "support/HttpTestServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTcpServer>

#include <tuple>

#include <gtest/gtest.h>

using namespace quenmar;
using namespace std::chrono_literals;
using test::HttpTestServer;

namespace {

// Each test gets its own server, network manager and client, because gtest builds a new fixture
// per test. A test sets a canned reply for a path, runs a client call, waits for its future, and
// then checks both the result and the request that the server recorded.
class OllamaClientTest : public ::testing::Test {
protected:
    // Parses entry 0 of the recorded requests, so it suits tests that request the path once. With
    // no request at all, value(0) yields a default entry and the result is an empty object, which
    // makes the comparison fail instead of crashing.
    QJsonObject lastBody(const QByteArray& path) const
    {
        return QJsonDocument::fromJson(server.requests(path).value(0).body).object();
    }

    // The pull's result and the progress it delivered.
    std::pair<LocalResult<void>, QList<PullProgress>> pull(HttpTestServer::Reply reply)
    {
        // The reply has to be in place before the client sends its request below.
        server.setReply("/api/pull", std::move(reply));
        QList<PullProgress> seen;
        // The callback writes to a local by reference, so the future is awaited before this
        // function returns.
        QFuture<LocalResult<void>> future =
            client.pull("qwen3", [&seen](const PullProgress& progress) { seen.append(progress); });
        const LocalResult<void> result = test::await(future);
        // A pull that fails must finish with an error result; cancellation is a separate outcome.
        EXPECT_FALSE(future.isCanceled());
        return {result, seen};
    }

    // Declaration order matters: the client is built from the server's address and the network
    // manager, so both must come before it. Destruction runs in reverse, so the client goes first.
    HttpTestServer server;
    QNetworkAccessManager network;
    OllamaClient client{QUrl(server.baseUrl()), network};
};

// Gives an empty string for success, so callers can print or compare without checking first;
// error() is read only when there is one.
QString wrapped(const LocalResult<void>& result)
{
    return result ? QString() : LocalModelError::wrap(result.error());
}

}  // namespace

TEST_F(OllamaClientTest, ModelsAreSortedWithTheirDetails)
{
    // The entries arrive unsorted and cover the gaps a reply may have: no size, a null size, an
    // empty quantization level and no details at all.
    server.setReply("/api/tags", HttpTestServer::json(200, R"({"models":[
        {"name":"b","size":5,"details":{"parameter_size":"1.7B","quantization_level":"Q4_K_M"}},
        {"name":"A","details":{"parameter_size":"8B","quantization_level":""}},
        {"name":"a","size":null}]})"));
    const auto models = test::await(client.models());
    ASSERT_TRUE(models.has_value());
    ASSERT_EQ(models->size(), 3);
    // A missing size and a null size both become nullopt, not 0. With an empty quantization level
    // the detail is just "8B", without the separator that joins the two parts for "b".
    EXPECT_EQ((*models)[0], (LocalModel{LocalProviderKind::ollama, "A", std::nullopt, "8B", true, false}));
    EXPECT_EQ((*models)[1], (LocalModel{LocalProviderKind::ollama, "a", std::nullopt, "", true, false}));
    EXPECT_EQ((*models)[2], (LocalModel{LocalProviderKind::ollama, "b", 5, u"1.7B \u00b7 Q4_K_M"_qs, true, false}));
}

TEST_F(OllamaClientTest, RepliesOfTheWrongShapeFail)
{
    // Valid JSON with status 200 still fails when the expected key is absent, and the error names
    // that key.
    server.setReply("/api/tags", HttpTestServer::json(200, R"({"other":[]})"));
    const auto models = test::await(client.models());
    ASSERT_FALSE(models.has_value());
    EXPECT_EQ(LocalModelError::wrap(models.error()), "Antwort nicht lesbar: models");

    server.setReply("/api/version", HttpTestServer::json(200, R"({"version":"0.9.1"})"));
    EXPECT_EQ(test::await(client.version()), QString("0.9.1"));
}

TEST_F(OllamaClientTest, PullSucceedsOnlyWithSuccess)
{
    // The second piece holds four lines: a progress line, text that is not JSON, a blank line and
    // an object without a status. The last three must neither fail the pull nor produce progress.
    auto [done, seen] = pull(HttpTestServer::stream(
        {R"({"status":"pulling manifest"})" "\n", R"({"status":"downloading","completed":5.7,"total":10})" "\n"
         "not json\n\n{\"digest\":\"x\"}\n", R"({"status":"success"})" "\n"},
        5ms));
    EXPECT_TRUE(done.has_value()) << wrapped(done).toStdString();
    // Reads that arrive together are delivered as their last state.
    const QList<PullProgress> all{{"pulling manifest", 0, 0}, {"downloading", 5, 10}, {"success", 0, 0}};
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last(), all.last());
    // Checks that the states seen are an ordered subset of the expected ones. Seeing the first and
    // the last gives indexes 0 and 2 and passes; a repeat does not increase, and an unknown state
    // gives -1, which is not above the starting -1.
    qsizetype previous = -1;
    for (const PullProgress& progress : seen) {
        EXPECT_GT(all.indexOf(progress), previous) << progress.status.toStdString();
        previous = all.indexOf(progress);
    }
    // Parsed directly as well, since batching may swallow this middle state above. The fraction is
    // dropped: 5.7 becomes 5.
    EXPECT_EQ(OllamaClient::parsePullLine(R"({"status":"downloading","completed":5.7,"total":10})"),
              OllamaClient::PullLine(PullProgress{"downloading", 5, 10}));
}

// Thousands of progress lines in one read: the newest arrives, and a line
// that ends or finishes the download is never lost among the others.
TEST_F(OllamaClientTest, PullReadsLargeBatchesWithoutLosingLines)
{
    // Builds one line per number from "from" up to but not including "to", so lines(3000, 3001) is
    // a single line.
    const auto lines = [](int from, int to) {
        QByteArray text;
        for (int i = from; i < to; ++i)
            text += R"({"status":"pulling 6e4c","completed":)" + QByteArray::number(i) + R"(,"total":9000})" "\n";
        return text;
    };
    // The success line sits between 3000 progress lines and one more, so it is not the newest
    // state of the batch. It must still be reported and still complete the pull.
    auto [done, seen] = pull(HttpTestServer::stream({lines(0, 3000) + R"({"status":"success"})" "\n" + lines(3000, 3001)}));
    EXPECT_TRUE(done.has_value()) << wrapped(done).toStdString();
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.last(), (PullProgress{"pulling 6e4c", 3000, 9000}));
    EXPECT_TRUE(seen.contains(PullProgress{"success", 0, 0}));
    // 3002 lines were sent, so staying under 100 callbacks shows that progress is merged and not
    // delivered line by line.
    EXPECT_LT(seen.size(), 100);

    // A last line without its line feed still counts.
    std::tie(done, seen) = pull(HttpTestServer::stream({lines(0, 10) + R"({"status":"success"})"}));
    EXPECT_TRUE(done.has_value()) << wrapped(done).toStdString();

    // The second spelling escapes the first letter of the key. It is the same key once parsed, but
    // a plain text search for "error" would miss it.
    for (const QByteArray& error : {QByteArray(R"({"error":"max retries exceeded"})"),
                                    QByteArray(R"({"\u0065rror":"max retries exceeded"})")}) {
        // The error is buried mid-batch and followed by 2000 more lines and a success; it must
        // still decide the result.
        std::tie(done, seen) = pull(HttpTestServer::stream({lines(0, 2000) + error + "\n" + lines(2000, 4000) +
                                                            R"({"status":"success"})" "\n"}));
        EXPECT_EQ(wrapped(done), "max retries exceeded") << error.toStdString();
    }
}

TEST_F(OllamaClientTest, PullFailures)
{
    // An empty error means that only the failure itself is checked, not its text.
    struct Case {
        const char* name;
        HttpTestServer::Reply reply;
        QString error;
    };
    // The first case puts a status and an error in one line and a success after it: the error wins
    // over both. The second ends properly but never reports success, which also counts as a
    // failure.
    const QList<Case> cases{
        {"error line with a status",
         HttpTestServer::stream({R"({"status":"downloading"})" "\n", R"({"status":"x","error":"disk full"})" "\n",
                                 R"({"status":"success"})" "\n"}),
         "disk full"},
        {"no success", HttpTestServer::stream({R"({"status":"downloading","total":9})" "\n"}),
         "Download ohne Abschluss beendet"},
        {"404 with a JSON error", HttpTestServer::json(404, R"({"error":"pull model manifest: file does not exist"})"),
         "HTTP 404: pull model manifest: file does not exist"},
        // A success line that arrives before the cut does not make the cut a success.
        {"cut mid-stream", HttpTestServer::stream({R"({"status":"success"})" "\n", R"({"status":"verif)"}, 5ms, true),
         ""},
    };
    for (const Case& c : cases) {
        auto [done, seen] = pull(c.reply);
        ASSERT_FALSE(done.has_value()) << c.name;
        if (!c.error.isEmpty()) {
            EXPECT_EQ(wrapped(done), c.error) << c.name;
        }
    }

    // Nobody listening: the address is named, as for the other requests.
    QTcpServer closed;
    // Listening without a port lets the system pick a free one; closing the server again leaves a
    // port where nothing answers.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // The port must be read before close(), after which serverPort() returns 0.
    const QUrl nowhere(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
    closed.close();
    const LocalResult<void> refused = test::await(OllamaClient(nowhere, network).pull("m", {}));
    EXPECT_EQ(wrapped(refused), "nicht erreichbar: 127.0.0.1");
}

// A service that dies while it streams: the pull fails, whether Qt sees the
// closed connection or only the missing "success".
TEST(OllamaServiceKilled, PullFailsWhenTheServiceDiesMidStream)
{
    // The script binds port 0 and prints the port it was given, flushed because stdout is a pipe.
    // Its handler sends one complete chunk and then blocks reading a byte that never comes, so the
    // closing chunk is never sent. The raw string leaves the \r\n escapes for Python to interpret.
    const char* script = R"(
import http.server
class Pull(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def do_POST(self):
        self.rfile.read(int(self.headers["Content-Length"]))
        self.send_response(200)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        line = b'{"status":"pulling","completed":1,"total":2}\n'
        self.wfile.write(b"%x\r\n%s\r\n" % (len(line), line))
        self.wfile.flush()
        self.rfile.read(1)
server = http.server.HTTPServer(("127.0.0.1", 0), Pull)
print(server.server_port, flush=True)
server.serve_forever()
)";
    QProcess service;
    service.start("/usr/bin/python3", {"-c", script});
    // The port is printed after the server object has bound and started listening, so the client
    // can connect as soon as this line arrives.
    ASSERT_TRUE(service.waitForReadyRead(30'000));
    const QString port = QString::fromLatin1(service.readLine()).trimmed();
    QNetworkAccessManager network;
    QList<PullProgress> seen;
    // The client is a temporary that is gone after this statement, so the pull has to carry on
    // without it.
    QFuture<LocalResult<void>> future = OllamaClient(QUrl("http://127.0.0.1:" + port), network)
                                            .pull("m", [&seen](const PullProgress& p) { seen.append(p); });
    // Killing only after the first progress ensures that the stream is really under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 30'000));
    service.kill();
    service.waitForFinished();
    const LocalResult<void> result = test::await(future);
    EXPECT_FALSE(future.isCanceled());
    EXPECT_FALSE(result.has_value());
}

TEST_F(OllamaClientTest, CancellingThePullStopsIt)
{
    // The 10s spacing keeps the stream open, so the cancel below hits a running pull.
    server.setReply("/api/pull", HttpTestServer::stream({R"({"status":"downloading"})" "\n", "\n"}, 10s));
    QList<PullProgress> seen;
    QFuture<LocalResult<void>> future = client.pull("m", [&seen](const PullProgress& p) { seen.append(p); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 10'000));
    future.cancel();
    // cancel() only marks the future; it becomes finished when the pull itself stops and completes
    // it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 10'000));
    EXPECT_TRUE(future.isCanceled());
}

TEST_F(OllamaClientTest, ChatBodiesAreExact)
{
    // QJsonObject keeps its keys sorted, so the compact text can be compared exactly. Both nullopt
    // arguments must leave out "format" and "think" altogether.
    const QJsonObject plain = OllamaClient::chatBody("m", "sys", "hi", std::nullopt, std::nullopt);
    EXPECT_EQ(QJsonDocument(plain).toJson(QJsonDocument::Compact),
              R"({"keep_alive":"10m","messages":[{"content":"sys","role":"system"},{"content":"hi","role":"user"}],)"
              R"("model":"m","options":{"temperature":0},"stream":false})");
    // The schema is passed as JSON text but must be embedded as an object, not a string. A think
    // value of false is sent explicitly, unlike nullopt.
    const QJsonObject full = OllamaClient::chatBody("m", "s", "u", QByteArray(R"({"type":"object"})"), false);
    EXPECT_EQ(full.value("format").toObject().value("type"), "object");
    EXPECT_EQ(full.value("think"), QJsonValue(false));
    // A schema that does not parse is left out of the body.
    EXPECT_FALSE(OllamaClient::chatBody("m", "s", "u", QByteArray("{not json"), std::nullopt).contains("format"));

    server.setReply("/api/chat", HttpTestServer::json(200, R"({"message":{"role":"assistant","content":" {\"t\":1} "}})"));
    // The content comes back unescaped but otherwise untouched, including the spaces around it.
    EXPECT_EQ(test::await(client.chat("m", "sys", "hi", std::nullopt, std::nullopt, 5)), QString(R"( {"t":1} )"));
    EXPECT_EQ(lastBody("/api/chat"), plain);
    EXPECT_EQ(server.requests("/api/chat").value(0).header("content-type"), "application/json");
}

TEST_F(OllamaClientTest, DeleteAndLoad)
{
    // An empty body with status 200 is enough for a removal to succeed.
    server.setReply("/api/delete", HttpTestServer::json(200, ""));
    EXPECT_TRUE(test::await(client.remove("qwen3:1.7b")).has_value());
    EXPECT_EQ(server.requests("/api/delete").value(0).method, "DELETE");
    EXPECT_EQ(lastBody("/api/delete"), (QJsonObject{{"model", "qwen3:1.7b"}}));

    test::await(client.load("m"));
    // Loading is a chat request with no messages. The whole object is compared, so an extra key
    // would fail here.
    EXPECT_EQ(lastBody("/api/chat"), (QJsonObject{{"model", "m"}, {"messages", QJsonArray()}, {"keep_alive", "10m"}}));
    // A stopped service: load still returns.
    OllamaClient stopped(QUrl("http://127.0.0.1:1"), network);
    // Returning from await is the whole check; the result is not examined.
    test::await(stopped.load("m"));
}

// A service that sends more than any list of models holds is cut off at
// the limit, whether it never stops or stops one byte too late; one that
// trickles a list in is read whole.
TEST_F(OllamaClientTest, ATagsAnswerBeyondItsLimitFailsNamingIt)
{
    const QByteArray tags = R"({"models":[{"name":"qwen3"}]})";
    // The 29 bytes are split into 10, 10 and 9, the last cut falling just before qwen3, so no
    // piece is valid JSON alone.
    HttpTestServer::Reply trickle = HttpTestServer::stream({tags.left(10), tags.mid(10, 10), tags.mid(20)}, 100ms);
    // Trailing spaces keep the JSON valid, so only the size, exactly one byte above the limit, can
    // make this reply fail.
    const QByteArray padded = tags + QByteArray(ReplyLimit::list + 1 - tags.size(), ' ');
    const struct {
        const char* what;
        HttpTestServer::Reply reply;
        QString error;  // empty: the list arrives
    } cases[] = {
        {"one byte over", HttpTestServer::json(200, padded), "Antwort zu groß (über 4 MiB)"},
        {"a slow trickle", trickle, ""},
    };
    for (const auto& [what, reply, error] : cases) {
        server.setReply("/api/tags", reply);
        const auto models = test::await(client.models());
        if (error.isEmpty()) {
            ASSERT_TRUE(models.has_value()) << what << ": " << LocalModelError::wrap(models.error()).toStdString();
            EXPECT_EQ(models->value(0).name, "qwen3") << what;
        } else {
            ASSERT_FALSE(models.has_value()) << what;
            EXPECT_EQ(LocalModelError::wrap(models.error()), error) << what;
        }
    }
    const test::EndlessServer endless;
    const OllamaClient hostile(QUrl(endless.baseUrl()), network);
    const auto models = test::await(hostile.models());
    ASSERT_FALSE(models.has_value());
    EXPECT_EQ(LocalModelError::wrap(models.error()), "Antwort zu groß (über 4 MiB)");
    // The version request has its own, smaller limit, hence 1 MiB here against 4 MiB for the list.
    const auto version = test::await(hostile.version());
    ASSERT_FALSE(version.has_value());
    EXPECT_EQ(LocalModelError::wrap(version.error()), "Antwort zu groß (über 1 MiB)");
}

TEST_F(OllamaClientTest, APullLineWithoutEndFailsNamingTheLimit)
{
    // One complete progress line comes first, followed by x bytes with no line feed, so the second
    // line never ends.
    const test::EndlessServer endless(200, 'x', R"({"status":"downloading"})" "\n");
    QList<PullProgress> seen;
    const LocalResult<void> done = test::await(
        OllamaClient(QUrl(endless.baseUrl()), network).pull("m", [&seen](const PullProgress& p) { seen.append(p); }));
    EXPECT_EQ(wrapped(done), "Zeile der Antwort zu lang (über 1 MiB)");
    // Progress from before the failure is still delivered. value(0) gives an empty entry if there
    // was none, so the check fails without an out-of-range access.
    EXPECT_EQ(seen.value(0).status, "downloading");
}
