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

using quenmar::test::quenmarRun;

std::string listedStatus(const std::string& key)
{
    return quenmar::test::listedSessionField(key, "status");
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
    const quenmar::test::ScopedEnvironment environment{claude.environment()};
    quenmar::test::writeFile(home.configHome() / "de.ostrel.quenmar" / "de.ostrel.quenmar.json",
                             R"({"helpShown":true,"claude.mode":"default"})");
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
