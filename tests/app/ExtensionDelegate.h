#pragma once

#include "app/AppDelegate.h"
#include "app/LiveExtensionServices.h"
#include "model/SettingsDefaults.h"
#include "ui/MainWindowController.h"

#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace quenmar::test {

// A delegate in a temporary home whose extensions run from `catalog` as
// children of the built `quenmar`, with its windows open.
class ExtensionDelegate : public ::testing::Test {
protected:
    ExtensionDelegate() { std::filesystem::create_directories(catalog); }

    static QString q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

    // Made once the catalog and the settings are in place; `all` brings
    // the other services.
    void makeDelegate(AppDelegate::Services all = {})
    {
        LiveExtensionServices::Options options;
        options.executable = q(binaryFolder() / "quenmar");
        options.catalogDir = q(catalog);
        options.dataFolder = q(home.dataFolder());
        auto live = std::make_unique<LiveExtensionServices>(options);
        services = live.get();
        all.extensions = std::move(live);
        delegate = std::make_unique<AppDelegate>(std::move(all), nullptr);
        delegate->restoreWindows();
        window = delegate->windows().first();
    }

    TempHome home;
    std::filesystem::path catalog = home.home() / "extensions";
    SettingsDefaults settings{q(home.configHome() / "extensions-test.json")};
    SettingsDefaults::Redirect redirect{settings};
    LiveExtensionServices* services = nullptr;
    std::unique_ptr<AppDelegate> delegate;
    MainWindowController* window = nullptr;
};

}  // namespace quenmar::test
