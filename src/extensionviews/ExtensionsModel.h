#pragma once

#include "core/Clock.h"
#include "extensions/FoundExtension.h"
#include "extensions/JSONValue.h"
#include "extensionviews/GitHubExtensions.h"
#include "extensionviews/RemoteExtension.h"

#include <QChar>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

class QKeyEvent;
class QWidget;

namespace quenmar {

class ExtensionManager;

// What the overlay's model does outside the application, replaceable by tests.
struct ExtensionsModelEffects {
    std::function<QFuture<GitHubExtensions::Outcome<QList<RemoteExtension>>>(const QString&)> search =
        &GitHubExtensions::search;
    std::function<QFuture<GitHubExtensions::Outcome<GitHubExtensions::Installed>>(
        const RemoteExtension&, const QString&, const GitHubExtensions::Origins&)>
        install = &GitHubExtensions::install;
    std::function<void()> beep;
    std::function<void(const QString&)> showFolder;
};

// What the extensions overlay adds on top of the extension manager: the
// selected row, the log switch, the pending first-time confirmation, the
// selected extension's setting values and the catalogue's search and
// installations. The list and the run states stay in the manager. The
// manager's frequent changes reach the views at most five times a second.
// Main thread only; one instance for the life of the process.
class ExtensionsModel : public QObject {
    Q_OBJECT
public:
    // A key of the overlay's own commands: an arrow or one character.
    struct Key {
        enum class Arrow { none, up, down };
        Arrow arrow = Arrow::none;
        QChar character;
        bool operator==(const Key&) const = default;
    };

    using Effects = ExtensionsModelEffects;

    static constexpr std::chrono::milliseconds publishInterval{200};

    explicit ExtensionsModel(ExtensionManager& manager, const Clock& clock = Clock::system(), Effects effects = {},
                             QObject* parent = nullptr);
    ~ExtensionsModel() override;

    ExtensionManager& manager() const { return m_manager; }

    // A throttled notification; what the manager's changes cause.
    void refresh();
    // Notifies the views at once.
    void publish();

    int selected() const { return m_selected; }
    std::optional<FoundExtension> selectedExtension() const;
    void select(int index);

    bool showLog() const { return m_showLog; }
    void setShowLog(bool on);
    const QString& query() const { return m_query; }
    void setQuery(const QString& text);
    const QList<RemoteExtension>& results() const { return m_results; }
    bool searching() const { return m_searching; }
    const QSet<QString>& installing() const { return m_installing; }
    const std::optional<QString>& storeError() const { return m_storeError; }
    const std::optional<FoundExtension>& confirmEnable() const { return m_confirmEnable; }
    // The confirmation's "Abbrechen".
    void cancelConfirm();
    // Setting values of the selected extension, secrets left out.
    const std::map<QString, JSONValue>& stored() const { return m_stored; }
    // Keys of the selected extension's secrets that have a value.
    const QSet<QString>& secretsSet() const { return m_secretsSet; }

    // The overlay's window while the extensions panel is open; setting none
    // also drops a pending confirmation.
    QWidget* window() const { return m_window; }
    void setWindow(QWidget* window);

    // Reads the selected extension's values; an answer for an extension no
    // longer selected is dropped. Finishes when the values are applied.
    QFuture<void> loadStored();
    // Stores one value, reloads the extension when it runs with its
    // settings, then reads the values again.
    QFuture<void> saveSetting(const FoundExtension& extension, const QString& key, const JSONValue& value);
    void toggle(const FoundExtension& extension);
    // The confirmation's "Einschalten".
    void enableConfirmed();
    // Reloads the extension, or beeps when it may not run.
    void reload(const FoundExtension& extension);
    // Whether `reload` would reload it.
    bool mayReload(const FoundExtension& extension) const;
    // One extension's own folder in the file manager.
    void showFolder(const QString& folder);

    static std::optional<Key> keyEquivalent(const QKeyEvent& event);
    bool handleKey(const Key& key);
    // A text field of the overlay has the keyboard.
    bool isEditingText() const;

    QFuture<void> search();
    QFuture<void> install(const RemoteExtension& remote);
    bool isInstalled(const RemoteExtension& remote) const;
    void openFolder();

    // How many notifications went out, for the views' tests.
    int publishCount() const { return m_publishCount; }

signals:
    // The views read the model and the manager again.
    void changed();

private:
    bool isEnabled(const QString& name) const;
    void notify();
    void beep();

    ExtensionManager& m_manager;
    const Clock& m_clock;
    Effects m_effects;
    int m_selected = 0;
    bool m_showLog = false;
    QString m_query;
    QList<RemoteExtension> m_results;
    bool m_searching = false;
    QSet<QString> m_installing;
    std::optional<QString> m_storeError;
    std::optional<FoundExtension> m_confirmEnable;
    std::map<QString, JSONValue> m_stored;
    QSet<QString> m_secretsSet;
    QPointer<QWidget> m_window;
    std::optional<std::chrono::steady_clock::time_point> m_lastPublish;
    bool m_pending = false;
    QTimer m_trailing;
    int m_publishCount = 0;
};

}  // namespace quenmar
