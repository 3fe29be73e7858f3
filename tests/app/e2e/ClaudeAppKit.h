#pragma once

// The application on a temporary profile whose agent is real Claude Code,
// talking to the local stand-in for the model API.
#include "app/AppDelegate.h"
#include "OfflineApp.h"

#include "support/ClaudeOffline.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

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
        delegate = std::make_unique<AppDelegate>();
        delegate->restoreWindows();
        delegate->startServicesWith(
            ClaudeCLI(qs(ClaudeOffline::executable()), offlineEnvironment(*offline, home.home())));
    }
    void TearDown() override
    {
        killTerminals(delegate.get());
        delegate.reset();
    }
    // What the profile holds before the application starts.
    virtual void prepareProfile() {}

    TempHome home;
    std::unique_ptr<ClaudeOffline> offline;
    std::unique_ptr<AppDelegate> delegate;
};

}  // namespace quenmar::test
