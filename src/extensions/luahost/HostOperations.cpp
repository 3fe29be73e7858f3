/*
 * Carries out the operations Lua requests without holding up the main thread. startHostOperation
 * checks a request and hands it to the function for its kind; programs and HTTP requests run in
 * their slots, timers wait in the main queue. Finished work comes back through deliverResult,
 * which posts the answer to the main queue for dispatch to Lua. The count in ResultQueue links
 * both sides: worker threads wait while it is high, the main thread drops instead.
 * initializeHostOperations has to run before the first operation.
 */
#include "HostOperations.h"

#include "HttpRequest.h"
#include "OperationSlots.h"
#include "SystemOperation.h"

#include "core/ProcessTree.h"
#include "core/ProgramRunner.h"
#include "core/SystemErrorText.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace quenmar {

namespace {

using json = nlohmann::json;

constexpr double defaultExecTimeout = 30;
// What one extension may hold in the host beyond its Lua memory.
constexpr std::size_t concurrentOperations = 16;
constexpr std::size_t waitingOperations = 1024;
constexpr std::size_t pendingTimerLimit = 10000;
// Results of finished operations wait for Lua here; past this many a
// finished operation waits, and with it its slot.
constexpr std::size_t queuedResultRoom = 64;
// Results made on the main thread cannot wait; past this many they are
// dropped.
constexpr std::size_t queuedResultLimit = 10000;
// How often ended orphans of programs are reaped.
constexpr auto orphanSweep = std::chrono::seconds(2);

// One gate for all programs started here, so that endPrograms can reach them together.
StartGate& startGate()
{
    static auto* gate = new StartGate;
    return *gate;
}

// Process-wide and never destroyed: their threads may outlive main.
OperationSlots& programSlots()
{
    static auto* slots = new OperationSlots(concurrentOperations, waitingOperations);
    return *slots;
}

// Separate from the program slots, so long-running programs cannot use up the room for requests.
// Work given to runOffMainThread shares these slots with HTTP.
OperationSlots& requestSlots()
{
    static auto* slots = new OperationSlots(concurrentOperations, waitingOperations);
    return *slots;
}

// Tracks results that are posted but not yet taken up by the main thread. lock guards queued and
// dropReported; mainThread is set once during initialization, before results arrive.
struct ResultQueue {
    std::mutex lock;
    std::condition_variable room;
    std::size_t queued = 0;
    std::thread::id mainThread;
    bool dropReported = false;
};

ResultQueue& resultQueue()
{
    static auto* queue = new ResultQueue;
    return *queue;
}

std::atomic<std::size_t>& pendingTimers()
{
    static auto* count = new std::atomic<std::size_t>(0);
    return *count;
}

void writeDiagnostic(const std::string& text)
{
    const std::string line = "ext-host: " + text + "\n";
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, line.data(), line.size());
}

HostServices& services()
{
    static HostServices* instance = new HostServices;
    return *instance;
}

// Accepts a float that holds a whole number, so 3.0 gives 3 while 3.5 gives nothing. The bound of
// 9.2e18 lies just below the largest 64-bit value, about 9.22e18, which keeps the cast defined;
// infinity fails it as well.
std::optional<std::int64_t> wholeNumber(const json& value)
{
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (!value.is_number_float())
        return std::nullopt;
    const double x = value.get<double>();
    if (std::trunc(x) != x || !(std::fabs(x) < 9.2e18))
        return std::nullopt;
    return static_cast<std::int64_t>(x);
}

// One word that is not a string voids the whole list, so no program starts with arguments missing.
// An empty result stands for every unusable argv.
std::vector<std::string> argvOf(const json& request)
{
    const auto argv = request.find("argv");
    if (argv == request.end() || !argv->is_array())
        return {};
    std::vector<std::string> words;
    for (const json& word : *argv) {
        if (!word.is_string())
            return {};
        words.push_back(word.get<std::string>());
    }
    return words;
}

