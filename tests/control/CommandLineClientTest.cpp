// The built `quenmar` executable as client and hook against a real server.
#include "control/ControlDispatcher.h"
#include "control/ControlServer.h"
#include "ControlRig.h"
#include "core/ControlLine.h"
#include "model/JSONFile.h"
#include "model/SettingsDefaults.h"
#include "sessions/SessionRegistry.h"
#include "support/Fixtures.h"
#include "support/RawSocket.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quenmar::ControlRequest;
using quenmar::ControlResponse;
using quenmar::ControlServer;

namespace {

// Starts the built executable as a child process and checks its exit status, its two output
// streams and the requests that reach a server living in the test itself. runQuenmar() keeps the
// test's event loop turning while the child runs, so that server can answer it; ScriptedServer
// supplies fixed answers and records what was asked. The last test replaces the script with a real
// dispatcher and session list and puts them under load. Blocking socket calls go to other threads
// for the same reason: the main thread has to stay free to serve.
struct ClientRun {
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
    // Measured from just before the start until the output has been read, so it includes the time
    // the executable needs to start.
    std::chrono::milliseconds took{};
};

// Runs `quenmar` with the given words, environment additions and input,
// while the event loop serves the server's handler.
ClientRun runQuenmar(const QStringList& words, const std::map<QString, QString>& environment = {},
               const QByteArray& input = {}, const std::optional<QString>& workingFolder = {})
{
    QProcess process;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    // Both may be set when the tests themselves run inside a terminal of the application; left in
    // place they would send the client to that one, or name a session the test did not choose.
    variables.remove("QUENMAR_SOCKET");
    variables.remove("QUENMAR_SESSION_KEY");
    for (const auto& [name, value] : environment)
        variables.insert(name, value);
    process.setProcessEnvironment(variables);
    if (workingFolder)
        process.setWorkingDirectory(*workingFolder);
    const auto started = std::chrono::steady_clock::now();
    process.start(QString::fromStdString((quenmar::test::binaryFolder() / "quenmar").string()), words);
    // EXPECT and not ASSERT, here and below: the ASSERT macros return without a value and so
    // cannot stand in a function that returns one.
    EXPECT_TRUE(process.waitForStarted(5000));
    process.write(input);
    // Gives the child the end of its input. The hook reads a document from there and would
    // otherwise go on waiting, even when the input is empty.
    process.closeWriteChannel();
    // A blocking wait would deadlock: the client waits for an answer which this thread's event
    // loop has to deliver.
    const bool ended = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000);
    EXPECT_TRUE(ended) << "quenmar still runs";
    if (!ended) {
        // Ends a stuck client and collects it, so that the test goes on with whatever it had
        // printed.
        process.kill();
        process.waitForFinished(2000);
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError()),
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)};
}

// The answers of a server, one per request in turn; the last one repeats.
class ScriptedServer {
public:
    ScriptedServer(std::string path, std::vector<std::optional<ControlResponse>> answers)
        : m_answers(std::move(answers)),
          server(std::move(path), [this](const ControlRequest& request, std::int32_t, ControlServer::Reply reply) {
              // The index is taken before the request is recorded and stops at the last answer:
              // with two answers, requests one, two and three get answers 0, 1 and 1. The list
              // must hold at least one answer, or the subtraction would wrap around.
              const auto& answer = m_answers[std::min(requests.size(), m_answers.size() - 1)];
              // Recorded before the reply goes out, so a client that has ended with an answer has
              // its request in the list.
              requests.push_back(request);
              if (answer)
                  reply(*answer);
              else
                  kept.push_back(reply);  // a hung application: no reply, connection kept
          })
    {
        EXPECT_TRUE(server.start());
    }

    std::vector<ControlRequest> requests;
    std::vector<ControlServer::Reply> kept;

private:
    std::vector<std::optional<ControlResponse>> m_answers;

public:
    // Declared last on purpose: the handler uses the members above, which are therefore built
    // before the server and destroyed after it.
    ControlServer server;
};

