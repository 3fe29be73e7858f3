#pragma once

namespace quenmar {

// Whether a local model may title sessions: the feature is on, it names a
// model of a known provider, and that provider's switch is on. Read anew on
// every call, so a change in the settings counts at once.
struct SessionTitleFeature {
    static constexpr auto enabledKey = "local.feature.sessionTitle.enabled";
    static constexpr auto modelKey = "local.feature.sessionTitle.model";
    static constexpr auto ollamaKey = "local.ollama.enabled";
    static constexpr auto llamaKey = "local.llama.enabled";

    static bool isActive();
};

}  // namespace quenmar
