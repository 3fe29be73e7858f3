// The local-model store against a stand-in speaking Ollama's HTTP API, and
// against the real llama-server for its llama.cpp side.
#include "localmodels/LocalModels.h"
#include "localmodels/LocalSettings.h"
#include "localmodels/WithTimeout.h"
#include "model/SettingsDefaults.h"

#include "support/AwaitFuture.h"
#include "support/EndlessServer.h"
#include "support/HttpTestServer.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/TempHome.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <filesystem>

using namespace quenmar;
using namespace std::chrono_literals;
using test::HttpTestServer;
using Status = LocalModels::Status;

namespace {

// Tests the store of local models through its public calls, with HTTP test servers in the place of
// Ollama and of an external llama-server. The fixture points the settings at its server, and the
// store reads them afresh for each action, so a test redirects it by changing a setting.
// Refreshes, downloads, removals, searches and chats are started, awaited or polled, and then
// judged by the store's state and by the requests the server received. Tests of time limits use a
// manual clock with ClockTimer's static hooks, which they set back at their end. The last test
// runs a real llama-server if one has been built.
const QByteArray tags = R"({"models":[{"name":"qwen3:0.6b","size":5},{"name":"gemma3"}]})";

// Gives each test a store with Ollama answering and llama.cpp at its default of off.
class LocalModelsTest : public ::testing::Test {
protected:
    LocalModelsTest()
    {
        // The store member already exists when this body runs, so the address is in place only
        // because the store reads it later, at each refresh.
        settings.setValue(LocalSettings::ollamaURLKey, server.baseUrl());
        server.setReply("/api/version", HttpTestServer::json(200, R"({"version":"0.9.1"})"));
        server.setReply("/api/tags", HttpTestServer::json(200, tags));
    }

    // Both parts are needed: a feature that is switched on without a model, or the other way
    // round, has nothing to chat with.
    void useFeature(LocalFeature feature, const QString& model)
    {
        feature.setEnabled(true);
        feature.setModelID(model);
    }

    QString pidFile() const { return QString::fromStdString((home.root() / "llama-server.pid").string()); }

