#pragma once

#include <QString>

namespace quenmar {

// Every `local.*` key is read through these: the stored value when it has
// the expected type, else the default given.
bool localSettingBool(const QString& key, bool fallback);
QString localSettingString(const QString& key, const QString& fallback);

// The provider settings and the quick-start option; each writes at once and
// tells nobody.
namespace LocalSettings {
inline constexpr auto ollamaEnabledKey = "local.ollama.enabled";
inline constexpr auto ollamaURLKey = "local.ollama.url";
inline constexpr auto llamaEnabledKey = "local.llama.enabled";
inline constexpr auto llamaBinaryKey = "local.llama.binary";
inline constexpr auto llamaModelsDirKey = "local.llama.modelsDir";
inline constexpr auto llamaURLKey = "local.llama.url";
inline constexpr auto stripReferenceKey = "local.quickStart.stripReference";
inline constexpr auto defaultOllamaURL = "http://localhost:11434";

bool ollamaEnabled();
QString ollamaURL();
bool llamaEnabled();
QString llamaBinary();
QString llamaModelsDir();
QString llamaURL();
bool quickStartStripReference();
}  // namespace LocalSettings

void setLocalOllamaEnabled(bool enabled);
void setLocalOllamaURL(const QString& url);
void setLocalLlamaEnabled(bool enabled);
void setLocalLlamaBinary(const QString& path);
void setLocalLlamaModelsDir(const QString& path);
void setLocalLlamaURL(const QString& url);
void setQuickStartStripReference(bool strip);

}  // namespace quenmar
