// The real extension host: `quenmar ext-host` with the real prelude, driven
// through its pipes as the application drives it.
#include "HostProcess.h"

#include "core/ProcessTree.h"
#include "support/BackgroundProcess.h"
#include "support/ChildRun.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>

using namespace std::chrono_literals;
using json = nlohmann::json;
using quenmar::test::HostProcess;
namespace fs = std::filesystem;

namespace {

// Each test gets a home folder of its own. It writes an init.lua, starts the host on it and reads
// the JSON lines that come back; what the Lua code finds out mostly travels as log messages.
class ExtHost : public ::testing::Test {
protected:
    // An extension folder holding `init` as its init.lua.
    fs::path extension(const std::string& init, const std::string& name = "demo")
    {
        const fs::path dir = m_home.root() / "extensions" / name;
        quenmar::test::writeFile(dir / "init.lua", init);
        return dir;
    }

    // Starts the host on `init`, says hello and waits for ready.
    std::unique_ptr<HostProcess> ready(const std::string& init, HostProcess::Options options = {})
    {
        // Lines before ready are thrown away, among them what init.lua logs or sends while it
        // runs. Tests that look at those start the host themselves; results that arrive by
        // callback come after ready and are left for the caller.
        auto host = std::make_unique<HostProcess>(extension(init), options);
        host->sendHello();
        for (auto line = host->readLine(); line; line = host->readLine()) {
            if (json::parse(*line, nullptr, false).value("t", "") == "ready")
                return host;
        }
        // A function that returns a value cannot use ASSERT, so the failure is recorded and the
        // host handed back: the caller goes on.
        ADD_FAILURE() << "no ready; diagnostics: " << host->diagnostics();
        return host;
    }

    // The texts of the next `count` log messages, other lines skipped.
    static std::vector<std::string> logs(HostProcess& host, size_t count, std::chrono::milliseconds limit = 15s)
    {
        std::vector<std::string> texts;
        while (texts.size() < count) {
            // The limit holds for one line and starts anew with the next, so it does not bound the
            // whole collection. After a timeout the list is shorter than count; a test that uses
            // indexes has to check its size first.
            const auto line = host.readLine(limit);
            if (!line) {
                ADD_FAILURE() << "only " << texts.size() << " logs; diagnostics: " << host.diagnostics();
                break;
            }
            const json message = json::parse(*line, nullptr, false);
            if (message.value("t", "") == "log")
                texts.push_back(message.value("text", ""));
        }
        return texts;
    }

    // Reports arrive as log texts "<name> <result as JSON>".
    static std::map<std::string, json> reports(HostProcess& host, size_t count)
    {
        std::map<std::string, json> byName;
        for (const std::string& text : logs(host, count)) {
            // The first space ends the name, so a name must hold none, while the JSON behind it
            // may. Results can come in another order than they were asked for, which is why they
            // are kept by name; a second report under the same name would replace the first.
            const auto space = text.find(' ');
            byName[text.substr(0, space)] = json::parse(text.substr(space + 1), nullptr, false);
        }
        return byName;
    }

    // A copy of the executable's folder, so a test can change its resources.
    fs::path copyOfBinaryFolder(bool withResources)
    {
        const fs::path folder = m_home.root() / "bin";
        fs::create_directories(folder);
        // copy_file throws when the target exists, so a test can call this once.
        for (const char* file : {"quenmar", "libquenmar-exthost.so"})
            fs::copy_file(quenmar::test::binaryFolder() / file, folder / file);
        // Without the recursive option, copy takes the files directly in resources and not those
        // in subfolders.
        if (withResources)
            fs::copy(quenmar::test::binaryFolder() / "resources", folder / "resources");
        return folder;
    }

    // A host is a local of the test body and so is destroyed before this member of the fixture.
    quenmar::test::TempHome m_home;
};

// report(name) gives a callback that logs in the form reports() takes apart. It has to stand in
// front of the code that calls it, as a Lua local is known only below its declaration.
constexpr const char* reportFunction = R"(
local function report(name)
  return function(result) quenmar.log(name .. " " .. quenmar.json.encode(result)) end
end
)";

TEST_F(ExtHost, AnswersHelloWithReadyAndPingWithPong)
{
    auto host = ready("");
    host->sendLine(R"({"t":"ping","id":7})");
    // On a timeout, null is parsed and the comparison fails, where parsing an empty text would
    // throw.
    EXPECT_EQ(json::parse(host->readLine().value_or("null")), (json{{"t", "pong"}, {"id", 7}}));
}

