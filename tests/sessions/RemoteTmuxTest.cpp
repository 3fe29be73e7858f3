/*
 * Checks how a tile reaches a tmux session on another host through ssh, first as plain text and
 * then against a test host. The plain tests pin the shell script, the quoting of session names and
 * the argument list, and show that an unsuitable host name gives no command at all. The fixture
 * then runs such a command in a terminal view, with the test host's own ssh program, and waits for
 * the output on screen. The same host answers the session listing, whose result tells a host
 * without sessions from one that cannot be reached.
 */
#include "model/SettingsDefaults.h"
#include "sessions/AttachManager.h"
#include "sessions/RemoteTmux.h"
#include "sessions/RemoteTmuxSessions.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"
#include "support/RemoteHost.h"
#include "support/TempHome.h"

#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>

#include <unistd.h>

using quenmar::RemoteTmux;

namespace {

QString q(const std::filesystem::path& p)
{
    return QString::fromStdString(p.string());
}

TEST(RemoteTmux, ProbeScriptIsFourLinesAndNeverHoldsTheHost)
{
    // With sh -c the words after the script become $0, $1 and so on: here ssh, the host, the tmux
    // command and the message. The script can therefore be constant, and the quotes keep the host
    // a single word.
    const QString script = RemoteTmux::probeScript();
    EXPECT_EQ(script.size(), 209);
    // The first ssh only asks for the version, with no input and in batch mode, so it cannot stop
    // at a password prompt. An answer beginning with tmux leads to the session; anything else
    // prints the message and opens a plain shell.
    EXPECT_EQ(script.split(u'\n'),
              (QStringList{
                  uR"(case $("$0" -n -o BatchMode=yes -o ConnectTimeout=5 -- "$1" 'tmux -V' 2>/dev/null) in)"_qs,
                  uR"(  tmux*) exec "$0" -t -o ConnectTimeout=5 -- "$1" "$2" ;;)"_qs, u"esac"_qs,
                  uR"(printf '%s\n' "$3"; exec "$0" -t -o ConnectTimeout=5 -- "$1")"_qs}));
}

TEST(RemoteTmux, TmuxCommandQuotesTheNameForTheRemoteShell)
{
    // ssh hands the command to the remote shell as text. The quote is closed, an escaped one added
    // and the quote opened again, so that shell reads it's back.
    EXPECT_EQ(RemoteTmux::tmuxCommand(u"it's"_qs), uR"(tmux new -As 'it'\''s')"_qs);
    // An empty name is still a name; only nullopt means attach to whatever is there, or create
    // main.
    EXPECT_EQ(RemoteTmux::tmuxCommand(u""_qs), u"tmux new -As ''"_qs);
    EXPECT_EQ(RemoteTmux::tmuxCommand(std::nullopt), u"tmux attach || tmux new -As main"_qs);
}

TEST(RemoteTmux, CommandPassesHostAndTmuxCommandAsArguments)
{
    auto command = RemoteTmux::command(u"build-box"_qs, u"work"_qs);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->executable, u"/bin/sh");
    EXPECT_EQ(command->processName, u"sh");
    EXPECT_EQ(command->arguments,
              (QStringList{u"-c"_qs, RemoteTmux::probeScript(), u"/usr/bin/ssh"_qs, u"build-box"_qs,
                           u"tmux new -As 'work'"_qs, u"Kein tmux auf diesem Host, normale Shell"_qs}));
}

TEST(RemoteTmux, HostThatLooksLikeAnOptionIsRefused)
{
    // ssh would read a host with a leading dash as an option. The result is empty, so the caller
    // has nothing to start.
    EXPECT_FALSE(RemoteTmux::command(u"-oProxyCommand=touch /tmp/pwned"_qs, std::nullopt));
    EXPECT_FALSE(RemoteTmux::command(u""_qs, std::nullopt));
}

TEST(RemoteTmux, ManagerStartsNoProcessForARefusedHost)
{
    quenmar::test::TempHome home;
    quenmar::SettingsDefaults store(q(home.configHome() / "settings.json"));
    quenmar::SettingsDefaults::Redirect redirect(store);
    quenmar::AttachManager manager(quenmar::ClaudeCLI(u"/bin/false"_qs, {{"PATH", "/usr/bin:/bin"}}));
    QStringList ended;
    manager.onEnded = [&](const QString& key) { ended.append(key); };

    quenmar::Session session;
    session.id = u"ssh-1"_qs;
    session.cwd = q(home.root());
    // Were ssh started with this, the option's command would create pwned, which is looked for
    // below in the session's folder.
    session.host = u"-oProxyCommand=touch pwned"_qs;
    manager.startAgentSession(session);

    EXPECT_EQ(manager.terminal(session.id), nullptr);
    EXPECT_TRUE(manager.ended().contains(session.id));
    EXPECT_EQ(ended, QStringList{session.id});
    EXPECT_FALSE(std::filesystem::exists(home.root() / "pwned"));
}

