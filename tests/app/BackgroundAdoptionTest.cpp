/*
 * Drives the adoption of background agents with a shell script in claude's place, which takes its
 * input from files in a fake folder and notes each stop there. run() lists the agents, gives the
 * views the count of interactive sessions from elsewhere and, where there are candidates, asks in
 * a dialog. Confirming begins a second step with its own future, adoption(), which stops the
 * agents one by one and adds those whose stop succeeded to the registry. The tests therefore wait
 * for run() first and only then look at the dialog or wait for the second future.
 */
#include "app/BackgroundAdoption.h"

#include "model/Settings.h"
#include "sessions/SessionRegistry.h"
#include "ui/ConfirmView.h"
#include "ui/Localization.h"
#include "ui/OverlayPanel.h"
#include "ui/SheetPresenter.h"
#include "workspace/WorkspaceView.h"

#include "support/EventLoopWait.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>

using quenmar::BackgroundAdoption;
using quenmar::Session;
using quenmar::Settings;
using quenmar::test::waitFor;

namespace {

// Stands in for claude: lists what listing.json holds (or fails when
// list-fails exists) and records each stop, failing those in stop-fails.
constexpr const char* fakeClaude = R"(#!/bin/sh
case "$1" in
agents)
    if [ -f "$FAKE/list-fails" ]; then echo "Error: not logged in"; exit 1; fi
    echo "Checking agents..."
    cat "$FAKE/listing.json" ;;
stop)
    printf '%s\n' "$2" >> "$FAKE/stops"
    if grep -qx -- "$2" "$FAKE/stop-fails" 2>/dev/null; then echo "No agent $2"; exit 1; fi
    echo "stopped" ;;
esac
)";

// Builds one entry of the listing as JSON text. An empty id becomes null, and `extra` is appended
// as it stands, so it has to be empty or begin with a comma. Nothing is escaped: names and ids
// must not hold quotes or backslashes.
std::string agent(const std::string& id, const std::string& kind, const std::string& sessionId,
                  const std::string& name, const std::string& extra = R"(, "pid": 4242)")
{
    return R"({"id": )" + (id.empty() ? std::string("null") : '"' + id + '"') + R"(, "cwd": "/work/proj", "kind": ")" +
           kind + R"(", "startedAt": 1700000000000, "sessionId": ")" + sessionId + R"(", "name": ")" + name + '"' +
           extra + "}";
}

// The number is padded to eight digits, so uuid(3) gives 00000003-aaaa-4bbb-8ccc-dddddddddddd.
QString uuid(int n)
{
    return QStringLiteral("%1-aaaa-4bbb-8ccc-dddddddddddd").arg(n, 8, 10, QChar(u'0'));
}

class BackgroundAdoptionTest : public ::testing::Test {
protected:
    BackgroundAdoptionTest()
    {
    // As at launch: German carries the forms of its counted texts.
        quenmar::Localization::apply(quenmar::Settings::Language::de);
        quenmar::test::writeFile(fake() / "claude", fakeClaude);
        std::filesystem::permissions(fake() / "claude", std::filesystem::perms::owner_all);
        registry = std::make_unique<quenmar::SessionRegistry>(
            quenmar::ClaudeCLI(q(fake() / "claude"), {{"PATH", "/usr/bin:/bin"}, {"FAKE", q(fake())}}),
            q(home.dataFolder() / "sessions.json"));
        // The registry begins with one session, whose conversation is uuid(1). An agent listed
        // with that conversation is the application's own, and each expected id list starts with
        // it.
        Session known;
        known.id = uuid(1);
        known.sessionId = uuid(1);
        known.cwd = "/work/proj";
        registry->add(known);
    }

    std::filesystem::path fake() const { return home.root() / "fake"; }
    static QString q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