TEST_F(ExtHost, ForwardsEveryTextThatIsNoHostOperationByteForByte)
{
    // Each text misses being an operation by one detail: an array, no id, an id that is no
    // integer, a type that is no string, a type the host does not carry out, an id given as a
    // string, no JSON at all. The spaces in the sixth would be lost if the message were parsed and
    // written again.
    const std::vector<std::string> texts{
        R"([1,2])",
        R"({"t":"exec"})",
        R"({"t":"exec","id":1.5})",
        R"({"t":5,"id":1})",
        R"({"t":"log","id":1,"text":"x"})",
        R"({ "id" : "1", "t" : "timer" })",
        "not json",
    };
    std::string init;
    // Lua's long brackets take quotes and a closing bracket as they are, so the text needs no
    // escaping.
    for (const std::string& text : texts)
        init += "__quenmar_send([==[" + text + "]==])\n";
    // ready() would swallow these lines, as they are sent while init.lua runs.
    auto host = std::make_unique<HostProcess>(extension(init));
    host->sendHello();
    for (const std::string& text : texts)
        EXPECT_EQ(host->readLine(), text);
    EXPECT_EQ(host->readLine(), R"({"t":"ready"})");
}

TEST_F(ExtHost, ExecRunsProgramsByNameOrPath)
{
    const fs::path folder = m_home.root();
    // Eight programs, told apart by their report names. A timeout of 0 ends the program instead of
    // meaning no limit. In the last one, Lua turns \255 into the byte 0xFF before the shell sees
    // it.
    auto host = ready(std::string(reportFunction) + R"(
quenmar.exec({"echo", "hi", "there"}, report("name"))
quenmar.exec({"/bin/echo", "a/b"}, report("path"))
quenmar.exec({"no-such-program-here"}, report("unknown"))
quenmar.exec({"/bin/sh", "-c", "echo early; exec sleep 5"}, {timeout = 0}, report("timeout"))
quenmar.exec({}, report("empty"))
quenmar.exec({"/bin/pwd"}, {cwd = "/no/such/folder"}, report("nocwd"))
quenmar.exec({"/bin/pwd"}, {cwd = ")" + folder.string() + R"("}, report("cwd"))
quenmar.exec({"/bin/sh", "-c", "printf 'a\255b'; echo err >&2; exit 3"}, report("bytes"))
)");
    auto results = reports(*host, 8);
    EXPECT_EQ(results["name"], (json{{"status", 0}, {"stdout", "hi there\n"}, {"stderr", ""}}));
    EXPECT_EQ(results["path"]["stdout"], "a/b\n");
    // A program that cannot be started gets 127, the shell's status for a command not found, and
    // its name in stderr; the extension sees no Lua error.
    EXPECT_EQ(results["unknown"]["status"], 127);
    EXPECT_NE(results["unknown"]["stderr"].get<std::string>().find("no-such-program-here"), std::string::npos);
    // 9 is the number of SIGKILL.
    EXPECT_EQ(results["timeout"]["status"], 9);
    // An empty list starts nothing but still calls back, so the extension is not left waiting.
    EXPECT_EQ(results["empty"], (json{{"status", 127}, {"stdout", ""}, {"stderr", "No such file or directory"}}));
    EXPECT_EQ(results["nocwd"]["status"], 127);
    EXPECT_NE(results["nocwd"]["stderr"].get<std::string>().find("Datei oder Ordner nicht gefunden"), std::string::npos);
    EXPECT_EQ(results["cwd"]["stdout"], folder.string() + "\n");
    // 0xFF is no valid UTF-8 and could not go into JSON as it is, so U+FFFD takes its place.
    EXPECT_EQ(results["bytes"], (json{{"status", 3}, {"stdout", "a\xEF\xBF\xBD" "b"}, {"stderr", "err\n"}}));
}

class HttpServer {
public:
    // A certificate and its key, in this order, go to the server as further arguments; without
    // them the tests speak plain HTTP to it.
    explicit HttpServer(const std::vector<std::string>& tls = {})
    {
        std::vector<std::string> argv{"/usr/bin/python3", QUENMAR_EXTENSION_HTTP_SERVER};
        argv.insert(argv.end(), tls.begin(), tls.end());
        m_server = std::make_unique<quenmar::test::BackgroundProcess>(
            argv, quenmar::test::BackgroundProcess::Options{.captureOutput = true});
        // Waits for the server's first line, its port. If none comes within 10 s, port 0 makes the
        // requests fail instead of the constructor.
        port = m_server->readLine(10s).value_or("0");
    }
    std::string port;

private:
    std::unique_ptr<quenmar::test::BackgroundProcess> m_server;
};

