// The account key, its menu, the usage runs and the detach key of the
// running application's bar, on the real services: stored logins in
// gnome-keyring on a private bus, Claude Code's login file in a temporary
// home, profile and usage from a local server.
#include "LiveAccountsKit.h"
#include "SessionKit.h"

#include "accounts/CredentialsJson.h"
#include "app/LiveAccountServices.h"
#include "model/Settings.h"
#include "platform/DifferentiateWithoutColorSetting.h"
#include "platform/ClockTimer.h"
#include "statusbar/StatusBarView.h"
#include "ui/ColorTheme.h"

#include "support/AwaitFuture.h"
#include "support/HttpTestServer.h"
#include "support/OpenMenu.h"
#include "support/QtPrint.h"
#include "support/SessionBus.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>

using namespace quenmar;
using namespace quenmar::test;
using namespace std::chrono_literals;

namespace {

const QByteArray usagePath = "/api/oauth/usage";
const QByteArray profilePath = "/api/oauth/profile";

class AccountBar : public SessionKit {
protected:
    AccountBar() { bus.startKeyring(); }
    ~AccountBar() override
    {
        if (m_services)
            m_services->stop();
    }

    AppDelegate::Services makeServices() override
    {
        auto services = liveAccountServices(Clock::system(), server, claudeFolder);
        m_services = services.get();
        AppDelegate::Services made;
        made.accounts = std::move(services);
        return made;
    }

    LiveAccountServices& services()
    {
        delegate();
        return *m_services;
    }
    AccountService& accounts() { return services().accounts(); }
    StatusBarView& bar(int window = 0) { return *AppDelegate::barOf(*delegate().windows().at(window)); }

    void writeClaudeLogin(const QJsonObject& oauth) const
    {
        writeFile(claudeFolder / ".credentials.json",
                  QJsonDocument(QJsonObject{{"claudeAiOauth", oauth}}).toJson(QJsonDocument::Compact).toStdString());
    }
    QString heldToken() const
    {
        if (!std::filesystem::exists(claudeFolder / ".credentials.json"))
            return {};
        const auto object = parseJSONObject(QString::fromStdString(readFile(claudeFolder / ".credentials.json")));
        return object ? object->value("claudeAiOauth").toObject().value("accessToken").toString() : QString();
    }

    // Arbeit (active, held by Claude Code), Privat and Neben, each with its
    // copy, and the services running with Arbeit's figures measured.
    void startWithThree()
    {
        for (const auto& [id, name] : {std::pair{"A", "Arbeit"}, std::pair{"B", "Privat"}, std::pair{"C", "Neben"}}) {
            accounts().accounts.append(Account{id, name, std::nullopt, "max", std::nullopt, std::nullopt});
            ASSERT_TRUE(await(accounts().writeCopy(id, oauthOf(id))));
        }
        accounts().activeId = "A";
        accounts().saveAccounts();
        writeClaudeLogin(oauthOf("A"));
        server.setReply(profilePath, HttpTestServer::json(404, "{}"));
        server.queueReply(usagePath, HttpTestServer::json(200, usageReply(30, 20)));
        started();
        ASSERT_TRUE(waitWithEvents([&] { return bar().usage().session == 30; }));
        // The inactive logins are asked for their figures once at the start;
        // replies queued from here on go to the active one.
        ASSERT_TRUE(waitWithEvents([&] { return server.requests(usagePath).size() == 3; }));
    }

    // What the key shows as its value, after a redraw.
    std::optional<QString> keyValue()
    {
        bar().grab();
        for (const HitRegion& region : bar().hitRects())
            if (region.label == u"Aktives Konto")
                return region.value;
        return std::nullopt;
    }

    // Clicks the key and picks the menu item with this title.
    void pickFromMenu(const QString& title)
    {
        bar().grab();
        const HitRegion* key = nullptr;
        for (const HitRegion& region : bar().hitRects())
            if (region.label == u"Aktives Konto")
                key = &region;
        ASSERT_NE(key, nullptr);
        bool picked = false;
        whenMenuOpens([&](QMenu* menu) {
            menu->close();
            for (QAction* action : menu->actions())
                if (action->text() == title) {
                    action->trigger();
                    picked = true;
                }
        });
        const double scale = currentUIScale();
        QTest::mouseClick(&bar(), Qt::LeftButton, {}, (key->rect.center() * scale).toPoint());
        EXPECT_TRUE(picked) << title.toStdString();
    }

    bool showsText(const QString& text)
    {
        for (const QLabel* label : delegate().mainWindow()->findChildren<QLabel*>())
            if (label->isVisibleTo(delegate().mainWindow()) && label->text() == text)
                return true;
        return false;
    }

