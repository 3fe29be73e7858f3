/*
 * Turns a stored login into the texts shown for it, and into JSON and back. The labels are worked
 * out from alias, e-mail, tier and subscription at each call, so no derived value has to be kept
 * in step with them.
 */
#include "accounts/Account.h"

#include "accounts/JsonFields.h"
#include "platform/Localized.h"

namespace quenmar {

using namespace jsonfields;

QString Account::displayName() const
{
    if (!alias.isEmpty())
        return alias;
    if (email && !email->isEmpty())
        return *email;
    return localized("Konto");
}

bool Account::isUltra() const
{
    if (!tier)
        return false;
    const QString lower = tier->toLower();
    return lower.contains(QLatin1StringView("max_20x")) || lower.contains(QLatin1StringView("ultra"));
}

// The tier beats the subscription: one containing max_5x gives "Max" whatever the subscription
// says. Without a telling tier "pro" becomes "Pro", an empty subscription stays an empty text and
// a missing one gives no label.
std::optional<QString> Account::planLabel() const
{
    if (isUltra())
        return QStringLiteral("Ultra");
    if (tier && tier->toLower().contains(QLatin1StringView("max_5x")))
        return QStringLiteral("Max");
    if (!subscription)
        return std::nullopt;
    if (subscription->isEmpty())
        return QString();
    return subscription->left(1).toUpper() + subscription->mid(1);
}

QJsonObject Account::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), id}, {QStringLiteral("alias"), alias}};
    putString(object, QStringLiteral("email"), email);
    putString(object, QStringLiteral("subscription"), subscription);
    if (usage)
        object.insert(QStringLiteral("usage"), usage->toJson());
    putString(object, QStringLiteral("tier"), tier);
    return object;
}

Result<Account> Account::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return failure("Ein Konto ist kein JSON-Objekt");
    const QJsonObject object = value.toObject();
    FieldReader read(object);
    Account account;
    account.id = read.requiredString(QStringLiteral("id"));
    account.alias = read.requiredString(QStringLiteral("alias"));
    account.email = read.string(QStringLiteral("email"));
    account.subscription = read.string(QStringLiteral("subscription"));
    account.tier = read.string(QStringLiteral("tier"));
    // One check covers all the reads above, so a half-filled account is never returned.
    if (read.error())
        return std::unexpected(*read.error());
    const QJsonValue usage = object.value(QStringLiteral("usage"));
    if (!usage.isUndefined() && !usage.isNull()) {
        // Damaged usage figures fail the whole account, and one failed account makes the service
        // treat the entire stored list as unreadable.
        auto cached = CachedUsage::fromJson(usage);
        if (!cached)
            return std::unexpected(cached.error());
        account.usage = *cached;
    }
    return account;
}

}  // namespace quenmar
