// The llama.cpp client, against a scripted server and a real llama-server.
#include "localmodels/LlamaClient.h"
#include "localmodels/LlamaServerProcess.h"

#include "support/AwaitFuture.h"
#include "support/EndlessServer.h"
#include "support/HttpTestServer.h"
#include "support/TempHome.h"

#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <filesystem>

using namespace quenmar;
using namespace std::chrono_literals;
using test::HttpTestServer;

namespace {

// Checks how LlamaClient turns HTTP answers into models, chat text, health and errors. The
// fixture's tests mostly script a reply for a path, call the client and await the future, then
// compare the value or the wrapped error text. Others use an endless server or a port where
// nothing listens, and the last test runs a real llama-server without the fixture. The members'
// order matters: the client is built from the server's address and the network manager, so both
// must come before it and are destroyed after it.
class LlamaClientTest : public ::testing::Test {
protected:
    HttpTestServer server;
    QNetworkAccessManager network;
    LlamaClient client{QUrl(server.baseUrl()), network};
};

}  // namespace

TEST_F(LlamaClientTest, ModelsMapAndSort)
{
    // The entries arrive as b, A, a and must come out as A, a, b. Missing fields do not fail an
    // entry: "a" has no status and gets an empty one, and a can_remove that is null or absent
    // counts as false.
    server.setReply("/models", HttpTestServer::json(200, R"({"data":[
        {"id":"b","status":{"value":"downloading","progress":{"x":{"done":1,"total":2}}},"can_remove":true},
        {"id":"A","status":{"value":"loaded","failed":false}},
        {"id":"a","can_remove":null}]})"));
    const auto models = test::await(client.models());
    ASSERT_TRUE(models.has_value());
    EXPECT_EQ(*models, (QList<LocalModel>{{LocalProviderKind::llamacpp, "A", std::nullopt, "loaded", false, false},
                                          {LocalProviderKind::llamacpp, "a", std::nullopt, "", false, false},
                                          {LocalProviderKind::llamacpp, "b", std::nullopt, "downloading", true, true}}));
}

TEST_F(LlamaClientTest, BadListsFailWhole)
{
    // One bad entry spoils the whole list, even after a good one: here an entry without an id,
    // then a "failed" that is text instead of a boolean. A missing "data" array and a body that is
    // not JSON fail too.
    for (const QByteArray body : {QByteArray(R"({"data":[{"id":"a"},{"status":{}}]})"),
                                  QByteArray(R"({"data":[{"id":"a","status":{"failed":"no"}}]})"),
                                  QByteArray(R"({"models":[]})"), QByteArray("not json")}) {
        server.setReply("/models", HttpTestServer::json(200, body));
        EXPECT_FALSE(test::await(client.models()).has_value()) << body.toStdString();
    }
}

TEST_F(LlamaClientTest, ChatReplies)
{
    struct Case {
        QByteArray body;
        // An empty text and nothing are different results: the first is a successful reply without
        // content, the second an error.
        std::optional<QString> text;  // nothing: fails
    };
    // Only the first choice counts, and its content comes back as plain text even when it looks
    // like JSON. An empty choices list or a missing or null content gives an empty text; only a
    // body without "choices" is an error.
    const QList<Case> cases{
        {R"({"choices":[{"message":{"content":"{\"t\":1}"}},{"message":{"content":"x"}}]})", R"({"t":1})"},
        {R"({"choices":[]})", ""},
        {R"({"choices":[{"message":{"role":"assistant"}}]})", ""},
        {R"({"choices":[{"message":{"content":null}}]})", ""},
        {R"({"id":"x"})", std::nullopt},
    };
    for (const Case& c : cases) {
        server.setReply("/v1/chat/completions", HttpTestServer::json(200, c.body));
        const auto reply = test::await(client.chat("m", "s", "u", std::nullopt, 5));
        // The error is reduced to nothing here, so one comparison covers both outcomes.
        EXPECT_EQ(reply ? std::optional(*reply) : std::nullopt, c.text) << c.body.toStdString();
    }
}

// An endless answer from the server ends at the limit of its kind, with
// the limit named; the health check just fails.
TEST_F(LlamaClientTest, EndlessAnswersAreCutOffAtTheirLimit)
{
    const test::EndlessServer endless;
    const LlamaClient client(QUrl(endless.baseUrl()), network);
    const auto models = test::await(client.models());
    ASSERT_FALSE(models.has_value());
    EXPECT_EQ(LocalModelError::wrap(models.error()), "Antwort zu groß (über 4 MiB)");

    const auto reply = test::await(client.chat("m", "s", "u", std::nullopt, 30));
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(LocalModelError::wrap(reply.error()), "Antwort zu groß (über 4 MiB)");

    // Health yields a plain bool, so there is no error text to compare.
    EXPECT_FALSE(test::await(client.health()));
}

TEST_F(LlamaClientTest, ChatBody)
{
    const QJsonObject body = LlamaClient::chatBody("m", "s", "u", QByteArray(R"({"type":"object"})"));
    // QJsonObject keeps its keys sorted, so the compact text is the same whatever order chatBody
    // inserts them in.
    EXPECT_EQ(QJsonDocument(body).toJson(QJsonDocument::Compact),
              R"({"chat_template_kwargs":{"enable_thinking":false},"max_tokens":400,)"
              R"("messages":[{"content":"s","role":"system"},{"content":"u","role":"user"}],"model":"m",)"
              R"("response_format":{"schema":{"type":"object"},"type":"json_schema"},"temperature":0})");
    // A schema that does not parse is left out and the rest of the body is still built.
    EXPECT_FALSE(LlamaClient::chatBody("m", "s", "u", QByteArray("nope")).contains("response_format"));
}

