// The vocabulary every local-model piece shares: references, errors, the
// server's error text, and the JSON found in a model's reply.
#include "localmodels/LocalModelError.h"
#include "localmodels/LocalRequest.h"
#include "localmodels/LlamaServerProcess.h"
#include "model/LocalModelRef.h"

#include "support/AwaitFuture.h"
#include "support/HttpTestServer.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <unordered_set>

using namespace quenmar;
using namespace std::chrono_literals;

// Pins down the small text rules that local-model code depends on, mostly as tables of input and
// expected result. References are parsed and written back, errors become the German texts a user
// reads, and server replies are reduced to an error text or a JSON object. Two tests send real
// requests to a local test server or a closed port, so that transport failures come from Qt
// itself. Address parsing closes the file.
TEST(LocalModelRefTest, ParsesOneSplitAfterLeadingBars)
{
    struct Case {
        QString text;
        std::optional<LocalModelRef> expected;
    };
    // Leading bars are dropped, then the first bar splits: "llamacpp|a|b" names the model "a|b",
    // and "ollama||x" names "|x". The provider must match exactly, blanks included, and the name
    // may hold anything but must not be empty.
    const QList<Case> cases{
        {"ollama|qwen3:1.7b", LocalModelRef{LocalProviderKind::ollama, "qwen3:1.7b"}},
        {"ollama|", std::nullopt},
        {"ollama", std::nullopt},
        {"Ollama|x", std::nullopt},
        {" ollama|x", std::nullopt},
        {"llamacpp|a|b", LocalModelRef{LocalProviderKind::llamacpp, "a|b"}},
        {"|ollama|x", LocalModelRef{LocalProviderKind::ollama, "x"}},
        {"ollama||x", LocalModelRef{LocalProviderKind::ollama, "|x"}},
        {"ollama| x ", LocalModelRef{LocalProviderKind::ollama, " x "}},
        {"", std::nullopt},
        {"||", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocalModelRef::parse(c.text), c.expected) << c.text.toStdString();
        if (c.expected) {
            // Compares through id() rather than with the input, because "|ollama|x" comes back as
            // "ollama|x".
            EXPECT_EQ(LocalModelRef::parse(c.expected->id()), c.expected) << "round trip of " << c.text.toStdString();
        }
    }
}

TEST(LocalModelRefTest, TextFormsAndHashing)
{
    // The same model name under two providers, so only the provider can keep them apart.
    const LocalModelRef ollama{LocalProviderKind::ollama, "qwen3:1.7b"};
    const LocalModelRef llama{LocalProviderKind::llamacpp, "qwen3:1.7b"};
    EXPECT_EQ(ollama.id(), "ollama|qwen3:1.7b");
    EXPECT_EQ(ollama.label(), u"Ollama \u00b7 qwen3:1.7b"_qs);
    EXPECT_EQ(llama.label(), u"llama.cpp \u00b7 qwen3:1.7b"_qs);
    const std::unordered_set<LocalModelRef> set{ollama, llama, ollama};
    // Three go in and two stay: the repeated reference is dropped, and the provider counts in the
    // comparison.
    EXPECT_EQ(set.size(), 2u);
}

TEST(LocalModelErrorTest, DescriptionsAndWrap)
{
    // Without a text from the server, the colon is left out too.
    EXPECT_EQ(LocalModelError::http(404, {}).errorDescription(), "HTTP 404");
    // A "%1" in the server's text must come through as it is and not be filled in as a
    // placeholder.
    EXPECT_EQ(LocalModelError::http(500, "kaputt %1").errorDescription(), "HTTP 500: kaputt %1");
    EXPECT_EQ(LocalModelError::unreachable("h").errorDescription(), "nicht erreichbar: h");
    // wrap() takes either kind of error, our own or a transport failure, and gives the text to
    // show.
    EXPECT_EQ(LocalModelError::wrap(LocalModelError::timeout()), "keine Antwort in der Zeit");
    EXPECT_EQ(LocalModelError::wrap(LocalModelError::invalid("Adresse ungültig")), "Adresse ungültig");
    EXPECT_EQ(LocalModelError::wrap(TransportFailure{QNetworkReply::HostNotFoundError, "", "x"}), "nicht erreichbar: ");
    // Qt's own texts are English: they get a German lead.
    EXPECT_EQ(LocalModelError::wrap(TransportFailure{QNetworkReply::ProtocolFailure, "h", "Protocol error"}),
              "Anfrage fehlgeschlagen: Protocol error");
}

