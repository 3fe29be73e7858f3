#include "model/SettingsDefaults.h"
#include "sessions/AttachManager.h"
#include "sessions/RemoteTmux.h"
#include "support/BackgroundProcess.h"
#include "support/ChildRun.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

using quenmar::RemoteTmux;
using namespace std::chrono_literals;

namespace {

QString q(const std::filesystem::path& p)
{
    return QString::fromStdString(p.string());
}

TEST(RemoteTmux, ProbeScriptIsFourLinesAndNeverHoldsTheHost)
{
    const QString script = RemoteTmux::probeScript();
    EXPECT_EQ(script.size(), 209);
    EXPECT_EQ(script.split(u'\n'),
              (QStringList{
                  uR"(case $("$0" -n -o BatchMode=yes -o ConnectTimeout=5 -- "$1" 'tmux -V' 2>/dev/null) in)"_qs,
                  uR"(  tmux*) exec "$0" -t -o ConnectTimeout=5 -- "$1" "$2" ;;)"_qs, u"esac"_qs,
                  uR"(printf '%s\n' "$3"; exec "$0" -t -o ConnectTimeout=5 -- "$1")"_qs}));
}

TEST(RemoteTmux, TmuxCommandQuotesTheNameForTheRemoteShell)
{
    EXPECT_EQ(RemoteTmux::tmuxCommand(u"it's"_qs), uR"(tmux new -As 'it'\''s')"_qs);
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
    session.host = u"-oProxyCommand=touch pwned"_qs;
    manager.startAgentSession(session);

    EXPECT_EQ(manager.terminal(session.id), nullptr);
    EXPECT_TRUE(manager.ended().contains(session.id));
    EXPECT_EQ(ended, QStringList{session.id});
    EXPECT_FALSE(std::filesystem::exists(home.root() / "pwned"));
}

int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// An sshd on 127.0.0.1 that accepts one key made for the test, a client
// configuration naming it "remote-test", and a tmux server of the test's own.
class RemoteHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto dir = home.root() / "ssh";
        std::filesystem::create_directories(dir);
        for (const char* key : {"host_key", "client_key"})
            ASSERT_EQ(quenmar::test::runChild({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f",
                                               (dir / key).string()},
                                              10s)
                          .exitStatus,
                      0);
        std::filesystem::copy_file(dir / "client_key.pub", dir / "authorized_keys");
        tmuxFolder = home.root() / "tmux";
        std::filesystem::create_directories(tmuxFolder);
        std::filesystem::permissions(tmuxFolder, std::filesystem::perms::owner_all);
        const int port = freePort();
        const std::string user = ::getpwuid(::getuid())->pw_name;
        quenmar::test::writeFile(dir / "sshd_config",
                                 "ListenAddress 127.0.0.1\nPort " + std::to_string(port) + "\nHostKey " +
                                     (dir / "host_key").string() + "\nAuthorizedKeysFile " +
                                     (dir / "authorized_keys").string() +
                                     "\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                                     "UsePAM no\nStrictModes no\nPidFile none\nPermitRootLogin prohibit-password\n"
                                     "SetEnv TMUX_TMPDIR=" +
                                     tmuxFolder.string() + "\n");
        quenmar::test::writeFile(dir / "config", "Host remote-test\n  HostName 127.0.0.1\n  Port " +
                                                     std::to_string(port) + "\n  User " + user +
                                                     "\n  IdentityFile " + (dir / "client_key").string() +
                                                     "\n  IdentitiesOnly yes\n  UserKnownHostsFile /dev/null\n"
                                                     "  StrictHostKeyChecking no\n  LogLevel ERROR\n");
        // ssh reads its configuration from the real home folder, so the
        // tile's ssh is a wrapper that names the test's configuration.
        ssh = dir / "ssh";
        quenmar::test::writeFile(ssh, "#!/bin/sh\nexec /usr/bin/ssh -F " + (dir / "config").string() + " \"$@\"\n");
        std::filesystem::permissions(ssh, std::filesystem::perms::owner_all);

        if (::getuid() == 0)
            std::filesystem::create_directories("/run/sshd");  // sshd's privilege separation folder
        sshd = std::make_unique<quenmar::test::BackgroundProcess>(
            std::vector<std::string>{"/usr/sbin/sshd", "-D", "-e", "-f", (dir / "sshd_config").string()});
        ASSERT_TRUE(quenmar::test::waitUntil(
            [&] {
                if (quenmar::test::runChild({ssh.string(), "-o", "BatchMode=yes", "--", "remote-test", "true"}, 10s)
                        .exitStatus == 0)
                    return true;
                ::usleep(200'000);  // sshd may still be starting
                return false;
            },
            40s))
            << "sshd did not accept the test key";
    }
    void TearDown() override
    {
        if (view.isProcessRunning())
            ::kill(-view.processId(), SIGKILL);
        ::setenv("TMUX_TMPDIR", tmuxFolder.c_str(), 1);
        quenmar::test::runChild({"/usr/bin/tmux", "kill-server"}, 5s);
        ::unsetenv("TMUX_TMPDIR");
    }

    void startTile(const std::optional<QString>& tmuxSession)
    {
        auto command = RemoteTmux::command(u"remote-test"_qs, tmuxSession, q(ssh));
        ASSERT_TRUE(command);
        view.resize(800, 300);
        auto started = view.startProcess(command->executable, command->arguments,
                                         {u"PATH=/usr/bin:/bin"_qs, u"HOME="_qs + q(home.home())},
                                         command->processName, q(home.root()));
        ASSERT_TRUE(started) << started.error().message;
    }
    bool shows(const QString& text)
    {
        return QTest::qWaitFor([&] { return view.bufferText().contains(text); }, 30000);
    }

    quenmar::test::TempHome home;
    std::filesystem::path tmuxFolder;
    std::filesystem::path ssh;
    std::unique_ptr<quenmar::test::BackgroundProcess> sshd;
    quenmar::TerminalView view;
};

TEST_F(RemoteHost, TileShowsTheNamedTmuxSessionOfTheHost)
{
    ::setenv("TMUX_TMPDIR", tmuxFolder.c_str(), 1);
    const auto created = quenmar::test::runChild(
        {"/usr/bin/tmux", "new-session", "-d", "-s", "it's", "sh -c 'echo REMOTE-$((40+2)); exec sleep 60'"}, 10s);
    ::unsetenv("TMUX_TMPDIR");
    ASSERT_EQ(created.exitStatus, 0) << created.output;

    startTile(u"it's"_qs);
    EXPECT_TRUE(shows(u"REMOTE-42"_qs)) << view.bufferText().toStdString();
}

TEST_F(RemoteHost, HostWithoutTmuxGetsTheMessageAndAPlainShell)
{
    // A fake ssh that answers the probe like a host without tmux, then runs ssh.
    const auto noTmux = home.root() / "ssh-no-tmux";
    quenmar::test::writeFile(noTmux, "#!/bin/sh\ncase \"$*\" in *'tmux -V'*) exit 127;; esac\nexec " + ssh.string() +
                                         " \"$@\"\n");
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

}  // namespace
