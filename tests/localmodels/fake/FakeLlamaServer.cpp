// A stand-in llama-server for the faults a real one cannot be made to show.
// It must be a compiled program: a script's /proc/<pid>/exe is its
// interpreter. Set by environment:
//   FAKE_LLAMA_RECORD   file that gets "ARG <a>" and "ENV <k=v>" lines at
//                       start, "HEALTH" per health request, "GRANDCHILD <pid>"
//   FAKE_LLAMA_MODE     ""         answer /health with 200
//                       "late"     listen only after FAKE_LLAMA_DELAY_MS
//                       "503"      answer /health with 503 only
//                       "exit"     exit at once
//                       "slowterm" on SIGTERM, end only once FAKE_LLAMA_RELEASE exists
//                       "grandchild" start a child that sleeps, then serve
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace {

volatile sig_atomic_t terminateAsked = 0;

void record(const std::string& line)
{
    const char* path = std::getenv("FAKE_LLAMA_RECORD");
    if (!path)
        return;
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

std::string mode()
{
    const char* value = std::getenv("FAKE_LLAMA_MODE");
    return value ? value : "";
}

bool released()
{
    const char* path = std::getenv("FAKE_LLAMA_RELEASE");
    struct stat info{};
    return path && ::stat(path, &info) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        record(std::string("ARG ") + argv[i]);
    for (char** variable = environ; *variable; ++variable)
        record(std::string("ENV ") + *variable);
    if (mode() == "exit")
        return 1;
    if (mode() == "slowterm") {
        struct sigaction action{};
        action.sa_handler = [](int) { terminateAsked = 1; };
        ::sigaction(SIGTERM, &action, nullptr);
    }
    if (mode() == "grandchild") {
        const pid_t child = ::fork();
        if (child == 0) {
            for (;;)
                ::pause();
        }
        record("GRANDCHILD " + std::to_string(child));
    }
    if (mode() == "late") {
        const char* delay = std::getenv("FAKE_LLAMA_DELAY_MS");
        ::usleep(static_cast<useconds_t>((delay ? std::atoi(delay) : 500) * 1000));
    }
    int port = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0)
            port = std::atoi(argv[i + 1]);
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0)
        return 2;
    for (;;) {
        if (terminateAsked) {
            while (!released())
                ::usleep(10'000);
            return 0;
        }
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::read(connection, buffer, sizeof buffer);
            if (got <= 0)
                break;
            request.append(buffer, static_cast<size_t>(got));
        }
        const bool health = request.rfind("GET /health", 0) == 0;
        if (health)
            record("HEALTH");
        const char* status = !health ? "404 Not Found" : mode() == "503" ? "503 Service Unavailable" : "200 OK";
        const std::string body = health && mode() != "503" ? R"({"status":"ok"})" : R"({"error":"no"})";
        const std::string reply = std::string("HTTP/1.1 ") + status + "\r\nContent-Type: application/json\r\n" +
                                  "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                                  body;
        (void)!::write(connection, reply.data(), reply.size());
        ::close(connection);
    }
}