// Needs a non-empty argv, which runExecOp checks first. With a slash, as in "./tool", the first
// word is the executable and the rest its arguments; without one, env receives all the words.
ProgramRequest execRequest(const json& request)
{
    ProgramRequest program;
    std::vector<std::string> argv = argvOf(request);
    // A plain name is looked up on the search path by env.
    if (argv.front().find('/') != std::string::npos) {
        program.executable = argv.front();
        program.arguments.assign(argv.begin() + 1, argv.end());
    } else {
        program.executable = "/usr/bin/env";
        program.arguments = std::move(argv);
    }
    if (const auto cwd = request.find("cwd"); cwd != request.end() && cwd->is_string())
        program.workingFolder = cwd->get<std::string>();
    const auto timeout = request.find("timeout");
    program.timeLimit = timeout != request.end() && timeout->is_number() ? timeout->get<double>() : defaultExecTimeout;
    program.stderrMode = StderrMode::capture;
    program.gate = &startGate();
    // reapAdoptedOrphans recognises a program by its process group having its own id. Without the
    // group the sweep could take the exit status that runProgram waits for.
    program.ownProcessGroup = true;
    program.outputLimit = hostOperationByteLimit;
    return program;
}

// Gives a program that never ran the form of an ordinary result; 127 is the status shells use for
// a command not found.
json notStarted(const std::string& reason)
{
    return {{"status", 127}, {"stdout", ""}, {"stderr", reason}};
}

void runExecOp(std::int64_t id, const json& request)
{
    if (argvOf(request).empty()) {
        // The extensions' interface promises the system's own words here.
        deliverResult(id, notStarted(std::generic_category().message(ENOENT)));
        return;
    }
    // The request is turned into a ProgramRequest here, on the calling thread, so the work owns
    // everything it needs by the time it runs.
    auto work = [id, program = execRequest(request)] {
        auto output = runProgram(program);
        if (!output) {
            deliverResult(id, notStarted(output.error().message));
            return;
        }
        // Output over the limit is discarded as a whole, and the reason takes its place in both
        // stderr and error.
        if (output->outputTooLong) {
            const std::string reason = "Ausgabe über " + std::to_string(hostOperationByteLimit >> 20) +
                                       " MiB: Programm abgebrochen";
            deliverResult(id, {{"status", 1}, {"stdout", ""}, {"stderr", reason}, {"error", reason}});
            return;
        }
        // A timeout is still followed by the normal result below, with the status and output
        // gathered so far. The diagnostic names the executable but leaves the arguments out.
        if (output->timedOut) {
            const std::string line = program.executable + " <privat>: nach " +
                                     std::to_string(static_cast<long>(program.timeLimit)) + " s abgebrochen\n";
            [[maybe_unused]] auto written = ::write(STDERR_FILENO, line.data(), line.size());
        }
        deliverResult(id, {{"status", output->status},
                           {"stdout", std::move(output->output)},
                           {"stderr", std::move(output->errorOutput)}});
    };
    // A refused program is answered too, so Lua is not left waiting for that id.
    programSlots().submit({std::move(work), [id](const std::string& reason) { deliverResult(id, notStarted(reason)); }});
}

void runHttpOp(std::int64_t id, const json& request)
{
    requestSlots().submit({[id, request] { deliverResult(id, performHttpRequest(request)); },
                           [id](const std::string& reason) { deliverResult(id, httpFailure(reason)); }});
}

// A missing or non-numeric "after" counts as 0, and so does a negative one: the event then comes
// through the queue as soon as possible, not from within this call.
void startTimer(std::int64_t id, const json& request)
{
    double after = 0;
    if (const auto given = request.find("after"); given != request.end() && given->is_number())
        after = std::max(given->get<double>(), 0.0);
    // The cap of 1e9 seconds keeps the conversion in range: in nanoseconds it is 1e18, which fits
    // 64 bits.
    const auto delay = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::min(after, 1e9)));
    // fetch_add returns the count before this timer, so with 10000 pending the next one sees
    // 10000, takes its own count back and is dropped. Only the first drop is reported.
    if (pendingTimers().fetch_add(1) >= pendingTimerLimit) {
        pendingTimers().fetch_sub(1);
        static std::atomic<bool> reported = false;
        if (!reported.exchange(true))
            writeDiagnostic("zu viele Zeitgeber (höchstens " + std::to_string(pendingTimerLimit) +
                            "), weitere verworfen");
        return;
    }
    const std::string event = R"({"t":"timer","id":)" + std::to_string(id) + "}";
    // The count is released before dispatch, so a handler that starts its next timer finds this
    // place free.
    services().postAfter(delay, [event] {
        pendingTimers().fetch_sub(1);
        services().dispatch(event);
    });
}

