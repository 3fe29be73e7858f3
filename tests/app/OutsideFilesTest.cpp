// Files the application does not write itself, or that anybody may replace,
// made a FIFO, a link to /dev/zero, a folder or a huge sparse file. A FIFO
// used to freeze the window beyond SIGTERM, /dev/zero to take all memory.
// Now the application gets ready and answers, quits on SIGTERM, stays
// small, names the file, and leaves it as it was.
#include "AppProcess.h"

#include "core/ControlLine.h"
#include "core/ControlRequest.h"
#include "core/ControlResponse.h"
#include "support/BackgroundProcess.h"
#include "support/Fixtures.h"
#include "support/PeakMemory.h"
#include "support/RawSocket.h"
#include "support/SessionBus.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quenmar::test::AppProcess;
using quenmar::test::TempHome;

namespace {

using Clock = std::chrono::steady_clock;

long long ms(Clock::duration duration)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

// One file and what makes the application read it.
struct OutsideFile {
    const char* name;
    std::function<fs::path(const TempHome&)> path;
    // Whatever the file needs around it: the file including it, a setting.
    std::function<void(const TempHome&)> around;
    // The command that reads it; none when the start does.
    std::vector<std::string> command;
    // Part of that command's answer.
    std::string answer;
};
void PrintTo(const OutsideFile& file, std::ostream* out) { *out << file.name; }

// What takes the file's place, and the words the application refuses it with.
struct Kind {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* reason;
};
void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

fs::path sshConfig(const TempHome& home) { return home.home() / ".ssh/config"; }

// The settings of every start: no help on top, and a wallpaper that the
// picture case points elsewhere.
void writeSettings(const TempHome& home, const std::string& more = {})
{
    quenmar::test::writeFile(home.configHome() / "de.ostrel.quenmar" / "de.ostrel.quenmar.json",
                             R"({"helpShown":true,"checkForUpdates":false)" + more + "}");
}

const std::vector<OutsideFile> files{
    {"SshConfig", sshConfig, {}, {"ssh-hosts"}, ""},
    {"SshInclude", [](const TempHome& home) { return home.home() / ".ssh/hosts.d/extra"; },
     [](const TempHome& home) { quenmar::test::writeFile(sshConfig(home), "Host eins\nInclude hosts.d/*\nHost zwei\n"); },
     {"ssh-hosts"}, "eins\nzwei\n"},
    {"SessionsJson", [](const TempHome& home) { return home.dataFolder() / "sessions.json"; }},
    {"ClosedJson", [](const TempHome& home) { return home.dataFolder() / "closed.json"; }},
    {"GroupsJson", [](const TempHome& home) { return home.dataFolder() / "groups.json"; }},
    {"FolderUses", [](const TempHome& home) { return home.dataFolder() / "folders-uses.json"; }, {},
     {"new", "-d", "-c", "@project"}, ""},
    {"FolderRepos", [](const TempHome& home) { return home.dataFolder() / "folders.json"; }, {},
     {"new", "-d", "-c", "@project"}, ""},
    {"ExtensionManifest",
     [](const TempHome& home) { return home.configHome() / "quenmar/extensions/probe/quenmar.json"; },
     [](const TempHome& home) {
         quenmar::test::writeFile(home.configHome() / "quenmar/extensions/probe/init.lua", "");
     }},
    {"Wallpaper", [](const TempHome& home) { return home.root() / "bild.png"; },
     [](const TempHome& home) {
         writeSettings(home, R"(,"workspace.backgroundImage":")" + (home.root() / "bild.png").string() + "\"");
     }},
};

