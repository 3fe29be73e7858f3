/*
 * Converts a model reference to and from its stored text and hashes it by the same two fields that
 * equality compares.
 */
#include "model/LocalModelRef.h"

namespace quenmar {

QString LocalModelRef::id() const
{
    return providerName(provider) + u'|' + name;
}

QString LocalModelRef::label() const
{
    return providerTitle(provider) + QStringLiteral(" \u00b7 ") + name;
}

std::optional<LocalModelRef> LocalModelRef::parse(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start] == u'|')
        ++start;
    // "|ollama|a|b" has start 1 and bar 7, which gives provider "ollama" and name "a|b". Text
    // without a bar after the provider is no reference.
    const qsizetype bar = text.indexOf(u'|', start);
    if (bar < 0)
        return std::nullopt;
    const QString name = text.mid(bar + 1);
    const std::optional<LocalProviderKind> provider = providerFromName(text.mid(start, bar - start));
    if (!provider || name.isEmpty())
        return std::nullopt;
    return LocalModelRef{*provider, name};
}

size_t qHash(const LocalModelRef& ref, size_t seed)
{
    return qHashMulti(seed, providerName(ref.provider), ref.name);
}

}  // namespace quenmar
