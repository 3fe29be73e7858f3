/*
 * Reads and writes the local model settings in the store that quenmarSettingsDefaults returns. The
 * named getters pair a key with its default and go through the two typed readers; the setters
 * store under the same keys, so a getter sees what its setter wrote. Nothing is cached here, and
 * values are stored unchecked.
 */
#include "localmodels/LocalSettings.h"

#include "model/SettingsDefaults.h"

namespace quenmar {

bool localSettingBool(const QString& key, bool fallback)
{
    const QVariant value = quenmarSettingsDefaults().value(key);
    // The type must match exactly: a stored text "true" is not converted but yields the fallback.
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

QString localSettingString(const QString& key, const QString& fallback)
{
    const QVariant value = quenmarSettingsDefaults().value(key);
    // A stored empty text is still a text and is returned as it is; the fallback does not replace
    // it.
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}

namespace {

// Also converts the default address, so the constants passed here must stay within Latin-1.
QString key(const char* text)
{
    return QString::fromLatin1(text);
}

}  // namespace

namespace LocalSettings {
bool ollamaEnabled() { return localSettingBool(key(ollamaEnabledKey), true); }
QString ollamaURL() { return localSettingString(key(ollamaURLKey), key(defaultOllamaURL)); }
// Off until switched on, unlike Ollama above.
bool llamaEnabled() { return localSettingBool(key(llamaEnabledKey), false); }
QString llamaBinary() { return localSettingString(key(llamaBinaryKey), {}); }
QString llamaModelsDir() { return localSettingString(key(llamaModelsDirKey), {}); }
QString llamaURL() { return localSettingString(key(llamaURLKey), {}); }
bool quickStartStripReference() { return localSettingBool(key(stripReferenceKey), true); }
}  // namespace LocalSettings

void setLocalOllamaEnabled(bool enabled) { quenmarSettingsDefaults().setValue(key(LocalSettings::ollamaEnabledKey), enabled); }
void setLocalOllamaURL(const QString& url) { quenmarSettingsDefaults().setValue(key(LocalSettings::ollamaURLKey), url); }
void setLocalLlamaEnabled(bool enabled) { quenmarSettingsDefaults().setValue(key(LocalSettings::llamaEnabledKey), enabled); }
void setLocalLlamaBinary(const QString& path) { quenmarSettingsDefaults().setValue(key(LocalSettings::llamaBinaryKey), path); }
void setLocalLlamaModelsDir(const QString& path)
{
    quenmarSettingsDefaults().setValue(key(LocalSettings::llamaModelsDirKey), path);
}
void setLocalLlamaURL(const QString& url) { quenmarSettingsDefaults().setValue(key(LocalSettings::llamaURLKey), url); }
void setQuickStartStripReference(bool strip)
{
    quenmarSettingsDefaults().setValue(key(LocalSettings::stripReferenceKey), strip);
}

}  // namespace quenmar
