/*
 * Builds the documentation address and the install command from two host constants; the address is
 * made once, on first use, and returned by reference.
 */
#include "workspace/ClaudeSetupLinks.h"

namespace quenmar {

namespace {

const char* const docsHost = "https://docs.anthropic.com";
const char* const installHost = "https://claude.ai";

}  // namespace

const QUrl& claudeSetupDocsURL()
{
    static const QUrl url(QString::fromLatin1(docsHost) + QStringLiteral("/en/docs/claude-code/setup"));
    return url;
}

QString claudeInstallCommand()
{
    return QStringLiteral("curl -fsSL ") + QString::fromLatin1(installHost) + QStringLiteral("/install.sh | bash");
}

}  // namespace quenmar
