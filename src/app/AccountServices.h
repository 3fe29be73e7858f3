#pragma once

#include "accounts/Account.h"
#include "accounts/LimitSource.h"
#include "platform/ProcessRunner.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quenmar {

class AccountService;
class StatusBarView;

// Accounts and usage for the delegate: started once the agent is known,
// shown in every window's bar. The stand-in shows nothing and does nothing.
class AccountServices {
public:
    // What the services ask of the delegate.
    struct Hooks {
        // The bar of every open main window.
        std::function<QList<StatusBarView*>()> bars = [] { return QList<StatusBarView*>(); };
        // After an automatic switch, with the new account's display name.
        std::function<void(const QString& displayName)> autoSwitched = [](const QString&) {};
        // After every change of the measured usage: when the seven-day limit
        // would be reached at the pace so far, and when it resets.
        std::function<void(const std::optional<QDateTime>& eta, const std::optional<QDateTime>& weeklyResets)>
            paceChecked = [](const std::optional<QDateTime>&, const std::optional<QDateTime>&) {};
        // The bar's "manage accounts": the settings.
        std::function<void()> manage = [] {};
        // A message over the current window.
        std::function<void(const QString& title, const QString& text)> alert = [](const QString&, const QString&) {};
    };

    virtual ~AccountServices() = default;
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    // The agent's environment names the Claude configuration folder.
    virtual void start(const ProcessEnvironment& /*agentEnvironment*/) {}
    virtual void stop() {}
    // Fills one bar's account section, or its usage display.
    virtual void showAccounts(StatusBarView& /*bar*/) {}
    virtual void showUsage(StatusBarView& /*bar*/) {}
    // Connects the bar's account menu to the services.
    virtual void wireBar(StatusBarView& /*bar*/) {}
    // The service behind the settings' accounts page; the stand-in has none.
    virtual AccountService* accountService() { return nullptr; }
    // The stored logins in their order, the active one included.
    virtual QList<Account> accountList() const { return {}; }
    // The accounts whose limit curves the statistics chart.
    virtual QList<LimitSource> limitSources() const { return {}; }
    // Claude Code's login becomes that account's; the outcome is reported
    // by the accounts themselves.
    virtual QFuture<bool> switchAccount(const QString& /*id*/) { return QtFuture::makeReadyFuture(false); }
    // Stores the login Claude Code holds now as an account.
    virtual QFuture<bool> addCurrentLogin() { return QtFuture::makeReadyFuture(false); }

protected:
    Hooks m_hooks;
};

}  // namespace quenmar