TEST(CommandLineClient, WaitsThroughStartingAndPrintsTheAnswerUnchanged)
{
    quenmar::test::TempHome home;
    const std::string path = (home.root() / "quenmar.sock").string();
    // The first answer says the application is still starting, so the client has to ask again by
    // itself; the second is the one it must print.
    ScriptedServer app(path, {ControlResponse::starting(), ControlResponse{0, "liste\n", "hinweis\n"}});

    const ClientRun run = runQuenmar({"ls", "--json"}, {{"QUENMAR_SOCKET", QString::fromStdString(path)},
                                                   {"QUENMAR_SESSION_KEY", "claude-7"}},
                               {}, QString::fromStdString(home.root().string()));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.standardOutput, "liste\n");
    EXPECT_EQ(run.standardError, "hinweis\n");
    ASSERT_EQ(app.requests.size(), 2u);
    // The repeated request has to be complete: the words, the working folder of the client and the
    // session key from its environment as the caller.
    EXPECT_EQ(app.requests[1], (ControlRequest{{"ls", "--json"}, home.root().string(), "claude-7"}));
}

struct ReplyCase {
    const char* name;
    ControlResponse reply;
};

void PrintTo(const ReplyCase& c, std::ostream* out)
{
    *out << c.name;
}

class Replies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(Replies, TheClientExitsWithTheStatusAndCopiesTheTexts)
{
    quenmar::test::TempHome home;
    const std::string path = (home.root() / "quenmar.sock").string();
    ScriptedServer app(path, {GetParam().reply});
    const ClientRun run = runQuenmar({"rename", "-t", "a", "neu"}, {{"QUENMAR_SOCKET", QString::fromStdString(path)}});
    // Compared with the fields of the reply itself, so the test holds whatever text failure()
    // makes of its argument.
    EXPECT_EQ(run.exitCode, GetParam().reply.status);
    EXPECT_EQ(run.standardOutput.toStdString(), GetParam().reply.standardOutput);
    EXPECT_EQ(run.standardError.toStdString(), GetParam().reply.standardError);
}

