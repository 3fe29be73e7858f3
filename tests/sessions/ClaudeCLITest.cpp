/*
 * Runs ClaudeCLI and its helper functions against small shell scripts that stand in for claude,
 * from reading a login shell's environment to finding the binary, running it and interpreting its
 * output. The lookup tests steer the result through SHELL, the start-up file in a temporary home
 * and the variable that names a copy. These settings belong to the whole process, so a test has to
 * put back what it changes. The fake-binary tests write a script, run it and compare the parsed
 * result or the error. The last test uses an installed claude and is skipped where there is none.
 */
#include "sessions/ClaudeCLI.h"
#include "support/ClaudeOffline.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using quenmar::ClaudeCLI;
using quenmar::ProcessEnvironment;

namespace {

void writeScript(const std::filesystem::path& path, const std::string& body)
{
    // The first line lets the system start the file directly, so callers pass only the commands.
    quenmar::test::writeFile(path, "#!/bin/sh\n" + body);
    // Without the execute bits the file could not be started as a program.
    chmod(path.c_str(), 0755);
}

QString q(const std::filesystem::path& p)
{
    return QString::fromStdString(p.string());
}

TEST(ClaudeLoginEnvironment, DropsTheGreetingAndKeepsAwkwardValues)
{
    // Entries are separated by NUL, and everything before the first NUL is the shell's greeting.
    // That allows line breaks inside a value: "MULTI=eins\nzwei=drei" is one entry, split at its
    // first "=". Names that start with a digit or contain "-" are dropped, as is an entry without
    // "=". QChar(0) is appended on its own because a NUL inside a literal would end the string
    // there.
    const QString output = QString("Willkommen!\nLetzter Login: gestern")
                           + QChar(0) + "PATH=/opt/bin:/usr/bin" + QChar(0) + "MULTI=eins\nzwei=drei"
                           + QChar(0) + "EMPTY=" + QChar(0) + "1BAD=x" + QChar(0) + "BAD-NAME=y" + QChar(0)
                           + "NOEQUALS" + QChar(0) + "HOME=/home/me" + QChar(0);
    // The parsed entries are laid over this base: HOME is replaced by the new value, while KEEP,
    // which the output does not mention, survives.
    const ProcessEnvironment base{{"HOME", "/old"}, {"KEEP", "1"}};
    const ProcessEnvironment env = quenmar::parseLoginEnvironment(output, base);
    EXPECT_EQ(env.value("PATH"), "/opt/bin:/usr/bin");
    EXPECT_EQ(env.value("MULTI"), "eins\nzwei=drei");
    // An empty value still counts as set, so the check asks for presence and not for the text.
    EXPECT_TRUE(env.contains("EMPTY"));
    EXPECT_EQ(env.value("HOME"), "/home/me");
    EXPECT_EQ(env.value("KEEP"), "1");
    EXPECT_FALSE(env.contains("1BAD"));
    EXPECT_FALSE(env.contains("BAD-NAME"));
    EXPECT_FALSE(env.contains("Willkommen!\nLetzter Login: gestern"));
    // Without the marker the shell said nothing usable.
    EXPECT_EQ(quenmar::parseLoginEnvironment("PATH=/x\n", base), base);
}

TEST(ClaudeEnvironment, RulesForEveryAgentProcess)
{
    // Three kinds of rule meet here: the first three variables are removed, TERM is replaced even
    // though it was given, and LANG is kept because it was given.
    const ClaudeCLI cli("/bin/claude", {{"CLAUDECODE", "1"}, {"CLAUDE_PID", "7"}, {"CLAUDE_JOB_DIR", "/j"},
                                        {"TERM", "dumb"}, {"LANG", "de_DE.UTF-8"}, {"CLAUDE_CONFIG_DIR", ""}});
    EXPECT_FALSE(cli.environment().contains("CLAUDECODE"));
    EXPECT_FALSE(cli.environment().contains("CLAUDE_PID"));
    EXPECT_FALSE(cli.environment().contains("CLAUDE_JOB_DIR"));
    EXPECT_EQ(cli.environment().value("TERM"), "xterm-256color");
    EXPECT_EQ(cli.environment().value("COLORTERM"), "truecolor");
    EXPECT_EQ(cli.environment().value("LANG"), "de_DE.UTF-8");
    EXPECT_EQ(cli.configDirectory(), "");  // present, even when empty
    // With nothing passed in, the defaults show: LANG gets a UTF-8 locale and the configuration
    // folder is ".claude" in the home folder. Above, an empty CLAUDE_CONFIG_DIR was taken as it
    // stood.
    const ClaudeCLI plain("/bin/claude", {});
    EXPECT_EQ(plain.environment().value("LANG"), "en_US.UTF-8");
    EXPECT_EQ(plain.configDirectory(), QDir::homePath() + "/.claude");
}

// Gives each lookup test a home of its own and /bin/sh as the login shell, so the text passed to
// profile() decides what the shell reports. SetUp puts a claude into "tools", a folder that the
// lookup reaches only when a profile adds it to PATH.
class ClaudeLocate : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_shell = qEnvironmentVariable("SHELL");
        qputenv("SHELL", "/bin/sh");
        // One who started the suite from tools/run-app's environment names a copy.
        qunsetenv(quenmar::claudeBinaryVariable);
        writeScript(home.home() / "tools/claude", "echo tools\n");
    }
    // SHELL belongs to the process and outlives the fixture, so later tests would otherwise
    // inherit /bin/sh.
    void TearDown() override { qputenv("SHELL", m_shell.toUtf8()); }
    void profile(const std::string& text) { quenmar::test::writeFile(home.home() / ".profile", text); }

    quenmar::test::TempHome home;
    QString m_shell;
};