TEST_F(ExtHost, HttpAnswersResponsesAndRefusals)
{
    HttpServer server;
    const std::string base = "http://127.0.0.1:" + server.port;
    // Ten requests, told apart by name. The scheme in capitals checks that its case does not
    // matter, and the number 2 among the headers of "mixed" is there to spoil them.
    auto host = ready(std::string(reportFunction) + "local base = '" + base + "'\n" + R"(
quenmar.http(base .. "/status/404", report("missing"))
quenmar.http({url = "HTTP://127.0.0.1:)" + server.port + R"(/bytes"}, report("bytes"))
quenmar.http({url = base .. "/headers", headers = {["X-One"] = "1", ["X-Two"] = 2}}, report("mixed"))
quenmar.http({url = base .. "/headers", headers = {["X-One"] = "1"}}, report("strings"))
quenmar.http({url = base .. "/echo", method = "PUT", body = "payload"}, report("put"))
quenmar.http({url = base .. "/hop"}, report("hop"))
quenmar.http({url = base .. "/ftp"}, report("redirect"))
quenmar.http({url = "ftp://127.0.0.1/x"}, report("ftp"))
quenmar.http({url = "not a url"}, report("nourl"))
quenmar.http({}, report("none"))
)");
    auto results = reports(*host, 10);
    // A 404 is an answer like another: status, body and headers are passed on and no error is set.
    // Status 0 below marks the requests that failed.
    EXPECT_EQ(results["missing"]["status"], 404);
    EXPECT_EQ(results["missing"]["body"], "nope");
    EXPECT_EQ(results["missing"]["headers"]["X-Kind"], "missing");
    EXPECT_FALSE(results["missing"].contains("error"));
    EXPECT_EQ(results["bytes"]["body"], "a\xEF\xBF\xBD" "b");
    // One header value that is no string drops the others too: X-One is a proper string and is
    // missing all the same. The next check sends it alone and finds it.
    EXPECT_FALSE(results["mixed"]["body"].get<std::string>().find("x-one") != std::string::npos)
        << "a header with a number sends none";
    EXPECT_NE(results["strings"]["body"].get<std::string>().find("\"x-one\": \"1\""), std::string::npos);
    EXPECT_EQ(results["put"]["body"], "PUT payload");
    EXPECT_EQ(results["hop"]["body"], "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(results["redirect"]["status"], 0);
    // Here some error is enough; the refusals below must match word for word.
    EXPECT_TRUE(results["redirect"].contains("error"));
    // A refused request still has headers and body, both empty, so a callback can read them
    // without a check. A missing url is treated like a wrong one.
    const json refused{{"status", 0}, {"headers", json::object()}, {"body", ""}, {"error", "URL muss http oder https sein"}};
    EXPECT_EQ(results["ftp"], refused);
    EXPECT_EQ(results["nourl"], refused);
    EXPECT_EQ(results["none"], refused);
}

TEST_F(ExtHost, HttpsWithASelfSignedCertificateFails)
{
    const fs::path key = m_home.root() / "key.pem";
    const fs::path cert = m_home.root() / "cert.pem";
    auto made = quenmar::test::runChild({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                         key.string(), "-out", cert.string(), "-days", "1", "-subj", "/CN=127.0.0.1",
                                         "-addext", "subjectAltName=IP:127.0.0.1"},
                                        30s);
    ASSERT_EQ(made.exitStatus, 0) << made.output;
    HttpServer server({cert.string(), key.string()});
    auto host = ready(std::string(reportFunction) + "quenmar.http('https://127.0.0.1:" + server.port +
                      "/bytes', report('tls'))\n");
    auto results = reports(*host, 1);
    EXPECT_EQ(results["tls"]["status"], 0);
    EXPECT_FALSE(results["tls"].value("error", "").empty()) << results["tls"];
}

TEST_F(ExtHost, TimersFireInTheOrderTheyAreDue)
{
    // Set in the reverse of the expected order, so firing in order of creation would show. A
    // negative delay counts as due at once.
    auto host = ready(R"(
quenmar.after(2, function() quenmar.log("two") end)
quenmar.after(1, function() quenmar.log("one") end)
quenmar.after(-1, function() quenmar.log("now") end)
)");
    EXPECT_EQ(logs(*host, 3), (std::vector<std::string>{"now", "one", "two"}));
}

TEST_F(ExtHost, NoResultArrivesInsideTheCallThatAskedForIt)
{
    // inside turns false in the last line of init.lua, so a callback run within either call would
    // still see true. The unknown operation is the telling case, as its answer needs no waiting.
    auto host = ready(R"(
local inside = true
quenmar.system("bogus", function(r) quenmar.log("system " .. (inside and "inside" or "after") .. " " .. r.error) end)
quenmar.after(0, function() quenmar.log("timer " .. (inside and "inside" or "after")) end)
inside = false
)");
    auto texts = logs(*host, 2);
    // Which of the two comes first is left open.
    std::ranges::sort(texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"system after unknown system op", "timer after"}));
}

