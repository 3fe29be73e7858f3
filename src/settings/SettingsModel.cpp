/*
 * Holds the state of the settings pages and carries out their changes. A setter writes to the
 * store, then afterChange() counts a step and queues runStep(), which calls onApply and raises the
 * revision. Account operations are queued as well and end in refreshAccounts(), which signals only
 * when the copies held here differ from the service. During a recording a key monitor feeds
 * recordKey(), which binds a key, clears the binding, refuses the key or cancels; stopRecording()
 * then removes the monitor.
 */
#include "settings/SettingsModel.h"

#include "accounts/AccountService.h"
#include "accounts/UsageService.h"
#include "model/KeyboardRules.h"
#include "platform/Localized.h"
#include "platform/MainThreadContinuation.h"
#include "settings/LocalModelsAccess.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTimer>

namespace quenmar {

namespace {

// Leaves out the keypad flag, so a key on the number pad does not count as pressed with a
// modifier.
constexpr Qt::KeyboardModifiers modifierKeys =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// A modifier on its way to a combination; no key of its own.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    // A key Qt cannot name is swallowed like a modifier, and the recording waits for the next one.
    case Qt::Key_unknown: return true;
    default: return false;
    }
}

QString keyName(QKeyCombination combination)
{
    return QKeySequence(combination).toString(QKeySequence::NativeText);
}

}  // namespace

SettingsModel::SettingsModel(QObject* parent)
    : QObject(parent), beep([] { QApplication::beep(); }), m_startFolder(Settings::storedStartFolder()),
      m_editorCommand(Settings::editorCommand())
{
}

SettingsModel::~SettingsModel()
{
    // A monitor still installed would otherwise outlive the model.
    stopRecording();
}

void SettingsModel::afterChange()
{
    ++m_stepsDue;
    // Bound to this model: a step still queued when it goes does nothing.
    QTimer::singleShot(0, this, &SettingsModel::runStep);
}

void SettingsModel::runStep()
{
    // runDueSteps() may have overtaken the timers, which still fire. After two changes and one
    // runDueSteps() both steps are done, and the two timer calls end here.
    if (m_stepsDue == 0)
        return;
    // Counted down before onApply runs, so a change made inside onApply adds a step of its own and
    // a nested runDueSteps() does not repeat this one.
    --m_stepsDue;
    if (onApply)
        onApply();
    ++m_revision;
    emit revisionChanged();
}

void SettingsModel::runDueSteps()
{
    // Steps that onApply adds on the way run too, so onApply must not make a change on every call.
    while (m_stepsDue > 0)
        runStep();
}


// The setter holds a QPointer because a control may keep the binding longer than the model lives.
// The store is written either way; only the step is left out.
SettingsBinding<bool> SettingsModel::askBinding(Settings::Ask ask)
{
    return {[ask] { return Settings::shouldAsk(ask); },
            [self = QPointer(this), ask](bool on) {
                Settings::setShouldAsk(ask, on);
                if (self)
                    self->afterChange();
            }};
}

// ---- the two trimmed texts

void SettingsModel::setStartFolder(const QString& text)
{
    if (text != m_startFolder) {
        m_startFolder = text;
        emit startFolderChanged();
    }
    // Blanks alone keep the stored folder.
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        Settings::setStartFolder(trimmed);
    afterChange();
}

void SettingsModel::setEditorCommand(const QString& text)
{
    if (text != m_editorCommand) {
        m_editorCommand = text;
        emit editorCommandChanged();
    }
    // Unlike the start folder, a text of blanks alone is written, as an empty command.
    Settings::setEditorCommand(text.trimmed());
    afterChange();
}

// The list is read on the first call and kept as long as the model.
const QList<Settings::FontFamily>& SettingsModel::fonts()
{
    if (!m_fonts) {
        m_fonts = Settings::fontFamilies();
        const QString stored = Settings::terminalFontName();
        // listedFont() returns the stored name both when that name is listed and when nothing
        // matched. The search by name tells the two apart, and only an unlisted name is put in
        // front.
        if (listedFont(*m_fonts, stored) == stored &&
            std::none_of(m_fonts->begin(), m_fonts->end(),
                         [&](const Settings::FontFamily& family) { return family.name == stored; }))
            m_fonts->prepend({stored, stored});
    }
    return *m_fonts;
}

QString SettingsModel::shownFontName()
{
    return listedFont(fonts(), Settings::terminalFontName());
}

QString SettingsModel::listedFont(const QList<Settings::FontFamily>& fonts, const QString& stored)
{
    // The terminal resolves the stored name to a family the same way.
    if (const auto family = Settings::installedFontFamily(stored)) {
        for (const Settings::FontFamily& font : fonts) {
            if (font.name == *family)
                return font.name;
        }
    }
    return stored;
}

