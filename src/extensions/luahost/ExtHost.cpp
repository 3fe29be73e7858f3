/*
 * Runs one Lua state as a process between an application and its extension. A detached thread
 * reads standard input and posts each line to the main queue, whose tasks enter Lua. What Lua
 * sends comes back through handleExtensionOp, which either starts a host operation or forwards the
 * text on the protocol descriptor. The setup order in extHostMain matters: descriptors first, then
 * services, Lua, prelude, reader thread and finally the queue.
 */
#include "ExtHost.h"

#include "HostOperations.h"
#include "MainQueue.h"
#include "luahost.h"

#include "core/DesktopLoader.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace quenmar {

namespace {

constexpr uint64_t memoryLimit = 64ull << 20;
constexpr size_t errorBufferSize = 8192;

// Process-wide, never destroyed: threads may still use them while the
// process exits.
struct Host {
    int protocolFd = -1;
    lua_State* lua = nullptr;
    MainQueue queue;
    std::mutex writeLock;
};

Host& host()
{
    static Host* instance = new Host;
    return *instance;
}

// Repeats after short writes and interrupted calls. Any other failure drops the rest silently;
// with SIGPIPE ignored, a closed pipe ends up here too.
void writeAll(int fd, const char* bytes, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

void writeDiagnostic(const std::string& text)
{
    const std::string line = text + "\n";
    writeAll(STDERR_FILENO, line.data(), line.size());
}

[[noreturn]] void failHost(const std::string& message)
{
    writeDiagnostic("ext-host: " + message);
    std::exit(1);
}

void killDescendants()
{
    endPrograms();
}

using LuaEntry = int (*)(lua_State*, const char*, char*, size_t);

// The entry returns 0 for success and otherwise leaves its message in the buffer. The buffer
// starts as zeros, so a failure without a message gives an empty string rather than nothing.
std::optional<std::string> callLuaHost(lua_State* lua, const std::string& text, LuaEntry entry)
{
    std::vector<char> buffer(errorBufferSize, '\0');
    if (entry(lua, text.c_str(), buffer.data(), buffer.size()) == 0)
        return std::nullopt;
    return std::string(buffer.data());
}

void forwardLine(const char* bytes, size_t length)
{
    std::string line(bytes, length);
    line.push_back('\n');
    // The line feed is already part of the string and the lock covers the whole write, so lines
    // from different threads cannot mix.
    std::lock_guard lock(host().writeLock);
    writeAll(host().protocolFd, line.data(), line.size());
}

void dispatchLine(const std::string& text)
{
    if (!host().lua)
        return;
    if (const auto error = callLuaHost(host().lua, text, luahost_dispatch))
        writeDiagnostic(*error);
}

void handleExtensionOp(const char* bytes, size_t length)
{
    if (length == 0)
        return;
    // Text that is no host operation belongs to the application and is passed on unchanged.
    if (!startHostOperation(std::string_view(bytes, length)))
        forwardLine(bytes, length);
}

void readInputLines()
{
    std::string pending;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pending.append(chunk, static_cast<size_t>(n));
        size_t start = 0;
        for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string line = pending.substr(start, end - start);
            if (line.ends_with('\r'))
                line.pop_back();
            // Posted rather than dispatched here, because the Lua state is used from the thread
            // that runs the queue.
            host().queue.post([line = std::move(line)] { dispatchLine(line); });
        }
        // Keeps the unfinished line for the next read.
        pending.erase(0, start);
    }
    // The end of input ends the host here rather than racing the main
    // thread through exit's handlers.
    killDescendants();
    ::_exit(0);
}

}  // namespace

std::string preludePath()
{
    const std::string folder = DesktopLoader::executableFolder();
    const auto found = DesktopLoader::findResource("prelude.lua", folder);
    // None found: the build tree's place, which the host reports as missing.
    return found ? found->string() : folder + "/resources/prelude.lua";
}

void extHostMain()
{
    Host& state = host();
    // The protocol moves to a descriptor of its own before standard output is redirected.
    // Close-on-exec keeps programs started later from inheriting it and writing into the protocol.
    state.protocolFd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    // Lua's print now reaches standard error; a line at a time, so nothing
    // waits in a buffer when the host ends.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ::signal(SIGPIPE, SIG_IGN);
    // Covers exits through std::exit, as in failHost. The reader thread leaves by _exit, which
    // runs no such handlers, and so ends the programs itself.
    std::atexit(killDescendants);
    initializeHostOperations(HostServices{
        [](std::function<void()> task) { host().queue.post(std::move(task)); },
        [](std::chrono::steady_clock::duration delay, std::function<void()> task) {
            host().queue.postAfter(delay, std::move(task));
        },
        dispatchLine});

    lua_State* lua = luahost_newstate(memoryLimit);
    if (!lua)
        failHost("Lua startet nicht");
    state.lua = lua;
    // Set before the prelude runs, so that whatever it sends while loading already has a receiver.
    luahost_set_send_callback(handleExtensionOp);

    const std::string prelude = preludePath();
    if (::access(prelude.c_str(), R_OK) != 0)
        failHost("prelude.lua fehlt");
    if (const auto error = callLuaHost(lua, prelude, luahost_run_file))
        failHost(*error);

    // Input is read only once the prelude has run, so no line can meet a Lua state without it.
    try {
        std::thread(readInputLines).detach();
    } catch (const std::system_error& error) {
        failHost(std::string("kein Thread frei: ") + error.what());
    }
    state.queue.run();
}

}  // namespace quenmar
