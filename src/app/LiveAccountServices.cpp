/*
 * Runs the account and usage services side by side and carries their news to the status bars.
 * Starting wires the callbacks, settles an interrupted switch and then begins polling. A
 * measurement is recorded with the account and shown in the bars, while a change in usage also
 * feeds the automatic switch and the pace check. When the active login changes, the bars first get
 * its stored figures and a new measurement follows. The account actions of the bars come back
 * through the callbacks set on each bar.
 */
#include "app/LiveAccountServices.h"

#include "accounts/UsageHistory.h"
#include "model/Settings.h"
#include "platform/Localized.h"
#include "platform/MainThreadContinuation.h"
#include "sessions/Feedback.h"
#include "statusbar/StatusBarView.h"

#include <QDir>
#include <QPointer>
#include <QTimer>

namespace quenmar {

namespace {

// QDateTime keeps milliseconds, so finer parts are cut off: 1,234,567 microseconds after the epoch
// become 1234 ms. A missing moment stays missing.
std::optional<QDateTime> dateTime(const std::optional<TimePoint>& moment)
{
    if (!moment)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(moment->time_since_epoch()).count());
}

}  // namespace

// The usage service is left null here because its login file depends on the agent's environment,
// which arrives with start.
LiveAccountServices::LiveAccountServices()
    : LiveAccountServices(Clock::system(), std::make_unique<AccountService>(), nullptr)
{
    m_followAgent = true;
}

LiveAccountServices::LiveAccountServices(const Clock& clock, std::unique_ptr<AccountService> accounts,
                                         std::unique_ptr<UsageService> usage)
    : m_clock(clock), m_accounts(std::move(accounts)), m_usage(std::move(usage)),
      m_started(QtFuture::makeReadyFuture())
{
}

LiveAccountServices::~LiveAccountServices() = default;

void LiveAccountServices::start(const ProcessEnvironment& agentEnvironment)
{
    // A second start while running is ignored, so the services are not wired or polled twice.
    if (m_running)
        return;
    m_running = true;
    const QString configFolder = agentEnvironment.value(QStringLiteral("CLAUDE_CONFIG_DIR"),
                                                        QDir::homePath() + QStringLiteral("/.claude"));
    // Only services made by the default constructor are pointed at the agent's folder; an account
    // service handed in keeps its own login file.
    if (m_followAgent)
        m_accounts->setLoginFile(ClaudeLoginFile(configFolder));
    if (!m_usage)
        m_usage = std::make_unique<UsageService>(m_clock, ClaudeLoginFile(configFolder));
    // Wired before the interrupted switch is settled, so a change of account reported during that
    // step already finds its handlers.
    wireServices();
    // A switch that a crash cut short is settled first, so the figures and
    // the copies below belong to the login Claude Code really holds.
    m_started = m_accounts->completeInterruptedSwitch().then(mainThreadContext(),
                                                             whileAlive(m_accounts.get(), [this] { beginPolling(); }));
}

void LiveAccountServices::wireServices()
{
    // A raw pointer to a service owned here; the usage service is kept across stop and a later
    // start.
    m_accounts->usageService = m_usage.get();
    m_accounts->onUsageStored = [](const QString& id, const CachedUsage& figures) {
        UsageHistory::shared().append(UsageSample::of(id, figures));
    };
    // The services below are owned here and call back only while they live.
    m_usage->onMeasured = [this](const Usage& usage) {
        m_accounts->recordUsage(usage);
        showUsageInAllBars();
    };
    m_usage->onChange = [this](const Usage& usage) {
        m_accounts->considerAutoSwitch(usage);
        checkPace(usage);
    };
    // Asked anew at each call instead of copied, so it follows a switch of accounts.
    m_usage->accountId = [this] { return m_accounts->activeId; };
    m_accounts->onActiveChange = [this] { activeAccountChanged(); };
    m_accounts->onChange = [this] { showAccountsInAllBars(); };
    m_accounts->onAutoSwitch = [this](const Account& account) { m_hooks.autoSwitched(account.displayName()); };
}

void LiveAccountServices::beginPolling()
{
    // Settling the switch is asynchronous, and stop may have come meanwhile. Without this test
    // polling would begin after the stop.
    if (!m_running)
        return;
    // The bars show the last known figures until the first measurement;
    // those whose period has reset since count as reset.
    if (const Account* active = activeAccount(); active && active->usage) {
        // The time passed along is that of the stored measurement, not now, so old figures keep
        // their true age.
        m_usage->seed(active->usage->current(m_clock.now()), active->usage->at);
        showUsageInAllBars();
    }
    m_usage->start(usageInterval);
    m_accounts->startPolling(inactiveAccountInterval);
    m_accounts->refreshProfiles();
}