// ---- accounts

void SettingsModel::attachAccounts(AccountService* service)
{
    m_accounts = service;
    refreshAccounts();
    lookUpCurrentLogin();
}

// A service that is gone counts as an empty list without an active account. Equal state gives no
// signal, so extra calls cost the pages nothing.
void SettingsModel::refreshAccounts()
{
    QList<Account> list = m_accounts ? m_accounts->accounts : QList<Account>();
    std::optional<QString> active = m_accounts ? m_accounts->activeId : std::nullopt;
    if (list == m_accountList && active == m_activeAccountId)
        return;
    m_accountList = std::move(list);
    m_activeAccountId = std::move(active);
    emit accountsChanged();
}

// Reads the token first, then the profile that belongs to it. A missing token leaves the known
// address as it is, while a missing profile clears it. Without a service nothing starts and
// loginLookedUp is not emitted.
void SettingsModel::lookUpCurrentLogin()
{
    if (!m_accounts || !m_accounts->usageService)
        return;
    m_accounts->usageService->readKeychainToken().then(
        mainThreadContext(), whileAlive(this, [this](std::optional<QString> token) {
            // The service is checked again because it may have gone while the token was being
            // read.
            if (!token || !m_accounts) {
                emit loginLookedUp();
                return;
            }
            m_accounts->client().fetchAccountProfile(*token).then(
                mainThreadContext(), whileAlive(this, [this](std::optional<AccountProfile> profile) {
                    std::optional<QString> email = profile ? profile->email : std::nullopt;
                    if (email != m_currentEmail) {
                        m_currentEmail = std::move(email);
                        emit currentEmailChanged();
                    }
                    emit loginLookedUp();
                }));
        }));
}

// The operation must return a QFuture<void>. It starts on a later turn, so the service is checked
// there and not at the call; if it has gone by then, the operation is dropped and the account list
// becomes empty.
template <class Operation>
void SettingsModel::runAccountTask(Operation operation)
{
    QTimer::singleShot(0, this, [this, operation] {
        if (!m_accounts) {
            refreshAccounts();
            return;
        }
        // The page shows the service's state afterwards, whatever the outcome.
        operation(*m_accounts).then(mainThreadContext(), whileAlive(this, [this] { refreshAccounts(); }));
    });
}

void SettingsModel::switchAccount(const QString& id)
{
    // The conversion drops the operation's result; the page learns the outcome from the refreshed
    // accounts.
    runAccountTask([id](AccountService& service) { return QFuture<void>(service.switchToUnderBusy(id)); });
}

void SettingsModel::removeAccount(const QString& id)
{
    runAccountTask([id](AccountService& service) { return service.removeAccount(id); });
}

void SettingsModel::addCurrentLogin()
{
    // Cleared before the task is queued, so an old failure does not stand beside a new attempt.
    setAddingFailure({});
    runAccountTask([this](AccountService& service) {
        // The returned future finishes after this continuation, so the failure text is set before
        // runAccountTask() refreshes the accounts.
        return service.captureCurrentLogin().then(mainThreadContext(), whileAlive(this, [this](CaptureOutcome outcome) {
            const std::optional<CaptureFailure> failure = captureFailure(outcome);
            setAddingFailure(failure ? failure->title + QStringLiteral(". ") + failure->detail : QString());
        }));
    });
}

void SettingsModel::setAddingFailure(const QString& text)
{
    if (text == m_addingFailure)
        return;
    m_addingFailure = text;
    emit addingFailureChanged();
}

// ---- the shortcut recorder

void SettingsModel::startRecording(HotkeyAction action)
{
    // The old monitor has to be removed before m_monitor is overwritten, or its handle would be
    // lost.
    stopRecording();
    m_recording = action;
    setErrorText({});
    emit recordingChanged();
    m_monitor = KeyMonitor::install([self = QPointer(this)](QKeyEvent& event) {
        return self && self->recordKey(event);
    });
}

// Does nothing when no recording runs. recordKey() also calls it from inside the monitor's own
// callback. m_recording is empty before the signals go out, so listeners already see the recording
// ended.
void SettingsModel::stopRecording()
{
    if (m_monitor) {
        KeyMonitor::remove(*m_monitor);
        m_monitor.reset();
    }
    if (m_recording) {
        m_recording.reset();
        setErrorText({});
        emit recordingChanged();
    }
}

void SettingsModel::setErrorText(const QString& text)
{
    if (text == m_errorText)
        return;
    m_errorText = text;
    emit errorTextChanged();
}