    // Declared in order of need: the settings file and the pid file lie in home, and the store is
    // last, so it is destroyed before everything it uses.
    test::TempHome home;
    SettingsDefaults settings{QString::fromStdString((home.configHome() / "local.json").string())};
    SettingsDefaults::Redirect redirect{settings};
    HttpTestServer server;
    LocalModels store{Clock::system(), pidFile()};
};

// One line of Ollama's pull stream, such as {"status":"pulling","completed":1,"total":4} with a
// newline. The status is put in unescaped, so it must hold no quotes or backslashes.
QByteArray progressLine(const char* status, int completed, int total)
{
    return QByteArray(R"({"status":")") + status + R"(","completed":)" + QByteArray::number(completed) +
           R"(,"total":)" + QByteArray::number(total) + "}\n";
}

// Keeps the order of the list, so the callers also check how the store sorts.
QStringList names(const QList<LocalModel>& models)
{
    QStringList result;
    for (const LocalModel& model : models)
        result << model.name;
    return result;
}

}  // namespace

namespace quenmar {
// GoogleTest finds this by the namespace of the argument's type, so it has to stand in quenmar. In
// the unnamed namespace above it would not be found for Status.
void PrintTo(const LocalModels::Status& status, std::ostream* out)
{
    *out << static_cast<int>(status.kind) << " " << status.text.toStdString();
}
}  // namespace quenmar

TEST_F(LocalModelsTest, RefreshFillsStatusAndModels)
{
    // Nothing has been asked yet, so Ollama too shows as off although its switch is on.
    EXPECT_EQ(store.providerStatus(LocalProviderKind::ollama), Status::off());
    EXPECT_EQ(store.providerStatus(LocalProviderKind::llamacpp), Status::off());
    EXPECT_TRUE(store.availableModels().isEmpty());

    int changes = 0;
    QObject::connect(&store, &LocalModels::changed, [&changes] { ++changes; });
    QFuture<void> refreshed = store.refresh(LocalProviderKind::ollama);
    // Set within the call itself, before the event loop has run, so the interface can show the
    // check at once.
    EXPECT_EQ(store.providerStatus(LocalProviderKind::ollama), Status::checking());
    test::await(refreshed);
    EXPECT_EQ(store.providerStatus(LocalProviderKind::ollama), Status::ready("Ollama 0.9.1"));
    // Sorted by name, while the server lists qwen3 first.
    EXPECT_EQ(names(store.availableModels()), (QStringList{"gemma3", "qwen3:0.6b"}));
    EXPECT_GT(changes, 0);

    // llama.cpp never switched on: off, and no server.
    test::await(store.refresh(LocalProviderKind::llamacpp));
    EXPECT_EQ(store.providerStatus(LocalProviderKind::llamacpp), Status::off());

    // A known list stays while the provider is checked again; a failure empties it.
    server.setReply("/api/version", HttpTestServer::json(200, R"({"version":"0.9.2"})", 300ms));
    // The reply is held for 300 ms, so the line after this looks at the store in the middle of the
    // check.
    refreshed = store.refresh(LocalProviderKind::ollama);
    // A provider that was ready keeps its old text and does not go back to checking().
    EXPECT_EQ(store.providerStatus(LocalProviderKind::ollama), Status::ready("Ollama 0.9.1"));
    test::await(refreshed);
    EXPECT_EQ(store.providerStatus(LocalProviderKind::ollama), Status::ready("Ollama 0.9.2"));

    // No usable address can be made of this, so the check fails with a text of its own.
    settings.setValue(LocalSettings::ollamaURLKey, "://");
    test::await(store.refresh(LocalProviderKind::ollama));
    EXPECT_EQ(store.providerStatus(LocalProviderKind::ollama), Status::failed("Adresse ungültig"));
    EXPECT_TRUE(store.models(LocalProviderKind::ollama).isEmpty());

    // A host and a port without a scheme is taken as http.
    settings.setValue(LocalSettings::ollamaURLKey, QString::number(server.port()).prepend("127.0.0.1:"));
    test::await(store.refresh(LocalProviderKind::ollama));
    EXPECT_EQ(store.providerStatus(LocalProviderKind::ollama).kind, Status::Kind::ready);

    settings.setValue(LocalSettings::ollamaEnabledKey, false);
    // No refresh is made here: the switch alone takes the provider's models out of this list.
    EXPECT_TRUE(store.availableModels().isEmpty());
}

// Two refreshes overlap, and the older one is the last to get its answer.
TEST_F(LocalModelsTest, OnlyTheNewestRefreshWritesItsOutcome)
{
    HttpTestServer old;
    old.setReply("/api/version", HttpTestServer::json(200, R"({"version":"0.1-old"})", 1500ms));
    old.setReply("/api/tags", HttpTestServer::json(200, R"({"models":[{"name":"old"}]})"));
    settings.setValue(LocalSettings::ollamaURLKey, old.baseUrl());
    QFuture<void> slow = store.refresh(LocalProviderKind::ollama);
    // The first check has already been sent to the old address, so changing the setting now
    // affects only the second one.
    settings.setValue(LocalSettings::ollamaURLKey, server.baseUrl());
    test::await(store.refresh(LocalProviderKind::ollama));
    // The late answer has been dealt with once this future ends, so the checks after it would see
    // it if it had been written.
    test::await(slow);
    EXPECT_EQ(store.providerStatus(LocalProviderKind::ollama), Status::ready("Ollama 0.9.1"));
    EXPECT_EQ(names(store.models(LocalProviderKind::ollama)), (QStringList{"gemma3", "qwen3:0.6b"}));

    // A llama.cpp check still running when llama.cpp is switched off.
    HttpTestServer llama;
    llama.setReply("/models", HttpTestServer::json(200, R"({"data":[{"id":"tiny"}]})", 1500ms));
    settings.setValue(LocalSettings::llamaURLKey, llama.baseUrl());
    settings.setValue(LocalSettings::llamaEnabledKey, true);
    slow = store.refresh(LocalProviderKind::llamacpp);
    settings.setValue(LocalSettings::llamaEnabledKey, false);
    // Switched off, this refresh is done without asking a server, and it still outdates the one
    // that is running.
    test::await(store.refresh(LocalProviderKind::llamacpp));
    test::await(slow);
    EXPECT_EQ(store.providerStatus(LocalProviderKind::llamacpp), Status::off());
    EXPECT_TRUE(store.models(LocalProviderKind::llamacpp).isEmpty());
}

TEST_F(LocalModelsTest, ExternalLlamaServerIsNamedByItsAddress)
{
    HttpTestServer llama;
    llama.setReply("/models", HttpTestServer::json(200, R"({"data":[{"id":"tiny"}]})"));
    // The slash at the end must not show up in the status or the address below.
    settings.setValue(LocalSettings::llamaURLKey, llama.baseUrl() + "/");
    settings.setValue(LocalSettings::llamaEnabledKey, true);
    test::await(store.refresh(LocalProviderKind::llamacpp));
    EXPECT_EQ(store.providerStatus(LocalProviderKind::llamacpp), Status::ready(llama.baseUrl()));
    EXPECT_EQ(store.baseURL(LocalProviderKind::llamacpp), QUrl(llama.baseUrl()));
    // With an address configured, the store uses that server and starts none of its own.
    EXPECT_FALSE(store.server().isRunning());
}

TEST_F(LocalModelsTest, PullShowsProgressAndEndsItsRow)
{
    // Three parts, 200 ms apart, so the row can be seen at work. The newline is a separate literal
    // because a raw string would keep \n as two characters.
    server.setReply("/api/pull", HttpTestServer::stream({progressLine("pulling", 1, 4), progressLine("pulling", 3, 4),
                                                         R"({"status":"success"})" "\n"},
                                                        200ms));
    store.pull("  qwen3  ");
    // The row is there as soon as pull() returns, with a starting text and the name trimmed.
    ASSERT_EQ(store.pulls().size(), 1);
    EXPECT_EQ(store.pulls()[0].ref, (LocalModelRef{LocalProviderKind::ollama, "qwen3"}));
    EXPECT_EQ(store.pulls()[0].progress, (PullProgress{"startet …", 0, 0}));
    // A model that is already being fetched and a blank name are both ignored. The count of
    // requests further down confirms it.
    store.pull("qwen3");
    store.pull("   ");
    EXPECT_EQ(store.pulls().size(), 1);
    // The row disappears on success, so the list is checked before its first entry is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store.pulls().isEmpty() && store.pulls()[0].progress.completed > 0; },
                                10'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.pulls().isEmpty(); }, 10'000));
    EXPECT_EQ(server.requests("/api/pull").size(), 1);
    // The server gets the trimmed name as well.
    EXPECT_EQ(QJsonDocument::fromJson(server.requests("/api/pull")[0].body).object().value("model"), "qwen3");
    // The new model shows once the download ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !store.models(LocalProviderKind::ollama).isEmpty(); }, 10'000));
}

