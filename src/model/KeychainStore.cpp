/*
 * Turns each operation into one run of the tool on the keyring pool and reduces its outcome to a
 * value, a bool or mere completion. The methods build a request from the same attribute list, so
 * what `write` stores is what `read` and `remove` look for. The continuations have no context
 * object and may run on whichever thread finishes the run, so they capture nothing and touch no
 * member.
 */
#include "model/KeychainStore.h"

#include "platform/ProcessRunner.h"
#include "platform/WaitingPools.h"

#include <utility>

namespace quenmar {

namespace {

// Attributes go to the tool as alternating names and values. Leaving the account out widens the
// search to the whole service.
QStringList itemAttributes(const QString& service, const std::optional<QString>& account)
{
    QStringList attributes{QStringLiteral("service"), service};
    if (account)
        attributes << QStringLiteral("account") << *account;
    return attributes;
}

}  // namespace

KeychainStore::KeychainStore(QString tool) : m_tool(std::move(tool)) {}

QFuture<std::optional<QString>> KeychainStore::read(const QString& service,
                                                    const std::optional<QString>& account) const
{
    ProcessRequest request{m_tool, QStringList{QStringLiteral("lookup")} + itemAttributes(service, account),
                           std::nullopt, std::nullopt, timeLimit, StderrMode::merge, {}};
    return execute(std::move(request), keyringPool()).then([](const Result<ProcessResult>& run) -> std::optional<QString> {
        // The exit status is tested before the output, so what a failed run printed is never taken
        // for a secret.
        if (!run || run->status != 0)
            return std::nullopt;
        QString secret = run->output.trimmed();
        if (secret.isEmpty())
            return std::nullopt;
        return secret;
    });
}

QFuture<bool> KeychainStore::write(const QString& service, const QString& account, const QString& secret) const
{
    // The label is only the text keyring programs display; lookups go by the attributes.
    const QString label = service + QStringLiteral(": ") + account;
    ProcessRequest request{m_tool,
                           QStringList{QStringLiteral("store"), QStringLiteral("--label=") + label} +
                               itemAttributes(service, account),
                           std::nullopt,
                           std::nullopt,
                           timeLimit,
                           StderrMode::merge,
                           secret.toUtf8()};
    return execute(std::move(request), keyringPool()).then([](const Result<ProcessResult>& run) {
        return run && run->status == 0;
    });
}

QFuture<void> KeychainStore::remove(const QString& service, const QString& account) const
{
    ProcessRequest request{m_tool, QStringList{QStringLiteral("clear")} + itemAttributes(service, account),
                           std::nullopt, std::nullopt, timeLimit, StderrMode::merge, {}};
    // Dropping the result makes the future finish the same way after a failure as after a
    // deletion.
    return execute(std::move(request), keyringPool()).then([](const Result<ProcessResult>&) {});
}

}  // namespace quenmar
