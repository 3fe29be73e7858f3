/*
 * Checks how a Pi session is prepared: finding the executable, building PATH and the arguments,
 * reading Pi's settings and installing the extension. Helper tests call these steps one by one;
 * the table then calls startPiSession, which combines them and changes the environment passed to
 * it. One test goes through AttachManager to a real terminal when Pi is absent. The last two use a
 * real Pi and are skipped without it. Home and settings store are temporary throughout.
 */
#include "model/SettingsDefaults.h"
#include "sessions/AttachManager.h"
#include "sessions/PiLaunch.h"
#include "support/ChildRun.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>

using quenmar::PiLaunch;
using quenmar::ProcessEnvironment;
using quenmar::Session;
using namespace std::chrono_literals;

namespace {

QString q(const std::filesystem::path& p)
{
    return QString::fromStdString(p.string());
}

void makeExecutable(const std::filesystem::path& path, const std::string& text = "#!/bin/sh\n")
{
    quenmar::test::writeFile(path, text);
    // Replaces the mode instead of adding to it: the owner gets all rights, everyone else none.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// Supplies a home of its own and redirects the settings to a store inside it. The members depend
// on each other in this order: store is built from home, and redirect refers to store.
class PiLaunchTest : public ::testing::Test {
protected:
    QString homeFolder() const { return q(home.home()); }
    std::filesystem::path extension() const { return home.home() / ".pi/agent/extensions/quenmar.ts"; }

    quenmar::test::TempHome home;
    quenmar::SettingsDefaults store{q(home.configHome() / "settings.json")};
    quenmar::SettingsDefaults::Redirect redirect{store};
};

TEST_F(PiLaunchTest, FindsPiInPathBeforeLocalBinAndLocalBinLast)
{
    const auto first = home.root() / "first";
    const auto second = home.root() / "second";
    makeExecutable(second / "pi");
    makeExecutable(home.home() / ".local/bin/pi");
    // Comes first in PATH but lacks the execute bit, so the search has to go on to the next
    // folder.
    quenmar::test::writeFile(first / "pi", "not executable");

    // The empty entry between the two colons must not stop the search or give a result.
    const ProcessEnvironment path{{"PATH", q(first) + u"::"_qs + q(second)}};
    EXPECT_EQ(PiLaunch::findPiExecutable(path, homeFolder()), q(second / "pi"));
    EXPECT_EQ(PiLaunch::findPiExecutable({{"PATH", q(first)}}, homeFolder()), q(home.home() / ".local/bin/pi"));
    // Without any PATH the search still reaches .local/bin.
    EXPECT_EQ(PiLaunch::findPiExecutable({}, homeFolder()), q(home.home() / ".local/bin/pi"));
    std::filesystem::remove(home.home() / ".local/bin/pi");
    EXPECT_EQ(PiLaunch::findPiExecutable({{"PATH", q(first)}}, homeFolder()), std::nullopt);
}

TEST(PiPathVariable, PutsPisFolderInFrontUnlessItIsThere)
{
    // With PATH unset or empty, only the folder is returned. A trailing colon would add an empty
    // entry, which commonly means the current folder.
    EXPECT_EQ(PiLaunch::piPathVariable(u"/opt/pi/bin/pi"_qs, std::nullopt), u"/opt/pi/bin");
    EXPECT_EQ(PiLaunch::piPathVariable(u"/opt/pi/bin/pi"_qs, u""_qs), u"/opt/pi/bin");
    EXPECT_EQ(PiLaunch::piPathVariable(u"/opt/pi/bin/pi"_qs, u"/usr/bin:/bin"_qs), u"/opt/pi/bin:/usr/bin:/bin");
    // Pi's folder is already listed, if only at the end, so the value stays as it is, empty entry
    // included.
    EXPECT_EQ(PiLaunch::piPathVariable(u"/usr/bin/pi"_qs, u"/bin::/usr/bin"_qs), u"/bin::/usr/bin");
}

TEST_F(PiLaunchTest, ReadsPisDefaultModel)
{
    const auto settings = home.home() / ".pi/agent/settings.json";
    // A model is enough, and a provider is put in front only if it is a string: the number 7 is
    // ignored and leaves "qwen3". An empty model, a top-level array and broken JSON all give
    // nothing.
    const std::vector<std::pair<std::string, std::optional<QString>>> cases{
        {R"({"defaultModel":"qwen3","defaultProvider":"ollama"})", u"ollama/qwen3"_qs},
        {R"({"defaultModel":"qwen3"})", u"qwen3"_qs},
        {R"({"defaultModel":"qwen3","defaultProvider":7})", u"qwen3"_qs},
        {R"({"defaultModel":""})", std::nullopt},
        {R"(["defaultModel"])", std::nullopt},
        {"{broken", std::nullopt},
    };
    // Has to come before the loop, which creates the file.
    EXPECT_EQ(PiLaunch::readPiSettings(homeFolder()), std::nullopt) << "no file";
    for (const auto& [text, expected] : cases) {
        quenmar::test::writeFile(settings, text);
        EXPECT_EQ(PiLaunch::readPiSettings(homeFolder()), expected) << text;
    }
}

// Pi's folder is the user's: its settings as a FIFO held the window, as a
// link to /dev/zero took all memory. Now they are passed over by name.
TEST_F(PiLaunchTest, SettingsThatAreNoFileArePassedOverByName)
{
    const auto settings = home.home() / ".pi/agent/settings.json";
    std::filesystem::create_directories(settings.parent_path());
    quenmar::test::LogCapture log;
    // Opening a FIFO for reading blocks until someone writes, and nobody does here, so the kind of
    // file has to be known before it is read.
    ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);
    EXPECT_EQ(PiLaunch::readPiSettings(homeFolder()), std::nullopt);
    std::filesystem::remove(settings);
    // The link leads to a device that never ends; what counts is the target, not the link.
    std::filesystem::create_symlink("/dev/zero", settings);
    EXPECT_EQ(PiLaunch::readPiSettings(homeFolder()), std::nullopt);
    // One line for each of the two attempts.
    EXPECT_EQ(log.count(QString::fromStdString(settings.string()) + " übergangen: keine gewöhnliche Datei"), 2);
}

TEST_F(PiLaunchTest, ExtensionIsWrittenOnceAndRewrittenWhenChanged)
{
    const auto& source = PiLaunch::piExtensionSource();
    ASSERT_TRUE(source.has_value());
    quenmar::test::LogCapture log;

    EXPECT_TRUE(PiLaunch::installPiExtension(source, homeFolder()));
    EXPECT_EQ(QString::fromStdString(quenmar::test::readFile(extension())), *source);
    // The time shows that the file was left alone. The log count below confirms it where two
    // writes might fall into the same clock tick.
    const auto written = std::filesystem::last_write_time(extension());
    EXPECT_TRUE(PiLaunch::installPiExtension(source, homeFolder()));
    EXPECT_EQ(std::filesystem::last_write_time(extension()), written) << "a current file is not written again";
    EXPECT_EQ(log.count(u"Pi-Extension nach"_qs), 1);

    // The content decides, not mere presence: a file that differs from the source is overwritten,
    // including changes made by hand.
    quenmar::test::writeFile(extension(), "// changed by hand\n");
    EXPECT_TRUE(PiLaunch::installPiExtension(source, homeFolder()));
    EXPECT_EQ(QString::fromStdString(quenmar::test::readFile(extension())), *source);
    EXPECT_EQ(log.count(u"Pi-Extension nach"_qs), 2);

    // Without a source nothing can be installed; the call reports false and logs the reason.
    EXPECT_FALSE(PiLaunch::installPiExtension(std::nullopt, homeFolder()));
    EXPECT_EQ(log.count(u"quenmar.ts fehlt im Bundle"_qs), 1);
}

TEST_F(PiLaunchTest, UnwritableExtensionFolderIsReportedNotFatal)
{
    // A file in the folder's place makes writing fail for every user, whereas missing permissions
    // would not stop root.
    quenmar::test::writeFile(home.home() / ".pi/agent/extensions", "a file where the folder belongs");
    quenmar::test::LogCapture log;
    EXPECT_FALSE(PiLaunch::installPiExtension(u"x"_qs, homeFolder()));
    EXPECT_EQ(log.count(u"Pi-Extension nicht geschrieben"_qs), 1);
}

// One row of the table. "<session>" in the arguments stands for the session file, whose path is
// known only once the fixture has its home. A variable without a value must not be set at all.
struct PiCase {
    const char* name;
    std::optional<QString> model;
    std::optional<QString> prompt;
    QStringList arguments;
    std::optional<QString> modelVariable;
    std::optional<QString> baseURL;
};

// GoogleTest finds this by the argument's type and prints the row's name instead of its raw bytes.
void PrintTo(const PiCase& c, std::ostream* os)
{
    *os << c.name;
}

class PiArguments : public PiLaunchTest, public ::testing::WithParamInterface<PiCase> {};

TEST_P(PiArguments, ArgumentsAndEnvironment)
{
    const PiCase& c = GetParam();
    makeExecutable(home.root() / "tools/pi");
    Session session;
    session.id = u"pi-1234abcd"_qs;
    session.cwd = q(home.root());
    session.model = c.model;
    ProcessEnvironment environment{{"PATH", q(home.root() / "tools") + u":/usr/bin"_qs}};

    // The environment goes in with only PATH and comes back with the variables for Pi, so it is
    // inspected after the call.
    const auto command = PiLaunch::startPiSession(session, session.id, environment, c.prompt, homeFolder());

    EXPECT_EQ(command.executable, q(home.root() / "tools/pi"));
    EXPECT_EQ(command.processName, u"pi");
    QStringList expected = c.arguments;
    // The file is named after the id without its "pi-" prefix: "pi-1234abcd" gives
    // "1234abcd.jsonl".
    expected.replaceInStrings(u"<session>"_qs, homeFolder() + u"/.pi/agent/sessions/quenmar/1234abcd.jsonl"_qs);
    EXPECT_EQ(command.arguments, expected);
    EXPECT_EQ(environment.value(u"QUENMAR_PI"_qs), u"1");
    // Asks for presence first, so that a variable set to nothing is not mistaken for one that is
    // absent.
    EXPECT_EQ(environment.contains(u"QUENMAR_PI_MODEL"_qs) ? std::optional(environment.value(u"QUENMAR_PI_MODEL"_qs))
                                                           : std::nullopt,
              c.modelVariable);
    EXPECT_EQ(environment.contains(u"QUENMAR_PI_BASE_URL"_qs)
                  ? std::optional(environment.value(u"QUENMAR_PI_BASE_URL"_qs))
                  : std::nullopt,
              c.baseURL);
    // Pi's folder was in PATH already and must not be added a second time.
    EXPECT_EQ(environment.value(u"PATH"_qs), q(home.root() / "tools") + u":/usr/bin"_qs);
    // Starting a session installs the extension too, without a separate call.
    EXPECT_TRUE(std::filesystem::exists(extension()));
}

// A model is written as "provider|model"; "gpt|" lacks the second half and leaves the choice to
// Pi. Both local providers are passed on as "quenmar", but only ollama has a default address. A
// prompt beginning with "-" or "@" gets a blank in front: "-v please" becomes " -v please" and no
// longer looks like an option.
INSTANTIATE_TEST_SUITE_P(
    Table, PiArguments,
    ::testing::Values(
        PiCase{"ownModel", std::nullopt, std::nullopt, {"--session", "<session>"}, std::nullopt, std::nullopt},
        PiCase{"unparsableModelIsPisOwn", u"gpt|"_qs, u"hello"_qs, {"--session", "<session>", "hello"},
               std::nullopt, std::nullopt},
        PiCase{"ollamaDefaultAddress", u"ollama|qwen3:8b"_qs, std::nullopt,
               {"--provider", "quenmar", "--model", "qwen3:8b", "--session", "<session>"}, u"qwen3:8b"_qs,
               u"http://localhost:11434/v1"_qs},
        PiCase{"llamaWithoutServerHasNoAddress", u"llamacpp|gemma"_qs, std::nullopt,
               {"--provider", "quenmar", "--model", "gemma", "--session", "<session>"}, u"gemma"_qs, std::nullopt},
        PiCase{"dashPromptGetsABlank", std::nullopt, u"-v please"_qs, {"--session", "<session>", " -v please"},
               std::nullopt, std::nullopt},
        PiCase{"atPromptGetsABlank", std::nullopt, u"@file.c"_qs, {"--session", "<session>", " @file.c"},
               std::nullopt, std::nullopt},
        PiCase{"emptyPromptIsLeftOut", std::nullopt, u""_qs, {"--session", "<session>"}, std::nullopt,
               std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PiLaunchTest, PiOutsidePathPutsItsFolderInFront)
{
    // Found through the .local/bin fallback, not through PATH, so its folder has to be added in
    // front.
    makeExecutable(home.home() / ".local/bin/pi");
    Session session;
    session.id = u"pi-x"_qs;
    ProcessEnvironment environment{{"PATH", u"/usr/bin:/bin"_qs}};
    PiLaunch::startPiSession(session, session.id, environment, std::nullopt, homeFolder());
    EXPECT_EQ(environment.value(u"PATH"_qs), q(home.home() / ".local/bin") + u":/usr/bin:/bin"_qs);
}

TEST_F(PiLaunchTest, WithoutPiTheSessionSaysSoAndBecomesALoginShell)
{
    quenmar::AttachManager manager(
        quenmar::ClaudeCLI(u"/bin/false"_qs, {{"PATH", u"/usr/bin:/bin"_qs}, {"SHELL", u"/bin/bash"_qs}}));
    // Has to be stored before the start, which takes the prompt from here by the session's id.
    manager.initialPrompts.insert(u"pi-none"_qs, u"hello"_qs);
    Session session;
    session.id = u"pi-none"_qs;
    session.cwd = q(home.root());
    manager.startAgentSession(session);
    auto* view = manager.terminal(session.id);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view->bufferText().contains(u"Pi ist nicht installiert (pi im PATH oder unter ~/.local/bin)"_qs); },
        5000));
    // After the message the script replaces itself by the user's shell as a login shell.
    const std::string cmdline = "/proc/" + std::to_string(view->processId()) + "/cmdline";
    // The kernel ends each argument with a NUL, so the expected text contains two. The length 13
    // (9 + 1 + 2 + 1) is needed because a plain literal would be cut at the first one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return quenmar::test::readFile(cmdline) == std::string("/bin/bash\0-l\0", 13); },
                                10000))
        << quenmar::test::readFile(cmdline);
    // The prompt is used up even though Pi could not start, so it is not left for a later one.
    EXPECT_FALSE(manager.initialPrompts.contains(session.id));
    ::kill(-view->processId(), SIGKILL);
}

