#include "AccountsFixture.h"

#include "platform/ClockTimer.h"
#include "accounts/UsageService.h"
#include "support/AwaitFuture.h"
#include "support/EndlessServer.h"
#include "support/Fixtures.h"
#include "support/HttpTestServer.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using quenmar::ClaudeLoginFile;
using quenmar::OAuthClient;
using quenmar::ServiceEndpoints;
using quenmar::TimePoint;
using quenmar::Usage;
using quenmar::UsageService;
using quenmar::test::await;
using quenmar::test::HttpTestServer;
using quenmar::test::LogCapture;

namespace {

const QByteArray usagePath = "/api/oauth/usage";

TimePoint at(const char* iso)
{
    return TimePoint{std::chrono::milliseconds{QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toMSecsSinceEpoch()}};
}

TEST(UsageReplyTest, ReadsTheLimitsAndTheOlderForm)
{
    const struct {
        QByteArray body;
        Usage expected;
    } cases[] = {
        {R"({"limits":[{"kind":"session","percent":42.5,"resets_at":"2026-12-16T15:00:00.250Z"},
                       {"kind":"weekly_all","percent":13,"resets_at":"2026-12-20T08:00:00+01:00"},
                       {"kind":"weekly_scoped","percent":5,"scope":{"model":{"display_name":"Sonnet"}}},
                       {"kind":"weekly_scoped","percent":7,"scope":{"model":{"display_name":"Claude FABLE 5"}}},
                       {"kind":"other","percent":99}]})",
         Usage{43, 13, 7, at("2026-12-16T15:00:00.250Z"), at("2026-12-20T07:00:00Z")}},
        {R"({"limits":[{"kind":"weekly_scoped","percent":7,"scope":{"model":{"display_name":"fable"}}},
                       {"kind":"weekly_scoped","percent":5,"scope":{"model":{"display_name":"Sonnet"}}}]})",
         Usage{std::nullopt, std::nullopt, 7, std::nullopt, std::nullopt}},
        {R"({"limits":[{"kind":"weekly_scoped","percent":5}],
             "five_hour":{"utilization":-0.5,"resets_at":"2026-12-16T15:00:00Z"},
             "seven_day":{"utilization":"40","resets_at":"16.12.2026"},"seven_day_opus":{"utilization":9}})",
         Usage{-1, std::nullopt, 5, at("2026-12-16T15:00:00Z"), std::nullopt}},
        {R"({"limits":[{"kind":"session","percent":1},2],"five_hour":{"utilization":3}})",
         Usage{3, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {R"({"limits":[{"kind":"session","percent":1e300,"resets_at":"2026-12-16T15:00:00"}]})", Usage::empty},
        {R"({"seven_day_opus":{"utilization":9.49}})", Usage{std::nullopt, std::nullopt, 9, std::nullopt, std::nullopt}},
        {R"([1])", Usage::empty},
        {R"(<html>)", Usage::empty},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UsageService::parseUsage(c.body), c.expected) << c.body.toStdString();
}

