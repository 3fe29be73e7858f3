#pragma once

// The application on a temporary profile whose agent is real Claude Code,
// talking to the local stand-in for the model API.
#include "app/AppDelegate.h"

#include "support/ClaudeOffline.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <memory>

namespace quenmar::test {

inline QString qs(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

class ClaudeApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        QUENMAR_REQUIRE_CLAUDE();
        offline = std::make_unique<ClaudeOffline>(home.root() / "claude");
        prepareProfile();
        ProcessEnvironment environment;
        for (const auto& [name, value] : offline->environment())
            environment.insert(QString::fromStdString(name), QString::fromStdString(value));
        environment.insert("HOME", qs(home.home()));
        delegate = std::make_unique<AppDelegate>();
        delegate->restoreWindows();
        delegate->startServicesWith(ClaudeCLI(qs(ClaudeOffline::executable()), environment));
    }
    void TearDown() override
    {
        if (delegate && delegate->attachManager())
            for (const QString& key : delegate->attachManager()->terminalKeys())
                if (const pid_t pid = delegate->attachManager()->terminal(key)->processId(); pid > 0)
                    ::kill(-pid, SIGKILL);
        delegate.reset();
    }
    // What the profile holds before the application starts.
    virtual void prepareProfile() {}

    TempHome home;
    std::unique_ptr<ClaudeOffline> offline;
    std::unique_ptr<AppDelegate> delegate;
};

}  // namespace quenmar::test
