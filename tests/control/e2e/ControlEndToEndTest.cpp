// The whole road with real Claude Code: the application runs offscreen, a
// session started with `quenmar new` asks for Bash, `quenmar ls --json`
// shows it waiting, `quenmar send -k Enter` approves, and `quenmar capture`
// shows the command's output and the answer.
#include "../../app/AppProcess.h"

#include "support/ChildRun.h"
#include "support/ClaudeOffline.h"
#include "support/Fixtures.h"
#include "support/SessionBus.h"
#include "support/TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quenmar::test::ChildResult;
using quenmar::test::ClaudeOffline;

namespace {

ChildResult quenmarRun(std::vector<std::string> words)
{
    words.insert(words.begin(), (quenmar::test::binaryFolder() / "quenmar").string());
    return quenmar::test::runChild(words, 30s);
}

// The status `ls --json` gives the session, or "" when it is not listed.
std::string listedStatus(const std::string& key)
{
    const ChildResult listed = quenmarRun({"ls", "--json"});
    const QJsonObject out = QJsonDocument::fromJson(QByteArray::fromStdString(listed.output)).object();
    for (const QJsonValue& group : out["groups"].toArray())
        for (const QJsonValue& session : group["sessions"].toArray())
            if (session["key"].toString().toStdString() == key)
                return session["status"].toString().toStdString();
    return {};
}

TEST(ControlEndToEnd, ASessionAsksIsApprovedAndAnswers)
{
    QUENMAR_REQUIRE_CLAUDE();
    quenmar::test::TempHome home;
    quenmar::test::SessionBus bus{home.root()};
    ClaudeOffline claude{home.root()};
    quenmar::test::writeFile(claude.configDirectory() / "settings.json",
                             R"({"permissions":{"defaultMode":"default"}})");
    fs::create_directories(home.home() / ".local/bin");
    fs::create_symlink(ClaudeOffline::executable(), home.home() / ".local/bin/claude");
    std::map<std::string, std::optional<std::string>> saved;
    for (const auto& [name, value] : claude.environment()) {
        if (name == "HOME" || name == "PATH")
            continue;
        const char* old = std::getenv(name.c_str());
        saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    quenmar::test::writeFile(home.configHome() / "de.ostrel.quenmar" / "de.ostrel.quenmar.json",
                             R"({"helpShown":true,"claude.mode":"default"})");
    // Kept for the whole test: a client that finds no application starts
    // one itself, with its own environment.
    struct Restore {
        std::map<std::string, std::optional<std::string>>& saved;
        ~Restore()
        {
            for (const auto& [name, value] : saved)
                value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        }
    } restore{saved};
    quenmar::test::AppProcess app({}, home.root() / "app.log");
    ASSERT_TRUE(quenmar::test::waitUntil([&] { return fs::exists(home.dataFolder() / "quenmar.sock"); }, 60s))
        << app.output();
    ASSERT_TRUE(quenmar::test::waitUntil([] { return quenmarRun({"ls"}).exitStatus == 0; }, 60s)) << app.output();

    const ChildResult started = quenmarRun({"new", "-c", claude.projectDirectory().string(), "RUN: echo hallo-quenmar | tee hallo.txt"});
    ASSERT_EQ(started.exitStatus, 0) << started.output << app.output();
    const std::string key = QString::fromStdString(started.output).trimmed().toStdString();
    ASSERT_EQ(key.size(), 36u) << started.output;

    // The model stand-in sees no tools in the request of a prompt given at
    // the start and answers it with text; Claude Code may then offer to make
    // its auto mode the default. Both are answered through the control
    // commands: the offer declined, the prompt typed again.
    std::string status;
    int typedAgain = 0;
    const bool asked = quenmar::test::waitUntil(
        [&] {
            if ((status = listedStatus(key)) == "waiting")
                return true;
            const std::string screen = quenmarRun({"capture", "-t", key}).output;
            if (screen.find("Make auto mode your default") != std::string::npos) {
                EXPECT_EQ(quenmarRun({"send", "-t", key, "-k", "Down"}).exitStatus, 0);
                std::this_thread::sleep_for(500ms);
                EXPECT_EQ(quenmarRun({"send", "-t", key, "-k", "Enter"}).exitStatus, 0);
                std::this_thread::sleep_for(1s);
            } else if (typedAgain < 3 && screen.find("Erledigt.") != std::string::npos
                       && screen.find("for shortcuts") != std::string::npos && status == "idle") {
                ++typedAgain;
                EXPECT_EQ(quenmarRun({"send", "-t", key, "RUN: echo hallo-quenmar | tee hallo.txt"}).exitStatus, 0);
                std::this_thread::sleep_for(3s);
            }
            return false;
        },
        120s);
    ASSERT_TRUE(asked) << status << "\n" << quenmarRun({"capture", "-t", key}).output << app.output();
    const ChildResult approved = quenmarRun({"send", "-t", key, "-k", "Enter"});
    EXPECT_EQ(approved.exitStatus, 0) << approved.output;
    EXPECT_TRUE(quenmar::test::waitUntil([&] { return (status = listedStatus(key)) == "idle"; }, 90s))
        << status << "\n" << quenmarRun({"capture", "-t", key}).output;
    std::string screen;
    EXPECT_TRUE(quenmar::test::waitUntil(
        [&] {
            screen = quenmarRun({"capture", "-t", key}).output;
            return screen.find("Erledigt.") != std::string::npos;
        },
        30s))
        << screen;
    EXPECT_NE(screen.find("hallo-quenmar"), std::string::npos) << screen;
    EXPECT_EQ(quenmar::test::readFile(claude.projectDirectory() / "hallo.txt"), "hallo-quenmar\n");
}

}  // namespace
