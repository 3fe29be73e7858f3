#include "app/LiveAccountServices.h"

#include <QDir>
#include <QPointer>

namespace quenmar {

LiveAccountServices::LiveAccountServices() : m_accounts(std::make_unique<AccountService>()) {}

LiveAccountServices::~LiveAccountServices() = default;

void LiveAccountServices::start(const ProcessEnvironment& agentEnvironment)
{
    if (m_usage)
        return;
    const QString configFolder =
        agentEnvironment.value(QStringLiteral("CLAUDE_CONFIG_DIR"), QDir::homePath() + QStringLiteral("/.claude"));
    m_usage = std::make_unique<UsageService>(Clock::system(), ClaudeLoginFile(configFolder));
    QPointer<AccountService> accounts(m_accounts.get());
    m_usage->onMeasured = [accounts](const Usage& usage) {
        if (accounts)
            accounts->recordUsage(usage);
    };
    m_usage->onChange = [accounts](const Usage& usage) {
        if (accounts)
            accounts->considerAutoSwitch(usage);
    };
    m_usage->accountId = [accounts] { return accounts ? accounts->activeId : std::nullopt; };
    m_usage->start(usageInterval);
    m_accounts->startPolling(inactiveAccountInterval);
    m_accounts->refreshProfiles();
}

void LiveAccountServices::stop()
{
    if (m_usage)
        m_usage->stop();
    m_accounts->stopPolling();
}

}  // namespace quenmar
