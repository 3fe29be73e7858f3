// The control commands answered by the running application, through the
// delegate's own start flows.
#include "AppProcess.h"

#include "support/ChildRun.h"
#include "support/Fixtures.h"
#include "support/SessionBus.h"
#include "support/TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quenmar::test::AppProcess;
using quenmar::test::ChildResult;

namespace {

// Keeps one application running in the background and sends it commands by running the same binary
// again as a client. The home and the session bus are declared before the application, so they are
// set up first and outlast it.
class ControlApp : public ::testing::Test {
protected:
    // The start is in SetUp and not in the constructor because ASSERT macros return from their
    // function, which a constructor does not allow.
    void SetUp() override
    {
        fs::create_directories(home.configHome() / "de.ostrel.quenmar");
        // The settings have to be on disk before the launch, as the application starts with them.
        quenmar::test::writeFile(home.configHome() / "de.ostrel.quenmar" / "de.ostrel.quenmar.json",
                                 R"({"helpShown":true})");
        app = std::make_unique<AppProcess>(std::vector<std::string>{}, home.root() / "app.log");
        // The first successful listing proves that the application answers; commands sent by the
        // tests rely on that.
        ASSERT_TRUE(quenmar::test::waitUntil([&] { return ls().exitStatus == 0; }, 60s)) << app->output();
    }

    // The words come by value because the path of the binary is put in front of them.
    ChildResult quenmar(std::vector<std::string> words) const
    {
        words.insert(words.begin(), (quenmar::test::binaryFolder() / "quenmar").string());
        return quenmar::test::runChild(words, 30s);
    }
    ChildResult ls() const { return quenmar({"ls", "--json"}); }
    // A file not written yet reads as empty, so a search for a forbidden text finds nothing in
    // that case as well.
    std::string file(const char* name) const
    {
        const fs::path path = home.dataFolder() / name;
        return fs::exists(path) ? quenmar::test::readFile(path) : std::string();
    }

    quenmar::test::TempHome home;
    quenmar::test::SessionBus bus{home.root()};
    std::unique_ptr<AppProcess> app;
};

TEST_F(ControlApp, AHostThatLooksLikeAnOptionCreatesNothing)
{
    // ssh would take a host with a leading dash for an option, and ProxyCommand runs a command.
    // The touched file would betray that it ran.
    const ChildResult refused = quenmar({"new", "--host", "-oProxyCommand=touch " + (home.root() / "x").string()});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.output, "quenmar: Ungültiger Host „-oProxyCommand=touch " + (home.root() / "x").string() +
                                  "“: er darf nicht leer sein und nicht mit „-“ beginnen.\n");
    // The refused text must not be stored either, or a later start could pick it up from the
    // groups, sessions or settings.
    EXPECT_EQ(file("groups.json").find("ProxyCommand"), std::string::npos);
    EXPECT_EQ(file("sessions.json").find("ProxyCommand"), std::string::npos);
    EXPECT_EQ(quenmar::test::readFile(home.configHome() / "de.ostrel.quenmar" / "de.ostrel.quenmar.json")
                  .find("ProxyCommand"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(home.root() / "x"));
    // The exact text shows that no empty group was left behind.
    EXPECT_EQ(ls().output, "{\n    \"groups\": [\n    ],\n    \"layout\": \"grid\"\n}\n") << app->output();
}

TEST_F(ControlApp, NewStartsInTheApplicationAndShowsInTheListing)
{
    const fs::path folder = home.root() / "projekt";
    fs::create_directories(folder);
    const ChildResult started = quenmar({"new", "-d", "-c", folder.string(), "--name", "Hallo"});
    ASSERT_EQ(started.exitStatus, 0) << started.output << app->output();
    // The command prints the new session's key and a line break, which is trimmed before the
    // comparison.
    const QString key = QString::fromStdString(started.output).trimmed();
    const QJsonObject listed = QJsonDocument::fromJson(QByteArray::fromStdString(ls().output)).object();
    const QJsonArray groups = listed["groups"].toArray();
    ASSERT_EQ(groups.size(), 1) << ls().output;
    EXPECT_EQ(groups[0]["cwd"].toString().toStdString(), folder.string());
    // The group takes its name from the last part of the folder's path.
    EXPECT_EQ(groups[0]["name"].toString(), QStringLiteral("projekt"));
    const QJsonObject session = groups[0]["sessions"].toArray().at(0).toObject();
    EXPECT_EQ(session["key"].toString(), key);
    EXPECT_EQ(session["title"].toString(), QStringLiteral("Hallo"));
    EXPECT_FALSE(session["shown"].toBool());

    // The test is not inside a session, so without -t there is no target to derive and the command
    // fails.
    const ChildResult outside = quenmar({"status", "idle"});
    EXPECT_EQ(outside.exitStatus, 1);
    EXPECT_EQ(outside.output, "quenmar: status braucht -t, wenn es nicht aus einer Session kommt\n");
    // The target may be given by title, not just by key. Once kill has returned, the stored
    // sessions no longer hold the key.
    EXPECT_EQ(quenmar({"kill", "-t", "Hallo"}).exitStatus, 0);
    EXPECT_EQ(file("sessions.json").find(key.toStdString()), std::string::npos);
}

}  // namespace