QList<LimitSource> LiveAccountServices::limitSources() const
{
    return m_accounts->limitSources();
}

void LiveAccountServices::stop()
{
    // Cleared first, so a start still waiting for the switch to settle finds it and gives up. The
    // usage service may not exist yet if start never ran.
    m_running = false;
    if (m_usage)
        m_usage->stop();
    m_accounts->stopPolling();
}

// Null when no account is active or its id is not in the list. The pointer leads into the
// service's own list, so use it at once and do not keep it across a change of accounts.
const Account* LiveAccountServices::activeAccount() const
{
    if (!m_accounts->activeId)
        return nullptr;
    for (const Account& account : m_accounts->accounts) {
        if (account.id == *m_accounts->activeId)
            return &account;
    }
    return nullptr;
}

void LiveAccountServices::activeAccountChanged()
{
    if (!m_usage) {
        showAccountsInAllBars();
        return;
    }
    const Account* active = activeAccount();
    if (active && active->usage) {
        // The former login's figures must not stand under the new one. They are replaced by the
        // new account's stored ones, or emptied together with the measuring time.
        m_usage->usage = active->usage->current(m_clock.now());
        m_usage->measuredAt = active->usage->at;
    } else {
        m_usage->usage = Usage::empty;
        m_usage->measuredAt.reset();
    }
    showUsageInAllBars();
    // Waits for the event loop, so the measurement starts after the service's change callback has
    // returned. The usage service is the timer's context, so its end cancels the call.
    QTimer::singleShot(0, m_usage.get(), [usage = QPointer<UsageService>(m_usage.get())] {
        if (usage)
            usage->measureNow();
    });
}

void LiveAccountServices::checkPace(const Usage& usage)
{
    m_hooks.paceChecked(dateTime(usage.weeklyLimitETA(m_clock.now())), dateTime(usage.weeklyResets));
}

void LiveAccountServices::showAccounts(StatusBarView& bar)
{
    bar.accounts = m_accounts->menuEntries();
    bar.autoswitch = Settings::autoSwitchEnabled();
    const Account* active = activeAccount();
    // The session figure is hidden only for an active ultra account; with no active account it is
    // shown.
    bar.showSession = !active || !active->isUltra();
    bar.update();
}

void LiveAccountServices::showUsage(StatusBarView& bar)
{
    // Bars can be filled before start, when there is no usage service; they then show empty
    // figures without a time.
    bar.setUsage(m_usage ? m_usage->usage : Usage::empty);
    bar.usageMeasured = m_usage ? m_usage->measuredAt : std::nullopt;
    bar.update();
}

void LiveAccountServices::showUsageInAllBars()
{
    for (StatusBarView* bar : m_hooks.bars())
        showUsage(*bar);
}

void LiveAccountServices::showAccountsInAllBars()
{
    for (StatusBarView* bar : m_hooks.bars())
        showAccounts(*bar);
}

void LiveAccountServices::wireBar(StatusBarView& bar)
{
    // Stands in for this object's own lifetime: the account service is owned here and not
    // replaced, so once it is gone a bar that lives longer calls nothing.
    QPointer<AccountService> alive(m_accounts.get());
    bar.onSwitchAccount = [this, alive](const QString& id) {
        if (alive)
            switchAccount(id);
    };
    bar.onAddAccount = [this, alive] {
        if (alive)
            addCurrentLogin();
    };
    bar.onManageAccounts = [this, alive] {
        if (alive)
            m_hooks.manage();
    };
    bar.onToggleAutoswitch = [this, alive] {
        if (alive)
            toggleAutoSwitch();
    };
}

QFuture<bool> LiveAccountServices::switchAccount(const QString& id)
{
    return m_accounts->switchToUnderBusy(id);
}

QFuture<bool> LiveAccountServices::addCurrentLogin()
{
    // The alert or the sound depends on whether the outcome counts as a failure, the returned bool
    // only on whether the login was stored.
    return m_accounts->captureCurrentLogin().then(
        mainThreadContext(), whileAlive(m_accounts.get(), [this](CaptureOutcome outcome) {
            if (const std::optional<CaptureFailure> failure = captureFailure(outcome))
                m_hooks.alert(failure->title, failure->detail);
            else
                Feedback::play(Feedback::Sound::done);
            return outcome == CaptureOutcome::stored;
        }));
}

void LiveAccountServices::toggleAutoSwitch()
{
    // The setting is the one place the switch is kept; the bars read it again when they are
    // refilled.
    Settings::setAutoSwitchEnabled(!Settings::autoSwitchEnabled());
    showAccountsInAllBars();
}

QList<Account> LiveAccountServices::accountList() const { return m_accounts->accounts; }

}  // namespace quenmar