TEST_F(ClaudeLocate, FindsClaudeThroughTheLoginShell)
{
    if (QFileInfo::exists("/bin/zsh"))
        GTEST_SKIP() << "zsh reads other start-up files";
    // There is no .local/bin/claude in this test, so the only way to the script is the PATH set
    // here. The value 'a=b' checks that the environment is split at the first "=" only.
    profile("export PATH=\"$HOME/tools:$PATH\"\nexport FROM_LOGIN='a=b'\n");
    // The lookup runs asynchronously and result() waits for it; the Now form used by the other
    // tests returns the ClaudeCLI directly.
    const ClaudeCLI cli = quenmar::locateClaudeBinary().result();
    EXPECT_EQ(cli.binary(), q(home.home() / "tools/claude"));
    EXPECT_EQ(cli.environment().value("FROM_LOGIN"), "a=b");
}

TEST_F(ClaudeLocate, AGreetingStaysOutOfTheEnvironment)
{
    if (QFileInfo::exists("/bin/zsh"))
        GTEST_SKIP() << "zsh reads other start-up files";
    // The lookup's answer then does not begin with "/", so the fixed path is used.
    profile("echo 'Guten Morgen'\nexport PATH=\"$HOME/tools:$PATH\"\nexport FROM_LOGIN=ja\n");
    const ClaudeCLI cli = quenmar::locateClaudeBinaryNow();
    EXPECT_EQ(cli.environment().value("FROM_LOGIN"), "ja");
    // No file was written at this path: the fallback is returned even when nothing exists there.
    EXPECT_EQ(cli.binary(), q(home.home() / ".local/bin/claude"));
}

TEST_F(ClaudeLocate, LocalBinWinsWithoutAsking)
{
    // PATH offers tools/claude as well, so a result in .local/bin shows which of the two has
    // precedence.
    profile("export PATH=\"$HOME/tools:$PATH\"\n");
    writeScript(home.home() / ".local/bin/claude", "echo local\n");
    EXPECT_EQ(quenmar::locateClaudeBinaryNow().binary(), q(home.home() / ".local/bin/claude"));
}

