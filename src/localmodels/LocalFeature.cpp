/*
 * Maps each feature to its fixed texts and to two stored settings, a switch and a model id, and
 * works out from them which model may be used. The raw name is the link between a feature and its
 * settings, as both keys are built from it. Nothing is cached: configuredModel() and
 * piSessionModel() read the settings on each call, so a change takes effect with the next one.
 */
#include "localmodels/LocalFeature.h"

#include "localmodels/LocalSettings.h"
#include "model/SettingsDefaults.h"
#include "platform/Localized.h"

namespace quenmar {

// Inverts raw() by trying each listed case, so the two cannot drift apart. A new case must also be
// added to `all`, or its name is not found here.
std::optional<LocalFeature> LocalFeature::fromRaw(const QString& raw)
{
    for (Case value : all) {
        if (LocalFeature(value).raw() == raw)
            return LocalFeature(value);
    }
    return std::nullopt;
}

// These names are part of the stored settings keys. Changing one would leave the user's existing
// values behind under the old key.
QString LocalFeature::raw() const
{
    switch (m_case) {
    case quickStart: return QStringLiteral("quickStart");
    case piSession: return QStringLiteral("piSession");
    case sessionTitle: return QStringLiteral("sessionTitle");
    }
    return {};
}

QString LocalFeature::title() const
{
    switch (m_case) {
    case quickStart: return localized("Schnellstart: Idee rein, Session raus");
    case piSession: return localized("Pi-Sessions");
    case sessionTitle: return localized("Sessiontitel");
    }
    return {};
}

QString LocalFeature::detail() const
{
    switch (m_case) {
    case quickStart: return localized("ordnet die Idee einem Projekt zu, wenn der Name im Text nicht eindeutig ist");
    case piSession: return localized("Modell für Pi statt Claude, im Schnellstart mit Tab umschalten");
    case sessionTitle:
        return localized(
            "gibt neuen Claude-Sessions nach dem ersten Prompt einen kurzen Titel, startet dafür bei Bedarf Ollama");
    }
    return {};
}

QString LocalFeature::noModelLabel() const
{
    switch (m_case) {
    case quickStart: return localized("kein Modell (nur Namenssuche)");
    case piSession: return localized("kein Modell (nur Claude)");
    case sessionTitle: return localized("kein Modell (Titel von Claude Code)");
    }
    return {};
}

std::optional<LocalModelRef> LocalFeature::recommendedModel() const
{
    if (m_case != sessionTitle)
        return std::nullopt;
    return LocalModelRef{LocalProviderKind::ollama, QStringLiteral("qwen3:1.7b")};
}

QString LocalFeature::enabledKey() const
{
    // For quickStart this gives "local.feature.quickStart.enabled".
    return QStringLiteral("local.feature.") + raw() + QStringLiteral(".enabled");
}

QString LocalFeature::modelKey() const
{
    return QStringLiteral("local.feature.") + raw() + QStringLiteral(".model");
}

bool LocalFeature::isEnabled() const
{
    // A feature that was never switched on counts as off.
    return localSettingBool(enabledKey(), false);
}

QString LocalFeature::modelID() const
{
    return localSettingString(modelKey(), {});
}

void LocalFeature::setEnabled(bool enabled) const
{
    quenmarSettingsDefaults().setValue(enabledKey(), enabled);
}

void LocalFeature::setModelID(const QString& id) const
{
    quenmarSettingsDefaults().setValue(modelKey(), id);
}

std::optional<LocalModelRef> LocalFeature::configuredModel() const
{
    // The switch comes first, so a stored model id survives switching the feature off but is not
    // used meanwhile.
    if (!isEnabled())
        return std::nullopt;
    const std::optional<LocalModelRef> model = LocalModelRef::parse(modelID());
    if (!model)
        return std::nullopt;
    // The reference stays stored when its provider is off, and counts again once the provider is
    // switched back on.
    const bool providerOn = model->provider == LocalProviderKind::ollama ? LocalSettings::ollamaEnabled()
                                                                         : LocalSettings::llamaEnabled();
    if (!providerOn)
        return std::nullopt;
    return model;
}

double LocalFeature::chatTimeout() const
{
    switch (m_case) {
    case quickStart:
        return 12.0;
    case piSession:
        return 0.0;
    case sessionTitle:
        return 8.0;
    }
    return 0.0;
}

PiModelChoice LocalFeature::piSessionModel()
{
    const LocalFeature feature(piSession);
    if (!feature.isEnabled())
        return PiModelChoice::noModel();
    // Tested before configuredModel(), so Pi's own default depends only on the feature's switch
    // and not on whether a local provider is enabled.
    if (feature.modelID() == QLatin1StringView("pi"))
        return PiModelChoice::piDefault();
    if (const std::optional<LocalModelRef> model = feature.configuredModel())
        return PiModelChoice::localModel(*model);
    return PiModelChoice::noModel();
}

}  // namespace quenmar
