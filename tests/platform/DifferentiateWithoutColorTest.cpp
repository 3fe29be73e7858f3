// The desktop wish through GSettings, on GLib's in-memory backend so the test
// never touches the user's real settings. The setting is opened once per
// process, so each case runs in a process of its own.
#include <gio/gio.h>

#include "platform/DifferentiateWithoutColorSetting.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

using quenmar::DifferentiateWithoutColorSetting;

namespace {

constexpr const char* schemaId = "org.gnome.desktop.a11y.interface";

// Runs the check in a child process and passes if that exits with 0. The check returns its
// complaint as text, which goes to stderr so that it shows up in the failure; an empty string
// means all was well.
void expectInFreshProcess(const std::function<std::string()>& check)
{
    // In this style the child starts the test program anew and runs the test again up to the
    // statement below. Environment variables and schema folders prepared before the call are thus
    // set up in the child too, and the setting has not been opened there yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string fault = check();
            std::fputs(fault.c_str(), stderr);
            std::_Exit(fault.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

void setDesktopKey(const char* key, bool on)
{
    // g_settings_new ends the process if the schema is missing, so callers must have made sure of
    // it.
    GSettings* desktop = g_settings_new(schemaId);
    g_settings_set_boolean(desktop, key, on);
    // Lets go of the object; the value stays in the memory backend, where the setting reads it.
    g_object_unref(desktop);
}

// Answers what went wrong, or nothing.
std::string followsKey(const char* key)
{
    // The name is compared first, because the steps below would tell nothing if the setting
    // followed another key.
    if (DifferentiateWithoutColorSetting::desktopKey() != QLatin1String(key))
        return "reads " + DifferentiateWithoutColorSetting::desktopKey().toStdString() + ", not " + key;
    if (DifferentiateWithoutColorSetting::enabled())
        return "on before the desktop asked for it";
    setDesktopKey(key, true);
    if (!DifferentiateWithoutColorSetting::enabled())
        return std::string("off although ") + key + " is set";
    // The desktop key is still on, so an "off" can come from the source alone.
    DifferentiateWithoutColorSetting::setSource([] { return false; });
    if (DifferentiateWithoutColorSetting::enabled())
        return "the test source did not win";
    DifferentiateWithoutColorSetting::setSource({});
    // Turned off after the source is cleared, which also leaves the key as it was found.
    setDesktopKey(key, false);
    if (DifferentiateWithoutColorSetting::enabled())
        return "still on after the desktop turned it off";
    return {};
}

}  // namespace

TEST(DifferentiateWithoutColor, FollowsTheKeyOfTheInstalledSchema)
{
    setenv("GSETTINGS_BACKEND", "memory", 1);
    // TRUE searches the parent sources as well. The result belongs to the caller, hence the unref
    // below, or is null without the schema.
    GSettingsSchema* schema = g_settings_schema_source_lookup(g_settings_schema_source_get_default(), schemaId, TRUE);
    if (!schema)
        GTEST_SKIP() << "the GNOME accessibility schema is not installed";
    // Older schemas may lack this key, and setting an unknown key would end the process, so the
    // expected name is chosen from what is installed.
    const bool hasShapes = g_settings_schema_has_key(schema, "show-status-shapes");
    g_settings_schema_unref(schema);
    expectInFreshProcess([&] { return followsKey(hasShapes ? "show-status-shapes" : "high-contrast"); });
}

TEST(DifferentiateWithoutColor, PrefersTheShapesKeyAndIgnoresHighContrastThen)
{
    quenmar::test::TempHome home;
    const auto folder = home.root() / "schemas";
    quenmar::test::writeFile(folder / "org.gnome.desktop.a11y.interface.gschema.xml", R"(<schemalist>
  <schema id="org.gnome.desktop.a11y.interface" path="/org/gnome/desktop/a11y/interface/">
    <key name="high-contrast" type="b"><default>false</default></key>
    <key name="show-status-shapes" type="b"><default>false</default></key>
  </schema>
</schemalist>
)");
    // GSettings reads compiled schemas, not the XML itself.
    ASSERT_EQ(std::system(("glib-compile-schemas " + folder.string()).c_str()), 0);
    // This folder is searched before the system's, so the schema written here wins over an
    // installed one of the same id.
    setenv("GSETTINGS_SCHEMA_DIR", folder.c_str(), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    expectInFreshProcess([] {
        // High contrast on and shapes off: a setting that joined the two keys would answer "on"
        // here.
        setDesktopKey("high-contrast", true);
        if (DifferentiateWithoutColorSetting::enabled())
            return std::string("high contrast counted although the shapes key exists");
        setDesktopKey("high-contrast", false);
        return followsKey("show-status-shapes");
    });
}

TEST(DifferentiateWithoutColor, IsOffWithoutTheSchema)
{
    quenmar::test::TempHome home;
    const auto folder = home.root() / "schemas";
    // The compiler writes nothing for a folder without schema files. An empty list gives it one to
    // work on.
    quenmar::test::writeFile(folder / "placeholder.gschema.xml", "<schemalist/>\n");
    ASSERT_EQ(std::system(("glib-compile-schemas " + folder.string()).c_str()), 0);
    // Only the empty folder: no system schemas either.
    setenv("XDG_DATA_DIRS", (home.root() / "nothing").c_str(), 1);
    setenv("GSETTINGS_SCHEMA_DIR", folder.c_str(), 1);
    expectInFreshProcess([] {
        if (!DifferentiateWithoutColorSetting::desktopKey().isEmpty())
            return std::string("found a key without a schema");
        if (DifferentiateWithoutColorSetting::enabled())
            return std::string("on without a schema");
        // Comes last, since a source would hide what the setting answers by itself. It has to work
        // even with no key to read.
        DifferentiateWithoutColorSetting::setSource([] { return true; });
        return DifferentiateWithoutColorSetting::enabled() ? std::string() : std::string("the test source was ignored");
    });
}