    const std::filesystem::path claudeFolder = home.home() / ".claude";
    QuietDesktop quiet;
    SessionBus bus{home.root()};
    HttpTestServer server;

private:
    LiveAccountServices* m_services = nullptr;
};

TEST_F(AccountBar, PickingTheOtherAccountHandsItToClaudeCodeAndMeasuresItAtOnce)
{
    startWithThree();
    EXPECT_EQ(keyValue(), "Arbeit");
    // Privat has no cached figures: "–%" until its measurement answers.
    server.queueReply(usagePath, HttpTestServer::json(200, usageReply(70, 10), 1500ms));
    pickFromMenu("Privat");
    ASSERT_TRUE(waitWithEvents([&] { return accounts().activeId == "B"; }));
    EXPECT_EQ(heldToken(), "sk-ant-oat01-B-SECRET");
    EXPECT_EQ(keyValue(), "Privat");
    const QList<UsageRow> rows = bar().usageRows();
    ASSERT_EQ(rows.size(), 3);
    for (const UsageRow& row : rows)
        EXPECT_EQ(bar().shownFigure(row), "–%") << row.name.toStdString();
    ASSERT_TRUE(waitWithEvents([&] { return bar().usage().session == 70; }));
    EXPECT_EQ(server.requests(usagePath).last().header("Authorization"), "Bearer sk-ant-oat01-B-SECRET");
    // Arbeit's login was kept in its copy before Claude Code's file changed.
    EXPECT_EQ(await(accounts().readCopy("A")), oauthOf("A"));
}

TEST_F(AccountBar, OfTwoQuickPicksTheSecondWins)
{
    startWithThree();
    server.setReply(usagePath, HttpTestServer::json(200, usageReply(1, 1)));
    bar().onSwitchAccount("B");
    bar().onSwitchAccount("C");
    ASSERT_TRUE(waitWithEvents([&] { return !accounts().busy && accounts().activeId == "C"; }));
    waitWithEvents([] { return false; }, 300ms);
    EXPECT_EQ(accounts().activeId, "C");
    EXPECT_EQ(heldToken(), "sk-ant-oat01-C-SECRET");
    EXPECT_EQ(keyValue(), "Neben");
    // The first pick ran in full before: Privat's copy is what it handed on.
    EXPECT_EQ(await(accounts().readCopy("B")), oauthOf("B"));
}

TEST_F(AccountBar, AddingTheCurrentLoginTellsHowItWent)
{
    started();
    // No login: the alert, and nothing added.
    bar().onAddAccount();
    ASSERT_TRUE(waitWithEvents([&] { return showsText("Kein angemeldeter Claude-Account gefunden"); }));
    EXPECT_TRUE(accounts().accounts.isEmpty());
    delegate().sheets().dismiss();

    // A login: the done sound and the new name on the key.
    writeClaudeLogin(oauthOf("N"));
    server.queueReply(profilePath, HttpTestServer::json(200, R"({"account":{"email":"neu@example.org"}})"));
    sounds.clear();
    bar().onAddAccount();
    ASSERT_TRUE(waitWithEvents([&] { return accounts().accounts.size() == 1; }));
    EXPECT_EQ(sounds, QStringList{Feedback::themeSoundName(Feedback::Sound::done)});
    EXPECT_EQ(keyValue(), "neu@example.org");

    // The keyring gone: the new message, no account, Claude Code's login as it was.
    writeClaudeLogin(oauthOf("M"));
    bus.stopKeyring();
    server.queueReply(profilePath, HttpTestServer::json(200, R"({"account":{"email":"mehr@example.org"}})"));
    sounds.clear();
    bar().onAddAccount();
    ASSERT_TRUE(waitWithEvents([&] { return showsText("Konto konnte nicht gespeichert werden"); }));
    EXPECT_TRUE(showsText("Der Schlüsselbund ist nicht erreichbar; die Anmeldung von Claude Code bleibt unverändert."));
    EXPECT_FALSE(showsText("Kein angemeldeter Claude-Account gefunden"));
    EXPECT_EQ(accounts().accounts.size(), 1);
    EXPECT_EQ(heldToken(), "sk-ant-oat01-M-SECRET");
    EXPECT_TRUE(sounds.isEmpty());
}

TEST_F(AccountBar, TogglingAutomaticSwitchingTwiceRestoresItInBothWindows)
{
    startWithThree();
    delegate().menuNewWindow();
    ASSERT_EQ(delegate().windows().size(), 2);
    for (const bool expected : {true, false}) {
        pickFromMenu("Automatisch wechseln bei Limit");
        EXPECT_EQ(Settings::autoSwitchEnabled(), expected);
        EXPECT_EQ(bar(0).autoswitch, expected);
        EXPECT_EQ(bar(1).autoswitch, expected);
        EXPECT_EQ(bar(1).accountMenu()->actions().at(4)->isChecked(), expected);
    }
}

// The detach key's action: a beep when nothing is idle; else one sound, the
// idle Claude sessions' terminals closed with their screens kept, and the
// bar refreshed.
TEST_F(AccountBar, DetachingIdleSessions)
{
    started();
    bar().onDetachIdle();
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(sounds.isEmpty());

    QStringList idle;
    for (int i = 0; i < 3; ++i) {
        const QString key = actions().startSession(std::nullopt, qs(project), true);
        ASSERT_TRUE(running(key));
        idle << key;
    }
    const QString shell = actions().startSession(std::nullopt, qs(project), true, std::nullopt,
                                                 "shell-" + SessionActions::newKey());
    ASSERT_TRUE(running(shell));
    ASSERT_TRUE(actions().startRemoteSession(u"box.invalid"_qs, std::nullopt, true));
    delegate().refreshState();
    ASSERT_EQ(bar().detachableCount, 3);

    sounds.clear();
    bar().onDetachIdle();
    EXPECT_EQ(sounds, QStringList{Feedback::themeSoundName(Feedback::Sound::close)});
    EXPECT_EQ(beeps, 1);
    for (const QString& key : idle) {
        EXPECT_EQ(attach().terminal(key), nullptr);
        // Five tiles are small: the line may be cut at the tile's edge.
        const QString kept = attach().snapshots().value(key).join(QString());
        EXPECT_TRUE(kept.size() > 12 && ("screen of " + key).startsWith(kept)) << kept.toStdString();
        EXPECT_TRUE(attach().ended().contains(key));
        EXPECT_TRUE(waitWithEvents([&] { return hungUp(key); }));
    }
    EXPECT_NE(attach().terminal(shell), nullptr);
    EXPECT_EQ(bar().detachableCount, 0) << "the refresh ran";
}

}  // namespace
