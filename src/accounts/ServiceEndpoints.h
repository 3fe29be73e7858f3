#pragma once

#include <QString>

namespace quenmar {

// Where the Claude service's OAuth and usage requests go, and the client id
// the token refresh names. Settings, so tests point them at a local server;
// the defaults are the hosts and the client id Claude Code itself uses.
struct ServiceEndpoints {
    static constexpr auto apiBaseKey = "accounts.apiBase";
    static constexpr auto tokenBaseKey = "accounts.tokenBase";
    static constexpr auto clientIdKey = "accounts.clientId";
    static constexpr auto defaultApiBase = "https://api.anthropic.com";
    static constexpr auto defaultTokenBase = "https://platform.claude.com";
    static constexpr auto defaultClientId = "9d1c250a-e61b-44d9-88ed-5944d1962f5e";

    QString apiBase;
    QString tokenBase;
    QString clientId;

    // The current profile's settings, each missing or non-text value by its default.
    static ServiceEndpoints fromSettings();
};

}  // namespace quenmar
