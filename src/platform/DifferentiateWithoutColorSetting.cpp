// gio first: its headers use the word Qt defines as a macro.
#include <gio/gio.h>

#include "platform/DifferentiateWithoutColorSetting.h"

namespace quenmar {

namespace {

constexpr const char* schemaId = "org.gnome.desktop.a11y.interface";

struct DesktopSetting {
    GSettings* settings = nullptr;
    const char* key = nullptr;
};

// Newer GNOME has a key made for this; older releases only know high contrast,
// which users who need shapes tend to turn on.
const char* firstKnownKey(GSettingsSchema* schema)
{
    for (const char* key : {"show-status-shapes", "high-contrast"})
        if (g_settings_schema_has_key(schema, key))
            return key;
    return nullptr;
}

DesktopSetting openDesktopSetting()
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, schemaId, TRUE) : nullptr;
    if (!schema)
        return {};
    const char* key = firstKnownKey(schema);
    g_settings_schema_unref(schema);
    if (!key)
        return {};
    return {g_settings_new(schemaId), key};
}

// Opened once and kept: GSettings answers reads from its cache, cheap enough
// for every paint.
const DesktopSetting& desktopSetting()
{
    static const DesktopSetting setting = openDesktopSetting();
    return setting;
}

std::function<bool()>& testSource()
{
    static std::function<bool()> source;
    return source;
}

}  // namespace

bool DifferentiateWithoutColorSetting::enabled()
{
    if (testSource())
        return testSource()();
    const DesktopSetting& desktop = desktopSetting();
    return desktop.settings && g_settings_get_boolean(desktop.settings, desktop.key);
}

QString DifferentiateWithoutColorSetting::desktopKey()
{
    return QString::fromLatin1(desktopSetting().key);
}

void DifferentiateWithoutColorSetting::setSource(std::function<bool()> source)
{
    testSource() = std::move(source);
}

}  // namespace quenmar