TEST_F(ClaudeLocate, TheNamedCopyComesFirstWhenItRuns)
{
    writeScript(home.home() / ".local/bin/claude", "echo local\n");
    writeScript(home.root() / "setup/claude", "echo setup\n");
    // A named copy wins only if it is an absolute path to something that can be run. The missing
    // file, the relative name and the empty value are all passed over in favour of .local/bin,
    // without an error.
    const struct {
        QString named;
        QString expected;
    } table[] = {
        {q(home.root() / "setup/claude"), q(home.root() / "setup/claude")},
        {q(home.root() / "setup/missing"), q(home.home() / ".local/bin/claude")},
        {"setup/claude", q(home.home() / ".local/bin/claude")},  // relative: depends on where it started
        {"", q(home.home() / ".local/bin/claude")},
    };
    for (const auto& row : table) {
        qputenv(quenmar::claudeBinaryVariable, row.named.toUtf8());
        EXPECT_EQ(quenmar::locateClaudeBinaryNow().binary(), row.expected) << row.named.toStdString();
    }
    // Left set, the variable would decide the lookups of later tests in this process.
    qunsetenv(quenmar::claudeBinaryVariable);
}

TEST_F(ClaudeLocate, AnAnswerThatIsNoPathGivesTheFallback)
{
    // A shell asked for a command that is defined as a function answers with the bare name, which
    // does not begin with "/" and so cannot be used as the binary.
    profile("claude() { :; }\n");
    EXPECT_EQ(quenmar::locateClaudeBinaryNow().binary(), q(home.home() / ".local/bin/claude"));
}

// Turns a shell body into a ClaudeCLI. Each call to cli() overwrites the same file, so an object
// from an earlier call would run the newest script; the tests finish one run before they create
// the next.
class FakeClaude : public ::testing::Test {
protected:
    ClaudeCLI cli(const std::string& body)
    {
        writeScript(home.root() / "claude", body);
        return ClaudeCLI(q(home.root() / "claude"), {{"PATH", "/usr/bin:/bin"}});
    }
    quenmar::test::TempHome home;
};

TEST_F(FakeClaude, VersionCheckTable)
{
    // isError has three states: no value means the version is accepted, false a warning, true an
    // error.
    struct Case {
        std::string body;
        std::optional<bool> isError;  // nothing: no problem
        QString mentions;
    };
    // The limit is 2.1.273 and is itself accepted. Numbers are compared from the left, so v1.9.999
    // is older because 1 < 2, whatever follows. For a failing command the message takes the first
    // non-empty line, trimmed: from an empty line, "   boom happened" and "more" it keeps "boom
    // happened".
    const Case cases[] = {
        {"echo '2.1.272 (Claude Code) extra'", false, "2.1.272"},
        {"echo '2.1.273 (Claude Code)'", std::nullopt, ""},
        {"echo '3.0.0'", std::nullopt, ""},
        {"echo 'v1.9.999'", false, "älter als die von Quenmar getestete Version 2.1.273"},
        {"echo 'version unknown'", true, "kein erkennbares Versionsformat: version unknown"},
        {"echo '\n   boom happened\nmore' >&2; exit 3", true, "fehlgeschlagen: boom happened"},
    };
    for (const Case& c : cases) {
        // The temporary ClaudeCLI lives until the end of this statement, and result() waits for
        // the check inside it.
        const auto problem = cli(c.body).checkVersion().result();
        // Both sides must agree on having a value before *c.isError is read below; a mismatch ends
        // the whole table.
        ASSERT_EQ(problem.has_value(), c.isError.has_value()) << c.body;
        if (problem) {
            EXPECT_EQ(problem->isError, *c.isError) << c.body;
            EXPECT_TRUE(problem->message.contains(c.mentions)) << problem->message.toStdString();
        }
    }
}