    // A comma goes before an entry only when the text is already longer than the opening bracket,
    // so an empty vector gives a valid empty array.
    void list(const std::vector<std::string>& agents)
    {
        std::string text = "[";
        for (const std::string& a : agents)
            text += (text.size() > 1 ? "," : "") + a;
        quenmar::test::writeFile(fake() / "listing.json", text + "]\n");
    }
    // The script appends one id per line, so the list keeps the order of the stops. No file means
    // that stop was never called.
    QStringList stops() const
    {
        if (!std::filesystem::exists(fake() / "stops"))
            return {};
        return QString::fromStdString(quenmar::test::readFile(fake() / "stops")).split(u'\n', Qt::SkipEmptyParts);
    }
    // Finds the question on display, or null when no overlay is open. The same view serves for the
    // offer and for the report of failures, so the tests tell them apart by title.
    quenmar::ConfirmView* dialog() const
    {
        return sheets.overlay() ? sheets.overlay()->findChild<quenmar::ConfirmView*>() : nullptr;
    }
    bool await(QFuture<void> future) { return waitFor([&] { return future.isFinished(); }, std::chrono::seconds(30)); }
    QStringList ids() const
    {
        QStringList result;
        for (const Session& s : registry->sessions())
            result << s.id;
        return result;
    }
    // Each call replaces the object of the one before, which ends the references handed out
    // earlier. With `defaultProfile` false, background agents are left alone.
    BackgroundAdoption& adoption(bool defaultProfile = true)
    {
        m_adoption = std::make_unique<BackgroundAdoption>(*registry, sheets,
                                                          [this] { return QList<quenmar::WorkspaceView*>{&first, &second}; },
                                                          defaultProfile);
        return *m_adoption;
    }

    quenmar::test::TempHome home;
    std::unique_ptr<quenmar::SessionRegistry> registry;
    quenmar::SheetPresenter sheets{[] { return nullptr; }, [] { return nullptr; }};
    quenmar::WorkspaceView first{""};
    quenmar::WorkspaceView second{".2"};
    std::unique_ptr<BackgroundAdoption> m_adoption;
};

}  // namespace

TEST_F(BackgroundAdoptionTest, CountsOutsideSessionsAndOffersOnlySafeBackgroundOnes)
{
    list({agent("", "interactive", uuid(2).toStdString(), "elsewhere"),
          // Already a session here: neither counted nor offered.
          agent("", "interactive", uuid(1).toStdString(), "mine"),
          agent("bg-one", "background", uuid(3).toStdString(), "proj-3f", R"(, "pid": 11, "status": "busy")"),
          agent("bg_two", "background", uuid(4).toStdString(), "Refactor", R"(, "pid": 12, "status": "idle")"),
          agent("", "background", uuid(5).toStdString(), "no id"),
          agent("no-pid", "background", uuid(6).toStdString(), "no pid", ""),
          agent("-rf", "background", uuid(7).toStdString(), "dash"),
          agent("shell-x", "background", uuid(8).toStdString(), "shell"),
          agent("a b", "background", uuid(9).toStdString(), "blank"),
          agent("ok", "background", "../../etc", "bad conversation")});
    // Of the eight background agents two remain. The others lack an id or a pid, have an id that
    // reads as an option, looks like a key of the application's own or holds a blank, or name a
    // conversation that is not a UUID.
    EXPECT_TRUE(await(adoption().run()));
    EXPECT_EQ(first.otherInteractiveCount, 1);
    EXPECT_EQ(second.otherInteractiveCount, 1);

    quenmar::ConfirmView* view = dialog();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->question().title, "2 Hintergrund-Sessions übernehmen?");
    // The first agent's status is busy, which adds the remark in brackets, since stopping it cuts
    // its work short. The idle one is listed by name alone.
    EXPECT_EQ(view->question().info,
              "Quenmar startet Claude jetzt selbst statt mit claude --bg. Diese Sessions werden mit claude stop "
              "angehalten (laufende Arbeit bricht ab) und hier fortgesetzt:\n· proj-3f (arbeitet gerade)\n· Refactor");
    EXPECT_EQ(view->question().button, "Übernehmen");
    EXPECT_TRUE(view->question().destructive);
    EXPECT_EQ(view->question().ask, Settings::Ask::adoptBackground);
    // Nothing may be stopped before the user has agreed.
    EXPECT_TRUE(stops().isEmpty());

    view->onConfirm();
    EXPECT_TRUE(await(m_adoption->adoption()));
    EXPECT_EQ(stops(), (QStringList{"bg-one", "bg_two"}));
    // The short id becomes the session's key here, while the conversation's UUID is kept apart in
    // sessionId.
    EXPECT_EQ(ids(), (QStringList{uuid(1), "bg-one", "bg_two"}));
    const Session& adopted = registry->sessions()[1];
    EXPECT_EQ(adopted.sessionId, uuid(3));
    EXPECT_EQ(adopted.cwd, "/work/proj");
    EXPECT_EQ(adopted.startedAt, 1700000000000.0);
    // "proj-3f" is the name the agent made up for its folder.
    EXPECT_EQ(adopted.name, "");
    EXPECT_EQ(registry->sessions()[2].name, "Refactor");
    // No overlay is left: the offer has closed and no report of failures has taken its place.
    EXPECT_EQ(sheets.overlay(), nullptr);
}