// The test's ssh host, and a terminal for a tile on it.
class RemoteHost : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running and shows what is wrong with the host.
    void SetUp() override { ASSERT_EQ(host.problem(), ""); }
    void TearDown() override
    {
        if (view.isProcessRunning())
            ::kill(-view.processId(), SIGKILL);
    }

    void startTile(const std::optional<QString>& tmuxSession)
    {
        // The third argument replaces the default /usr/bin/ssh.
        auto command = RemoteTmux::command(u"remote-test"_qs, tmuxSession, q(host.ssh()));
        ASSERT_TRUE(command);
        view.resize(800, 300);
        auto started = view.startProcess(command->executable, command->arguments,
                                         {u"PATH=/usr/bin:/bin"_qs, u"HOME="_qs + q(home.home())},
                                         command->processName, q(home.root()));
        ASSERT_TRUE(started) << started.error().message;
    }
    bool shows(const QString& text)
    {
        // Two connections come before any output, the probe and the session itself, each with 5
        // seconds to connect, hence the long limit.
        return QTest::qWaitFor([&] { return view.bufferText().contains(text); }, 30000);
    }
    // The listing as the palette asks for it, waited for.
    std::optional<QStringList> listing(const QString& hostName)
    {
        auto future = quenmar::remoteTmuxSessions(hostName, {{u"PATH"_qs, u"/usr/bin:/bin"_qs}}, q(host.ssh()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 60000));
        // result() would block on an unfinished future, so after a timeout, already reported
        // above, nullopt is returned instead.
        return future.isFinished() ? future.result() : std::nullopt;
    }

    quenmar::test::TempHome home;
    // Members end in reverse order: the view first, then the host, then the folder the host lives
    // in.
    quenmar::test::RemoteHost host{home.root() / "ssh"};
    quenmar::TerminalView view;
};

TEST_F(RemoteHost, TileShowsTheNamedTmuxSessionOfTheHost)
{
    // The shell computes the 42, so the text waited for is output and not the command itself.
    const auto created =
        host.tmux({"new-session", "-d", "-s", "it's", "sh -c 'echo REMOTE-$((40+2)); exec sleep 60'"});
    ASSERT_EQ(created.exitStatus, 0) << created.output;

    startTile(u"it's"_qs);
    EXPECT_TRUE(shows(u"REMOTE-42"_qs)) << view.bufferText().toStdString();
}

TEST_F(RemoteHost, HostWithoutTmuxGetsTheMessageAndAPlainShell)
{
    // A fake ssh that answers the probe like a host without tmux, then runs ssh.
    const auto noTmux = home.root() / "ssh-no-tmux";
    // Only the probe's arguments contain 'tmux -V'; it gets status 127 and no output, and every
    // other call goes on to the real program.
    quenmar::test::writeFile(noTmux, "#!/bin/sh\ncase \"$*\" in *'tmux -V'*) exit 127;; esac\nexec " +
                                         host.ssh().string() + " \"$@\"\n");
    std::filesystem::permissions(noTmux, std::filesystem::perms::owner_all);
    auto command = RemoteTmux::command(u"remote-test"_qs, std::nullopt, q(noTmux));
    ASSERT_TRUE(command);
    auto started = view.startProcess(command->executable, command->arguments, {u"PATH=/usr/bin:/bin"_qs},
                                     command->processName, q(home.root()));
    ASSERT_TRUE(started);
    EXPECT_TRUE(shows(u"Kein tmux auf diesem Host, normale Shell"_qs));
    view.sendText(u"echo LOGGED-$((1+1))\r"_qs);
    EXPECT_TRUE(shows(u"LOGGED-2"_qs)) << view.bufferText().toStdString();
}

TEST_F(RemoteHost, ListingGivesTheSessionsInOrderWithoutAnEmptyLastName)
{
    // No server yet: the host answers, with nothing.
    EXPECT_EQ(listing(u"remote-test"_qs), QStringList());
    // The space at the end belongs to the second name and has to survive the reading of the list.
    for (const char* name : {"alpha", "beta two "})
        ASSERT_EQ(host.tmux({"new-session", "-d", "-s", name, "sleep 60"}).exitStatus, 0);
    EXPECT_EQ(listing(u"remote-test"_qs), (QStringList{u"alpha"_qs, u"beta two "_qs}));
}

TEST_F(RemoteHost, AHostSshCannotReachGivesNone)
{
    host.stop();
    EXPECT_EQ(listing(u"remote-test"_qs), std::nullopt);
}

}  // namespace
