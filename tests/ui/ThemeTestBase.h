#pragma once

#include "model/SettingsDefaults.h"
#include "ui/ThemeNotifier.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace quenmar::test {

// A temporary home with its own settings store, and a known theme and scale
// that every test returns to afterwards.
class ThemeTestBase : public ::testing::Test {
protected:
    ThemeTestBase() { use(u"mocha"_qs, 1.0); }
    ~ThemeTestBase() override { use(u"mocha"_qs, 1.0); }

    static void use(const QString& themeId, double scale) { ThemeNotifier::instance().apply(themeId, scale); }

    TempHome m_home;
    SettingsDefaults m_store{QString::fromStdString((m_home.configHome() / "test.json").string())};
    SettingsDefaults::Redirect m_redirect{m_store};
};

}  // namespace quenmar::test
