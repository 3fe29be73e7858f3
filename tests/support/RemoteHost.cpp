/*
 * Runs an ssh server on the loopback address with keys and configuration made fresh in one folder,
 * and checks by a real login that it works. The constructor goes in order: keys, server and client
 * configuration, wrapper script, sshd, then login attempts until one succeeds. A failed key or
 * login ends up in `m_problem` instead of an exception, so a test asks for it before using the
 * host. The tmux calls and the ssh sessions share one server through the same socket folder.
 */
#include "support/RemoteHost.h"

#include "support/Fixtures.h"

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>

using namespace std::chrono_literals;

namespace quenmar::test {

namespace {

// Binding to port 0 lets the kernel pick an unused port, and getsockname reads the choice back.
// The socket is closed again so that sshd can bind the number itself.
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

}  // namespace

RemoteHost::RemoteHost(const std::filesystem::path& folder) : m_folder(folder)
{
    std::filesystem::create_directories(folder);
    // host_key identifies the server; client_key is the one it lets in.
    for (const char* key : {"host_key", "client_key"}) {
        if (runChild({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", (folder / key).string()}, 10s)
                .exitStatus != 0) {
            m_problem = "ssh-keygen failed";
            return;
        }
    }
    // The client's public key is the whole list of accepted keys.
    std::filesystem::copy_file(folder / "client_key.pub", folder / "authorized_keys");
    // Set after the keys exist: the destructor takes an empty path to mean that no tmux server can
    // have been started.
    m_tmuxFolder = folder / "tmux";
    std::filesystem::create_directories(m_tmuxFolder);
    std::filesystem::permissions(m_tmuxFolder, std::filesystem::perms::owner_all);
    const int port = freePort();
    const std::string user = ::getpwuid(::getuid())->pw_name;
    // StrictModes is off because sshd would otherwise refuse keys for the owner and modes of the
    // folders above them, which the test's location decides.
    writeFile(folder / "sshd_config",
              "ListenAddress 127.0.0.1\nPort " + std::to_string(port) + "\nHostKey " + (folder / "host_key").string() +
                  "\nAuthorizedKeysFile " + (folder / "authorized_keys").string() +
                  "\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                  "UsePAM no\nStrictModes no\nPidFile none\nPermitRootLogin prohibit-password\n"
                  "SetEnv TMUX_TMPDIR=" +
                  m_tmuxFolder.string() + "\n");
    const std::filesystem::path config = folder / "config";
    // The host key is new for each object, so it is neither checked nor remembered: known hosts go
    // to /dev/null.
    writeFile(config, std::string("Host ") + name + "\n  HostName 127.0.0.1\n  Port " + std::to_string(port) +
                          "\n  User " + user + "\n  IdentityFile " + (folder / "client_key").string() +
                          "\n  IdentitiesOnly yes\n  UserKnownHostsFile /dev/null\n"
                          "  StrictHostKeyChecking no\n  LogLevel ERROR\n");
    m_ssh = folder / "ssh";
    // The line is written before ssh starts, so failed connections count too. exec puts ssh in the
    // shell's place, and its exit status reaches the caller directly.
    writeFile(m_ssh, "#!/bin/sh\necho run >> " + (folder / "ssh-runs").string() + "\nexec /usr/bin/ssh -F " +
                         config.string() + " \"$@\"\n");
    std::filesystem::permissions(m_ssh, std::filesystem::perms::owner_all);

    if (::getuid() == 0)
        std::filesystem::create_directories("/run/sshd");  // sshd's privilege separation folder
    m_sshd = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"/usr/sbin/sshd", "-D", "-e", "-f", (folder / "sshd_config").string()});
    const bool accepted = waitUntil(
        [&] {
            // Calls ssh itself, not the wrapper, so these attempts leave `sshRuns` at zero.
            // BatchMode makes a refused login fail at once where it would ask for a password.
            if (runChild({"/usr/bin/ssh", "-F", config.string(), "-o", "BatchMode=yes", "--", name, "true"}, 10s)
                    .exitStatus == 0)
                return true;
            ::usleep(200'000);  // sshd may still be starting
            return false;
        },
        40s);
    if (!accepted)
        m_problem = "sshd did not accept the test key";
}

RemoteHost::~RemoteHost()
{
    if (!m_tmuxFolder.empty())
        tmux({"kill-server"});
}

int RemoteHost::sshRuns() const
{
    // Before the first run there is no file, and the count is 0.
    std::ifstream runs(m_folder / "ssh-runs");
    return int(std::count(std::istreambuf_iterator<char>(runs), std::istreambuf_iterator<char>(), '\n'));
}

ChildResult RemoteHost::tmux(const std::vector<std::string>& arguments) const
{
    // The same TMUX_TMPDIR that sshd_config sets for sessions, so both reach one tmux server.
    std::vector<std::string> argv{"/usr/bin/env", "TMUX_TMPDIR=" + m_tmuxFolder.string(), "/usr/bin/tmux"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runChild(argv, 10s);
}

}  // namespace quenmar::test
