#pragma once

#include "core/Clock.h"
#include "extensions/Dock.h"
#include "extensions/ExtensionMessage.h"
#include "extensions/ExtensionProcess.h"
#include "extensions/ExtensionSettings.h"
#include "extensions/ExtensionState.h"
#include "extensions/ExtensionSupervisor.h"
#include "extensions/FolderWatcher.h"
#include "extensions/FoundExtension.h"
#include "extensions/JSONValue.h"
#include "extensions/ExtensionPaletteItem.h"
#include "model/ExtensionStatusItem.h"
#include "model/FooterItem.h"
#include "model/PanelTree.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quenmar {

// The one owner of all user extensions: finds them in the extensions folder,
// starts the enabled ones as `quenmar ext-host` children, reloads them when
// their files change, restarts them after crashes by their supervisor's
// policy, answers their run and secret requests, keeps what they contribute
// to the window and a bounded log of each. Lives on the main thread.
class ExtensionManager : public QObject {
public:
    struct ControlReply {
        std::int32_t status = 1;
        QString stdoutText;
        QString stderrText;
    };
    // Runs one control command on an extension's behalf.
    using Control = std::function<QFuture<ControlReply>(const QStringList& argv)>;
    // The sessions as extensions see them, for the hello.
    using Sessions = std::function<QList<JSONValue>()>;

    struct Setup {
        QMap<QString, QString> environment;  // exactly what every child gets
        Control control;
        Sessions sessions;
        QString catalogDir;
        QString locale = QStringLiteral("en");
        QString executable;  // empty: this program
        QString dataFolder;  // empty: the profile's data folder
        ExtensionSettings settings;
        const Clock* clock = &Clock::system();
    };

    static constexpr int maximumLogLines = 200;
    static constexpr std::size_t maximumLogCharacters = 500;
    // An extension's "run" requests are carried out one at a time; this
    // many more wait their turn, and beyond them a request is refused.
    static constexpr std::size_t waitingRunLimit = 8;

    explicit ExtensionManager(Setup setup, QObject* parent = nullptr);
    ~ExtensionManager() override;

    // Called after every change the window or the extensions overlay may show.
    std::function<void()> onChange = [] {};

    // Watches the extensions folder and scans it once.
    void start();
    // Reads the extensions folder again and brings every extension in line.
    void rescan();
    // The user's switch for one extension.
    void setEnabled(const QString& name, bool on);
    // Runs one supervisor event for one extension and carries out its actions.
    void handle(const QString& name, const SupervisorEvent& event);
    ExtensionState state(const QString& name) const;
    // At quit: no more watching, every extension disabled.
    void stopAll();

    const QList<FoundExtension>& found() const { return m_found; }
    const std::map<QString, QStringList>& logs() const { return m_logs; }
    const QString& catalogDir() const { return m_catalogDir; }
    // Where the user's values for the extensions' declared settings live.
    const ExtensionSettings& settings() const { return m_settings; }

    // Sends an event to every extension that accepts events.
    void emitEvent(const QString& event, const JSONValue& data);
    void sendTo(const QString& name, const QString& id, const QString& event);
    void sendUIAction(const QString& name, const QString& id);
    void sendPaletteSelect(const QString& name, const QString& id);
    void setLocale(const QString& code);

    QList<PanelEntry> dockPanels(Dock side) const;
    QList<ExtensionStatusItem> statusItems() const;
    QList<FooterEntry> footerItems() const;
    QList<std::pair<QString, ExtensionPaletteItem>> paletteItems() const;

    // One keyring operation an extension asked for: status and output.
    QFuture<std::pair<std::int32_t, QString>> secretOp(const QString& name, const QString& op, const QString& key,
                                                       const std::optional<QString>& value) const;

    // Starts every restart whose time has come on the clock; the manager's own
    // timer calls it, tests call it after moving their clock.
    void runDueTimers();
    // The current child of an extension, if any.
    std::shared_ptr<ExtensionProcess> process(const QString& name) const;
    // One message of a child; only the current, accepted child changes anything.
    void handleMessage(const ExtensionMessage& message, const std::shared_ptr<ExtensionProcess>& process,
                       const QString& name);
    // A line in the extension's log: the last 200 lines of 500 characters each are kept.
    void appendLog(const QString& name, const QString& text);

private:
    using Stamps = std::map<QString, std::filesystem::file_time_type>;

    void spawn(const QString& name);
    void launch(const FoundExtension& extension, const ExtensionSettings::Config& config);
    void retire(const QString& name, bool immediately);
    void perform(const SupervisorAction& action, const QString& name);
    void processExited(const std::shared_ptr<ExtensionProcess>& process, const QString& name, bool expected,
                       const DeferredText& text);
    static Stamps fileStamps(const QString& folder);
    QString storageDirectory(const QString& name) const;
    void armRestartTimer();
    const FoundExtension* foundNamed(const QString& name) const;

    bool acceptsEvents(const std::shared_ptr<ExtensionProcess>& process, const QString& name) const;
    void panelStep(const ExtensionMessage::Panel& panel, const QString& name);
    void statusStep(const ExtensionMessage::Status& status, const QString& name);
    void footerStep(const ExtensionMessage::Footer& footer, const QString& name);
    void runStep(const ExtensionMessage::Run& run, const std::shared_ptr<ExtensionProcess>& process,
                 const QString& name, bool accepted);
    void startNextRun(const QString& name);
    void runStarting(const QString& name);
    void secretStep(const ExtensionMessage::Secret& secret, const std::shared_ptr<ExtensionProcess>& process,
                    const QString& name, bool accepted);

    QList<FoundExtension> m_found;
    QMap<QString, QString> m_environment;
    Control m_control;
    Sessions m_sessions;
    QString m_catalogDir;
    QString m_executable;
    QString m_dataFolder;
    ExtensionSettings m_settings;
    const Clock& m_clock;
    std::unique_ptr<FolderWatcher> m_watcher;
    std::map<QString, ExtensionSupervisor> m_supervisors;
    std::map<QString, std::shared_ptr<ExtensionProcess>> m_procs;
    std::vector<std::shared_ptr<ExtensionProcess>> m_retired;
    std::map<QString, std::chrono::steady_clock::time_point> m_restarts;
    QTimer m_restartTimer;
    std::map<QString, std::int64_t> m_launches;
    std::map<QString, PanelTree> m_trees;
    std::map<QString, Dock> m_docks;
    std::map<QString, ExtensionStatusItem> m_statuses;
    std::map<QString, QList<ExtensionPaletteItem>> m_palettes;
    std::map<QString, QList<FooterItem>> m_footers;
    std::map<QString, QStringList> m_logs;
    std::map<QString, Stamps> m_stamps;
    struct WaitingRun {
        std::int64_t id = 0;
        QStringList argv;
        std::shared_ptr<ExtensionProcess> process;
    };
    struct RunQueue {
        bool running = false;
        std::optional<WaitingRun> starting;  // taken from `waiting`, started on the next turn
        std::deque<WaitingRun> waiting;
    };
    std::map<QString, RunQueue> m_runs;
    bool m_appReady = false;
    std::optional<JSONValue> m_focus;
    QString m_locale;
};

}  // namespace quenmar
