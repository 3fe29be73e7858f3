#pragma once

#include <QString>

#include <array>
#include <optional>

namespace quenmar {

// The two kinds of local model server, in the order lists show them.
enum class LocalProviderKind { ollama, llamacpp };

inline constexpr std::array<LocalProviderKind, 2> allLocalProviderKinds{LocalProviderKind::ollama,
                                                                       LocalProviderKind::llamacpp};

// The stored form: "ollama" or "llamacpp".
QString providerName(LocalProviderKind kind);
// Only the exact stored forms name a provider.
std::optional<LocalProviderKind> providerFromName(const QString& name);
// "Ollama" or "llama.cpp".
QString providerTitle(LocalProviderKind kind);

}  // namespace quenmar
