/*
 * Runs an UpdateChecker against a local HTTP server and checks when it offers a manifest, when it
 * reports a change and when it only logs. The fixture writes the server's address into temporary
 * settings, queues a reply, starts a check and spins the event loop until its future finishes; the
 * tests then read the checker's current offer, the list of reported changes, the captured log and
 * the server's request list. The running version and the recheck period are process-wide, so tests
 * that change them put them back. Log messages are compared in German, word for word.
 */
#include "platform/ClockTimer.h"
#include "model/Settings.h"
#include "model/SettingsDefaults.h"
#include "statusbar/UpdateChecker.h"
#include "support/AwaitFuture.h"
#include "support/EndlessServer.h"
#include "support/HttpTestServer.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/TempHome.h"
#include "ui/ProductWeb.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using quenmar::ProductWeb;
using quenmar::Settings;
using quenmar::SettingsDefaults;
using quenmar::UpdateChecker;
using quenmar::UpdateManifest;
using quenmar::test::await;
using quenmar::test::HttpTestServer;
using quenmar::test::LogCapture;

namespace {

// Used both for the replies the server holds and for the address put into the settings, so a
// request always meets its reply.
const QByteArray manifestPath = "/download/latest.json";

// Builds a valid manifest from Latin-1 version and URL and a UTF-8 note. The defaults pass the
// checks, so a test changes just the part it is about.
QByteArray manifest(const char* version, const char* note = "Schneller", const char* url = "https://example.org/q.tar.gz")
{
    // The unknown field "extra" has to be tolerated, since manifests built here are expected to be
    // accepted. The three values go in through one arg call, which fills the places in a single
    // pass, so a "%1" inside a note would stay as it is.
    return QStringLiteral(R"({"version":"%1","url":"%2","sha256":"ab12","notes":["%3"],"extra":1})")
        .arg(QLatin1StringView(version), QLatin1StringView(url), QString::fromUtf8(note))
        .toUtf8();
}

// Members are built from top to bottom and destroyed in reverse: the settings file needs the
// temporary home, the redirect needs the settings, and the checker goes before the clock it refers
// to.
class UpdateCheckerTest : public ::testing::Test {
protected:
    UpdateCheckerTest()
    {
        // The checker compares against this process-wide version. 1.2.3 is what the remote
        // versions in the tests are chosen around.
        QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
        settings->setValue(QLatin1StringView(ProductWeb::updateManifestKey), server.baseUrl() + manifestPath);
        // Records each report, including an empty one, so tests can count reports as well as look
        // at the present offer.
        checker.onChange = [this](const std::optional<UpdateManifest>& value) { changes.append(value); };
    }
    ~UpdateCheckerTest() override { QCoreApplication::setApplicationVersion({}); }

    // One check against `body`; whether a manifest is available afterwards.
    bool checkWith(const QByteArray& body, int status = 200)
    {
        // The reply is queued before the check starts, because the request may reach the server as
        // soon as the event loop spins.
        server.queueReply(manifestPath, HttpTestServer::json(status, body));
        await(checker.check());
        return checker.available.has_value();
    }