// The same model is pulled, cancelled and pulled again, so two downloads share one reference for a
// while. What the first still has to say must not reach the row of the second.
TEST_F(LocalModelsTest, CancelThenPullAgainKeepsTheNewRow)
{
    // Queued replies are handed out in turn: the first pull gets "old", the second "new".
    server.queueReply("/api/pull", HttpTestServer::stream({progressLine("old", 1, 9), progressLine("old", 2, 9),
                                                           progressLine("old", 3, 9)},
                                                          300ms));
    server.queueReply("/api/pull", HttpTestServer::stream({progressLine("new", 5, 9), progressLine("new", 6, 9),
                                                           R"({"status":"success"})" "\n"},
                                                          800ms));
    const LocalModelRef ref{LocalProviderKind::ollama, "m"};
    store.pull("m");
    // value(0) gives an empty row while the list is empty, so this can be polled without a check
    // of the size.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.pulls().value(0).progress.status == "old"; }, 10'000));
    store.cancelPull(ref);
    // The row goes with the call itself and does not wait for the download to end.
    EXPECT_TRUE(store.pulls().isEmpty());
    store.pull("m");
    ASSERT_EQ(store.pulls().size(), 1);
    // The cancelled download has ended (it refreshes then) and left the new row alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests("/api/version").isEmpty(); }, 10'000));
    // Nothing has refreshed the store so far in this test, so the version request just seen can
    // only come from a download that ended.
    ASSERT_EQ(store.pulls().size(), 1);
    EXPECT_EQ(store.pulls()[0].error, std::nullopt);
    EXPECT_NE(store.pulls()[0].progress.status, "old");
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.pulls().value(0).progress.status == "new"; }, 10'000));
    // The new download is still held: cancelling it now removes it.
    store.cancelPull(ref);
    EXPECT_TRUE(store.pulls().isEmpty());
    // Progress for a model without a row is dropped and must not bring the row back.
    store.applyProgress(LocalProviderKind::ollama, "m", {"late", 1, 1});
    EXPECT_TRUE(store.pulls().isEmpty());
}