TEST_F(ExtHost, SystemOpsAnswerFiguresOrTheirTexts)
{
    auto host = ready(std::string(reportFunction) + R"(
quenmar.system("disk", {path = "~/nowhere/at/all"}, report("missing"))
quenmar.system("disk", {path = ""}, report("root"))
quenmar.system("mem", report("mem"))
quenmar.system(7, report("number"))
)");
    auto results = reports(*host, 4);
    // The path comes back as the extension wrote it, with ~ not replaced.
    EXPECT_EQ(results["missing"], (json{{"error", "volume not readable: ~/nowhere/at/all"}}));
    EXPECT_GT(results["root"]["total"].get<double>(), 0);
    EXPECT_LE(results["mem"]["used"].get<double>(), results["mem"]["total"].get<double>());
    // An operation that is no string gets the same answer as an unknown name.
    EXPECT_EQ(results["number"], (json{{"error", "unknown system op"}}));
}

TEST_F(ExtHost, TheFirstCpuRequestPrimesAndAnswersAQuarterSecondLater)
{
    // Taken before the host starts, so the time measured cannot come out shorter than the wait.
    const auto start = std::chrono::steady_clock::now();
    auto host = ready(std::string(reportFunction) + R"(
quenmar.system("cpu", report("first"))
quenmar.system("cpu", report("second"))
)");
    // logs and not reports, because the order of arrival is what counts here.
    const auto texts = logs(*host, 2);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(texts.size(), 2u);
    // The second finds the first one's sample and answers at once.
    EXPECT_TRUE(texts[0].starts_with("second ")) << texts[0];
    EXPECT_TRUE(texts[1].starts_with("first ")) << texts[1];
    EXPECT_GE(elapsed, 250ms);
    // Cuts off the name and its space, six characters.
    const json first = json::parse(texts[1].substr(6));
    EXPECT_FALSE(first["cores"].empty());
    // A load is a fraction between 0 and 1, not a percentage.
    for (const json& load : first["cores"])
        EXPECT_TRUE(load.get<double>() >= 0 && load.get<double>() <= 1) << load;
}

