#pragma once

#include "support/BackgroundProcess.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quenmar::test {

// A private D-Bus session bus for one test, with its socket and configuration
// in `folder` (a TempHome's root suits). DBUS_SESSION_BUS_ADDRESS points at it
// while the object lives. The bus starts no services by itself: a test starts
// what it needs, such as the keyring.
class SessionBus {
public:
    explicit SessionBus(const std::filesystem::path& folder);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    const std::string& address() const { return m_address; }

    // Starts gnome-keyring's Secret Service on this bus with an unlocked
    // "login" keyring below $XDG_DATA_HOME, and waits until it answers.
    void startKeyring();
    // Ends the keyring; it has left the bus when this returns.
    void stopKeyring();
    // The keyring's process, for a test that stops it to keep its callers
    // waiting; -1 before `startKeyring`.
    int keyringPid() const;

    // Whether `name` gets an owner on the bus (or, with `owned` false, loses
    // it) within `limit`.
    bool waitForName(const std::string& name, std::chrono::milliseconds limit = std::chrono::seconds(10),
                     bool owned = true) const;

private:
    std::unique_ptr<BackgroundProcess> m_daemon;
    std::unique_ptr<BackgroundProcess> m_keyring;
    std::string m_address;
    std::optional<std::string> m_previousAddress;
};

}  // namespace quenmar::test
