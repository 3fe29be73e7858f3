#pragma once

#include <QString>

#include <optional>

namespace quenmar {

enum class LocalProviderKind { ollama, llamacpp };

QString providerName(LocalProviderKind kind);

// One local model, stored in a session as "<provider>|<name>".
struct LocalModelRef {
    LocalProviderKind provider = LocalProviderKind::ollama;
    QString name;

    QString text() const;
    // Exactly one "|", a known provider before it and a name after it.
    static std::optional<LocalModelRef> parse(const QString& text);

    bool operator==(const LocalModelRef&) const = default;
};

}  // namespace quenmar