// The first holder found gives the reason: terminal, desktop, then menu. The terminal is asked
// only with Ctrl or Alt held, so F5 or Shift+F5 goes straight to the desktop check.
QString SettingsModel::refusal(QKeyCombination combination) const
{
    const bool ctrlOrAlt = combination.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier);
    if (ctrlOrAlt && terminalKeepsIt(combination))
        return localized("%1 gehört dem Terminal").arg(keyName(combination));
    if (desktopKeepsIt(combination))
        return localized("%1 gehört dem Desktop").arg(keyName(combination));
    if (menuKeyOwner) {
        if (const auto title = menuKeyOwner(combination))
            return localized("%1 gehört zu „%2“").arg(keyName(combination), *title);
    }
    return {};
}

void SettingsModel::bind(HotkeyAction action, const Hotkey& key)
{
    auto bindings = Hotkey::currentBindings();
    bindings[action] = key;
    Hotkey::saveBindings(bindings);
    afterChange();
}

// When the key recorded for one action belongs to another, the holder is saved with an empty
// binding first and the new action with the key second: two saves and two after-change steps.
void SettingsModel::releaseKey(QKeyCombination combination)
{
    // Whoever held the key gives it up; it does not fall back to a default.
    for (const auto& [holder, binding] : Hotkey::currentBindings()) {
        if (!binding.isEmpty() && binding.linuxCombination() == combination)
            bind(holder, Hotkey{});
    }
}

void SettingsModel::restoreDefault(HotkeyAction action)
{
    const Hotkey standard = action.defaultHotkey();
    // Another action may have taken the key meanwhile; two on one key leave one unreachable.
    if (const auto combination = standard.linuxCombination())
        releaseKey(*combination);
    // Must follow releaseKey(), which would otherwise find this action on the key and empty its
    // binding again.
    bind(action, standard);
}

// Returns false only when no recording runs. During one, each event passed in is consumed, key
// releases and lone modifiers included, so typing does not reach the widgets.
bool SettingsModel::recordKey(QKeyEvent& event)
{
    if (!m_recording)
        return false;
    if (event.type() == QEvent::ShortcutOverride) {
        // No shortcut of any widget: the press comes here.
        event.accept();
        return true;
    }
    if (event.type() != QEvent::KeyPress || isModifierKey(event.key()))
        return true;
    setErrorText({});
    const HotkeyAction action = *m_recording;
    const Qt::KeyboardModifiers mods = event.modifiers() & modifierKeys;
    // Escape and Backspace have their special meaning only when pressed bare; with Ctrl held they
    // go on as combinations to record.
    if (mods == Qt::NoModifier && event.key() == Qt::Key_Escape) {
        stopRecording();
        return true;
    }
    if (mods == Qt::NoModifier && event.key() == Qt::Key_Backspace) {
        bind(action, Hotkey{});
        stopRecording();
        return true;
    }
    // A refusal leaves the recording open for another try. An empty reason gives the beep alone.
    auto refuse = [this](const QString& why) {
        beep();
        setErrorText(why);
        return true;
    };
    // Meta is refused with whatever key, before desktopKeepsIt() is asked.
    if (mods & Qt::MetaModifier)
        return refuse(localized("%1 gehört dem Desktop").arg(keyName(QKeyCombination(mods, Qt::Key(event.key())))));
    const std::optional<Hotkey> key = Hotkey::fromEvent(event);
    // The key text "F5" counts as a function key, a lone "F" does not.
    const bool functionKey = key && key->key.startsWith(u'F') && key->key.size() >= 2;
    // Function keys may stand alone; other keys need control, option or command, so Shift by
    // itself is not enough.
    const bool acceptable = key && ((key->mods & (Hotkey::control | Hotkey::option | Hotkey::command)) || functionKey);
    const std::optional<QKeyCombination> combination = acceptable ? key->linuxCombination() : std::nullopt;
    // Reached both by an unfit key and by a fit one that has no Linux combination.
    if (!combination)
        return refuse({});
    if (const QString why = refusal(*combination); !why.isEmpty())
        return refuse(why);
    releaseKey(*combination);
    bind(action, *key);
    stopRecording();
    return true;
}

void SettingsModel::attachLocalModels(LocalModelsAccess* access)
{
    m_localModels = access;
}

// Makes a service on first use, owned by this model. If an attached one is deleted, the QPointer
// turns null and the next call makes a new one.
LocalModelsAccess& SettingsModel::localModels()
{
    if (!m_localModels)
        m_localModels = new LocalModelsAccess(Clock::system(), this);
    // The cast holds because m_localModels is set only here and in attachLocalModels(), both times
    // with a LocalModelsAccess.
    return *static_cast<LocalModelsAccess*>(m_localModels.data());
}

}  // namespace quenmar