TEST_F(BackgroundAdoptionTest, OneFailedStopOfThreeIsReportedAndTheOthersAdded)
{
    // With the question switched off run() goes straight on to the stops, so the dialog found at
    // the end can only be the report.
    Settings::setShouldAsk(Settings::Ask::adoptBackground, false);
    list({agent("a1", "background", uuid(2).toStdString(), "Eins"), agent("a2", "background", uuid(3).toStdString(), "Zwei"),
          agent("a3", "background", uuid(4).toStdString(), "Drei")});
    // The script compares whole lines, so only a2 fails and neither a1 nor a3 matches by accident.
    quenmar::test::writeFile(fake() / "stop-fails", "a2\n");
    EXPECT_TRUE(await(adoption().run()));
    EXPECT_TRUE(await(m_adoption->adoption()));
    EXPECT_EQ(stops(), (QStringList{"a1", "a2", "a3"}));
    // A failed stop does not end the series: a3 is still stopped and added, while a2 stays out of
    // the registry because it may still be running.
    EXPECT_EQ(ids(), (QStringList{uuid(1), "a1", "a3"}));
    quenmar::ConfirmView* view = dialog();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->question().title, "1 Session konnte nicht übernommen werden");
    // The line joins the agent's name with what the failed command printed.
    EXPECT_EQ(view->question().info, "· Zwei: No agent a2");
}

TEST_F(BackgroundAdoptionTest, AFailedListingSetsTheRegistryErrorAndAsksNothing)
{
    // The script only asks whether this file exists, so it can be empty.
    quenmar::test::writeFile(fake() / "list-fails", "");
    EXPECT_TRUE(await(adoption().run()));
    EXPECT_EQ(registry->lastError(), q(fake() / "claude") + ": Error: not logged in");
    // The program was found and ran, it merely exited with 1. That is kept apart from an
    // executable that is not there.
    EXPECT_FALSE(registry->lastErrorIsMissingBinary());
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(first.otherInteractiveCount, 0);
}

TEST_F(BackgroundAdoptionTest, ANamedProfileOnlyCounts)
{
    list({agent("", "interactive", uuid(2).toStdString(), "elsewhere"),
          agent("bg", "background", uuid(3).toStdString(), "Hintergrund")});
    // The background agent has an id, a pid and a valid conversation and would be offered in the
    // default profile. Here the interactive one is counted and nothing else happens.
    EXPECT_TRUE(await(adoption(false).run()));
    EXPECT_EQ(first.otherInteractiveCount, 1);
    EXPECT_EQ(second.otherInteractiveCount, 1);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(stops().isEmpty());
}

TEST(BackgroundAdoption, ShortIdsThatCouldBeOptionsOrOurKeysAreRefused)
{
    for (const char* id : {"abc123", "A-b_c", "x"})
        EXPECT_TRUE(BackgroundAdoption::isAcceptableShortId(id)) << id;
    // The id becomes an argument of the stop command and later a session key. A leading dash would
    // turn it into an option, and the prefixes shell-, pi- and ssh- belong to other kinds of keys.
    // Beyond that only ASCII letters, digits, hyphen and underscore pass, and a newline at the end
    // is refused too.
    for (const char* id : {"", "-n", "--all", "shell-1", "pi-2", "ssh-3", "a b", "a;b", "a/b", "ä", "a\n"})
        EXPECT_FALSE(BackgroundAdoption::isAcceptableShortId(id)) << id;
}
