// The desktop preference through GSettings, on GLib's in-memory backend so
// the test never touches the user's real settings.
#include <gio/gio.h>

#include "platform/ReduceMotionSetting.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(ReduceMotionSetting, FollowsGnomeEnableAnimations)
{
    setenv("GSETTINGS_BACKEND", "memory", 1);
    quenmar::ReduceMotionSetting setting;
    if (!setting.available())
        GTEST_SKIP() << "the GNOME interface schema is not installed";
    QSignalSpy changed(&setting, &quenmar::ReduceMotionSetting::changed);
    EXPECT_FALSE(setting.reduceMotion());

    GSettings* desktop = g_settings_new("org.gnome.desktop.interface");
    g_settings_set_boolean(desktop, "enable-animations", FALSE);
    EXPECT_TRUE(changed.wait(2000) || changed.count() > 0);
    EXPECT_TRUE(setting.reduceMotion());
    g_settings_set_boolean(desktop, "enable-animations", TRUE);
    g_object_unref(desktop);
    EXPECT_FALSE(setting.reduceMotion());
}