TEST_F(LlamaClientTest, HealthIsFalseOnAnyFailure)
{
    server.setReply("/health", HttpTestServer::json(503, R"({"error":{"message":"Loading model"}})"));
    EXPECT_FALSE(test::await(client.health()));
    server.setReply("/health", HttpTestServer::json(200, R"({"status":"ok"})"));
    EXPECT_TRUE(test::await(client.health()));
    // The port was just found free, so nothing is expected to listen there and the connection
    // itself fails, unlike the 503 above, which is an answer.
    const LlamaClient refused(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(*LlamaServerProcess::freeLocalPort())),
                              network);
    EXPECT_FALSE(test::await(refused.health()));
    // Load never fails, not even against a server that is down.
    test::await(refused.load("m"));
}

TEST_F(LlamaClientTest, DeleteSendsTheExactNameAndNestedErrors)
{
    server.setReply("/models", HttpTestServer::json(200, "{}"));
    EXPECT_TRUE(test::await(client.remove("a+b&c")).has_value());
    // value(0) gives an empty request if none arrived, so the checks below fail instead of reading
    // past the list.
    const HttpTestServer::Request request = server.requests("/models").value(0);
    EXPECT_EQ(request.method, "DELETE");
    EXPECT_EQ(QUrl::fromPercentEncoding(request.path.mid(request.path.indexOf('?') + 1)), "model=a+b&c");
    // The decoded form alone would also accept an unescaped name. In the raw path "+" must be %2B,
    // as it can be read as a space, and "&" must be %26, as it would start another parameter.
    EXPECT_EQ(request.path, "/models?model=a%2Bb%26c");

    // The message is taken from inside the "error" object and put after the status: 500 and "busy"
    // give "HTTP 500: busy".
    server.setReply("/models", HttpTestServer::json(500, R"({"error":{"code":500,"message":"busy"}})"));
    const auto failed = test::await(client.remove("x"));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(LocalModelError::wrap(failed.error()), "HTTP 500: busy");
}

// A real llama-server, built by tools/build-llama-server, over a models folder
// holding a tiny model and a file that is no model.
TEST(RealLlamaServerTest, ServesTheFolderAndReportsABrokenModel)
{
    if (!QFile::exists(QUENMAR_LLAMA_SERVER) || !QFile::exists(QUENMAR_LLAMA_MODEL))
        GTEST_SKIP() << "tools/build-llama-server has not run";
    test::TempHome home;
    const std::filesystem::path models = home.root() / "models";
    std::filesystem::create_directories(models);
    std::filesystem::copy_file(QUENMAR_LLAMA_MODEL, models / "tiny.gguf");
    QFile broken(QString::fromStdString((models / "broken.gguf").string()));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("this is no GGUF file\n");
    // Closing flushes the buffered text, so the file is complete before the server looks at the
    // folder.
    broken.close();

    QNetworkAccessManager network;
    LlamaServerProcess server(network, QString::fromStdString((home.root() / "llama-server.pid").string()));
    // One thread: the server's default spins a thread on
    // every core, and beside other busy tests that slows each token a
    // thousandfold.
    const ProcessEnvironment environment{{"PATH", "/usr/bin:/bin"},
                                         {"HOME", QString::fromStdString(home.home().string())},
                                         {"LLAMA_ARG_THREADS", "1"}};
    const auto url = test::await(server.start(QUENMAR_LLAMA_SERVER, QString::fromStdString(models.string()), environment),
                                 120s);
    ASSERT_TRUE(url.has_value()) << LocalModelError::wrap(url.error()).toStdString();
    // The address is known only once the start has succeeded, so the client cannot be built
    // earlier.
    const LlamaClient client(*url, network);

    const auto listed = test::await(client.models());
    ASSERT_TRUE(listed.has_value()) << LocalModelError::wrap(listed.error()).toStdString();
    QStringList names;
    for (const LocalModel& model : *listed)
        names << model.name;
    // Names are the file names without ".gguf". The broken file is listed as well; its fault shows
    // only when a chat needs the model.
    EXPECT_EQ(names, (QStringList{"broken", "tiny"}));

    const auto answer = test::await(client.chat("tiny", "Antworte kurz.", "Hallo", std::nullopt, 60), 90s);
    EXPECT_TRUE(answer.has_value()) << LocalModelError::wrap(answer.error()).toStdString();

    const auto failed = test::await(client.chat("broken", "s", "u", std::nullopt, 60), 90s);
    ASSERT_FALSE(failed.has_value());
    const QString text = LocalModelError::wrap(failed.error());
    EXPECT_TRUE(text.startsWith("HTTP ")) << text.toStdString();
    // "HTTP 500" has 8 characters, so a longer text means that something follows the status. The
    // wording is left open because it comes from the server.
    EXPECT_GT(text.size(), QString("HTTP 500").size()) << "the server's own text is kept";
    server.stop();
}
