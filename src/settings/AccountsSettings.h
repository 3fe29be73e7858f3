#pragma once

#include "accounts/Account.h"
#include "settings/SettingsPage.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class QAbstractButton;
class QLabel;

namespace quenmar {

// "Konten": the stored Claude logins with the active one marked, switching,
// removing and adding the login Claude Code holds, then the switches of the
// automatic change and of the usage figures in the status bar. It shows the
// model's copy of the accounts and follows it.
class AccountsSettings : public SettingsPage {
    Q_OBJECT
public:
    explicit AccountsSettings(SettingsModel& model, QWidget* parent = nullptr);

    // The display name, with " · " and the plan when there is one.
    static QString rowLabel(const Account& account);
    // Unless the current e-mail is known and some account has exactly it.
    static bool offersAdding(const QList<Account>& accounts, const std::optional<QString>& currentEmail);

    // One row per account, in the model's order.
    QList<SettingRow*> accountRows() const;
    // None while adding is not offered.
    SettingRow* addRow() const;
    // What a row's status part shows: "aktiv", else its "Wechseln" key.
    QLabel* activeMark(const SettingRow* row) const;
    QAbstractButton* switchButton(const SettingRow* row) const;
    QAbstractButton* removeButton(const SettingRow* row) const;
    QLabel* currentEmailLabel() const { return m_email; }
    // Below the add row while the last adding stored nothing: why, and what
    // to do; hidden otherwise.
    QLabel* addingFailureLabel() const { return m_addingFailure; }
    QAbstractButton* addButton() const { return m_add; }

private:
    struct AccountRow {
        SettingRow* row;
        QLabel* active;
        QAbstractButton* switchKey;
        QAbstractButton* removeKey;
    };

    AccountRow makeAccountRow(const QString& id);
    SettingRow* makeAddRow();
    const AccountRow* find(const SettingRow* row) const;
    // Brings the rows in line with the model's accounts and current e-mail.
    void follow();
    void keepTabOrder();
    void restyle();

    QList<QWidget*> m_settingRows;
    // The rows of the table, in order.
    QList<QWidget*> m_shownRows;
    QHash<QString, AccountRow> m_accounts;
    QList<QString> m_order;
    SettingRow* m_addRow = nullptr;
    QLabel* m_email = nullptr;
    QAbstractButton* m_add = nullptr;
    QLabel* m_addingFailure = nullptr;
    bool m_adding = false;
};

}  // namespace quenmar
