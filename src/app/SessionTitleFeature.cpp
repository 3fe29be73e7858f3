/*
 * Combines three stored settings into one answer, refusing as soon as the feature switch or the
 * model reference fails.
 */
#include "app/SessionTitleFeature.h"

#include "model/LocalModelRef.h"
#include "model/SettingsDefaults.h"

#include <QVariant>

namespace quenmar {

namespace {

bool flag(const char* key, bool fallback)
{
    const QVariant value = quenmarSettingsDefaults().value(QLatin1StringView(key));
    // Only a real boolean counts; a missing value or the text "true" gives the fallback.
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

}  // namespace

bool SessionTitleFeature::isActive()
{
    if (!flag(enabledKey, false))
        return false;
    const QVariant stored = quenmarSettingsDefaults().value(QLatin1StringView(modelKey));
    const std::optional<LocalModelRef> model =
        stored.typeId() == QMetaType::QString ? LocalModelRef::parse(stored.toString()) : std::nullopt;
    if (!model)
        return false;
    // An unset switch means on for Ollama but off for the other provider.
    return model->provider == LocalProviderKind::ollama ? flag(ollamaKey, true) : flag(llamaKey, false);
}

}  // namespace quenmar