TEST_F(FakeClaude, RunReportsStatusAndOutput)
{
    // "$*" joins the arguments with blanks, so "a" and "b c" give "args: a b c". The newline from
    // echo stays in the output.
    const auto ok = cli("echo \"args: $*\"").run({"a", "b c"}).result();
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(*ok, "args: a b c\n");
    const auto failed = cli("echo 'nope'; exit 4").run({"stop", "abc"}).result();
    ASSERT_FALSE(failed.has_value());
    // The error is a variant. A command that ran and returned non-zero has to arrive as CLIError;
    // with another alternative std::get would throw.
    const auto& error = std::get<quenmar::CLIError>(failed.error());
    EXPECT_EQ(error.command, "claude stop abc");
    EXPECT_EQ(error.status, 4);
    EXPECT_EQ(error.description(), "claude stop abc → exit 4: nope");
    // A program that cannot be started has no exit status, so only a non-empty summary is required
    // here.
    const ClaudeCLI missing(q(home.root() / "nothing-here"), {});
    const auto notStarted = missing.runNow({"--version"});
    ASSERT_FALSE(notStarted.has_value());
    EXPECT_FALSE(quenmar::errorSummary(notStarted.error()).isEmpty());
}

TEST_F(FakeClaude, AgentsAfterAPreamble)
{
    // Text ahead of the JSON array is skipped, so a notice printed first does not hide the agents.
    const auto agents = cli("echo 'Hinweis: etwas'; echo '[{\"pid\": 12, \"sessionId\": \"s\", \"cwd\": \"/w\", "
                            "\"name\": \"n\", \"startedAt\": 5, \"kind\": \"interactive\"}]'")
                            .listAgents()
                            .result();
    ASSERT_TRUE(agents.has_value());
    ASSERT_EQ(agents->size(), 1);
    EXPECT_EQ(agents->at(0).pid, 12);
    // Output without an array means that there are no agents, which is a success. An array with a
    // pid of the wrong type is a failure, so unreadable data is not mistaken for an empty list.
    EXPECT_TRUE(cli("echo 'keine Agenten'").listAgentsNow().value().isEmpty());
    EXPECT_FALSE(cli("echo '[{\"pid\": \"zwölf\"}]'").listAgentsNow().has_value());
}

TEST(ClaudeErrorSummary, FirstNonEmptyLine)
{
    // The leading line break is skipped and the indentation trimmed, leaving one line fit for
    // display.
    const quenmar::CLIError error{"claude x", 1, "\n   error: the real cause\nmore\n", std::nullopt};
    EXPECT_EQ(quenmar::errorSummary(error), "error: the real cause");
    EXPECT_EQ(quenmar::errorSummary(quenmar::Error{"Nur eine Zeile"}), "Nur eine Zeile");
}

TEST(ClaudeVersionParse, Table)
{
    // Three numbers are required, so "2.1" gives nothing. A leading "v", a fourth number and
    // trailing text are ignored.
    EXPECT_EQ(quenmar::parseVersion("2.1.348 (Claude Code)"), (quenmar::Version{2, 1, 348}));
    EXPECT_FALSE(quenmar::parseVersion("2.1"));
    EXPECT_EQ(quenmar::parseVersion("v10.20.30.40"), (quenmar::Version{10, 20, 30}));
}

TEST(ClaudeReal, InstalledVersionPassesTheCheck)
{
    const auto executable = quenmar::test::ClaudeOffline::executable();
    if (executable.empty())
        GTEST_SKIP() << "claude is not installed";
    // Declared before offline, which is built from its folder, and therefore destroyed after it.
    quenmar::test::TempHome home;
    quenmar::test::ClaudeOffline offline(home.root());
    ProcessEnvironment environment;
    for (const auto& [name, value] : offline.environment())
        environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    const ClaudeCLI cli(q(executable), environment);
    // No value means no problem at all, so even the warning about an old version would fail this.
    EXPECT_EQ(cli.checkVersionNow(), std::nullopt);
    const auto agents = cli.listAgentsNow();
    ASSERT_TRUE(agents.has_value()) << quenmar::errorSummary(agents.error()).toStdString();
}

}  // namespace
