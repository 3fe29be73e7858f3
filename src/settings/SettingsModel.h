#pragma once

#include "core/Clock.h"
#include "model/Hotkey.h"
#include "model/HotkeyAction.h"
#include "model/Settings.h"
#include "settings/SettingsBinding.h"
#include "accounts/Account.h"
#include "ui/KeyMonitor.h"

#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QKeyEvent;

namespace quenmar {

class AccountService;
class LocalModelsAccess;

// The state behind one opening of the settings overlay. Every change is
// written at once; then, on a later turn of the main thread, the owner's
// `onApply` runs and `revision` goes up by one, so every control reads the
// store again. It also holds a copy of the accounts with their operations
// and records keyboard shortcuts. Main thread only.
class SettingsModel : public QObject {
    Q_OBJECT
public:
    explicit SettingsModel(QObject* parent = nullptr);
    ~SettingsModel() override;

    int revision() const { return m_revision; }
    // The clock of the pages' pauses; the real one unless a test sets its own.
    const Clock& clock() const { return *m_clock; }
    void setClock(const Clock& clock) { m_clock = &clock; }
    // Re-applies the settings to the running application.
    std::function<void()> onApply;
    // Closes the overlay.
    std::function<void()> onClose;
    // The sound of a refused key.
    std::function<void()> beep;
    // The title of the menu item that has this key as its own fixed key.
    std::function<std::optional<QString>(QKeyCombination)> menuKeyOwner;

    // One `onApply` and one `revision` step, later, for every call.
    void afterChange();
    // Runs now the steps still waiting for their turn.
    void runDueSteps();

    // A binding of one settings accessor: the setter at once, then the
    // after-change step.
    template <class T>
    SettingsBinding<T> binding(T (*get)(), void (*set)(T))
    {
        return {get, [self = QPointer(this), set](T value) {
                    set(value);
                    if (self)
                        self->afterChange();
                }};
    }
    SettingsBinding<bool> askBinding(Settings::Ask ask);

    // The text as typed; the store gets it trimmed.
    QString startFolder() const { return m_startFolder; }
    void setStartFolder(const QString& text);
    QString editorCommand() const { return m_editorCommand; }
    void setEditorCommand(const QString& text);

    // The terminal fonts to offer, the stored one first when it is not installed.
    const QList<Settings::FontFamily>& fonts();
    // The entry of `fonts` that the stored font name stands for.
    QString shownFontName();

    void attachAccounts(AccountService* service);
    void refreshAccounts();
    void switchAccount(const QString& id);
    void removeAccount(const QString& id);
    void addCurrentLogin();
    const QList<Account>& accountList() const { return m_accountList; }
    std::optional<QString> activeAccountId() const { return m_activeAccountId; }
    std::optional<QString> currentEmail() const { return m_currentEmail; }
    // Why the last adding stored nothing, and what to do; empty once an
    // adding stored the login or a new one began.
    const QString& addingFailure() const { return m_addingFailure; }

    // The local-model service; a stand-in until one is attached.
    void attachLocalModels(LocalModelsAccess* access);
    LocalModelsAccess& localModels();

    std::optional<HotkeyAction> recording() const { return m_recording; }
    void startRecording(HotkeyAction action);
    void stopRecording();
    // The built-in binding again, taken from any action that holds its key.
    void restoreDefault(HotkeyAction action);
    // True when the key was consumed.
    bool recordKey(QKeyEvent& event);
    // Why the last key was refused; empty after the next key.
    QString errorText() const { return m_errorText; }

signals:
    void revisionChanged();
    void startFolderChanged();
    void editorCommandChanged();
    void accountsChanged();
    void currentEmailChanged();
    void addingFailureChanged();
    // The look-up of the current login ended, with or without an address.
    void loginLookedUp();
    void recordingChanged();
    void errorTextChanged();

private:
    void runStep();
    void setErrorText(const QString& text);
    // The listed family the stored name resolves to, else the name itself.
    static QString listedFont(const QList<Settings::FontFamily>& fonts, const QString& stored);
    // Why a combination may not be recorded; empty when it may.
    QString refusal(QKeyCombination combination) const;
    void bind(HotkeyAction action, const Hotkey& key);
    // Unbinds every action on this key, one after-change step each.
    void releaseKey(QKeyCombination combination);
    void lookUpCurrentLogin();
    void setAddingFailure(const QString& text);
    template <class Operation>
    void runAccountTask(Operation operation);

    int m_revision = 0;
    int m_stepsDue = 0;
    const Clock* m_clock = &Clock::system();
    QString m_startFolder;
    QString m_editorCommand;
    std::optional<QList<Settings::FontFamily>> m_fonts;
    std::optional<HotkeyAction> m_recording;
    std::optional<KeyMonitor::Handle> m_monitor;
    QPointer<AccountService> m_accounts;
    QList<Account> m_accountList;
    std::optional<QString> m_activeAccountId;
    std::optional<QString> m_currentEmail;
    QString m_addingFailure;
    QString m_errorText;
    // A LocalModelsAccess; held as its base to keep the service's types out
    // of every page.
    QPointer<QObject> m_localModels;
};

}  // namespace quenmar