TEST_F(LocalModelsTest, FailedDownloadsKeepTheirLastProgress)
{
    struct Case {
        const char* name;
        HttpTestServer::Reply reply;
        QStringList errors;  // any of these
    };
    // The stream breaks off, ends in good order without "success", or reports an error line. A
    // broken one may surface as a network error or as an early end, so two texts are allowed
    // there.
    const QList<Case> cases{
        {"cut", HttpTestServer::stream({progressLine("pulling", 2, 8)}, 100ms, true),
         {"Download ohne Abschluss beendet", "nicht erreichbar: 127.0.0.1"}},
        {"no success", HttpTestServer::stream({progressLine("pulling", 2, 8)}, 100ms),
         {"Download ohne Abschluss beendet"}},
        {"digest mismatch",
         HttpTestServer::stream({progressLine("pulling", 2, 8),
                                 R"({"error":"digest mismatch, file must be downloaded again: want sha256:1, got sha256:2"})" "\n"},
                                100ms),
         {"digest mismatch, file must be downloaded again: want sha256:1, got sha256:2"}},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so the count of one below covers this download alone.
        test::LogCapture log;
        server.setReply("/api/pull", c.reply);
        // From the second case on, this replaces the failed row of the case before and clears its
        // error, so the wait below sees the new failure.
        store.pull("m");
        ASSERT_TRUE(QTest::qWaitFor([&] { return store.pulls().value(0).error.has_value(); }, 10'000)) << c.name;
        const LocalModels::Pull row = store.pulls().value(0);
        EXPECT_TRUE(c.errors.contains(*row.error)) << c.name << ": " << row.error->toStdString();
        // The counts stay where the download stopped, so the row can show how far it had got.
        EXPECT_EQ(row.progress, (PullProgress{"pulling", 2, 8})) << c.name;
        EXPECT_EQ(log.count("Download ollama|m: "), 1) << c.name;
    }

    // Pulling again replaces the failed row and shows the resumed counts.
    server.setReply("/api/pull", HttpTestServer::stream({progressLine("pulling", 6, 8)}, 1000ms));
    store.pull("m");
    ASSERT_EQ(store.pulls().size(), 1);
    EXPECT_EQ(store.pulls()[0].error, std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.pulls().value(0).progress.completed == 6; }, 10'000));
    // Ends the running download, and its row must go rather than stay behind as a failure.
    store.shutdown();
    EXPECT_TRUE(QTest::qWaitFor([&] { return store.pulls().isEmpty(); }, 10'000));
}

TEST_F(LocalModelsTest, KilledServiceEndsTheDownloadWithAnError)
{
    // A stand-in that stops answering for good in the middle of the stream.
    auto doomed = std::make_unique<HttpTestServer>();
    // Held by a pointer, so the whole server can be destroyed while its stream is still open.
    doomed->setReply("/api/pull", HttpTestServer::stream({progressLine("pulling", 1, 8), progressLine("pulling", 3, 8)},
                                                         400ms, true));
    settings.setValue(LocalSettings::ollamaURLKey, doomed->baseUrl());
    store.pull("m");
    // Makes sure the stream has begun, so the server disappears in the middle of it and not
    // before.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.pulls().value(0).progress.completed == 1; }, 10'000));
    doomed.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.pulls().value(0).error.has_value(); }, 10'000));
    const QString error = *store.pulls()[0].error;
    // Which text appears depends on whether the loss shows as a network error or as the end of the
    // stream.
    EXPECT_TRUE(error == "nicht erreichbar: 127.0.0.1" || error == "Download ohne Abschluss beendet")
        << error.toStdString();
    // At least 1, since the second line may have arrived before the end.
    EXPECT_GE(store.pulls()[0].progress.completed, 1);
}

// The error belongs to the last removal, so it must be cleared when the next one starts and not
// when that one succeeds.
TEST_F(LocalModelsTest, FailedRemovalIsShownUntilTheNextOne)
{
    server.setReply("/api/delete", HttpTestServer::json(500, R"({"error":"model is busy"})"));
    const LocalModel model{LocalProviderKind::ollama, "x", std::nullopt, {}, true, false};
    test::await(store.remove(model));
    // The model's name stands in front, as the error is kept for the store and not for a row.
    EXPECT_EQ(store.actionError(), QString("x: HTTP 500: model is busy"));
    server.setReply("/api/delete", HttpTestServer::json(200, "{}"));
    QFuture<void> removed = store.remove(model);
    // The request is still under way here, and the old error has already gone.
    EXPECT_EQ(store.actionError(), std::nullopt);
    test::await(removed);
    EXPECT_EQ(store.actionError(), std::nullopt);
    EXPECT_EQ(QJsonDocument::fromJson(server.requests("/api/delete").last().body).object().value("model"), "x");
}

TEST_F(LocalModelsTest, ChatPicksTheFeaturesModel)
{
    // No model has been chosen yet. The chat fails on that alone, and the next check shows that
    // the server was not asked.
    const auto failed = test::await(store.chat(LocalFeature::sessionTitle, "s", "u", std::nullopt));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(LocalModelError::wrap(failed.error()), "kein Modell gewählt");
    EXPECT_TRUE(server.requests().isEmpty());

    useFeature(LocalFeature::sessionTitle, "ollama|qwen3");
    // Ollama refuses "think" for models that cannot do it. The store then asks once more without
    // that key, and the second queued reply answers it.
    server.queueReply("/api/chat", HttpTestServer::json(400, R"({"error":"qwen3 does not support Thinking"})"));
    server.queueReply("/api/chat", HttpTestServer::json(200, R"({"message":{"content":"{\"title\":\"A b\"}"}})"));
    const auto answer = test::await(store.chat(LocalFeature::sessionTitle, "s", "u", QByteArray(R"({"type":"object"})")));
    // The answer is the model's text with its JSON escapes undone, not the reply around it.
    EXPECT_EQ(answer, QString(R"({"title":"A b"})"));
    const QList<HttpTestServer::Request> asked = server.requests("/api/chat");
    ASSERT_EQ(asked.size(), 2);
    // The first request turns thinking off explicitly. The second must leave the key out, since
    // even false was refused.
    EXPECT_EQ(QJsonDocument::fromJson(asked[0].body).object().value("think"), QJsonValue(false));
    EXPECT_FALSE(QJsonDocument::fromJson(asked[1].body).object().contains("think"));
    // The schema has to be in the repeated request too, and as a JSON object, not as text.
    EXPECT_EQ(QJsonDocument::fromJson(asked[1].body).object().value("format").toObject().value("type"), "object");

    // Another HTTP error is not retried.
    server.setReply("/api/chat", HttpTestServer::json(500, R"({"error":"out of memory"})"));
    const auto refused = test::await(store.chat(LocalFeature::sessionTitle, "s", "u", std::nullopt));
    EXPECT_EQ(LocalModelError::wrap(refused.error()), "HTTP 500: out of memory");
    // Two requests from before plus this one: a failure for any other reason is not worth a second
    // try.
    EXPECT_EQ(server.requests("/api/chat").size(), 3);

    // llama.cpp switched off: no model.
    useFeature(LocalFeature::quickStart, "llamacpp|tiny");
    // The model is chosen and the feature switched on, so only the provider's switch, off by
    // default, stands in the way.
    EXPECT_FALSE(test::await(store.chat(LocalFeature::quickStart, "s", "u", std::nullopt)).has_value());
}

// A model that answers after 9 s (on the test's clock): too late for a title,
// in time for the quick start.
TEST_F(LocalModelsTest, ChatTimeLimitsFollowTheFeature)
{
    test::ManualClock clock;
    ClockTimer::recheck = 5ms;
    LocalModels timed{clock, pidFile()};
    useFeature(LocalFeature::sessionTitle, "ollama|qwen3");
    useFeature(LocalFeature::quickStart, "ollama|qwen3");
    // Held for 1500 ms of real time, so that the clock can be moved while the chat is still
    // waiting.
    server.setReply("/api/chat", HttpTestServer::json(200, R"({"message":{"content":"late"}})", 1500ms));
    for (const LocalFeature feature : {LocalFeature(LocalFeature::sessionTitle), LocalFeature(LocalFeature::quickStart)}) {
        const qsizetype before = server.requests("/api/chat").size();
        QFuture<LocalResult<QString>> answer = timed.chat(feature, "s", "u", std::nullopt);
        // Moves on once the request has arrived, so the jump of the clock falls into the wait for
        // the answer.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests("/api/chat").size() > before; }, 10'000));
        // 9 s lie beyond the limit for a title and within the one for the quick start. The same
        // reply is a timeout for one and an answer for the other.
        clock.advance(9s);
        const LocalResult<QString> result = test::await(answer);
        if (feature == LocalFeature::sessionTitle) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(LocalModelError::wrap(result.error()), "keine Antwort in der Zeit");
        } else {
            EXPECT_EQ(result, QString("late"));
        }
    }
    // Back to zero, as the value is static and would carry over into later tests.
    ClockTimer::recheck = 0ms;
}

// Races a future against a limit, once with each of them winning.
TEST(WithTimeoutTest, TheLoserIsCancelled)
{
    test::ManualClock clock;
    ClockTimer::recheck = 5ms;
    QObject context;
    // Driven by hand: start() marks it as running, and it is left without a result, so that the
    // clock has to win.
    QPromise<LocalResult<QString>> slow;
    slow.start();
    QFuture<LocalResult<QString>> raced = withTimeout(clock, 1.0, slow.future(), &context);
    // Just past the limit of 1.0 s.
    clock.advance(1100ms);
    const auto late = test::await(raced);
    ASSERT_FALSE(late.has_value());
    EXPECT_EQ(LocalModelError::wrap(late.error()), "keine Antwort in der Zeit");
    // The work that lost is cancelled, so it does not run on with nobody waiting for it.
    EXPECT_TRUE(slow.future().isCanceled());

    QPromise<LocalResult<QString>> quick;
    quick.start();
    raced = withTimeout(clock, 1.0, quick.future(), &context);
    quick.addResult(QString("ja"));
    quick.finish();
    EXPECT_EQ(test::await(raced), QString("ja"));
    // The limit passes after the answer has come, and the wait lets a leftover timer fire. The
    // result must not change.
    clock.advance(2s);
    QTest::qWait(50);
    EXPECT_EQ(raced.result(), QString("ja"));
    ClockTimer::recheck = 0ms;
}

TEST(OllamaSearchPageTest, ReadsNamesSummariesAndTags)
{
    // Holds the awkward entries together: entities escaped twice, a repeated tag and a repeated
    // model, a name with a colon, an empty name, and a summary without its end tag.
    const QString page = R"(<ul>
<li><a href="/library/qwen3"><p class="x">Qwen &amp;lt; 3 &amp;amp; more </p>
<span class="tag">0.6b</span><span class="tag"> 1.7b </span><span class="tag">1.7b</span>
<span class="tag">8x7b</span><span class="tag">4B</span></a></li>
<li><a href="/library/qwen3">again</a></li>
<li><a href="/library/qwen3:0.6b">colon</a></li>
<li><a href="/library/">empty</a></li>
<li><a href="/library/user/m.v2"><p>no end</a></li>
</ul>)";
    const QList<OllamaSearchHit> hits = OllamaClient::parseSearchPage(page);
    ASSERT_EQ(hits.size(), 2);
    // "&amp;" is resolved first and "&lt;" after it, each in one pass: "&amp;lt;" ends as "<", but
    // "&amp;amp;" ends as "&amp;". The second "1.7b" is dropped, and so is "4B" with its capital.
    EXPECT_EQ(hits[0], (OllamaSearchHit{"qwen3", "Qwen < 3 &amp; more", {"0.6b", "1.7b", "8x7b"}}));
    // A name may contain a slash and a dot. The paragraph that is not closed gives an empty
    // summary and does not swallow the text after it.
    EXPECT_EQ(hits[1], (OllamaSearchHit{"user/m.v2", "", {}}));
    EXPECT_TRUE(OllamaClient::parseSearchPage("<html>nothing</html>").isEmpty());
}

TEST_F(LocalModelsTest, SearchReadsTheConfiguredPage)
{
    settings.setValue("ollama.searchURL", server.baseUrl() + "/search");
    server.setReply("/search", HttpTestServer::json(200, R"(<a href="/library/gemma3"><p>Google</p></a>)"));
    test::await(store.search("  gemma 3+x "));
    EXPECT_EQ(store.searchHits(), (QList<OllamaSearchHit>{{"gemma3", "Google", {}}}));
    // The blanks at the ends are trimmed, and the inner one becomes %20. The plus has to be
    // escaped, since in a query it is commonly read as a space.
    EXPECT_EQ(server.requests("/search").value(0).path, "/search?q=gemma%203%2Bx");

    server.setReply("/search", HttpTestServer::json(503, "busy"));
    test::await(store.search("gemma"));
    // A failed search clears the earlier hits, so they do not pass for results of the new query.
    EXPECT_TRUE(store.searchHits().isEmpty());

    // Counted over all paths, so a request of any kind for the blank query would show.
    const qsizetype asked = server.requests().size();
    test::await(store.search("   "));
    EXPECT_EQ(server.requests().size(), asked);

    // Plain http leaves this machine never.
    settings.setValue("ollama.searchURL", "http://example.com/search");
    EXPECT_FALSE(OllamaClient::searchURL().has_value());
}

// The body has no end, so the fetch can finish only because the size limit stops it.
TEST_F(LocalModelsTest, AnEndlessSearchPageIsCutOffAtItsLimit)
{
    const test::EndlessServer endless(200, 'a');
    settings.setValue("ollama.searchURL", endless.baseUrl() + "/search");
    // Calls the client directly, since the store turns a failed search into an empty list and the
    // error could not be seen there.
    const auto hits = test::await(OllamaClient::search("gemma", store.network()));
    ASSERT_FALSE(hits.has_value());
    EXPECT_EQ(LocalModelError::wrap(hits.error()), "Antwort zu groß (über 8 MiB)");
}

TEST_F(LocalModelsTest, StartOllamaProbesOnlyALocalService)
{
    useFeature(LocalFeature::sessionTitle, "ollama|qwen3");
    int opened = 0;
    // Takes the place of opening the app and reports that this failed, so the test starts nothing
    // on the machine.
    store.openOllamaApp = [&opened](const QUrl&) {
        ++opened;
        return false;
    };
    settings.setValue(LocalSettings::ollamaURLKey, "http://192.0.2.1:11434");
    // The address is on another host, so the call is finished at once, without a probe.
    EXPECT_TRUE(store.startOllamaIfNeeded(LocalFeature::sessionTitle).isFinished());

    // Silent, and nothing to start: one probe.
    settings.setValue(LocalSettings::ollamaURLKey, server.baseUrl());
    server.setReply("/api/version", HttpTestServer::json(500, "{}"));
    test::await(store.startOllamaIfNeeded(LocalFeature::sessionTitle));
    // With nothing started there is nothing to wait for, so the first probe stays the only one,
    // after a single attempt to open the app.
    EXPECT_EQ(server.requests("/api/version").size(), 1);
    EXPECT_EQ(opened, 1);
}

// With a stand-in "ollama" that never comes up: ten probes, a second apart.
// Each probe waits on the clock for its limit of a second, and each answer
// but the last is followed by a pause of a second; the clock moves only once
// that pause has begun, however late the answer came in.
TEST_F(LocalModelsTest, StartOllamaProbesTenTimesASecondApart)
{
    test::ManualClock clock;
    ClockTimer::recheck = 5ms;
    int sleeps = 0;
    // Called as a wait on the clock begins. Counting these tells the test when the store is really
    // waiting, so the clock is not moved too soon.
    ClockTimer::onSleep = [&sleeps](std::chrono::duration<double> length) {
        EXPECT_EQ(length, 1s);
        ++sleeps;
    };
    // A guard and not plain lines at the end, because a failed ASSERT leaves the test early and
    // the hook refers to a local counter.
    const auto reset = qScopeGuard([] {
        ClockTimer::recheck = 0ms;
        ClockTimer::onSleep = nullptr;
    });
    LocalModels timed{clock, pidFile()};
    const std::filesystem::path bin = home.root() / "bin";
    std::filesystem::create_directories(bin);
    const std::filesystem::path record = home.root() / "ollama-host";
    {
        QFile script(QString::fromStdString((bin / "ollama").string()));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Notes its first argument and OLLAMA_HOST and exits, so no service comes up and the
        // probes go on failing.
        script.write(("#!/bin/sh\necho \"$1 $OLLAMA_HOST\" > '" + record.string() + "'\n").c_str());
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }
    // Only this folder is on PATH, so the script is the "ollama" that gets found. It names its
    // shell by full path and needs no other program.
    timed.setEnvironment({{"PATH", QString::fromStdString(bin.string())},
                          {"HOME", QString::fromStdString(home.home().string())}});
    useFeature(LocalFeature::sessionTitle, "ollama|qwen3");
    server.setReply("/api/version", HttpTestServer::json(503, "{}"));
    const auto probes = [&] { return server.requests("/api/version").size(); };
    QFuture<void> started = timed.startOllamaIfNeeded(LocalFeature::sessionTitle);
    EXPECT_FALSE(timed.startOllamaIfNeeded(LocalFeature::sessionTitle).isFinished()) << "a second call joins";
    for (int probe = 1; probe <= 10; ++probe) {
        // Each probe brings two waits, its limit and the pause after it, so the pause after probe
        // 3 is the sixth.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sleeps == 2 * probe; }, 10'000)) << "the pause after probe " << probe;
        EXPECT_EQ(probes(), probe) << "no probe before the second passed";
        clock.advance(1s);
    }
    test::await(started);
    // Ten were counted in the loop, and the last move of the clock let one more through.
    EXPECT_EQ(probes(), 11);
    // Two for each of the ten in the loop and one for the limit of the last probe: 2 * 10 + 1 =
    // 21.
    EXPECT_EQ(sleeps, 21) << "no pause after the last probe";
    // The script is a process of its own and may write its line later than the probes end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(record); }, 10'000));
    QFile written(QString::fromStdString(record.string()));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // It is told to serve on the host and port of the configured address, so the probes and the
    // service meet.
    EXPECT_EQ(written.readAll().trimmed(), "serve 127.0.0.1:" + QByteArray::number(server.port()));
}

// The real llama-server over the tiny model: the store starts it once for
// two chats at a time, names it as its own, and warms the model.
TEST_F(LocalModelsTest, RealLlamaServerServesChatsFromOneStart)
{
    if (!QFile::exists(QUENMAR_LLAMA_SERVER) || !QFile::exists(QUENMAR_LLAMA_MODEL))
        GTEST_SKIP() << "tools/build-llama-server has not run";
    const std::filesystem::path models = home.root() / "models";
    std::filesystem::create_directories(models);
    // The file's name decides what the model is called: tiny.gguf is asked for as "tiny".
    std::filesystem::copy_file(QUENMAR_LLAMA_MODEL, models / "tiny.gguf");
    settings.setValue(LocalSettings::llamaEnabledKey, true);
    settings.setValue(LocalSettings::llamaBinaryKey, QUENMAR_LLAMA_SERVER);
    settings.setValue(LocalSettings::llamaModelsDirKey, QString::fromStdString(models.string()));
    store.setEnvironment({{"PATH", "/usr/bin:/bin"},
                          {"HOME", QString::fromStdString(home.home().string())},
                          {"LLAMA_ARG_THREADS", "1"}});
    useFeature(LocalFeature::quickStart, "llamacpp|tiny");

    // Both chats are asked before the event loop runs, so the second meets a server that is still
    // being started and has to wait for the same one.
    QFuture<LocalResult<QString>> first = store.chat(LocalFeature::quickStart, "Antworte kurz.", "Hallo", std::nullopt);
    QFuture<LocalResult<QString>> second = store.chat(LocalFeature::quickStart, "Antworte kurz.", "Tschüss", std::nullopt);
    const auto one = test::await(first, 120s);
    const auto two = test::await(second, 120s);
    EXPECT_TRUE(one.has_value()) << LocalModelError::wrap(one.error()).toStdString();
    EXPECT_TRUE(two.has_value()) << LocalModelError::wrap(two.error()).toStdString();
    // Kept to compare with at the end: a restart in between would give another pid.
    const std::optional<int> pid = store.server().pid();
    ASSERT_TRUE(pid.has_value());

    test::await(store.refresh(LocalProviderKind::llamacpp), 60s);
    const Status status = store.providerStatus(LocalProviderKind::llamacpp);
    EXPECT_EQ(status.kind, Status::Kind::ready) << status.text.toStdString();
    // A server started by the store is named as its own, with its address, while an external one
    // shows the address alone.
    EXPECT_TRUE(status.text.startsWith("von Quenmar gestartet · http://127.0.0.1:")) << status.text.toStdString();
    EXPECT_EQ(names(store.models(LocalProviderKind::llamacpp)), QStringList{"tiny"});
    // Loads the model ahead of a chat, and it must do so in the server that is already running.
    test::await(store.warm({LocalProviderKind::llamacpp, "tiny"}), 60s);
    EXPECT_EQ(store.server().pid(), pid) << "started once";

    settings.setValue(LocalSettings::llamaEnabledKey, false);
    // Changing the switch only stores it. The refresh is awaited before looking, and by then the
    // server must have been stopped.
    test::await(store.refresh(LocalProviderKind::llamacpp));
    EXPECT_FALSE(store.server().isRunning());
}