// A program may leave a process behind that escapes its group (a daemon
// that calls setsid). As a subreaper the host becomes the parent of every
// such orphan, so it stays in the host's tree and ends with it. Those that
// end before are reaped here; a child in a group of its own within the
// host's session is a program the runner waits on, and its own to reap.
void reapAdoptedOrphans()
{
    const pid_t ownSession = ::getsid(0);
    for (const int pid : childProcessIds(::getpid())) {
        if (::getsid(pid) == ownSession && ::getpgid(pid) == pid)
            continue;
        // WNOHANG leaves a running orphan alone, so the sweep does not block on it.
        siginfo_t info{};
        ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG);
    }
}

void adoptOrphans()
{
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        writeDiagnostic("verwaiste Prozesse von Programmen bleiben nicht beim Host: " + systemErrorText(errno));
        return;
    }
    // The thread runs for the life of the process and is never joined, hence detached.
    try {
        std::thread([] {
            for (;;) {
                std::this_thread::sleep_for(orphanSweep);
                reapAdoptedOrphans();
            }
        }).detach();
    } catch (const std::system_error&) {
        // Without the sweep, ended orphans wait as zombies for the host's end.
    }
}

}  // namespace

// Call this on the thread that runs the main queue: its id is recorded here, and deliverResult
// decides by it whether it may wait.
void initializeHostOperations(HostServices given)
{
    services() = std::move(given);
    resultQueue().mainThread = std::this_thread::get_id();
    initializeHttp();
    adoptOrphans();
}

// Adds the type and id to the members and posts the text, so an exec answer carries "t", "id",
// "status", "stdout" and "stderr". Callable from any thread; on a worker thread it can block until
// the main thread has caught up.
void deliverResult(std::int64_t id, json members)
{
    members["t"] = "result";
    members["id"] = id;
    // Invalid UTF-8 in program output or a body is replaced, not refused.
    std::string text = members.dump(-1, ' ', false, json::error_handler_t::replace);
    ResultQueue& queue = resultQueue();
    {
        std::unique_lock guard(queue.lock);
        // The tasks that lower the count run on the main thread, so waiting here would block it
        // for good. That is why it has the higher limit and drops beyond it.
        if (std::this_thread::get_id() == queue.mainThread) {
            if (queue.queued >= queuedResultLimit) {
                if (!std::exchange(queue.dropReported, true))
                    writeDiagnostic("zu viele Ergebnisse warten (höchstens " + std::to_string(queuedResultLimit) +
                                    "), weitere verworfen");
                return;
            }
        } else {
            queue.room.wait(guard, [&queue] { return queue.queued < queuedResultRoom; });
        }
        ++queue.queued;
    }
    services().post([text = std::move(text)] {
        {
            // The place is given back before dispatch, since Lua may cause further results while
            // handling this one. The lock is released first because deliverResult takes it again.
            std::lock_guard guard(resultQueue().lock);
            --resultQueue().queued;
        }
        resultQueue().room.notify_all();
        services().dispatch(text);
    });
}

// The gate closes before the groups are killed, so that no program starts behind the kill. The
// walk over the process tree then covers descendants that left their group, adopted orphans
// included.
void endPrograms()
{
    startGate().close();
    startGate().killGroups();
    killProcessTree(::getpid());
}

void runOffMainThread(std::function<void()> work, std::function<void(const std::string&)> refuse)
{
    requestSlots().submit({std::move(work), std::move(refuse)});
}

void postToMainQueueAfter(std::chrono::steady_clock::duration delay, std::function<void()> task)
{
    services().postAfter(delay, std::move(task));
}

// Returns false for anything that is not a complete host operation: invalid JSON, a missing or
// fractional id, an unknown type. The caller then forwards the text to the application. True means
// the operation was taken on, not that it succeeded.
bool startHostOperation(std::string_view text)
{
    // With exceptions turned off, a parse error yields a discarded value, which is no object and
    // fails the next test.
    const json request = json::parse(text, nullptr, false);
    if (!request.is_object())
        return false;
    const auto id = request.find("id");
    const auto kind = request.find("t");
    if (id == request.end() || kind == request.end() || !kind->is_string())
        return false;
    const auto number = wholeNumber(*id);
    if (!number)
        return false;
    const std::string& name = kind->get_ref<const std::string&>();
    if (name == "exec")
        runExecOp(*number, request);
    else if (name == "http")
        runHttpOp(*number, request);
    else if (name == "timer")
        startTimer(*number, request);
    else if (name == "system")
        runSystemOp(*number, request);
    else
        return false;
    return true;
}

}  // namespace quenmar
