#pragma once

#include "model/LocalProviderKind.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace quenmar {

// One local model, stored (in a session, a feature's setting) as
// "<provider>|<name>".
struct LocalModelRef {
    LocalProviderKind provider = LocalProviderKind::ollama;
    QString name;

    // "ollama|qwen3:1.7b"
    QString id() const;
    // "Ollama · qwen3:1.7b"
    QString label() const;
    // Leading bars are skipped; the first bar after the provider splits, so
    // a name may hold bars of its own.
    static std::optional<LocalModelRef> parse(const QString& text);

    bool operator==(const LocalModelRef&) const = default;
};

size_t qHash(const LocalModelRef& ref, size_t seed = 0);

}  // namespace quenmar

template <>
struct std::hash<quenmar::LocalModelRef> {
    size_t operator()(const quenmar::LocalModelRef& ref) const { return quenmar::qHash(ref); }
};
