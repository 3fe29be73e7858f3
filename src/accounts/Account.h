#pragma once

#include "accounts/CachedUsage.h"
#include "core/Error.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace quenmar {

// One stored Claude login. Its OAuth credentials are not here: they live in
// the keyring under the account's id.
struct Account {
    QString id;  // upper-case UUID text, fixed once the record exists
    QString alias;
    std::optional<QString> email;
    std::optional<QString> subscription;
    std::optional<CachedUsage> usage;
    std::optional<QString> tier;

    bool operator==(const Account&) const = default;

    // The alias; else the e-mail; else "Konto".
    QString displayName() const;
    // A tier naming max_20x or ultra, in any letter case.
    bool isUltra() const;
    // "Ultra", "Max", or the subscription with a capital first letter.
    std::optional<QString> planLabel() const;

    // The stored form: "id" and "alias" required, missing values left out,
    // null read as missing, unknown keys ignored.
    QJsonObject toJson() const;
    static Result<Account> fromJson(const QJsonValue& value);
};

}  // namespace quenmar