// Status 4 with text on both streams shows that the client passes a status on and does not reduce
// it to success or failure.
INSTANTIATE_TEST_SUITE_P(Statuses, Replies,
                         ::testing::Values(ReplyCase{"empty_success", ControlResponse::ok("")},
                                           ReplyCase{"failure", ControlResponse::failure("kein Treffer für „a“")},
                                           ReplyCase{"other_status", ControlResponse{4, "ausgabe", "fehler"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineClient, NoControlCharacterReachesTheTerminalRaw)
{
    quenmar::test::TempHome home;
    const std::string path = (home.root() / "quenmar.sock").string();
    ScriptedServer app(path, {ControlResponse{1, "a\x1b[2J\tb\nc\xc2\x9b\x7f\n", "quenmar: kein Treffer für „\x1b]52;c;QUJD\x07“\n"}});
    const ClientRun run = runQuenmar({"rename", "-t", "a", "neu"}, {{"QUENMAR_SOCKET", QString::fromStdString(path)}});
    EXPECT_EQ(run.exitCode, 1);
    // Tab and newline pass; the rest turns into visible text. Escape becomes \e, the two bytes C2
    // 9B, which are the UTF-8 form of the control character U+009B, become \x9b, and 7F becomes
    // \x7f. In the error text the bell becomes \a, while the quotation marks outside ASCII stay as
    // they are.
    EXPECT_EQ(run.standardOutput, "a\\e[2J\tb\nc\\x9b\\x7f\n");
    EXPECT_EQ(run.standardError, "quenmar: kein Treffer für „\\e]52;c;QUJD\\a“\n");
}

// Wide characters and combining marks make a full scrollback megabytes long.
TEST(CommandLineClient, ACaptureOfFiveMegabytesArrivesWhole)
{
    quenmar::test::TempHome home;
    const std::string path = (home.root() / "quenmar.sock").string();
    std::string screen;
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows, and "e" is one. The running size in each line makes the lines differ, so a lost or
    // repeated piece would show.
    while (screen.size() < 5'000'000)
        screen += std::string(40, ' ') + "\xF0\x9F\x94\x91" "e\xCC\x81\xCC\x81 Zeile " + std::to_string(screen.size()) + "\n";
    ScriptedServer app(path, {ControlResponse::ok(screen)});
    const ClientRun run = runQuenmar({"capture", "--all"}, {{"QUENMAR_SOCKET", QString::fromStdString(path)}});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    // Compared whole, not line by line: a diff of megabytes would take hours.
    const std::string printed = run.standardOutput.toStdString();
    // The size is checked by itself so that a shortened capture fails with two readable numbers.
    EXPECT_EQ(printed.size(), screen.size());
    EXPECT_TRUE(printed == screen);
}

TEST(CommandLineClient, ATextOverTheRequestLimitIsRefusedByName)
{
    quenmar::test::TempHome home;
    const std::string path = (home.root() / "quenmar.sock").string();
    ScriptedServer app(path, {ControlResponse::ok("")});
    // One word may be 128 KiB at most; twelve make 1.5 MiB.
    QStringList words{"send", "--no-enter"};
    // Each word stays under the 131,072 bytes of 128 KiB, but together they come to 1,536,000
    // bytes, over the request limit of 1,048,576.
    for (int i = 0; i < 12; ++i)
        words.append(QString(128'000, u'x'));
    const ClientRun run = runQuenmar(words, {{"QUENMAR_SOCKET", QString::fromStdString(path)}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.standardError, "quenmar: Text zu lang (höchstens 1 MiB)\n");
    // The client refuses by itself: nothing reached the server's handler.
    EXPECT_TRUE(app.requests.empty());

    // Another client that sends it anyway hears the same.
    const int fd = quenmar::test::connectUnixSocket(path);
    // 2 << 20 is 2,097,152 bytes, twice the limit. The request is encoded here and written to the
    // socket directly, so the client's own check does not come into play and the server has to
    // refuse.
    std::string request = quenmar::ControlRequest{{"send", std::string(2 << 20, 'x')}, "/", std::nullopt}.encode();
    auto answer = std::async(std::launch::async, [&] {
        // After the line the sending side is shut down, which tells the server that nothing more
        // follows, while the reply can still be read.
        quenmar::writeControlLine(fd, request);
        ::shutdown(fd, SHUT_WR);
        return quenmar::readControlReply(fd);
    });
    // Asks the future without waiting, so the event loop turns between two looks and the server
    // can do its part.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.wait_for(0s) == std::future_status::ready; }, 20000));
    ::close(fd);
    const auto reply = answer.get();
    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_EQ(ControlResponse::decode(*reply)->standardError, "quenmar: Text zu lang (höchstens 1 MiB)\n");
}

TEST(CommandLineClient, HelpAndMalformedCommandsNeedNoApplication)
{
    quenmar::test::TempHome home;
    // No socket is named in this test, so a command that needed the application would have to
    // start one.
    const ClientRun help = runQuenmar({"help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.standardOutput.toStdString(), quenmar::test::fixture("control/help.txt") + "\n");

    const ClientRun malformed = runQuenmar({"layout", "diagonal"});
    EXPECT_EQ(malformed.exitCode, 1);
    EXPECT_TRUE(malformed.standardError.startsWith("quenmar: ")) << malformed.standardError.toStdString();
    EXPECT_FALSE(malformed.standardError.contains("starte")) << malformed.standardError.toStdString();
    // With no start announced and no lock file in the data folder, nothing suggests that an
    // application was started for either command.
    EXPECT_FALSE(fs::exists(home.dataFolder() / "quenmar.lock"));
}

TEST(CommandLineClient, ARecentQuitKeepsTheApplicationFromStarting)
{
    quenmar::test::TempHome home;
    fs::create_directories(home.dataFolder());
    const auto now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The marker holds seconds since the epoch as decimal text; here the application counts as
    // having quit one minute ago.
    quenmar::test::writeFile(home.dataFolder() / "quit.marker", std::to_string(now - 60));

    const ClientRun run = runQuenmar({"ls"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.standardError, "quenmar: Quenmar wurde gerade beendet und startet nicht von selbst neu. Von Hand "
                                 "öffnen, dann geht es wieder.\n");
    EXPECT_FALSE(fs::exists(home.dataFolder() / "quenmar.lock"));
}

struct HookCase {
    const char* name;
    QStringList words;
    // Without this the client gets no socket path at all; deadSocket then has no effect.
    bool withSocket;
    // The path handed over gets an extra ending, so nobody listens there, while the scripted
    // server still runs and can show that it heard nothing.
    bool deadSocket;
    const char* fixture;  // hook document on standard input
    int exitCode;
    const char* standardError;
    std::vector<std::string> expectedWords;  // empty: no request
};

void PrintTo(const HookCase& c, std::ostream* out)
{
    *out << c.name;
}

class Hook : public ::testing::TestWithParam<HookCase> {};

TEST_P(Hook, ReportsTheEventOnceAndNeverFailsClaude)
{
    const HookCase& c = GetParam();
    quenmar::test::TempHome home;
    const std::string path = (home.root() / "quenmar.sock").string();
    // The server answers with a failure, yet the case that reaches it expects exit code 0 and no
    // output: the hook must not hand the application's errors on to Claude.
    ScriptedServer app(path, {ControlResponse::failure("egal")});
    std::map<QString, QString> environment{{"QUENMAR_SESSION_KEY", "claude-3"}};
    if (c.withSocket)
        environment["QUENMAR_SOCKET"] = QString::fromStdString(c.deadSocket ? path + ".weg" : path);
    const QByteArray input =
        c.fixture ? QByteArray::fromStdString(quenmar::test::fixture(c.fixture)) : QByteArray();

    const ClientRun run = runQuenmar(c.words, environment, input);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.standardError, c.standardError);
    EXPECT_EQ(run.standardOutput, "");
    if (c.expectedWords.empty()) {
        EXPECT_TRUE(app.requests.empty());
    } else {
        // Exactly one: the failure in the answer must not make the hook report again.
        ASSERT_EQ(app.requests.size(), 1u);
        // What arrives is not the `hook claude` that was typed: the client reads the document and
        // turns it into a `status` command, with the first prompt and the session id as options.
        EXPECT_EQ(app.requests[0].argv, c.expectedWords);
        EXPECT_EQ(app.requests[0].caller, "claude-3");
    }
}

const std::vector<std::string> promptWords{"status", "working", "--first-prompt", "Hallo **Welt**",
                                           "--session-id", "5d0c3a1e-7b2f-4e8a-9c6d-1f2e3a4b5c6d"};

// Two kinds of trouble are kept apart: a missing or dead socket and empty input end silently with
// 0, while wrong words on the command line give the usage text and 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, Hook,
    ::testing::Values(
        HookCase{"no_socket", {"hook", "claude"}, false, false, "claude/hooks/user-prompt-submit.json", 0, "", {}},
        HookCase{"dead_socket", {"hook", "claude"}, true, true, "claude/hooks/user-prompt-submit.json", 0, "", {}},
        HookCase{"no_input", {"hook", "claude"}, true, false, nullptr, 0, "", {}},
        HookCase{"extra_word", {"hook", "claude", "extra"}, true, false, "claude/hooks/user-prompt-submit.json", 1,
                 "quenmar: hook claude (liest das Hook-JSON von stdin)\n", {}},
        HookCase{"hook_alone", {"hook"}, true, false, nullptr, 1,
                 "quenmar: hook claude (liest das Hook-JSON von stdin)\n", {}},
        HookCase{"prompt", {"hook", "claude"}, true, false, "claude/hooks/user-prompt-submit.json", 0, "",
                 promptWords}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Hook, AHungApplicationDoesNotHoldUpClaude)
{
    quenmar::test::TempHome home;
    const std::string path = (home.root() / "quenmar.sock").string();
    // The empty answer makes the server keep the connection open without replying, so the hook has
    // to give up by itself.
    ScriptedServer app(path, {std::nullopt});
    const ClientRun run = runQuenmar({"hook", "claude"}, {{"QUENMAR_SOCKET", QString::fromStdString(path)}},
                               QByteArray::fromStdString(
                                   quenmar::test::fixture("claude/hooks/user-prompt-submit.json")));
    EXPECT_EQ(run.exitCode, 0);
    // Well under the 20 seconds after which runQuenmar() would kill the client, so the limit being
    // tested is the hook's own.
    EXPECT_LT(run.took, 8s);
    EXPECT_EQ(app.requests.size(), 1u);
}


// Two hundred hooks at once while one peer keeps silent, one drips a byte
// a second and fifty sit idle: every report reaches the session list, and a
// user's command is answered at once throughout.
TEST(Hook, EveryReportArrivesWhilePeersStall)
{
    constexpr int hooks = 200;
    quenmar::test::ControlRig rig;
    quenmar::test::TempHome& home = rig.home;
    // One more session than hooks: claude-1 to claude-200 belong to the crowd, claude-0 to the
    // user's commands, so the two never write to the same session.
    for (int i = 0; i <= hooks; ++i)
        rig.addSession(QStringLiteral("claude-%1").arg(i));
    ASSERT_EQ(rig.registry->sessions().size(), hooks + 1);
    // The crowd runs outside any terminal: here each hook's session is the
    // one its environment names.
    rig.dispatcher->callerOf = [](std::int32_t pid) -> std::optional<QString> {
        // The file can be read only while the process exists; for one that has already gone no
        // caller is found.
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.open(QIODevice::ReadOnly))
            return std::nullopt;
        // The entries are separated by zero bytes. The 20 skipped characters are the length of
        // "QUENMAR_SESSION_KEY=".
        for (const QByteArray& entry : environ.readAll().split('\0'))
            if (entry.startsWith("QUENMAR_SESSION_KEY="))
                return QString::fromUtf8(entry.mid(20));
        return std::nullopt;
    };
    const std::string path = (home.root() / "quenmar.sock").string();
    ControlServer server(path, [&](const ControlRequest& request, std::int32_t pid, ControlServer::Reply reply) {
        rig.dispatcher->answer(request, pid, reply);
    });
    ASSERT_TRUE(server.start());

    std::vector<int> stalling;
    // The fifty idle peers and the silent one are alike here: they connect and send nothing.
    for (int i = 0; i < 51; ++i)
        stalling.push_back(quenmar::test::connectUnixSocket(path));
    const int dripping = quenmar::test::connectUnixSocket(path);
    stalling.push_back(dripping);
    // Blanks without a newline never complete a request line. MSG_NOSIGNAL turns a connection
    // closed by the server into an error that ends the loop, where a signal would end the test
    // process. If an assertion leaves the test early, the jthread's destructor asks the loop to
    // stop and joins it.
    std::jthread drip([dripping](std::stop_token stop) {
        for (int i = 0; i < 30 && !stop.stop_requested(); ++i) {
            if (::send(dripping, " ", 1, MSG_NOSIGNAL) != 1)
                return;
            std::this_thread::sleep_for(1s);
        }
    });

    const fs::path document = home.root() / "hook.json";
    quenmar::test::writeFile(document, quenmar::test::fixture("claude/hooks/user-prompt-submit.json"));
    QProcess crowd;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert("QUENMAR_SOCKET", QString::fromStdString(path));
    variables.insert("QUENMAR", QString::fromStdString((quenmar::test::binaryFolder() / "quenmar").string()));
    variables.insert("HOOK", QString::fromStdString(document.string()));
    crowd.setProcessEnvironment(variables);
    // Each hook runs in the background with its own session key, and the final `wait` keeps the
    // shell alive until all have ended, so the state of this one process tells whether the crowd
    // is done. The paths come from the environment and need no quoting for the shell.
    crowd.start("/bin/bash", {"-c", QStringLiteral("for i in $(seq 1 %1); do QUENMAR_SESSION_KEY=claude-$i \"$QUENMAR\" "
                                                   "hook claude < \"$HOOK\" & done; wait")
                                        .arg(hooks)});
    ASSERT_TRUE(crowd.waitForStarted(5000));

    // A user's command while the crowd runs, again and again: the server's
    // answer, timed from connecting to the last byte, and the built client
    // (whose own start shares two processors with two hundred others).
    const std::string request = ControlRequest{{"status", "idle", "-t", "claude-0"}, "/", std::nullopt}.encode();
    int asked = 0;
    std::chrono::steady_clock::duration slowestAnswer{};
    std::chrono::milliseconds slowestClient{0};
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    // At least five rounds, even if the crowd ends sooner, so that the slowest times rest on
    // several measurements.
    while (crowd.state() != QProcess::NotRunning || asked < 5) {
        // Connecting and reading block, and the server's handler needs this thread's event loop,
        // so the exchange runs on a thread of its own and is timed there.
        auto answer = std::async(std::launch::async, [&] {
            const auto started = std::chrono::steady_clock::now();
            const int fd = quenmar::test::connectUnixSocket(path);
            // After ten seconds without data the read gives up; the reply is then empty and the
            // comparison below fails instead of the thread hanging.
            const timeval limit{10, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            quenmar::writeControlLine(fd, request);
            const auto reply = quenmar::readControlLine(fd);
            ::close(fd);
            return std::pair(reply.value_or(""), std::chrono::steady_clock::now() - started);
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.wait_for(0s) == std::future_status::ready; }, 20000));
        const auto [reply, took] = answer.get();
        EXPECT_EQ(reply, R"({"status":0,"stdout":"","stderr":""})" "\n");
        slowestAnswer = std::max(slowestAnswer, took);

        // No target is given this time, so the session has to be found through the client's
        // environment.
        const ClientRun status = runQuenmar({"status", "idle"}, {{"QUENMAR_SOCKET", QString::fromStdString(path)},
                                                                 {"QUENMAR_SESSION_KEY", "claude-0"}});
        EXPECT_EQ(status.exitCode, 0) << status.standardError.toStdString();
        slowestClient = std::max(slowestClient, status.took);
        ++asked;
        // The pause also turns the event loop, which serves waiting hooks and lets the crowd's end
        // be noticed.
        QTest::qWait(100);
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "the hooks never finished";
    }
    // The server's own time has the tighter bound; the client's includes starting a process on a
    // crowded machine.
    EXPECT_LT(slowestAnswer, 1s);
    EXPECT_LT(slowestClient, 3s);

    int reported = 0;
    // Counts the sessions that the hooks set to "working"; claude-0 is left out because the user's
    // commands set that one.
    for (const quenmar::Session& session : rig.registry->sessions())
        reported += session.id != "claude-0" && session.rawStatus == "working" ? 1 : 0;
    EXPECT_EQ(reported, hooks);
    // The first session added is claude-0. It is still idle, so no hook's report landed on the
    // wrong session.
    EXPECT_EQ(rig.registry->sessions().front().rawStatus, "idle");
    // The thread has to end before the sockets are closed, since its own is among them and the
    // number could be given to another file. Joining may take about a second, because the sleep is
    // not cut short.
    drip.request_stop();
    drip.join();
    for (const int fd : stalling)
        ::close(fd);
}

}  // namespace
