// gio first: its headers use the word Qt defines as a macro.
#include <gio/gio.h>

#include "platform/ReduceMotionSetting.h"

namespace quenmar {

namespace {
constexpr const char* schemaId = "org.gnome.desktop.interface";
constexpr const char* key = "enable-animations";
}  // namespace

ReduceMotionSetting::ReduceMotionSetting(QObject* parent) : QObject(parent)
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    // `g_settings_new` aborts the process when the schema is not installed, so it is looked up
    // first; the same holds for reading a missing key.
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, schemaId, TRUE) : nullptr;
    if (!schema)
        return;
    const bool hasKey = g_settings_schema_has_key(schema, key);
    g_settings_schema_unref(schema);
    if (!hasKey)
        return;
    m_settings = g_settings_new(schemaId);
    // Swapped, so that `this` arrives as the handler's first argument.
    m_handler = g_signal_connect_swapped(
        m_settings, "changed::enable-animations",
        G_CALLBACK(+[](ReduceMotionSetting* self) { emit self->changed(); }), this);
}

ReduceMotionSetting::~ReduceMotionSetting()
{
    if (m_settings) {
        // Disconnected first: the handler holds a bare `this`, and the unref need not be the last
        // one.
        g_signal_handler_disconnect(m_settings, m_handler);
        g_object_unref(m_settings);
    }
}

bool ReduceMotionSetting::reduceMotion() const
{
    // Inverted: animations switched off reads as true, while without settings the answer is false.
    return m_settings && !g_settings_get_boolean(m_settings, key);
}

}  // namespace quenmar