// The real Pi loads the extension and offers the chosen local model under
// the provider "quenmar".
TEST_F(PiLaunchTest, RealPiOffersTheLocalModelThroughTheExtension)
{
    const std::filesystem::path pi = QUENMAR_PI_EXECUTABLE;
    if (!std::filesystem::exists(pi))
        GTEST_SKIP() << "pi is not installed; tools/setup installs it";
    // Pi loads extensions from the home folder, so the file has to be there before Pi starts.
    ASSERT_TRUE(PiLaunch::installPiExtension(PiLaunch::piExtensionSource(), homeFolder()));
    // The variables are the ones startPiSession would set; here they are given directly, to test
    // the extension on its own.
    const auto result = quenmar::test::runChild(
        {"/usr/bin/env", "HOME=" + home.home().string(), "QUENMAR_PI=1", "QUENMAR_PI_MODEL=local-test-model",
         "QUENMAR_PI_BASE_URL=http://127.0.0.1:9/v1", pi.string(), "--list-models"},
        60s);
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_NE(result.output.find("quenmar"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("local-test-model"), std::string::npos) << result.output;
}

// The real Pi accepts the arguments of a session (it ends at once on an
// option it does not know).
TEST_F(PiLaunchTest, RealPiAcceptsTheSessionArguments)
{
    const std::filesystem::path pi = QUENMAR_PI_EXECUTABLE;
    if (!std::filesystem::exists(pi))
        GTEST_SKIP() << "pi is not installed; tools/setup installs it";
    // A wrapper puts the real Pi where the search finds it. "$@" passes every argument on
    // unchanged, even one with blanks.
    makeExecutable(home.home() / ".local/bin/pi", "#!/bin/sh\nexec \"" + pi.string() + "\" \"$@\"\n");
    Session session;
    session.id = u"pi-0badcafe"_qs;
    ProcessEnvironment environment{{"PATH", u"/usr/bin:/bin"_qs}};
    const auto command = PiLaunch::startPiSession(session, session.id, environment, std::nullopt, homeFolder());
    // HOME is set again for the child so that Pi uses the same temporary home as the session
    // file's path.
    std::vector<std::string> argv{"/usr/bin/env", "HOME=" + home.home().string(), command.executable.toStdString()};
    for (const QString& argument : command.arguments)
        argv.push_back(argument.toStdString());
    // Makes Pi print its models and end, so the session's arguments are parsed without an
    // interactive session.
    argv.push_back("--list-models");
    const auto result = quenmar::test::runChild(argv, 60s);
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(result.output.find("Unknown option"), std::string::npos) << result.output;
}

}  // namespace