TEST(LocalModelErrorTest, WrapsRealTransportFailures)
{
    QNetworkAccessManager network;
    // A port that was just found free has no listener, so connecting to it is refused.
    const quint16 closed = *LlamaServerProcess::freeLocalPort();
    const QUrl refusedUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(closed));
    const auto refused = test::await(fetchChecked(network, localRequest(refusedUrl, 5s, false), "GET", ReplyLimit::object));
    ASSERT_FALSE(refused.has_value());
    // The message names the host alone, without port or path.
    EXPECT_EQ(LocalModelError::wrap(refused.error()), "nicht erreichbar: 127.0.0.1");

    // A server that keeps its answer back past the pause allowed.
    test::HttpTestServer server;
    // The answer is held back for 5 s while the request below allows 100 ms, which leaves a wide
    // margin on a slow machine.
    server.setReply("/slow", test::HttpTestServer::json(200, "{}", 5s));
    const auto slow = test::await(
        fetchChecked(network, localRequest(QUrl(server.baseUrl() + "/slow"), 100ms, false), "GET", ReplyLimit::object));
    ASSERT_FALSE(slow.has_value());
    EXPECT_EQ(LocalModelError::wrap(slow.error()), "keine Antwort in der Zeit");
}

TEST(LocalModelErrorTest, FetchCheckedTurnsStatusesIntoHttpErrors)
{
    QNetworkAccessManager network;
    test::HttpTestServer server;
    server.setReply("/gone", test::HttpTestServer::json(404, R"({"error":" model not found "})"));
    server.setReply("/fine", test::HttpTestServer::json(200, "ok"));
    const auto gone = test::await(fetchChecked(network, localRequest(QUrl(server.baseUrl() + "/gone"), 5s, false), "GET", ReplyLimit::object));
    ASSERT_FALSE(gone.has_value());
    // The blanks around the server's text are kept. std::get throws if the failure was filed as a
    // transport error.
    EXPECT_EQ(std::get<LocalModelError>(gone.error()), LocalModelError::http(404, " model not found "));
    EXPECT_EQ(test::await(fetchChecked(network, localRequest(QUrl(server.baseUrl() + "/fine"), 5s, false), "GET", ReplyLimit::object)),
              QByteArray("ok"));
}

TEST(LocalRequestTest, ErrorBodyText)
{
    const QByteArray longText(300, 'x');
    // The text is cut at 200 bytes, not characters. After 199 times 'a' the cut falls between the
    // two bytes of 'ä', and the half left over decodes to U+FFFD.
    QByteArray cutMultibyte(199, 'a');
    cutMultibyte += "\xc3\xa4 more";
    // A string under "error" is taken unchanged, and an object there gives its "message". Anything
    // else falls back to the body itself, trimmed and cut.
    const QList<std::pair<QByteArray, QString>> cases{
        {R"({"error":"  as is  "})", "  as is  "},
        {R"({"error":{"message":"inner"}})", "inner"},
        {R"({"error":5})", R"({"error":5})"},
        {"  plain text\n", "plain text"},
        {longText, QString(200, u'x')},
        {cutMultibyte, QString(199, u'a') + QChar(0xfffd)},
        {"", ""},
    };
    for (const auto& [body, expected] : cases)
        EXPECT_EQ(errorBodyText(body), expected) << body.left(40).toStdString();
}

TEST(LocalRequestTest, ExtractJSONObject)
{
    // Text and code fences around a single object are ignored.
    EXPECT_EQ(extractJSONObject(R"(Sure: ```json {"a": 1} ``` done)")->value("a").toInt(), 1);
    EXPECT_FALSE(extractJSONObject("} then {"));
    EXPECT_FALSE(extractJSONObject("[1, 2]"));
    // Two objects with words between them give nothing, rather than the first of the two.
    EXPECT_FALSE(extractJSONObject(R"({"a":1} and {"b":2})"));
    EXPECT_FALSE(extractJSONObject("no braces"));
}

TEST(LocalRequestTest, ParseBaseURL)
{
    // Blanks and trailing slashes are removed first, so "/" is as empty as "". A missing scheme
    // becomes http; QUrl by itself would read "localhost" in "localhost:11434" as the scheme.
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"/", std::nullopt},
        {"localhost:11434", "http://localhost:11434"},
        {" https://host:1/// ", "https://host:1"},
    };
    for (const auto& [text, expected] : cases) {
        const std::optional<QUrl> url = parseBaseURL(text);
        EXPECT_EQ(url ? std::optional(url->toString()) : std::nullopt, expected) << text.toStdString();
    }
    // The base's own path is kept. Resolving "api/tags" as a relative link would have replaced
    // "base".
    EXPECT_EQ(appendPath(QUrl("http://h:1/base"), "api/tags").toString(), "http://h:1/base/api/tags");
}
