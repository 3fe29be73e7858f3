/*
 * Builds the statistics model from three callbacks, so limits, samples and sessions are fetched
 * when the model asks and not at installation.
 */
#include "app/LiveStatsServices.h"

#include "accounts/UsageHistory.h"
#include "app/AccountServices.h"
#include "history/SessionHistory.h"

#include <QDir>
#include <QPromise>

#include <memory>

namespace quenmar {

void LiveStatsServices::install(SheetPresenter& sheets, const ProcessEnvironment& agentEnvironment,
                                AccountServices& accounts)
{
    const QString configFolder
        = agentEnvironment.value(QStringLiteral("CLAUDE_CONFIG_DIR"), QDir::homePath() + QStringLiteral("/.claude"));
    StatsModel::Sources sources;
    // Captured by reference, so the accounts must outlive the model.
    sources.limits = [&accounts] { return accounts.limitSources(); };
    sources.samples = [] { return UsageHistory::shared().load(); };
    sources.sessions = [configFolder] {
        // Shared because the callback has to be copyable and a QPromise can only be moved; it also
        // keeps the promise alive until the sessions arrive.
        auto promise = std::make_shared<QPromise<QList<HistorySession>>>();
        promise->start();
        SessionHistory::shared().sessions(configFolder, [promise](QList<HistorySession> sessions) {
            promise->addResult(std::move(sessions));
            promise->finish();
        });
        return promise->future();
    };
    replaceModel(sheets, std::make_unique<StatsModel>(std::move(sources), m_clock));
}

}  // namespace quenmar
