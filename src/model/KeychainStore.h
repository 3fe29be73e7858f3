#pragma once

#include <QFuture>
#include <QString>

#include <optional>

namespace quenmar {

// One generic password per service and account in the user's Secret Service
// keyring, read, written and deleted through `secret-tool`. Each operation
// runs the tool once as a task of the keyring pool and returns at once; continue on the
// caller's thread with `.then(contextObject, ...)`. Several operations may run
// at once in no particular order, so a read that must see a write awaits it.
// Nothing throws and nothing reports an error text.
class KeychainStore {
public:
    static constexpr auto defaultTool = "/usr/bin/secret-tool";
    static constexpr double timeLimit = 60;

    explicit KeychainStore(QString tool = QString::fromLatin1(defaultTool));

    // The secret, trimmed of white space at both ends; nothing when there is
    // no such item, it is empty or the tool fails. Without an account, the
    // first item of the service that the tool finds.
    QFuture<std::optional<QString>> read(const QString& service, const std::optional<QString>& account) const;
    // Stores the secret, replacing an item with the same service and account;
    // true when it was stored. The secret reaches the tool on its standard
    // input, never on its command line.
    QFuture<bool> write(const QString& service, const QString& account, const QString& secret) const;
    // Deletes the item; a missing item or a failing tool is no error.
    QFuture<void> remove(const QString& service, const QString& account) const;

private:
    QString m_tool;
};

}  // namespace quenmar
