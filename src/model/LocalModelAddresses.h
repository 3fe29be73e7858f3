#pragma once

#include "model/LocalModelRef.h"

#include <QFuture>
#include <QUrl>

#include <functional>
#include <optional>

namespace quenmar {

// Where the local models are served, for the session code below the model
// store. The store fills the hooks; until then the settings alone answer and
// no server is started.
class LocalModelAddresses {
public:
    static LocalModelAddresses& shared();

    // Ollama: "local.ollama.url". llama.cpp: "local.llama.url" when set, else
    // the own server while it runs, else nothing.
    std::optional<QUrl> baseURL(LocalProviderKind provider) const;

    // Finishes once a llama.cpp server answers, or starting one failed.
    QFuture<void> llamaClient() const;

    // The store's answer to `baseURL`.
    std::function<std::optional<QUrl>(LocalProviderKind)> storeBaseURL;
    // Starts the own server and finishes when it answers.
    std::function<QFuture<void>()> startLlamaServer;
};

}  // namespace quenmar
