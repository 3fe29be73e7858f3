/*
 * Starts a private dbus-daemon, points the process's environment at it and puts the old address
 * back at the end. The daemon chooses its own socket name and prints the address, which the
 * constructor reads before anything else can use the bus. The keyring is a second child that a
 * test starts and stops on demand; its coming and going is observed by asking the bus who owns its
 * name. A step that takes too long throws.
 */
#include "support/SessionBus.h"

#include "support/ChildRun.h"
#include "support/Fixtures.h"

#include <cstdlib>
#include <stdexcept>

namespace quenmar::test {

namespace {

// `unix:dir=` makes the daemon create a socket with a name of its own in the folder, so the
// address is known only once it has been printed. The policy lets any client own any name and talk
// to any other.
std::string configuration(const std::filesystem::path& socketFolder)
{
    return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" + socketFolder.string() + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

}  // namespace

SessionBus::SessionBus(const std::filesystem::path& folder)
{
    const std::filesystem::path busFolder = folder / "dbus";
    std::filesystem::create_directories(busFolder);
    writeFile(busFolder / "session.conf", configuration(busFolder));
    // --nofork keeps the daemon the direct child that `m_daemon` holds. --print-address=1 writes
    // to standard output, which is why the output is captured.
    m_daemon = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"/usr/bin/dbus-daemon", "--nofork", "--nosyslog", "--print-address=1",
                                 "--config-file=" + (busFolder / "session.conf").string()},
        BackgroundProcess::Options{.folder = {}, .input = {}, .captureOutput = true});
    const std::optional<std::string> address = m_daemon->readLine(std::chrono::seconds(10));
    if (!address || address->empty())
        throw std::runtime_error("the session bus did not start");
    m_address = *address;
    // An unset variable stays nullopt, so the destructor can tell it from one set to an empty
    // value.
    if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        m_previousAddress = previous;
    // Changed last: a throw further up skips the destructor, and the environment is then still as
    // it was.
    setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
}

SessionBus::~SessionBus()
{
    // The keyring is a client of the bus, so it goes before the daemon.
    m_keyring.reset();
    m_daemon.reset();
    if (m_previousAddress)
        setenv("DBUS_SESSION_BUS_ADDRESS", m_previousAddress->c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void SessionBus::startKeyring()
{
    // With --unlock the daemon reads a password on standard input and creates
    // the login keyring with it when there is none, so stores go through
    // without a prompt.
    m_keyring = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"/usr/bin/gnome-keyring-daemon", "--foreground", "--unlock",
                                 "--components=secrets"},
        BackgroundProcess::Options{.folder = {}, .input = "quenmar-test", .captureOutput = false});
    // Owning the name is the sign that the service can be called; the process alone having started
    // is not enough.
    if (!waitForName("org.freedesktop.secrets"))
        throw std::runtime_error("the keyring did not appear on the session bus");
}

void SessionBus::stopKeyring()
{
    m_keyring.reset();
    // The bus has no service files, so nothing starts the keyring again.
    if (!waitForName("org.freedesktop.secrets", std::chrono::seconds(10), false))
        throw std::runtime_error("the keyring did not leave the session bus");
}

int SessionBus::keyringPid() const
{
    return m_keyring ? m_keyring->pid() : -1;
}

// Asks the bus again and again until the answer equals `owned`. It passes `m_address` itself, so
// it does not depend on the environment variable. A dbus-send that fails prints no "boolean true"
// and therefore counts as not owned.
bool SessionBus::waitForName(const std::string& name, std::chrono::milliseconds limit, bool owned) const
{
    return waitUntil(
        [&] {
            const ChildResult answer = runChild(
                {"/usr/bin/dbus-send", "--bus=" + m_address, "--print-reply", "--dest=org.freedesktop.DBus",
                 "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name},
                std::chrono::seconds(5));
            return (answer.output.find("boolean true") != std::string::npos) == owned;
        },
        limit);
}

}  // namespace quenmar::test
