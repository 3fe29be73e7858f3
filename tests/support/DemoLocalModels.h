/*
 * Answers the application's queries about local models from fixed literals, so a picture or a test
 * sees the same state on every call. The access object branches on the provider where it is given
 * one, and the services object owns that access object and hands it out by reference. Neither
 * changes any state of its own after construction.
 */
#pragma once

// Local models as the pictures and the fit test show them: Ollama ready with
// two models, a download and library hits; llama.cpp without its server.
#include "app/LocalModelServices.h"
#include "core/Clock.h"
#include "settings/LocalModelsAccess.h"

namespace quenmar::test {

class DemoLocalModelsAccess : public LocalModelsAccess {
public:
    DemoLocalModelsAccess() : LocalModelsAccess(Clock::system()) {}

    // Every provider other than ollama takes the failed branch, which agrees with models()
    // returning an empty list for it.
    LocalModels::Status providerStatus(LocalProviderKind provider) const override
    {
        return provider == LocalProviderKind::ollama
                   ? LocalModels::Status::ready(QStringLiteral("Ollama 0.9.1"))
                   : LocalModels::Status::failed(QStringLiteral("llama-server nicht gefunden"));
    }
    QList<LocalModel> models(LocalProviderKind provider) const override
    {
        if (provider != LocalProviderKind::ollama)
            return {};
        return {{LocalProviderKind::ollama, "qwen3:0.6b", 522'000'000, "751.63M · Q4_K_M", true, false},
                {LocalProviderKind::ollama, "gemma3:4b", 3'338'000'000, "4.3B · Q4_K_M", true, false}};
    }
    QList<LocalModels::Pull> pulls() const override
    {
        // The download stands at 842,000,000 of 2,019,000,000, about 42 percent, and never moves
        // on.
        return {{{LocalProviderKind::ollama, "llama3.2:3b"}, {"pulling", 842'000'000, 2'019'000'000}, std::nullopt}};
    }
    QList<OllamaSearchHit> searchHits() const override
    {
        // The last hit has an empty description and an empty list, so a view is also shown a row
        // with little to display.
        return {{"qwen3", "Qwen3 is the latest generation of large language models in the Qwen series.",
                 {"0.6b", "1.7b", "4b", "8b", "14b", "30b", "235b"}},
                {"qwen2.5-coder", "The latest series of Code-Specific Qwen models.", {"0.5b", "1.5b", "3b", "7b"}},
                {"someone/qwen-tuned", "", {}}};
    }
    QList<LocalModel> availableModels() const override { return models(LocalProviderKind::ollama); }
    QString searchHost() const override { return QStringLiteral("ollama.com"); }
};

class DemoLocalModelServices : public LocalModelServices {
public:
    LocalModelsAccess& settingsAccess() override { return m_access; }

private:
    // Callers of settingsAccess() hold a reference to this member, so the services object must
    // outlive their use of it.
    DemoLocalModelsAccess m_access;
};

}  // namespace quenmar::test
