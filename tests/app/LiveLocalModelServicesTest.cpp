// The delegate's local-model seam over a real store and an Ollama stand-in:
// the titler it makes asks the store with the title schema and the README.
#include "app/LiveLocalModelServices.h"
#include "localmodels/LocalFeature.h"
#include "localmodels/LocalModels.h"
#include "localmodels/LocalSettings.h"
#include "localmodels/SessionTitler.h"
#include "model/SettingsDefaults.h"

#include "app/EventWait.h"
#include "support/HttpTestServer.h"
#include "support/TempHome.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>

using namespace quenmar;
using test::HttpTestServer;

namespace {

// Runs LiveLocalModelServices against a real LocalModels store whose HTTP calls land on a test
// server, so a test can check both what the services return and what request body left the store.
// The fixture points redirected settings at that server and gives it default replies. A test then
// enables one LocalFeature, gives it a model id and calls the services. Answers arrive
// asynchronously, so the tests wait with the event loop running before they read a recorded
// request or a result.
class LiveLocalModelServicesTest : public ::testing::Test {
protected:
    LiveLocalModelServicesTest()
    {
        settings.setValue(LocalSettings::ollamaURLKey, server.baseUrl());
        server.setReply("/api/version", HttpTestServer::json(200, R"({"version":"0.9.1"})"));
        // The content is JSON packed into a JSON string, and its title comes with German quotes
        // and a final dot. The titler test expects plain CSV-Import, so that wrapping has to be
        // gone by the time the title is delivered.
        server.setReply("/api/chat",
                        HttpTestServer::json(200, R"({"message":{"content":"{\"title\":\"„CSV-Import.“\"}"}})"));
    }

    // The order of these members matters: the home yields the paths for settings and store, and
    // the services point at the store. Destruction runs in reverse, so the services go before the
    // store and the home goes last.
    test::TempHome home;
    SettingsDefaults settings{QString::fromStdString((home.configHome() / "local.json").string())};
    SettingsDefaults::Redirect redirect{settings};
    HttpTestServer server;
    LocalModels store{Clock::system(), QString::fromStdString((home.root() / "llama-server.pid").string())};
    LiveLocalModelServices services{&store};
};

}  // namespace

TEST_F(LiveLocalModelServicesTest, TitlerAsksTheStoreAndDeliversTheTitle)
{
    const LocalFeature feature(LocalFeature::sessionTitle);
    feature.setEnabled(true);
    // The id joins provider and model name with a bar; the request carries the name alone, as the
    // "qwen3" checks in the tests below show.
    feature.setModelID("ollama|qwen3");
    const std::filesystem::path project = home.root() / "shop";
    std::filesystem::create_directories(project);
    QFile readme(QString::fromStdString((project / "README.md").string()));
    ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
    readme.write("# Shop\nSells things.\n");
    readme.close();

    QList<std::pair<QString, QString>> titles;
    SessionTitlerHooks hooks;
    // Both hooks capture locals by reference. The feature and the list are declared before the
    // titler, so they outlive it.
    hooks.isActive = [&feature] { return feature.configuredModel().has_value(); };
    hooks.onTitle = [&titles](const QString& key, const QString& title) { titles.append({key, title}); };
    const std::shared_ptr<SessionTitler> titler = services.makeSessionTitler(hooks);
    ASSERT_TRUE(titler);

    // The same session is titled twice. Without a first prompt the call leads to a chat request
    // with no messages; with one it leads to the real question.
    Session session;
    session.id = "c1";
    session.cwd = QString::fromStdString(project.string());
    titler->titleSession(session);
    // The warm-up: the service answers, so only the model is loaded.
    ASSERT_TRUE(test::waitWithEvents([&] { return !server.requests("/api/chat").isEmpty(); }));
    const QJsonObject load = QJsonDocument::fromJson(server.requests("/api/chat")[0].body).object();
    EXPECT_EQ(load.value("keep_alive"), "10m");
    EXPECT_TRUE(load.value("messages").toArray().isEmpty());

    session.firstPrompt = "Import the customer CSV";
    titler->titleSession(session);
    // Waits for the title, not for a chat request, because the warm-up has already left one in the
    // server's record.
    ASSERT_TRUE(test::waitWithEvents([&] { return !titles.isEmpty(); }));
    EXPECT_EQ(titles, (QList<std::pair<QString, QString>>{{"c1", "CSV-Import"}}));
    const QJsonObject asked = QJsonDocument::fromJson(server.requests("/api/chat").last().body).object();
    EXPECT_EQ(asked.value("format").toObject().value("required").toArray(), QJsonArray{"title"});
    // The user text is the second message. Its end is compared in full, so the prompt has to come
    // before the README; what precedes the prompt is left open.
    const QString user = asked.value("messages").toArray().at(1).toObject().value("content").toString();
    EXPECT_TRUE(user.endsWith("Prompt: Import the customer CSV\n\nREADME start:\n# Shop\nSells things.\n"))
        << user.toStdString();
}