// A child may end between the listing and the look at its name: it then has
// no name and is not counted.
std::string processName(int pid)
{
    // Linux keeps at most 15 characters in comm, so a longer name could not be compared whole. A
    // file that cannot be opened leaves name empty.
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

std::optional<int> childNamed(int pid, const std::string& name)
{
    for (int child : quenmar::childProcessIds(pid)) {
        if (processName(child) == name)
            return child;
    }
    return std::nullopt;
}

TEST_F(ExtHost, ClosedInputEndsTheHostAndItsPrograms)
{
    auto host = ready("quenmar.exec({'/bin/sleep', '30'}, function() end)");
    std::optional<int> sleeper;
    // A child just forked still bears its parent's name until it becomes sleep, so the test polls
    // by name; nullopt means not yet.
    ASSERT_TRUE(quenmar::test::waitUntil([&] { return (sleeper = childNamed(host->pid(), "sleep")).has_value(); }));
    host->closeInput();
    EXPECT_EQ(host->waitForExit(), 0);
    // The sleep would last 30 s, so an end this early is not its own.
    EXPECT_TRUE(quenmar::test::waitUntil([&] { return quenmar::test::hasEnded(*sleeper); }, 5s));
}

std::vector<int> childrenNamed(int pid, const std::string& name)
{
    std::vector<int> found;
    for (int child : quenmar::childProcessIds(pid)) {
        if (processName(child) == name)
            found.push_back(child);
    }
    return found;
}

// The host before its hello, so a limit can be set before the extension runs.
std::unique_ptr<HostProcess> helloAfter(std::unique_ptr<HostProcess> host, const std::function<void(int)>& prepare)
{
    // A failed ASSERT in prepare leaves only the lambda; the hello is still sent and the test goes
    // on.
    prepare(host->pid());
    host->sendHello();
    return host;
}

void expectPong(HostProcess& host)
{
    // Other lines still under way are skipped: the pong is known by its id 99, and 20 s are
    // allowed for each line.
    host.sendLine(R"({"t":"ping","id":99})");
    for (auto line = host.readLine(20s); line; line = host.readLine(20s)) {
        if (json::parse(*line, nullptr, false) == json{{"t", "pong"}, {"id", 99}})
            return;
    }
    ADD_FAILURE() << "no pong; diagnostics: " << host.diagnostics();
}

// An endless program output and an endless body end at 16 MiB, not in the
// host's end, also with little address space to spare.
TEST_F(ExtHost, EndlessOutputAndBodiesFailWithinAnAddressSpaceLimit)
{
    HttpServer server;
    auto host = helloAfter(std::make_unique<HostProcess>(extension(std::string(reportFunction) + R"(
quenmar.exec({"/bin/cat", "/dev/zero"}, report("zero"))
quenmar.http("http://127.0.0.1:)" + server.port + R"(/endless", report("endless"))
)")),
                           [](int pid) {
                               // Soft and hard limit are both 768 MiB, set from outside on the
                               // running host. Gathering endless zeros without a bound would soon
                               // use that up.
                               const rlimit limit{768 << 20, 768 << 20};
                               ASSERT_EQ(::prlimit(pid, RLIMIT_AS, &limit, nullptr), 0);
                           });
    auto results = reports(*host, 2);
    // The output gathered so far is dropped, and the reason stands in stderr as well as in error.
    EXPECT_EQ(results["zero"], (json{{"status", 1},
                                     {"stdout", ""},
                                     {"stderr", "Ausgabe über 16 MiB: Programm abgebrochen"},
                                     {"error", "Ausgabe über 16 MiB: Programm abgebrochen"}}));
    EXPECT_EQ(results["endless"]["status"], 0);
    EXPECT_EQ(results["endless"]["error"], "Antwort über 16 MiB: abgebrochen");
    expectPong(*host);
}

// A peer that sends a byte now and then never falls silent: the request
// ends at four times its silence limit.
TEST_F(ExtHost, ATricklingBodyEndsAtItsDeadline)
{
    HttpServer server;
    // 0.5 s of silence times four gives the 2 s named in the error text.
    auto host = ready(std::string(reportFunction) + R"(
quenmar.http({url = "http://127.0.0.1:)" + server.port + R"(/trickle", timeout = 0.5}, report("trickle"))
)");
    auto results = reports(*host, 1);
    EXPECT_EQ(results["trickle"]["status"], 0);
    EXPECT_EQ(results["trickle"]["error"], "Zeitüberschreitung: keine vollständige Antwort in 2 s");
    expectPong(*host);
}

TEST_F(ExtHost, TimersBeyondTheCountAreDroppedWithOneNotice)
{
    // The timers go straight to the host, past the quenmar functions. Each is due in 1e9 s, so
    // none fires and makes room for another during the test.
    auto host = ready(R"(
for i = 1, 20000 do __quenmar_send('{"t":"timer","after":1e9,"id":' .. i .. '}') end
)");
    expectPong(*host);
    EXPECT_TRUE(quenmar::test::waitUntil([&] { return host->diagnostics().find("zu viele Zeitgeber") != std::string::npos; }))
        << host->diagnostics();
    const std::string text = host->diagnostics();
    // First and last place are the same, so the notice stands there once, however many timers were
    // dropped.
    EXPECT_EQ(text.find("zu viele Zeitgeber"), text.rfind("zu viele Zeitgeber"));
}

// Sixteen programs run at once; the rest wait for a free place.
TEST_F(ExtHost, AtMostSixteenProgramsRunAtOnce)
{
    // 20 are asked for, so 4 have to wait. Each sleeps for 60 s, so that no place becomes free by
    // itself while the test looks.
    auto host = ready("for i = 1, 20 do quenmar.exec({'/bin/sleep', '60'}, function() end) end");
    std::vector<int> sleepers;
    ASSERT_TRUE(quenmar::test::waitUntil([&] { return (sleepers = childrenNamed(host->pid(), "sleep")).size() >= 16; },
                                         20s));
    EXPECT_EQ(sleepers.size(), 16u);
    // One ends: one waiting program takes its place.
    ::kill(sleepers.front(), SIGKILL);
    std::vector<int> now;
    ASSERT_TRUE(quenmar::test::waitUntil([&] {
        now = childrenNamed(host->pid(), "sleep");
        // The number alone could come from a list that still holds the killed one, so its absence
        // is checked too.
        return now.size() == 16 && std::ranges::find(now, sleepers.front()) == now.end();
    }, 20s));
    // At this point 16 programs run and 3 still wait; neither may keep the host from ending.
    host->closeInput();
    EXPECT_EQ(host->waitForExit(), 0);
    for (int pid : now)
        EXPECT_TRUE(quenmar::test::waitUntil([&] { return quenmar::test::hasEnded(pid); }, 5s)) << pid;
}

// Whatever a program starts (also a child that left the process tree) ends
// with it: at its time limit, at its own end, at the host's end.
TEST_F(ExtHost, AProgramsWholeGroupEnds)
{
    const fs::path folder = m_home.root();
    const auto pidFile = [&](const char* name) { return (folder / name).string(); };
    // "orphan" ends by itself and leaves a sleep behind, "timed" meets its limit of 1 s, "running"
    // goes on. Each shell writes $!, the process id of the background sleep, to a file. In
    // "orphan" and "running" the sleep's parent is a subshell that ends at once, so the sleep can
    // no longer be found by walking down from the program.
    auto host = ready(std::string(reportFunction) + R"(
quenmar.exec({"/bin/sh", "-c", "(sleep 60 & echo $! > )" + pidFile("orphan") + R"(); echo done"}, report("orphan"))
quenmar.exec({"/bin/sh", "-c", "sleep 60 & echo $! > )" + pidFile("timed") + R"(; wait"}, {timeout = 1}, report("timed"))
quenmar.exec({"/bin/sh", "-c", "(sleep 60 & echo $! > )" + pidFile("running") + R"(); exec sleep 60"}, report("running"))
)");
    // Two results, not three: "running" does not finish while the host lives.
    auto results = reports(*host, 2);
    EXPECT_EQ(results["orphan"]["stdout"], "done\n");
    EXPECT_EQ(results["timed"]["status"], 9);
    const auto pidIn = [&](const char* name) {
        std::optional<int> pid;
        EXPECT_TRUE(quenmar::test::waitUntil([&] {
            if (!fs::exists(pidFile(name)))
                return false;
            const std::string text = quenmar::test::readFile(pidFile(name));
            // The file can exist before its content does. The line feed comes last, so with it the
            // number is complete; without this check stoi could meet an empty text and throw.
            if (!text.ends_with("\n"))
                return false;
            pid = std::stoi(text);
            return true;
        }));
        return pid.value_or(-1);
    };
    for (const char* name : {"orphan", "timed"})
        EXPECT_TRUE(quenmar::test::waitUntil([&] { return quenmar::test::hasEnded(pidIn(name)); }, 5s)) << name;
    const int running = pidIn("running");
    // The sleep does not end just because its parent is gone, so its end below belongs to the
    // host's.
    EXPECT_FALSE(quenmar::test::hasEnded(running));
    host->closeInput();
    EXPECT_EQ(host->waitForExit(), 0);
    EXPECT_TRUE(quenmar::test::waitUntil([&] { return quenmar::test::hasEnded(running); }, 5s));
}

// A daemon a program starts leaves the program's group and session with
// setsid; it may live on while the host runs, but it ends with the host,
// and one that ends before leaves no zombie behind.
TEST_F(ExtHost, ASetsidGrandchildEndsWithTheHost)
{
    const fs::path folder = m_home.root();
    const auto pidFile = [&](const char* name) { return (folder / name).string(); };
    // The program ends once the daemon has left its session.
    const auto daemon = [&](const char* name) {
        const std::string file = pidFile(name);
        // Single quotes keep $$ from the outer shell, so it is the process id of the inner one,
        // and exec hands this id on to sleep. The daemon's streams go to /dev/null, so it does not
        // hold the program's output open. The program loops until the file has content and ends
        // only then.
        return R"(quenmar.exec({"/bin/sh", "-c", "setsid sh -c 'echo $$ > )" + file +
               R"(; exec sleep 60' </dev/null >/dev/null 2>&1 & while [ ! -s )" + file +
               R"( ]; do sleep 0.05; done; echo started"}, report(")" + name + R"("))
)";
    };
    auto host = ready(std::string(reportFunction) + daemon("early") + daemon("late"));
    auto results = reports(*host, 2);
    EXPECT_EQ(results["early"]["stdout"], "started\n");
    const auto pidIn = [&](const char* name) {
        std::optional<int> pid;
        EXPECT_TRUE(quenmar::test::waitUntil([&] {
            const std::string text = fs::exists(pidFile(name)) ? quenmar::test::readFile(pidFile(name)) : "";
            if (text.ends_with("\n"))
                pid = std::stoi(text);
            return pid.has_value();
        }));
        return pid.value_or(-1);
    };
    const int early = pidIn("early");
    const int late = pidIn("late");
    // These two must stop the test: pidIn gives -1 when it finds nothing, and kill with -1 would
    // signal all the processes the user may signal.
    ASSERT_GT(early, 0);
    ASSERT_GT(late, 0);
    EXPECT_NE(::getsid(late), ::getsid(host->pid())) << "the grandchild left the session";
    // Its parent ended; the host took it in.
    EXPECT_TRUE(quenmar::test::waitUntil([&] {
        // On Linux an orphan goes to init unless an ancestor has made itself a subreaper, so being
        // listed here is more than the parent's end alone would bring about.
        const auto children = quenmar::childProcessIds(host->pid());
        return std::ranges::find(children, late) != children.end();
    }));

    ::kill(early, SIGKILL);
    // An ended process keeps its /proc entry until its parent waits for it. The test therefore
    // looks for the entry to vanish, not just for the process to end.
    EXPECT_TRUE(quenmar::test::waitUntil([&] { return !fs::exists("/proc/" + std::to_string(early)); }, 10s))
        << "an ended orphan is reaped";
    // One daemon's end leaves the other alone.
    EXPECT_FALSE(quenmar::test::hasEnded(late));

    host->closeInput();
    EXPECT_EQ(host->waitForExit(), 0);
    EXPECT_TRUE(quenmar::test::waitUntil([&] { return quenmar::test::hasEnded(late); }, 5s));
}

