// Session titles end to end: the application runs offscreen with real Claude
// Code against the model stand-in, and its `sessionTitle` feature on an
// Ollama stand-in. After the first prompt `quenmar ls` shows the local
// model's title; a session the user named keeps its name.
#include "../AppProcess.h"

#include "support/ChildRun.h"
#include "support/ClaudeOffline.h"
#include "support/Fixtures.h"
#include "support/HttpTestServer.h"
#include "support/SessionBus.h"
#include "support/TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quenmar::test::ChildResult;
using quenmar::test::ClaudeOffline;
using quenmar::test::HttpTestServer;

namespace {

using quenmar::test::quenmarRun;

// Runs the application as a separate process and speaks to it only through the command-line
// client, while two local servers play the models: one for Claude Code, one for the title feature.
// Links, environment and settings are laid out before the application starts. Two sessions then
// get the same prompt, one of them with a name, and their listed titles are compared once the
// first has changed.
std::string listedTitle(const std::string& key)
{
    return quenmar::test::listedSessionField(key, "title");
}

}  // namespace

TEST(SessionTitleEndToEnd, TheFirstPromptGivesTheSessionItsTitle)
{
    QUENMAR_REQUIRE_CLAUDE();
    quenmar::test::TempHome home;
    quenmar::test::SessionBus bus{home.root()};
    ClaudeOffline claude{home.root()};
    HttpTestServer ollama;
    ollama.setReply("/api/version", HttpTestServer::json(200, R"({"version":"0.9.1"})"));
    // The content is itself JSON inside a JSON string, so the title appears only after two rounds
    // of parsing: first the reply, then the text of its message.
    ollama.setReply("/api/chat", HttpTestServer::json(200, R"({"message":{"content":"{\"title\":\"Hallo-Datei anlegen\"}"}})"));
    fs::create_directories(home.home() / ".local/bin");
    fs::create_symlink(ClaudeOffline::executable(), home.home() / ".local/bin/claude");
    // Kept for the whole test: a client that finds no application starts
    // one itself, with its own environment.
    const quenmar::test::ScopedEnvironment environment{claude.environment()};
    // Written before the application starts, so that it finds the feature switched on, with its
    // model and the server's address. The port differs from run to run, hence the address is
    // spliced in.
    quenmar::test::writeFile(home.configHome() / "de.ostrel.quenmar" / "de.ostrel.quenmar.json",
                             R"({"helpShown":true,"local.feature.sessionTitle.enabled":true,)"
                             R"("local.feature.sessionTitle.model":"ollama|qwen3","local.ollama.url":")" +
                                 ollama.baseUrl().toStdString() + "\"}");
    quenmar::test::AppProcess app({}, home.root() / "app.log");
    // The first `ls` that exits with 0 shows that the application answers; commands sent earlier
    // could meet one that is still starting.
    ASSERT_TRUE(quenmar::test::waitUntil([] { return quenmarRun({"ls"}).exitStatus == 0; }, 60s)) << app.output();

    const std::string project = claude.projectDirectory().string();
    const ChildResult started = quenmarRun({"new", "-c", project, "Lege die Datei hallo.txt an"});
    ASSERT_EQ(started.exitStatus, 0) << started.output << app.output();
    // The client ends the key with a newline, which would keep it from matching a listed session.
    const std::string key = QString::fromStdString(started.output).trimmed().toStdString();
    // Apart from the name this repeats the first call, so a different title at the end can only be
    // due to the name.
    const ChildResult named = quenmarRun({"new", "-c", project, "--name", "Meins", "Lege die Datei hallo.txt an"});
    ASSERT_EQ(named.exitStatus, 0) << named.output << app.output();
    const std::string namedKey = QString::fromStdString(named.output).trimmed().toStdString();

    std::string title;
    // The assignment inside the condition keeps the last title seen for the failure message.
    EXPECT_TRUE(quenmar::test::waitUntil([&] { return (title = listedTitle(key)) == "Hallo-Datei anlegen"; }, 120s))
        << title << "\n" << quenmarRun({"capture", "-t", key}).output << app.output();
    bool asked = false;
    for (const HttpTestServer::Request& request : ollama.requests("/api/chat")) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const QJsonArray messages = body["messages"].toArray();
        // The size is tested first, so the second message exists when it is read. One matching
        // request is enough; others may stand beside it.
        if (messages.size() == 2 &&
            messages[1].toObject()["content"].toString().contains("Prompt: Lege die Datei hallo.txt an"))
            asked = true;
    }
    EXPECT_TRUE(asked);
    EXPECT_EQ(listedTitle(namedKey), "Meins");
}