TEST(UsageReplyTest, RetryAfterIsAPlainNumber)
{
    const struct {
        QByteArray value;
        std::optional<double> seconds;
    } cases[] = {{"120", 120}, {"1.5", 1.5}, {"0", 0}, {"", std::nullopt}, {" 5", std::nullopt},
                 {"5 ", std::nullopt}, {"-5", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt},
                 {"1e999", std::nullopt}, {"Wed, 21 Oct 2026 07:28:00 GMT", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(UsageService::parseRetryAfter(c.value), c.seconds) << c.value.toStdString();
}

class UsageServiceTest : public quenmar::test::AccountsFixture {
protected:
    UsageServiceTest()
    {
        ClockTimer::recheck = 5ms;
        quenmar::test::writeFile(home.home() / ".claude/.credentials.json",
                                 R"({"claudeAiOauth":{"accessToken":"sk-ant-oat01-ACTIVE-SECRET"},"other":1})");
        service.accountId = [this] { return account; };
    }
    ~UsageServiceTest() override { ClockTimer::recheck = 0ms; }

    using ClockTimer = quenmar::ClockTimer;

    double measure(double previous, double interval = 300) { return await(service.measure(previous, interval)); }
    qsizetype requests() const { return server.requests(usagePath).size(); }

    HttpTestServer server;
    quenmar::test::ManualClock clock;
    std::optional<QString> account = QStringLiteral("A");
    UsageService service{clock, ClaudeLoginFile(path("home/.claude")),
                         OAuthClient(ServiceEndpoints{server.baseUrl(), server.baseUrl(), "id"})};
};

TEST_F(UsageServiceTest, DelaysAfterFailuresAndRateLimits)
{
    auto limited = [](QByteArray retryAfter) {
        HttpTestServer::Reply reply = HttpTestServer::json(429, "{}");
        if (!retryAfter.isEmpty())
            reply.headers.append({"Retry-After", retryAfter});
        return reply;
    };
    const struct {
        HttpTestServer::Reply reply;
        double previous;
        double delay;
    } cases[] = {
        {limited("120"), 300, 300},  {limited("3600"), 300, 3600}, {limited("100000"), 300, 7200},
        {limited(""), 300, 600},     {limited(""), 600, 900},      {limited("soon"), 600, 900},
        {HttpTestServer::json(500, "{}"), 300, 600}, {HttpTestServer::json(401, "{}"), 600, 900},
        {HttpTestServer::json(500, "{}"), 900, 900}, {HttpTestServer::json(200, "{}"), 900, 300},
    };
    LogCapture log;
    for (const auto& c : cases) {
        service.backoff.clear();
        server.queueReply(usagePath, c.reply);
        EXPECT_EQ(measure(c.previous), c.delay) << c.reply.status;
    }
    EXPECT_EQ(log.count(QStringLiteral("usage: 429, nächster Versuch in 3600 s")), 1);
    EXPECT_EQ(log.count(QStringLiteral("usage: HTTP 500")), 2);
    const auto sent = server.requests(usagePath).value(0);
    EXPECT_EQ(sent.header("Authorization"), "Bearer sk-ant-oat01-ACTIVE-SECRET");
    EXPECT_EQ(sent.header("anthropic-beta"), "oauth-2025-04-20");
    EXPECT_EQ(sent.header("User-Agent"), "Quenmar");
    for (const auto& line : log.lines())
        EXPECT_FALSE(line.message.contains(QStringLiteral("SECRET"))) << line.message.toStdString();
}

// The usage figures are one small object: an answer that does not end, or
// ends one byte beyond the limit, fails like a dead server and is logged
// with the limit; one that trickles in is read.
TEST_F(UsageServiceTest, AnAnswerBeyondItsLimitFailsNamingIt)
{
    const QByteArray figures = R"({"five_hour":{"utilization":7}})";
    const struct {
        const char* what;
        HttpTestServer::Reply reply;
        std::optional<qint64> session;
    } cases[] = {
        {"one byte over", HttpTestServer::json(200, figures + QByteArray(quenmar::ReplyLimit::object + 1 - figures.size(), ' ')),
         std::nullopt},
        {"a slow trickle", HttpTestServer::stream({figures.left(12), figures.mid(12)}, 200ms), 7},
    };
    for (const auto& [what, reply, session] : cases) {
        LogCapture log;
        service.backoff.clear();
        service.usage = Usage::empty;
        server.queueReply(usagePath, reply);
        EXPECT_EQ(measure(300), session ? 300 : 600) << what;
        EXPECT_EQ(service.usage.session, session) << what;
        EXPECT_EQ(log.count(QStringLiteral("usage: Antwort zu groß (über 1 MiB)")), session ? 0 : 1) << what;
    }

    const quenmar::test::EndlessServer endless;
    UsageService hostile{clock, ClaudeLoginFile(path("home/.claude")),
                         OAuthClient(ServiceEndpoints{endless.baseUrl(), endless.baseUrl(), "id"})};
    hostile.accountId = [] { return std::optional<QString>(QStringLiteral("A")); };
    LogCapture log;
    EXPECT_EQ(await(hostile.measure(300, 300)), 600);
    EXPECT_EQ(log.count(QStringLiteral("usage: Antwort zu groß (über 1 MiB)")), 1);
}

TEST_F(UsageServiceTest, BackOffHoldsBackOnlyItsOwnAccount)
{
    server.queueReply(usagePath, HttpTestServer::json(429, "{}"));
    EXPECT_EQ(measure(300), 600);
    await(service.measureNow());
    EXPECT_EQ(requests(), 1) << "the back-off of A runs";
    clock.advance(599s);
    EXPECT_NEAR(measure(300), 1, 1e-6);

    account = QStringLiteral("B");
    server.setReply(usagePath, HttpTestServer::json(200, R"({"five_hour":{"utilization":5}})"));
    await(service.measureNow());
    EXPECT_EQ(requests(), 2);
    EXPECT_EQ(service.usage.session, 5);

    account = QStringLiteral("A");
    clock.advance(1s);
    EXPECT_EQ(measure(300), 300) << "an expired back-off lets the request through";
    EXPECT_FALSE(service.backoff.contains(QStringLiteral("A"))) << "a success clears it";
}

TEST_F(UsageServiceTest, AnEqualMeasurementIsReportedButChangesNothing)
{
    int measured = 0, changed = 0;
    service.onMeasured = [&](const Usage&) { ++measured; };
    service.onChange = [&](const Usage&) { ++changed; };
    server.setReply(usagePath, HttpTestServer::json(200, R"({"seven_day":{"utilization":30}})"));
    await(service.measureNow());
    EXPECT_EQ(std::pair(measured, changed), std::pair(1, 1));
    const TimePoint first = *service.measuredAt;
    clock.advance(10s);
    await(service.measureNow());
    EXPECT_EQ(std::pair(measured, changed), std::pair(2, 1));
    EXPECT_EQ(*service.measuredAt, first + 10s);

    // A changed account while the request runs: the answer is dropped.
    server.setReply(usagePath, HttpTestServer::json(200, R"({"seven_day":{"utilization":31}})", 1s));
    auto pending = service.measure(300, 300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests() == 3; }, 10'000));
    account = QStringLiteral("B");
    EXPECT_EQ(await(pending), 300);
    EXPECT_EQ(service.usage.weekly, 30);
    EXPECT_EQ(measured, 2);
}

TEST_F(UsageServiceTest, ASeededServiceWaitsOneIntervalAfterItsFigures)
{
    service.seed(Usage{1, 2, 3, std::nullopt, std::nullopt}, clock.now() - 100s);
    service.seed(Usage{9, 9, 9, std::nullopt, std::nullopt}, clock.now());
    EXPECT_EQ(service.usage.session, 1) << "only the first seed counts";
    server.setReply(usagePath, HttpTestServer::json(200, R"({"five_hour":{"utilization":7}})"));
    service.start(300);
    clock.advance(199s);
    QTest::qWait(100);
    EXPECT_EQ(requests(), 0);
    clock.advance(1s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests() == 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.usage.session == 7; }, 5000));
    clock.advance(299s);
    QTest::qWait(100);
    EXPECT_EQ(requests(), 1);
    clock.advance(1s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests() == 2; }, 5000));
    service.seed(Usage{}, clock.now());
    EXPECT_EQ(service.usage.session, 7) << "measured figures are not replaced by a seed";
    service.stop();
}

TEST_F(UsageServiceTest, AnUnseededServiceAsksAtOnceAndWithoutALoginNothingIsSent)
{
    std::filesystem::remove(home.home() / ".claude/.credentials.json");
    LogCapture log;
    service.start(300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.count(QStringLiteral(".credentials.json nicht lesbar")) == 1; }, 5000));
    EXPECT_EQ(requests(), 0);
    quenmar::test::writeFile(home.home() / ".claude/.credentials.json", R"({"claudeAiOauth":{"accessToken":""}})");
    EXPECT_EQ(await(service.fetchUsage(std::nullopt)).kind, UsageService::Result::Kind::failed);
    EXPECT_EQ(log.count(QStringLiteral(".credentials.json ohne accessToken")), 1);
    service.stop();
}

}  // namespace