    quenmar::test::TempHome home;
    std::unique_ptr<SettingsDefaults> settings =
        std::make_unique<SettingsDefaults>(QString::fromStdString((home.configHome() / "test.json").string()));
    SettingsDefaults::Redirect redirect{*settings};
    HttpTestServer server;
    quenmar::test::ManualClock clock;
    UpdateChecker checker{clock};
    QList<std::optional<UpdateManifest>> changes;
};

TEST_F(UpdateCheckerTest, OffersOnlyAVersionAboveTheRunningOneByItsNumbers)
{
    // Text order would put 1.2.10 below 1.2.3 and 1.10.0 below 1.9.9, so these rows prove a
    // comparison by number. A leading "v" and a suffix such as "-beta" or "(build 7)" don't
    // disturb it. With fewer than three numbers on either side, as in "1.3" or "0", nothing is
    // offered.
    const struct {
        const char* running;
        const char* remote;
        bool offered;
    } cases[] = {
        {"1.2.3", "1.2.10", true},  {"1.9.9", "1.10.0", true},  {"1.2.3", "1.2.3", false},
        {"1.2.3", "1.2.2", false},  {"1.2.3", "v1.3.0-beta", true}, {"1.2.3", "1.3", false},
        {"0", "2.0.0", false},      {"1.2.3 (build 7)", "1.2.4", true},
    };
    for (const auto& c : cases) {
        QCoreApplication::setApplicationVersion(QString::fromLatin1(c.running));
        // An offer can outlive a check that yields no usable answer, so one left from the previous
        // row could pass for a result of this one.
        checker.available.reset();
        EXPECT_EQ(checkWith(manifest(c.remote)), c.offered) << c.running << " → " << c.remote;
    }
}

TEST_F(UpdateCheckerTest, ReportsOnlyChangesAndFallsBackToNone)
{
    EXPECT_TRUE(checkWith(manifest("1.3.0")));
    // An identical manifest still counts as available but must not be reported again, so the list
    // stays at one entry.
    EXPECT_TRUE(checkWith(manifest("1.3.0")));
    ASSERT_EQ(changes.size(), 1) << "the same manifest on the next day says nothing";
    EXPECT_EQ(changes[0]->version, QStringLiteral("1.3.0"));
    EXPECT_EQ(changes[0]->notes, QStringList{QStringLiteral("Schneller")});

    EXPECT_TRUE(checkWith(manifest("1.3.0", "Schneller und sicherer")));
    ASSERT_EQ(changes.size(), 2) << "a changed note replaces the manifest";
    EXPECT_EQ(checker.available->notes, QStringList{QStringLiteral("Schneller und sicherer")});

    // The remote version now equals the running one, which withdraws the offer and reports an
    // empty value as the third change. The older 1.0.0 after it finds no offer to withdraw, so the
    // count stays at three.
    EXPECT_FALSE(checkWith(manifest("1.2.3")));
    ASSERT_EQ(changes.size(), 3);
    EXPECT_FALSE(changes[2].has_value()) << "no longer newer reports none";
    EXPECT_FALSE(checkWith(manifest("1.0.0")));
    EXPECT_EQ(changes.size(), 3);
}

TEST_F(UpdateCheckerTest, FailuresAreLoggedAndKeepTheOffer)
{
    ASSERT_TRUE(checkWith(manifest("1.4.0")));
    // A copy, since the checker's own value is what the failures below might alter.
    const UpdateManifest before = *checker.available;
    const struct {
        HttpTestServer::Reply reply;
        const char* logged;
    } cases[] = {
        {{404, "<html>Not Found</html>", {}, {}}, "kein JSON"},
        {HttpTestServer::json(500, "Internal Server Error"), "kein JSON"},
        {{200, {}, {}, {}, true}, "update check: "},
        {HttpTestServer::json(200, R"({"version":"2.0.0","url":"https://example.org","notes":[]})"), "„sha256“ fehlt"},
        {HttpTestServer::json(200, R"({"version":2,"url":"https://example.org","sha256":"x","notes":[]})"),
         "„version“ ist kein Text"},
        {HttpTestServer::json(200, R"({"version":"2.0.0","url":"https://example.org","sha256":"x","notes":[1]})"),
         "„notes“"},
        {HttpTestServer::json(200, R"([{"version":"2.0.0"}])"), "kein JSON-Objekt"},
        {HttpTestServer::json(200, manifest("2.0.0", "x", "http://example.org/q")), "keine https-Adresse"},
        {HttpTestServer::json(200, manifest("2.0.0", "x", "javascript:alert(1)")), "keine https-Adresse"},
        {HttpTestServer::json(200, manifest("2.0.0", "x", "file:///etc/passwd")), "keine https-Adresse"},
        {HttpTestServer::json(200, manifest("2.0.0", "x", "/relative/q")), "keine https-Adresse"},
        {HttpTestServer::json(200, manifest("2.0.0", "x", "https:///nohost")), "keine https-Adresse"},
    };
    for (const auto& c : cases) {
        // A fresh capture for each row, so exactly one line must come from this check.
        LogCapture log;
        server.queueReply(manifestPath, c.reply);
        await(checker.check());
        // Comparing an optional with a plain manifest also fails when the optional is empty, so
        // this covers a lost offer as well as a replaced one.
        EXPECT_EQ(checker.available, before) << c.logged;
        // Stops the test before first() is called on an empty list.
        ASSERT_EQ(log.lines().size(), 1) << c.logged;
        const auto& line = log.lines().first();
        EXPECT_EQ(line.type, QtCriticalMsg);
        EXPECT_EQ(line.category, QStringLiteral("de.ostrel.quenmar.update"));
        EXPECT_TRUE(line.message.startsWith(QStringLiteral("update check: "))) << line.message.toStdString();
        EXPECT_TRUE(line.message.contains(QString::fromUtf8(c.logged))) << line.message.toStdString();
    }
    // The one change is the first offer; a failed check reports nothing.
    EXPECT_EQ(changes.size(), 1);
}

// A manifest is one small object: a host that never stops sending is cut
// off at the limit and logged, and the offer stays.
TEST_F(UpdateCheckerTest, AnEndlessManifestIsCutOffAndLogged)
{
    ASSERT_TRUE(checkWith(manifest("1.4.0")));
    const quenmar::test::EndlessServer endless;
    // The address is replaced after the first check, so the same checker must read the setting
    // anew for its next one.
    settings->setValue(QLatin1StringView(ProductWeb::updateManifestKey), endless.baseUrl() + manifestPath);
    LogCapture log;
    await(checker.check());
    EXPECT_TRUE(checker.available.has_value());
    EXPECT_EQ(log.count(QStringLiteral("update check: Antwort zu groß (über 1 MiB)")), 1);
}

TEST_F(UpdateCheckerTest, SwitchedOffSendsNothingAndKeepsTheOffer)
{
    ASSERT_TRUE(checkWith(manifest("1.4.0")));
    Settings::setCheckForUpdates(false);
    // Forgets the request of the first check, so the list below shows just what happened after
    // switching off.
    server.clearRequests();
    // 1.2.0 is below the running version: had it been fetched, the offer would be withdrawn. The
    // offer still standing therefore shows that the reply went unused.
    EXPECT_TRUE(checkWith(manifest("1.2.0")));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(changes.size(), 1);
}

TEST_F(UpdateCheckerTest, TheManifestAddressIsHttpsOrLoopback)
{
    // Without the setting the built-in address applies. It is merely compared and no check runs
    // meanwhile, so the test doesn't contact the public host.
    settings->remove(QLatin1StringView(ProductWeb::updateManifestKey));
    EXPECT_EQ(ProductWeb::updateManifestURL(), QStringLiteral("https://quenmar.ostrel.de/download/latest.json"));
    LogCapture log;
    settings->setValue(QLatin1StringView(ProductWeb::updateManifestKey),
                       QStringLiteral("http://example.org/download/latest.json"));
    await(checker.check());
    EXPECT_EQ(log.count(QStringLiteral("update check: ")), 1) << "plain http goes nowhere but to this machine";
}

TEST_F(UpdateCheckerTest, TheLoopChecksAtOnceThenEveryInterval)
{
    // Static, so it holds for timers elsewhere in the process too and is set back to zero at the
    // end.
    quenmar::ClockTimer::recheck = 5ms;
    // A standing reply instead of a queued one, because the loop sends more than one request by
    // itself.
    server.setReply(manifestPath, HttpTestServer::json(200, manifest("1.3.0")));
    checker.start(86'400);
    ASSERT_TRUE(QTest::qWaitFor([&] { return checker.available.has_value(); }, 10'000));
    EXPECT_EQ(server.requests(manifestPath).size(), 1);
    // One second short of the 86,400-second interval. The short real wait that follows gives the
    // loop, rechecking every 5 ms, time to send a request too early if it were going to.
    clock.advance(86'399s);
    QTest::qWait(50);
    EXPECT_EQ(server.requests(manifestPath).size(), 1);
    // Brings the manual clock to exactly 86,400 seconds, which must be enough for the second
    // request.
    clock.advance(1s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.requests(manifestPath).size() == 2; }, 10'000));
    checker.stop();
    // A whole further interval after stop() must leave the count at two.
    clock.advance(86'400s);
    QTest::qWait(50);
    EXPECT_EQ(server.requests(manifestPath).size(), 2);
    quenmar::ClockTimer::recheck = 0ms;
}

}  // namespace

TEST_F(UpdateCheckerTest, ACheckAskedWhileOneRunsJoinsIt)
{
    server.queueReply(manifestPath, HttpTestServer::json(200, manifest("1.3.0")));
    // Both checks start before the event loop runs again, so the first can't have finished when
    // the second is asked for. Waiting for the second alone must also finish the first.
    const QFuture<void> first = checker.check();
    const QFuture<void> second = checker.check();
    await(second);
    EXPECT_TRUE(first.isFinished());
    EXPECT_EQ(server.requests(manifestPath).size(), 1);
    EXPECT_TRUE(checker.available.has_value());
    // Once it ended, the next check asks again.
    server.queueReply(manifestPath, HttpTestServer::json(200, manifest("1.3.0")));
    // The request list was not cleared, so two means one shared request earlier and one now.
    await(checker.check());
    EXPECT_EQ(server.requests(manifestPath).size(), 2);
}