TEST_F(LiveLocalModelServicesTest, PiSessionModelAndWarmUp)
{
    // Asked before the feature is set up, which has to give noModel; after the two setters the
    // same call gives localModel.
    EXPECT_EQ(services.piSessionModel().kind, PiModelChoice::Kind::noModel);
    const LocalFeature feature(LocalFeature::piSession);
    feature.setEnabled(true);
    feature.setModelID("ollama|qwen3");
    EXPECT_EQ(services.piSessionModel().kind, PiModelChoice::Kind::localModel);
    services.prewarmPiSession();
    ASSERT_TRUE(test::waitWithEvents([&] { return !server.requests("/api/chat").isEmpty(); }));
    EXPECT_EQ(QJsonDocument::fromJson(server.requests("/api/chat")[0].body).object().value("model"), "qwen3");

    ProcessEnvironment environment{{"PATH", "/nowhere"}};
    services.setAgentEnvironment(environment);
    EXPECT_EQ(store.environment(), environment);
}

// The quick start's model answers through the store; a failure reaches the
// quick start as the one text shown for it.
TEST_F(LiveLocalModelServicesTest, QuickStartAsksTheStoreAndCarriesFailures)
{
    EXPECT_FALSE(services.quickStartModel());
    const LocalFeature feature(LocalFeature::quickStart);
    feature.setEnabled(true);
    feature.setModelID("ollama|qwen3");
    ASSERT_TRUE(services.quickStartModel());
    EXPECT_EQ(services.quickStartModel()->name, "qwen3");

    // Replaces the fixture's title reply. The future then has to hold the inner content,
    // {"index":1}, and not the message object around it.
    server.setReply("/api/chat", HttpTestServer::json(200, R"({"message":{"content":"{\"index\":1}"}})"));
    QFuture<QString> reply = services.askQuickStart("system", "idea", R"({"type":"object"})");
    ASSERT_TRUE(test::waitWithEvents([&] { return reply.isFinished(); }));
    EXPECT_EQ(reply.result(), R"({"index":1})");
    const QJsonObject asked = QJsonDocument::fromJson(server.requests("/api/chat").last().body).object();
    EXPECT_EQ(asked.value("model"), "qwen3");
    EXPECT_EQ(asked.value("format").toObject().value("type"), "object");

    server.setReply("/api/chat", HttpTestServer::json(500, R"({"error":"model not found"})"));
    QFuture<QString> failed = services.askQuickStart("system", "idea", R"({"type":"object"})");
    ASSERT_TRUE(test::waitWithEvents([&] { return failed.isFinished(); }));
    // Stays empty if nothing is thrown, so the check on the text also fails when the error gets
    // lost.
    QString text;
    try {
        // QFuture rethrows a stored exception to whoever waits for it or takes its result, so the
        // catch works whichever of the two calls throws.
        failed.waitForFinished();
        failed.result();
    } catch (const LocalModelFailure& failure) {
        text = failure.text();
    }
    EXPECT_TRUE(text.contains("model not found")) << text.toStdString();

    // Written through a free function and read back through the services, which shows that both
    // use the same setting.
    setQuickStartStripReference(false);
    EXPECT_FALSE(services.quickStartStripsReference());
}
