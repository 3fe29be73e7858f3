// What the session titler adds to a title request: titleSession until onTitle,
// against a raw POST of the same body to the same Ollama stand-in, in the same
// run; medians of 50.
#include "localmodels/LocalFeature.h"
#include "localmodels/LocalModels.h"
#include "localmodels/LocalSettings.h"
#include "localmodels/OllamaClient.h"
#include "localmodels/SessionTitler.h"
#include "model/SettingsDefaults.h"

#include "support/HttpTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quenmar;

namespace {

// Each round times one title request through SessionTitler and then one plain POST with
// QNetworkAccessManager, both to a local HTTP server that gives a canned reply, so the two samples
// of a round meet the same machine load. The titler reaches settings, model store and result only
// through its hooks, and the counter raised in onTitle tells the loop that a round is done.
// Everything runs on one thread, so the loop has to keep processing events for either answer to
// arrive.
constexpr int rounds = 50;

// Takes the vector by value, so sorting leaves the caller's samples in run order. With 50 values
// it returns index 25, the upper of the two middle ones; the vector must not be empty.
double median(std::vector<double> values)
{
    std::ranges::sort(values);
    return values[values.size() / 2];
}

// Has no deadline: it returns only once done() is true, which is tested before any events are
// processed.
template <class Done>
void spinUntil(Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    SettingsDefaults settings(folder.filePath("settings.json"));
    // Declared after the settings it refers to, so it is destroyed before them.
    SettingsDefaults::Redirect redirect(settings);
    test::HttpTestServer server;
    // The content field is itself JSON packed into a string, so a title has to be parsed out
    // twice. The raw POST only waits for the reply and parses nothing.
    server.setReply("/api/chat", test::HttpTestServer::json(200, R"({"message":{"content":"{\"title\":\"CSV import\"}"}})"));
    settings.setValue(LocalSettings::ollamaURLKey, server.baseUrl());
    const LocalFeature feature(LocalFeature::sessionTitle);
    feature.setEnabled(true);
    feature.setModelID("ollama|qwen3");

    LocalModels store(Clock::system(), folder.filePath("llama-server.pid"));
    int titles = 0;
    SessionTitler::Hooks hooks;
    // The hooks hold references to feature, store and titles, which are declared before the titler
    // and therefore outlive it.
    hooks.isActive = [&feature] { return feature.configuredModel().has_value(); };
    hooks.ask = [&store](const QString& system, const QString& user) {
        return store.chat(LocalFeature::sessionTitle, system, user, SessionTitler::titleSchema());
    };
    hooks.readme = [](const QString& path) { return SessionTitler::readmeStart(path, 400); };
    hooks.onTitle = [&titles](const QString&, const QString&) { ++titles; };
    SessionTitler titler(hooks);

    const QString prompt = "Import the customer CSV files into the shop database";
    // Built once before the rounds, so the time for composing and serialising it is not part of
    // the raw figure.
    const QByteArray body = QJsonDocument(OllamaClient::chatBody(
                                              "qwen3", SessionTitler::systemPrompt(),
                                              SessionTitler::userMessage(folder.path(), prompt, std::nullopt,
                                                                         QDir::homePath()),
                                              SessionTitler::titleSchema(), false))
                                .toJson(QJsonDocument::Compact);
    QNetworkAccessManager network;
    std::vector<double> titled, raw;
    for (int round = 0; round < rounds; ++round) {
        Session session;
        // A new id each round, so no two requests are for the same session.
        session.id = QStringLiteral("bench-%1").arg(round);
        session.cwd = folder.path();
        session.firstPrompt = prompt;
        QElapsedTimer timer;
        timer.start();
        titler.titleSession(session);
        // The counter runs across all rounds: round 0 waits for 1, round 49 for 50. This relies on
        // exactly one onTitle per session.
        spinUntil([&] { return titles == round + 1; });
        titled.push_back(timer.nsecsElapsed() / 1e6);

        QNetworkRequest request(QUrl(server.baseUrl() + "/api/chat"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        timer.restart();
        QNetworkReply* reply = network.post(request, body);
        spinUntil([&] { return reply->isFinished(); });
        raw.push_back(timer.nsecsElapsed() / 1e6);
        reply->deleteLater();
    }
    // Difference of the two medians, not the median of the differences by round: 4.0 ms and 1.5 ms
    // would give 2.5 ms. The target is only printed and does not change the exit code.
    const double added = median(titled) - median(raw);
    std::printf("titleSession to onTitle: median %.2f ms; raw POST: median %.2f ms; added %.2f ms (target <= 5)\n",
                median(titled), median(raw), added);
    return 0;
}
