#pragma once

#include "control/ControlDispatcher.h"
#include "control/ControlHost.h"
#include "control/ControlServer.h"
#include "model/GroupStore.h"
#include "model/SettingsDefaults.h"
#include "sessions/AttachManager.h"
#include "sessions/SessionRegistry.h"
#include "support/ManualClock.h"
#include "support/TempHome.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace quenmar::test {

// The application's side as the control commands see it, without windows:
// a workspace reduced to its fields, and the start and close flows done
// directly on the real stores and attach manager. Every call is logged.
class TestHost final : public ControlHost {
public:
    struct Start {
        std::optional<QString> groupId;
        QString folder;
        bool visible = false;
        std::optional<QString> prompt;
        std::optional<QString> key;
        std::optional<LocalModelRef> piModel;
    };

    TestHost(GroupStore& store, SessionRegistry& registry, AttachManager& attach)
        : m_store(store), m_registry(registry), m_attach(attach)
    {
    }

    bool hasMainWindow() const override { return window; }
    std::optional<QString> focused() const override { return focusedKey; }
    QStringList selected() const override { return selectedKeys; }
    LayoutMode mode() const override { return layoutMode; }
    bool zen() const override { return zenFlag; }
    void select(const QStringList& keys, bool toggle, bool moveKeyboard) override;
    void focus(const QString& key, bool moveKeyboard) override;
    void setMode(LayoutMode mode) override { layoutMode = mode; }
    void toggleZoom() override { zenFlag = !zenFlag; }
    ControlResult<QString> startSession(const std::optional<Group>& group, const QString& folder, bool visible,
                                        const std::optional<QString>& firstPrompt, const std::optional<QString>& key,
                                        const std::optional<LocalModelRef>& piModel) override;
    ControlResult<QString> startRemoteSession(const QString& host, const std::optional<QString>& tmux,
                                              bool visible) override;
    ControlResult<void> confirmCloseSession(const QString& key, bool force) override;
    ControlResult<void> confirmCloseGroup(const QString& id, bool force) override;
    void refreshWindows() override { ++refreshes; }
    void titleSession(const Session& session) override { titled.append(session.id); }
    PiModelChoice piSessionModel() const override { return piChoice; }

    bool window = true;
    std::optional<QString> focusedKey;
    QStringList selectedKeys;
    LayoutMode layoutMode = LayoutMode::grid;
    bool zenFlag = false;
    PiModelChoice piChoice;
    std::vector<Start> starts;
    QStringList log;
    QStringList titled;
    int refreshes = 0;

private:
    GroupStore& m_store;
    SessionRegistry& m_registry;
    AttachManager& m_attach;
};

struct Ran {
    int status = -1;
    QString out;
    QString err;
};

// A profile with the real registry, group store and attach manager, a
// control server on the socket the sessions are told about, and sessions
// whose "claude" is a shell that first records its arguments.
class ControlRig {
public:
    // `cli` replaces the recording stand-in for claude.
    explicit ControlRig(std::optional<ClaudeCLI> cli = std::nullopt);
    ~ControlRig();

    void addGroup(const QString& id, const QString& name, const QStringList& keys, bool favorite = false);
    // A session record (not started) in `cwd` (the project folder by default),
    // named `title` when one is given.
    void addSession(const QString& key, const QString& title = {}, std::optional<QString> cwd = {});
    // Starts the session's shell and waits for its prompt.
    void start(const QString& key);
    // Types a command line into a tile's shell; the run's status and output
    // once it has finished.
    Ran runInTile(const QString& key, const QString& commandLine);
    // The built client run by the test process itself: from no session.
    Ran runOutside(const QStringList& words, const std::optional<QString>& cwd = {});
    // The dispatcher with a caller already known.
    ControlResponse ask(const QStringList& words, const std::optional<QString>& caller = {},
                        const QString& cwd = {});
    QStringList recordedArguments(const QString& key) const;
    std::filesystem::path project() const { return home.root() / "project"; }
    QString text(const std::filesystem::path& path) const { return QString::fromStdString(path.string()); }
    const Session* find(const QString& key) const;

    TempHome home;
    std::unique_ptr<SettingsDefaults> settings;
    std::unique_ptr<SettingsDefaults::Redirect> redirect;
    ManualClock clock;
    std::unique_ptr<SessionRegistry> registry;
    std::unique_ptr<GroupStore> store;
    std::unique_ptr<AttachManager> attach;
    std::unique_ptr<TestHost> host;
    std::unique_ptr<ControlDispatcher> dispatcher;
    std::unique_ptr<ControlServer> server;
    // Replies given by the server's handler, counted per request.
    std::atomic<int> repliesGiven = 0;

private:
    int m_runs = 0;
};

}  // namespace quenmar::test
