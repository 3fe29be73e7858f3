#include "accounts/HttpExchange.h"
#include "accounts/OAuthClient.h"
#include "support/AwaitFuture.h"
#include "support/EndlessServer.h"
#include "support/HttpTestServer.h"
#include "support/LogCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using quenmar::AccountProfile;
using quenmar::HttpExchange;
using quenmar::OAuthClient;
using quenmar::ServiceEndpoints;
using quenmar::TimePoint;
using quenmar::epochs::atUnixSeconds;
using quenmar::test::await;
using quenmar::test::HttpTestServer;
using quenmar::test::LogCapture;

namespace {

const QString secretToken = QStringLiteral("sk-ant-oat01-SECRET-ACCESS");
const QString secretRefresh = QStringLiteral("sk-ant-ort01-SECRET-REFRESH");
const TimePoint now = atUnixSeconds(1'800'000'000);

QJsonObject object(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

class OAuthClientTest : public ::testing::Test {
protected:
    OAuthClientTest() { client.setTimeouts(1500ms, 1500ms); }

    std::optional<AccountProfile> profile()
    {
        return await(client.fetchAccountProfile(secretToken));
    }
    std::optional<QByteArray> refresh(const QJsonObject& oauth)
    {
        const auto request = client.makeRefreshRequest(oauth);
        return request ? await(client.sendTokenRequest(*request)) : std::nullopt;
    }

    HttpTestServer server;
    OAuthClient client{ServiceEndpoints{server.baseUrl(), server.baseUrl() + "/", "client-uuid"}};
};

TEST_F(OAuthClientTest, ProfileEmailPrecedenceAndTier)
{
    const struct {
        QByteArray body;
        std::optional<QString> email, tier;
    } cases[] = {
        {R"({"account":{"email":"a@x","email_address":"b@x"},"email":"c@x",
             "organization":{"rate_limit_tier":"default_claude_max_20x"}})",
         "a@x", "default_claude_max_20x"},
        {R"({"account":{"email_address":"b@x"},"email":"c@x"})", "b@x", std::nullopt},
        {R"({"account":{"email":42},"email":"c@x","organization":{"rate_limit_tier":7}})", "c@x", std::nullopt},
        {R"({"account":"a@x","email":"c@x"})", "c@x", std::nullopt},
        {R"({"email":5})", std::nullopt, std::nullopt},
        {R"({})", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        server.queueReply("/api/oauth/profile", HttpTestServer::json(200, c.body));
        EXPECT_EQ(profile(), (AccountProfile{c.email, c.tier})) << c.body.toStdString();
    }
    const auto request = server.requests("/api/oauth/profile").value(0);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.header("Authorization"), "Bearer " + secretToken.toUtf8());
    EXPECT_EQ(request.header("anthropic-beta"), "oauth-2025-04-20");
    EXPECT_EQ(request.header("User-Agent"), "Quenmar");
}

TEST_F(OAuthClientTest, AFailedProfileExchangeGivesNothing)
{
    const HttpTestServer::Reply failures[] = {
        HttpTestServer::json(401, R"({"email":"a@x"})"),
        HttpTestServer::json(500, R"({"email":"a@x"})"),
        HttpTestServer::json(200, R"({"email":)"),
        HttpTestServer::json(200, R"(["a@x"])"),
        HttpTestServer::json(200, R"({"email":"a@x"})", 3s),  // slower than the limit
    };
    LogCapture log;
    for (const auto& reply : failures) {
        server.queueReply("/api/oauth/profile", reply);
        EXPECT_EQ(profile(), std::nullopt) << reply.status << " " << reply.body.toStdString();
    }
    EXPECT_TRUE(log.lines().isEmpty()) << "the profile request logs nothing";

    const quenmar::test::EndlessServer endless;
    const OAuthClient hostile{ServiceEndpoints{endless.baseUrl(), endless.baseUrl() + "/", "client-uuid"}};
    EXPECT_EQ(await(hostile.fetchAccountProfile(secretToken)), std::nullopt) << "an endless profile";
}

TEST_F(OAuthClientTest, TokensGoOnlyToSafeTargets)
{
    const struct {
        const char* url;
        bool safe;
    } cases[] = {
        {"https://api.anthropic.com/api/oauth/profile", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://[::1]:8080/x", true},
        {"http://localhost/x", true},
        {"http://api.anthropic.com/x", false},
        {"http://10.0.0.1/x", false},
        {"ftp://127.0.0.1/x", false},
        {"file:///etc/passwd", false},
        {"https:///nohost", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HttpExchange::safeTarget(QUrl(QString::fromLatin1(c.url))), c.safe) << c.url;

    OAuthClient plain(ServiceEndpoints{"http://example.invalid", "http://example.invalid", "id"});
    EXPECT_EQ(await(plain.fetchAccountProfile(secretToken)), std::nullopt);
    LogCapture log;
    const auto request = plain.makeRefreshRequest(QJsonObject{{"refreshToken", secretRefresh}});
    ASSERT_TRUE(request);
    EXPECT_EQ(await(plain.sendTokenRequest(*request)), std::nullopt);
    EXPECT_EQ(log.count(QStringLiteral("token refresh: ")), 1);
}

// A peer that sends its answer a byte at a time is cut off at the deadline;
// the part that came is no answer.
TEST_F(OAuthClientTest, AnAnswerTricklingPastItsDeadlineIsATimeOut)
{
    QList<QByteArray> bytes;
    for (const char c : QByteArray(R"({"account":{"email":"a@x"}})") + QByteArray(200, ' '))
        bytes.append(QByteArray(1, c));
    server.setReply("/trickle", HttpTestServer::stream(bytes, 100ms));
    QNetworkRequest request(QUrl(server.baseUrl() + "/trickle"));
    quenmar::setTransferDeadline(request, 1s);
    const quenmar::HttpReply reply = await(HttpExchange::send(request, "GET", {}, 10s, quenmar::ReplyLimit::object));
    EXPECT_EQ(reply.transportError, u"127.0.0.1 antwortet nicht in der Zeit"_qs);
    EXPECT_TRUE(reply.body.isEmpty());
}

TEST(OAuthExpiryTest, RefreshWithinFiveMinutes)
{
    const double nowMs = 1'800'000'000'000.0;
    const struct {
        QJsonValue expiresAt;
        bool refresh;
    } cases[] = {
        {nowMs + 300'000, false}, {nowMs + 299'900, true}, {nowMs - 1, true},
        {QString::number(nowMs), false}, {QJsonValue(), false}, {nowMs + 86'400'000.5, false},
    };
    for (const auto& c : cases) {
        QJsonObject oauth;
        if (!c.expiresAt.isNull())
            oauth.insert("expiresAt", c.expiresAt);
        EXPECT_EQ(OAuthClient::needsTokenRefresh(oauth, now), c.refresh) << c.expiresAt.toVariant().toString().toStdString();
    }
}

TEST_F(OAuthClientTest, RefreshRequestBody)
{
    const struct {
        QByteArray oauth;
        std::optional<QString> scope;
    } cases[] = {
        {R"({"scopes":["user:inference","user:profile"]})", "user:inference user:profile"},
        {R"({"scopes":[]})", std::nullopt},
        {R"({"scopes":"user:inference"})", std::nullopt},
        {R"({"scopes":["a",5]})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto& c : cases) {
        QJsonObject oauth = object(c.oauth);
        oauth.insert("refreshToken", secretRefresh);
        const auto request = client.makeRefreshRequest(oauth);
        ASSERT_TRUE(request);
        const QJsonObject body = object(request->body);
        EXPECT_EQ(body.value("grant_type"), "refresh_token");
        EXPECT_EQ(body.value("refresh_token"), secretRefresh);
        EXPECT_EQ(body.value("client_id"), "client-uuid");
        EXPECT_EQ(body.contains("scope"), c.scope.has_value()) << c.oauth.toStdString();
        if (c.scope)
            EXPECT_EQ(body.value("scope").toString(), *c.scope);
        EXPECT_FALSE(request->body.contains(": ")) << "compact";
    }
    EXPECT_FALSE(client.makeRefreshRequest(QJsonObject{{"refreshToken", ""}}));
    EXPECT_FALSE(client.makeRefreshRequest(QJsonObject{{"refreshToken", 5}}));

    server.setReply("/v1/oauth/token", HttpTestServer::json(200, R"({"access_token":"new"})"));
    EXPECT_EQ(refresh(QJsonObject{{"refreshToken", secretRefresh}}), QByteArray(R"({"access_token":"new"})"));
    const auto sent = server.requests("/v1/oauth/token").value(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    EXPECT_EQ(sent.header("User-Agent"), "Quenmar");
    EXPECT_TRUE(sent.header("Authorization").isEmpty());
    EXPECT_TRUE(sent.header("anthropic-beta").isEmpty());
}

TEST(OAuthReplyTest, AppliesTheReplyAndKeepsEverythingElse)
{
    const QJsonObject old{{"accessToken", "old"},  {"refreshToken", "old-refresh"}, {"expiresAt", 1},
                          {"scopes", QJsonArray{"x"}}, {"subscriptionType", "max"}, {"unknown", QJsonObject{{"k", 1}}}};
    const double nowMs = 1'800'000'000'000.0;
    const struct {
        QByteArray reply;
        std::optional<QJsonObject> expected;
    } cases[] = {
        {R"({"access_token":"new","expires_in":3600.9})",
         QJsonObject{{"accessToken", "new"}, {"refreshToken", "old-refresh"}, {"expiresAt", qint64(nowMs + 3'600'900)},
                     {"scopes", QJsonArray{"x"}}, {"subscriptionType", "max"}, {"unknown", QJsonObject{{"k", 1}}}}},
        {R"({"access_token":"new","expires_in":60,"refresh_token":"r2","refresh_token_expires_in":120,
             "scope":"a  b","extra":1})",
         QJsonObject{{"accessToken", "new"}, {"refreshToken", "r2"}, {"expiresAt", qint64(nowMs + 60'000)},
                     {"refreshTokenExpiresAt", qint64(nowMs + 120'000)}, {"scopes", QJsonArray{"a", "b"}},
                     {"subscriptionType", "max"}, {"unknown", QJsonObject{{"k", 1}}}}},
        {R"({"access_token":"new","expires_in":60,"refresh_token":"","scope":""})",
         QJsonObject{{"accessToken", "new"}, {"refreshToken", "old-refresh"}, {"expiresAt", qint64(nowMs + 60'000)},
                     {"scopes", QJsonArray{}}, {"subscriptionType", "max"}, {"unknown", QJsonObject{{"k", 1}}}}},
        {R"({"expires_in":60})", std::nullopt},
        {R"({"access_token":"","expires_in":60})", std::nullopt},
        {R"({"access_token":"new"})", std::nullopt},
        {R"({"access_token":"new","expires_in":"60"})", std::nullopt},
        {R"({"access_token":"new","expires_in":1e300})", std::nullopt},
        {R"({"access_token":"new","expires_in":9.3e15})", std::nullopt},
        {R"({"access_token":"new","expires_in":60,"refresh_token_expires_in":-1e300})", std::nullopt},
        {R"(["access_token"])", std::nullopt},
        {R"(not json)", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OAuthClient::applyRefreshReply(c.reply, old, now), c.expected) << c.reply.toStdString();
}

TEST_F(OAuthClientTest, AFailedRefreshLogsItsCauseButNoToken)
{
    LogCapture log;
    const QJsonObject oauth{{"refreshToken", secretRefresh}, {"accessToken", secretToken}};
    server.queueReply("/v1/oauth/token", HttpTestServer::json(500, secretToken.toUtf8()));
    server.queueReply("/v1/oauth/token", HttpTestServer::json(200, "{}", 3s));
    EXPECT_EQ(refresh(oauth), std::nullopt);
    EXPECT_EQ(log.count(QStringLiteral("token refresh: HTTP 500")), 1);
    EXPECT_EQ(refresh(oauth), std::nullopt) << "slower than the limit";
    EXPECT_EQ(log.count(QStringLiteral("token refresh: ")), 2);

    OAuthClient refused(ServiceEndpoints{"http://127.0.0.1:1", "http://127.0.0.1:1", "id"});
    EXPECT_EQ(await(refused.sendTokenRequest(*refused.makeRefreshRequest(oauth))), std::nullopt);
    EXPECT_EQ(log.count(QStringLiteral("token refresh: ")), 3);
    for (const auto& line : log.lines()) {
        EXPECT_FALSE(line.message.contains(QStringLiteral("SECRET"))) << line.message.toStdString();
    }
}

}  // namespace