// A fork bomb inside an exec meets the process limit of a pids cgroup: the
// host survives it, the bomb ends at the time limit, and the host goes on.
TEST_F(ExtHost, AForkBombInAPidsCgroupEndsAtItsTimeLimit)
{
    // Named after the test's home folder, to keep runs side by side apart.
    const fs::path group = fs::path("/sys/fs/cgroup/pids") / m_home.root().filename();
    std::error_code error;
    // create_directory also returns false, without an error, for a folder that exists. The test is
    // skipped then too, as it needs a group of its own.
    if (!fs::create_directory(group, error) || error)
        GTEST_SKIP() << "no pids cgroup to make here: " << error.message();
    {
        // The inner block lets go of the host before the group is removed: a cgroup that still
        // holds processes cannot be.
        auto host = helloAfter(std::make_unique<HostProcess>(extension(std::string(reportFunction) + R"(
quenmar.exec({"/bin/sh", "-c", "b() { b | b & }; b; sleep 60"}, {timeout = 2}, report("bomb"))
)")),
                               [&](int pid) {
                                   // The limit is set first and the host moved in after it, both
                                   // before the hello. A new process starts in its parent's group,
                                   // so the bomb meets the limit from its first process on.
                                   quenmar::test::writeFile(group / "pids.max", "64");
                                   quenmar::test::writeFile(group / "cgroup.procs", std::to_string(pid));
                               });
        auto results = reports(*host, 1);
        EXPECT_EQ(results["bomb"]["status"], 9) << results["bomb"];
        // Only the host is left running in the group, and it still answers.
        const auto othersEnded = [&] {
            // Opened afresh at each try, as the list shrinks while the processes end.
            std::ifstream procs(group / "cgroup.procs");
            for (int pid; procs >> pid;) {
                if (pid != host->pid() && !quenmar::test::hasEnded(pid))
                    return false;
            }
            return true;
        };
        EXPECT_TRUE(quenmar::test::waitUntil(othersEnded, 20s)) << quenmar::test::readFile(group / "cgroup.procs");
        expectPong(*host);
    }
    fs::remove(group, error);
}

TEST_F(ExtHost, AnErrorInInitLuaEndsTheHostWithStatusOne)
{
    // The error stands in the second line, so the position in the message has to be a real one.
    // ready() would not do here, as no ready comes.
    auto host = std::make_unique<HostProcess>(extension("local x = 1\nerror('boom')\n"));
    host->sendHello();
    const json line = json::parse(host->readLine().value_or("null"));
    EXPECT_EQ(line["level"], "error");
    EXPECT_NE(line["text"].get<std::string>().find("init.lua:2: boom"), std::string::npos) << line;
    EXPECT_EQ(host->waitForExit(), 1);
}

TEST_F(ExtHost, RequireFindsOnlyTheExtensionsOwnFiles)
{
    // This becomes the host's working folder. Lua's usual search path includes ./?.lua, by which
    // evil.lua would be found.
    const fs::path folder = m_home.root() / "cwd";
    quenmar::test::writeFile(folder / "evil.lua", "return 'evil'");
    quenmar::test::writeFile(m_home.root() / "extensions/demo/helper.lua", "return 'helper'");
    // pcall turns the failed require into false, which is logged, and init.lua goes on to print.
    auto host = std::make_unique<HostProcess>(extension(R"(
quenmar.log(require("helper"))
quenmar.log(tostring(pcall(require, "evil")))
print("printed")
)"),
                                              HostProcess::Options{.workingFolder = folder});
    host->sendHello();
    EXPECT_EQ(logs(*host, 2), (std::vector<std::string>{"helper", "false"}));
    // The end of input ends the host at once, so the test waits for the
    // end of init.lua first.
    EXPECT_EQ(host->readLine(), R"({"t":"ready"})");
    host->closeInput();
    host->waitForExit();
    // print goes to the diagnostics and not among the JSON lines, where its text would be taken
    // for a message.
    EXPECT_NE(host->diagnostics().find("printed\n"), std::string::npos) << host->diagnostics();
}

TEST_F(ExtHost, InterfaceUpdatesStayWithinTheMessageRate)
{
    auto host = ready("for i = 1, 200 do quenmar.status('s' .. i) end");
    const auto start = std::chrono::steady_clock::now();
    int early = 0;
    std::string last;
    // The loop ends with s200 alone, so the newest state has to arrive even if some on the way are
    // left out.
    while (last != "s200") {
        const auto line = host->readLine(5s);
        ASSERT_TRUE(line) << "last status: " << last;
        const json message = json::parse(*line);
        ASSERT_EQ(message["t"], "status");
        last = message["item"]["text"];
        // Only updates from the first 900 ms count towards the 20 allowed; those spread over the
        // time after it are within the rate.
        if (std::chrono::steady_clock::now() - start < 900ms)
            ++early;
    }
    EXPECT_LE(early, 20);
}

TEST_F(ExtHost, LoadsNeitherQtNorMoreThanItNeeds)
{
    auto host = ready("");
    // maps lists the libraries loaded at this moment, also those opened at run time. It is read
    // after ready, when Lua is in use.
    const std::string maps = quenmar::test::readFile("/proc/" + std::to_string(host->pid()) + "/maps");
    EXPECT_EQ(maps.find("libQt"), std::string::npos);
    EXPECT_NE(maps.find("liblua5.4"), std::string::npos);
    // ldd shows what the executable is linked with. Lua is absent here but present in maps, so it
    // comes in only at run time.
    const auto ldd = quenmar::test::runChild({"/usr/bin/ldd", (quenmar::test::binaryFolder() / "quenmar").string()}, 10s);
    for (const char* library : {"Qt", "lua", "curl"})
        EXPECT_EQ(ldd.output.find(library), std::string::npos) << library << "\n" << ldd.output;
}

TEST_F(ExtHost, AMissingPreludeEndsTheHost)
{
    // No hello is sent: the host has to end without waiting for one.
    HostProcess host(extension(""), {.binaryFolder = copyOfBinaryFolder(false)});
    EXPECT_EQ(host.waitForExit(), 1);
    // The whole text is compared, so nothing else may be printed.
    EXPECT_EQ(host.diagnostics(), "ext-host: prelude.lua fehlt\n");
}

TEST_F(ExtHost, AFailingPreludeEndsTheHostWithItsTraceback)
{
    const fs::path folder = copyOfBinaryFolder(true);
    // Written into the copy, so the resources beside the real executable stay as they are.
    quenmar::test::writeFile(folder / "resources/prelude.lua", "error('kaputt')\n");
    HostProcess host(extension(""), {.binaryFolder = folder});
    EXPECT_EQ(host.waitForExit(), 1);
    const std::string text = host.diagnostics();
    EXPECT_TRUE(text.starts_with("ext-host: ")) << text;
    EXPECT_NE(text.find("prelude.lua:1: kaputt"), std::string::npos) << text;
    EXPECT_NE(text.find("stack traceback:"), std::string::npos) << text;
}

TEST_F(ExtHost, AnErrorEscapingTheDispatcherIsLoggedAndTheHostGoesOn)
{
    const fs::path folder = copyOfBinaryFolder(true);
    // One function replaces the whole prelude. The host hands it each input line; it fails on
    // "bad" and sends others back unchanged.
    quenmar::test::writeFile(folder / "resources/prelude.lua", R"(
function __quenmar_dispatch(line)
  if line == "bad" then error("refused " .. line) end
  __quenmar_send(line)
end
)");
    HostProcess host(extension(""), {.binaryFolder = folder});
    host.sendLine("bad");
    // The carriage return is missing from the answer although the function adds and removes
    // nothing, so the host strips it before the call.
    host.sendLine("good\r");
    // Once "good" is back, the host has outlived the error raised by the line before it.
    EXPECT_EQ(host.readLine(), "good");
    const std::string text = host.diagnostics();
    EXPECT_NE(text.find("refused bad"), std::string::npos) << text;
    // The prefix marks the errors that end the host, as in the two tests before, and must be
    // missing here.
    EXPECT_EQ(text.find("ext-host:"), std::string::npos) << text;
}

}  // namespace
