#include "model/LocalModelRef.h"

#include <QStringList>

namespace quenmar {

QString providerName(LocalProviderKind kind)
{
    return kind == LocalProviderKind::ollama ? QStringLiteral("ollama") : QStringLiteral("llamacpp");
}

QString LocalModelRef::text() const
{
    return providerName(provider) + u'|' + name;
}

std::optional<LocalModelRef> LocalModelRef::parse(const QString& text)
{
    const QStringList parts = text.split(u'|');
    if (parts.size() != 2 || parts[1].isEmpty())
        return std::nullopt;
    for (LocalProviderKind kind : {LocalProviderKind::ollama, LocalProviderKind::llamacpp}) {
        if (parts[0] == providerName(kind))
            return LocalModelRef{kind, parts[1]};
    }
    return std::nullopt;
}

}  // namespace quenmar
