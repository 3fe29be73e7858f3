/*
 * Runs the command-line side of the application: it sends words over a Unix socket and prints the
 * reply. runCommandLineClient splits the work between runHookCommand, which reads an event from
 * standard input and stays quiet about delivery, and runControlCommand, which may start the
 * application and wait for it. Both build a ControlRequest with requestFor and pass it to
 * sendControlRequest, whose result has three outcomes: an error, nobody listening, or a decoded
 * reply. The decision to start an application rests on telling the first two apart.
 */
#include "core/CommandLineClient.h"

#include "core/ControlLine.h"
#include "core/ControlParser.h"
#include "core/ControlSocket.h"
#include "core/HelpText.h"
#include "core/HookMapping.h"
#include "core/InstanceLock.h"
#include "core/Profile.h"
#include "core/QuitMarker.h"
#include "core/Relaunch.h"
#include "core/SystemErrorText.h"
#include "core/VisibleControls.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <new>
#include <thread>

extern char** environ;

namespace quenmar {

namespace {

// A variable that is set but empty comes back as an empty string, not as absent. The name is
// copied because getenv needs a terminating NUL, which a string_view does not promise.
std::optional<std::string> environmentValue(std::string_view name)
{
    const char* value = std::getenv(std::string(name).c_str());
    if (!value)
        return std::nullopt;
    return std::string(value);
}

std::string currentFolder()
{
    std::error_code error;
    // The error_code overload keeps a deleted working folder from throwing; the request then
    // carries an empty folder.
    const auto folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
}

void writeAll(std::FILE* stream, std::string_view text)
{
    if (!text.empty())
        std::fwrite(text.data(), 1, text.size(), stream);
    // Flushing at once keeps the order of output when stdout and stderr go to the same place.
    std::fflush(stream);
}

// Everything the client prints may repeat a title or a name, so no control
// character reaches the caller's terminal raw.
void writeText(std::FILE* stream, std::string_view text)
{
    writeAll(stream, visibleControlsKeepingLines(text));
}

int fail(std::string_view message)
{
    writeText(stderr, "quenmar: " + std::string(message) + "\n");
    return 1;
}

// Closes the descriptor on every way out.
class Socket {
public:
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Copying is ruled out because two owners would close the same descriptor twice, and the
    // second close could hit one opened since.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Splits the limit into seconds and microseconds: 1500 ms becomes 1 s and 500000 µs. A limit of
// zero would mean waiting without end, so runHookCommand returns before it would pass one.
void setTimeLimit(int fd, int option, std::chrono::milliseconds limit)
{
    timeval value{};
    value.tv_sec = static_cast<time_t>(limit.count() / 1000);
    value.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, option, &value, sizeof value);
}

// Rounds up so that 0.4 ms left waits 1 ms instead of counting as expired. Negative values become
// 0, because poll takes a negative timeout as endless.
int milliseconds(std::chrono::steady_clock::duration duration)
{
    return static_cast<int>(std::max<std::int64_t>(
        0, std::chrono::ceil<std::chrono::milliseconds>(duration).count()));
}

std::map<std::string, std::string> processEnvironment()
{
    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        // Splits at the first "=", so values may hold more of them. emplace keeps the first entry
        // when a name occurs twice.
        if (const auto equals = text.find('='); equals != std::string_view::npos)
            environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return environment;
}

std::string socketPath()
{
    if (auto path = environmentValue(CommandLineClient::socketVariable))
        return *path;
    // The folder is only looked at here, never created: creating it is the
    // application's business.
    return (Profile::current().dataFolder() / CommandLineClient::socketFileName).string();
}

ControlRequest requestFor(std::span<const std::string> words)
{
    return ControlRequest{std::vector<std::string>(words.begin(), words.end()), currentFolder(),
                          environmentValue(CommandLineClient::callerVariable)};
}

}  // namespace

std::expected<std::string, std::string> readHookInput(int fd, std::size_t limit, std::chrono::milliseconds time)
{
    // One deadline covers the whole input; a fixed timeout per poll would start afresh with every
    // small piece that arrives.
    const auto deadline = std::chrono::steady_clock::now() + time;
    std::string text;
    char buffer[65536];
    for (;;) {
        pollfd input{fd, POLLIN, 0};
        const int ready = ::poll(&input, 1, milliseconds(deadline - std::chrono::steady_clock::now()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return std::unexpected("Hook-Eingabe nicht innerhalb von " + std::to_string(time.count() / 1000) +
                                   " s vollständig, nichts gemeldet");
        // A failed poll skips the read and becomes -1, so its errno reaches the same error branch
        // as a failed read.
        const ssize_t count = ready < 0 ? -1 : ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::unexpected("Hook-Eingabe nicht lesbar (" + systemErrorText(errno) + "), nichts gemeldet");
        // Only the end of the input completes the text, so the writer has to close its side before
        // the deadline.
        if (count == 0)
            return text;
        // Checked before appending, so the text never grows past the limit; input of exactly the
        // limit is accepted.
        if (text.size() + static_cast<std::size_t>(count) > limit)
            return std::unexpected("Hook-Eingabe größer als " + std::to_string(limit >> 20) +
                                   " MiB, nichts gemeldet");
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

ControlResult<std::optional<ControlResponse>> sendControlRequest(const ControlRequest& request,
                                                                 const std::string& socketPath,
                                                                 std::chrono::milliseconds receiveLimit)
{
    const auto address = makeSocketAddress(socketPath);
    if (!address)
        return std::unexpected(address.error());
    const Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0)
        return controlFailure("socket: " + systemErrorText(errno));
    setTimeLimit(socket.fd(), SO_RCVTIMEO, receiveLimit);
    // Also bounds connecting while the application's backlog is full.
    setTimeLimit(socket.fd(), SO_SNDTIMEO, receiveLimit);
    // connect sets errno, which is copied below before the message is built, since those calls may
    // change it. The number also travels in the ControlError, where isBusyApplication reads it.
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        // Only these mean that nobody listens. Anything else (a socket this
        // user may not open, say) must not lead to starting an application.
        if (errno == ECONNREFUSED || errno == ENOENT)
            return std::optional<ControlResponse>();
        const int error = errno;
        return std::unexpected(ControlError{
            "Keine Verbindung zu " + socketPath + ": " + systemErrorText(error) + ". Quenmar wird nicht gestartet.",
            error});
    }

    // Shutting down only the sending half marks the end of the request for the other side, while
    // the reply can still come in.
    writeControlLine(socket.fd(), request.encode());
    ::shutdown(socket.fd(), SHUT_WR);
    const auto line = readControlReply(socket.fd());
    if (!line)
        return std::unexpected(line.error());
    auto reply = ControlResponse::decode(*line);
    if (!reply)
        return std::unexpected(reply.error());
    return std::optional<ControlResponse>(std::move(*reply));
}

// These connect errors are taken as passing. As connecting failed, the request was not delivered,
// so sending it again cannot run it twice.
bool isBusyApplication(const ControlError& error)
{
    return error.connectError == EAGAIN || error.connectError == EWOULDBLOCK || error.connectError == ETIMEDOUT ||
           error.connectError == EINTR;
}

ControlResult<std::optional<ControlResponse>> waitForApplication(
    std::optional<ControlResponse> reply, const ControlRequest& request, const std::string& socketPath,
    const Clock& clock, const std::function<void(std::chrono::milliseconds)>& sleep)
{
    const auto deadline = clock.monotonic() + CommandLineClient::waitingLimit;
    // A final reply skips the loop. An empty one, or one with the starting status, is asked for
    // again after a pause, and the last state is returned even if still unfinished.
    while (!reply || reply->status == ControlResponse::statusStarting) {
        // The deadline is tested between attempts only, so an attempt already under way can run
        // beyond it.
        if (clock.monotonic() >= deadline)
            break;
        sleep(CommandLineClient::retryInterval);
        auto next = sendControlRequest(request, socketPath, CommandLineClient::waitingLimit);
        if (!next)
            return std::unexpected(next.error());
        reply = std::move(*next);
    }
    return reply;
}

bool quitMarkerBlocksStart(const std::optional<std::string>& profileName, const std::filesystem::path& dataFolder,
                           std::chrono::system_clock::time_point now)
{
    // A temporary profile starts regardless of the marker. Without a profile name the comparison
    // is false and the marker decides.
    if (profileName == Profile::temporaryName)
        return false;
    return quitMarkerIsRecent(dataFolder, now);
}

std::vector<std::string> launchCommand(const std::string& executable, const std::optional<std::string>& profileName)
{
    std::vector<std::string> argv{executable};
    if (profileName) {
        argv.push_back("--profile");
        argv.push_back(*profileName);
    }
    return argv;
}

void launchApplication()
{
    writeAll(stderr, "quenmar: starte Quenmar …\n");
    const std::string executable = ownExecutable();
    // With no path to its own program nothing is started; the caller still waits and then reports
    // that no answer came.
    if (executable.empty())
        return;
    // Quiet: a client run inside `$(…)` would otherwise wait for the
    // application to quit.
    handOff(launchCommand(executable, launchProfileName()), true);
}

int runHookCommand(std::span<const std::string> words)
{
    // Wrong usage is the one case here that returns 1; the later returns give 0, even when nothing
    // was delivered.
    if (words.size() != 2 || words[0] != "hook" || words[1] != "claude")
        return fail(CommandLineClient::hookUsage);
    const auto path = environmentValue(CommandLineClient::socketVariable);
    // Tested before standard input is touched, so a session outside the application does not wait
    // for input.
    if (!path)
        return 0;
    const auto input = readHookInput(STDIN_FILENO, CommandLineClient::hookInputLimit, CommandLineClient::hookInputTime);
    if (!input) {
        writeText(stderr, "quenmar: " + input.error() + "\n");
        return 0;
    }
    if (input->empty())
        return 0;
    if (const auto refused = hookDocumentRefusal(*input)) {
        writeText(stderr, "quenmar: " + *refused + "\n");
        return 0;
    }
    const auto home = environmentValue("HOME");
    // The event becomes the words of an ordinary control request; no words means there is nothing
    // to report.
    const auto status = hookEventToStatus(*input, processEnvironment(), home.value_or(""));
    if (!status)
        return 0;
    // Whatever comes back is of no interest to Claude Code; only a request
    // that never got into the socket is worth another try.
    const ControlRequest request = requestFor(*status);
    // Counted from here, so time spent reading the input does not shorten the time for sending.
    const auto deadline = std::chrono::steady_clock::now() + CommandLineClient::hookReceiveLimit;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero())
            return 0;
        // The remaining time is the limit for this attempt, so later attempts get less.
        const auto sent = sendControlRequest(request, *path, left);
        // Any success ends the loop, including the empty result that says nobody listens.
        if (sent || !isBusyApplication(sent.error()))
            return 0;
        std::this_thread::sleep_for(std::min(left, CommandLineClient::hookRetryPause));
    }
}

namespace {

int runControlCommand(std::span<const std::string> words)
{
    // Parsing here lets a mistyped command fail, and help print, without a socket or a running
    // application.
    const auto command = parseControlCommand(words);
    if (!command)
        return fail(command.error().message);
    if (command->is<ControlCommand::Help>()) {
        writeAll(stdout, std::string(helpText) + "\n");
        return 0;
    }

    const std::string path = socketPath();
    const ControlRequest request = requestFor(words);
    // The application takes no longer request; said here, before anything is
    // sent or started.
    if (request.encode().size() > controlLineLimit)
        return fail(ControlResponse::tooLongText);
    // The socket is tried before the lock is examined, because a reply settles the matter whatever
    // the lock says.
    auto reply = sendControlRequest(request, path, CommandLineClient::waitingLimit);
    if (!reply)
        return fail(reply.error().message);

    const std::filesystem::path dataFolder = Profile::current().dataFolder();
    const auto instance = findRunningInstance(dataFolder);
    // Without a reply and without a readable lock, a running application cannot be ruled out, so
    // none is started. With a reply in hand the failed lookup does not matter.
    if (!*reply && !instance)
        return fail((dataFolder / InstanceLock::fileName).string() + " kann nicht gelesen werden (" +
                    systemErrorText(instance.error().value()) + "), ob Quenmar auf " + path +
                    " läuft, bleibt offen. Quenmar wird nicht gestartet.");
    const bool running = instance && instance->has_value();
    // Starting needs both signs of absence: nobody on the socket and no instance found. A running
    // instance that does not answer is only waited for.
    if (!*reply && !running) {
        if (quitMarkerBlocksStart(launchProfileName(), dataFolder, Clock::system().now()))
            return fail("Quenmar wurde gerade beendet und startet nicht von selbst neu. Von Hand öffnen, dann geht es "
                        "wieder.");
        launchApplication();
    }

    // Serves three cases: a final reply passes straight through, a starting application is asked
    // again, and one just launched gets time to open its socket.
    const auto last = waitForApplication(std::move(*reply), request, path, Clock::system(),
                                         [](std::chrono::milliseconds interval) { std::this_thread::sleep_for(interval); });
    if (!last)
        return fail(last.error().message);
    if (*last && (*last)->status != ControlResponse::statusStarting) {
        writeText(stdout, (*last)->standardOutput);
        writeText(stderr, (*last)->standardError);
        // The application's status becomes the exit code of the client.
        return (*last)->status;
    }
    // running was determined before the wait, so it separates an instance that was already there
    // from one launched just now.
    if (running)
        return fail("Quenmar läuft, lauscht aber nicht auf " + path + ". Alte Version? Quenmar neu starten.");
    return fail("Quenmar antwortet nicht (" + path + ")");
}

}  // namespace

// Whatever escapes is said in German; a hook still succeeds, as hooks do.
int runCommandLineClient(std::span<const std::string> words)
{
    // Decided before the try block, so the exit code after an exception is still known: 0 for a
    // hook, 1 otherwise.
    const bool hook = !words.empty() && words.front() == "hook";
    try {
        return hook ? runHookCommand(words) : runControlCommand(words);
    } catch (const std::bad_alloc&) {
        // bad_alloc is caught ahead of its base class. The literal goes directly to writeAll, so
        // no string has to be built when memory has run out.
        writeAll(stderr, "quenmar: nicht genug Arbeitsspeicher\n");
    } catch (const std::exception& error) {
        writeText(stderr, std::string("quenmar: interner Fehler (") + error.what() + ")\n");
    }
    return hook ? 0 : 1;
}

}  // namespace quenmar
