/*
 * Gives palette tests a home and settings of their own, with short builders for sessions and
 * groups. The members depend on their order: the store's file lies in the temporary home, and the
 * redirect needs the store.
 */
#pragma once

#include "model/Settings.h"
#include "model/SettingsDefaults.h"
#include "palette/PaletteSource.h"
#include "ui/ThemeNotifier.h"

#include "support/ManualClock.h"
#include "support/TempHome.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace quenmar::test {

// A temporary home with its own settings; theme and scale follow them.
class PaletteTest : public ::testing::Test {
protected:
    // The members exist before this body runs, so the look applied comes from the redirected
    // store.
    PaletteTest() { ThemeNotifier::instance().applySettings(); }

    static void applyLook(const QString& theme, double scale)
    {
        // Both values are written before they are applied, so the theme and the scale take effect
        // together.
        Settings::setColorTheme(theme);
        Settings::setUIScale(scale);
        ThemeNotifier::instance().applySettings();
    }
    QString home() const { return QString::fromStdString(m_home.home().string()); }

    TempHome m_home;
    std::unique_ptr<SettingsDefaults> m_store = std::make_unique<SettingsDefaults>(
        QString::fromStdString((m_home.configHome() / "settings.json").string()));
    SettingsDefaults::Redirect m_redirect{*m_store};
    ManualClock m_clock;
};

// The title goes into customName, and the status is the raw word, such as "waiting".
inline Session session(const QString& id, const QString& title, const QString& cwd,
                       std::optional<QString> status = std::nullopt)
{
    Session made;
    made.id = id;
    made.cwd = cwd;
    made.customName = title;
    made.rawStatus = std::move(status);
    return made;
}

inline Group group(const QString& id, const QString& name, const QString& cwd, QStringList keys)
{
    Group made;
    made.id = id;
    made.name = name;
    made.cwd = cwd;
    made.sessionIds = std::move(keys);
    return made;
}

}  // namespace quenmar::test
