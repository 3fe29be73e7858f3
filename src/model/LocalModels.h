#pragma once

#include "model/LocalModelRef.h"

#include <QFuture>
#include <QUrl>

#include <functional>
#include <optional>

namespace quenmar {

// Where the local models are served. The application's own llama.cpp server
// is run elsewhere; it reports itself through the two hooks below.
class LocalModels {
public:
    static LocalModels& shared();

    // Ollama: "local.ollama.url". llama.cpp: "local.llama.url" when set, else
    // the own server while it runs, else nothing.
    std::optional<QUrl> baseURL(LocalProviderKind provider) const;

    // Finishes once a llama.cpp server answers, or starting one failed.
    QFuture<void> llamaClient() const;

    // The own llama.cpp server's address while it runs.
    std::function<std::optional<QUrl>()> ownLlamaServer;
    // Starts the own server and finishes when it answers.
    std::function<QFuture<void>()> startLlamaServer;
};

}  // namespace quenmar