const std::vector<Kind> kinds{
    {"Fifo", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }, "keine gewöhnliche Datei"},
    {"DevZero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "keine gewöhnliche Datei"},
    {"Folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }, "keine gewöhnliche Datei"},
    {"Huge",
     [](const fs::path& p) {
         quenmar::test::writeFile(p, "[");
         fs::resize_file(p, 3'000'000'000);
     },
     "größer als"},
};

// What a file is, as far as the application could change it.
struct Identity {
    ino_t inode = 0;
    mode_t type = 0;
    off_t size = 0;
    std::string target;
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> identity(const fs::path& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    Identity found{info.st_ino, static_cast<mode_t>(info.st_mode & S_IFMT), S_ISREG(info.st_mode) ? info.st_size : 0};
    if (S_ISLNK(info.st_mode))
        found.target = fs::read_symlink(path).string();
    return found;
}

// Where `original` is now: at its place, or set aside beside it.
std::optional<fs::path> whereNow(const fs::path& path, const Identity& original)
{
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
        if (identity(entry.path()) == original)
            return entry.path();
    return std::nullopt;
}

struct Answer {
    std::optional<quenmar::ControlResponse> response;
    Clock::duration took{};
};

class OutsideFiles : public ::testing::TestWithParam<std::tuple<OutsideFile, Kind>> {
protected:
    const OutsideFile& file() const { return std::get<0>(GetParam()); }
    const Kind& kind() const { return std::get<1>(GetParam()); }
    fs::path socket() const { return home.dataFolder() / "quenmar.sock"; }

    // One request at the socket, timed from connecting to the reply's end.
    Answer ask(std::vector<std::string> words) const
    {
        for (std::string& word : words)
            if (word == "@project")
                word = project.string();
        const auto began = Clock::now();
        const int fd = quenmar::test::connectUnixSocket(socket().string());
        const timeval limit{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        quenmar::writeControlLine(fd, quenmar::ControlRequest{words, project.string()}.encode());
        const auto line = quenmar::readControlLine(fd);
        ::close(fd);
        Answer answer{std::nullopt, Clock::now() - began};
        if (line)
            if (auto decoded = quenmar::ControlResponse::decode(*line))
                answer.response = *decoded;
        return answer;
    }

    TempHome home;
    quenmar::test::SessionBus bus{home.root()};
    fs::path project = home.root() / "projekt";
};

TEST_P(OutsideFiles, TheApplicationAnswersAndLeavesTheFileAsItWas)
{
    fs::create_directories(project);
    writeSettings(home);
    const fs::path path = file().path(home);
    fs::create_directories(path.parent_path());
    if (file().around)
        file().around(home);
    kind().make(path);
    const std::optional<Identity> original = identity(path);
    ASSERT_TRUE(original);

    const auto began = Clock::now();
    AppProcess app({}, home.root() / "app.log");
    ASSERT_TRUE(quenmar::test::waitUntil(
        [&] {
            const Answer listed = fs::exists(socket()) ? ask({"ls"}) : Answer{};
            return listed.response && listed.response->status == 0;
        },
        60s))
        << app.output();
    const auto ready = Clock::now() - began;

    Answer command{quenmar::ControlResponse::ok(""), {}};
    if (!file().command.empty()) {
        command = ask(file().command);
        ASSERT_TRUE(command.response) << app.output();
        EXPECT_EQ(command.response->status, 0) << command.response->standardError;
        EXPECT_NE(command.response->standardOutput.find(file().answer), std::string::npos)
            << command.response->standardOutput;
    }
    Clock::duration slowest{};
    for (int i = 0; i < 5; ++i) {
        const Answer listed = ask({"ls"});
        ASSERT_TRUE(listed.response) << app.output();
        slowest = std::max(slowest, listed.took);
    }
    const auto peak = quenmar::test::PeakMemory::since(std::to_string(app.pid()));
    const auto asked = Clock::now();
    app.signal(SIGTERM);
    ASSERT_EQ(app.waitForExit(30s), 0) << app.output();
    const auto quitting = Clock::now() - asked;

    std::cout << "ready after " << ms(ready) << " ms, command " << ms(command.took) << " ms, slowest ls "
              << ms(slowest) << " ms, quit " << ms(quitting) << " ms, peak " << (peak >> 20) << " MiB\n";
    // The start of a whole application is the load's as much as ours: the
    // faults were a start that never ended.
    EXPECT_LT(ready, 20s);
    EXPECT_LT(command.took, 2s);
    EXPECT_LT(slowest, 1s);
    EXPECT_LT(quitting, 5s);
    EXPECT_LT(peak, 200 << 20);

    const std::string name = path.filename().string();
    std::istringstream output(app.output());
    bool named = false;
    for (std::string line; std::getline(output, line);)
        named = named || (line.find(name) != std::string::npos && line.find(kind().reason) != std::string::npos);
    EXPECT_TRUE(named) << app.output();
    const std::optional<fs::path> now = whereNow(path, *original);
    ASSERT_TRUE(now) << "the file is gone or changed";
    if (kind().name == std::string("Folder")) {
        EXPECT_TRUE(fs::is_directory(*now / "inside"));
        EXPECT_EQ(std::distance(fs::directory_iterator(*now), fs::directory_iterator()), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, OutsideFiles, ::testing::Combine(::testing::ValuesIn(files), ::testing::ValuesIn(kinds)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

}  // namespace
