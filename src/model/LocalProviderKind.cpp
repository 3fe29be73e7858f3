/*
 * Maps the provider kinds to stored names and titles with two-way choices, so a further kind would
 * get llama.cpp's texts until it has a branch of its own.
 */
#include "model/LocalProviderKind.h"

namespace quenmar {

QString providerName(LocalProviderKind kind)
{
    return kind == LocalProviderKind::ollama ? QStringLiteral("ollama") : QStringLiteral("llamacpp");
}

std::optional<LocalProviderKind> providerFromName(const QString& name)
{
    // Searching through `providerName` keeps both directions in step.
    for (LocalProviderKind kind : allLocalProviderKinds) {
        if (name == providerName(kind))
            return kind;
    }
    return std::nullopt;
}

QString providerTitle(LocalProviderKind kind)
{
    return kind == LocalProviderKind::ollama ? QStringLiteral("Ollama") : QStringLiteral("llama.cpp");
}

}  // namespace quenmar
