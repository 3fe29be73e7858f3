#pragma once

#include "model/SettingsDefaults.h"
#include "support/TempHome.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace quenmar::test {

// A temporary home with the profile's settings in a file of its own.
class AccountsFixture : public ::testing::Test {
protected:
    QString settingsFile() const { return QString::fromStdString((home.configHome() / "test.json").string()); }
    QString path(const std::filesystem::path& below) const { return QString::fromStdString((home.root() / below).string()); }

    TempHome home;
    std::unique_ptr<SettingsDefaults> settings = std::make_unique<SettingsDefaults>(settingsFile());
    SettingsDefaults::Redirect redirect{*settings};
};

}  // namespace quenmar::test
