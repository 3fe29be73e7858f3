#pragma once

// What the end-to-end tests of the application share: the agents'
// environment for an offline Claude Code in the test's home, and the end
// of every program the delegate started in a terminal.
#include "app/AppDelegate.h"

#include "support/ClaudeOffline.h"

#include <filesystem>

#include <signal.h>

namespace quenmar::test {

inline ProcessEnvironment offlineEnvironment(const ClaudeOffline& offline, const std::filesystem::path& home)
{
    ProcessEnvironment environment;
    for (const auto& [name, value] : offline.environment())
        environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.string()));
    return environment;
}

inline void killTerminals(AppDelegate* delegate)
{
    if (!delegate || !delegate->attachManager())
        return;
    for (const QString& key : delegate->attachManager()->terminalKeys())
        if (const pid_t pid = delegate->attachManager()->terminal(key)->processId(); pid > 0)
            ::kill(-pid, SIGKILL);
}

}  // namespace quenmar::test
