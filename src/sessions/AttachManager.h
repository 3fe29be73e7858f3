#pragma once

#include "core/Clock.h"
#include "model/TerminalTheme.h"
#include "model/Session.h"
#include "sessions/ClaudeCLI.h"
#include "sessions/QuenmarTerminalView.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QRgba64>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include <sys/types.h>

namespace quenmar {

// The one place that starts and ends session processes, and the owner of
// every session's terminal view. Tiles only borrow a view (through
// `terminal`) and must take it out of their widget tree before they go.
// Main thread only.
class AttachManager : public QObject {
    Q_OBJECT
public:
    static constexpr int batchSize = 4;
    static constexpr std::chrono::milliseconds batchInterval{500};
    // A process that fails within this time after its start keeps its status.
    static constexpr std::chrono::seconds earlyExitWindow{5};

    explicit AttachManager(ClaudeCLI cli, const Clock& clock = Clock::system(), QObject* parent = nullptr);
    ~AttachManager() override;

    // Starts the session's process in a new terminal unless it has one.
    // `afterPreparation` is set only once a local model server is ready.
    void startAgentSession(const Session& session, bool afterPreparation = false);
    // Replaces the queue of sessions to start, a few at a time.
    void queueStarts(const QList<Session>& sessions);

    QuenmarTerminalView* terminal(const QString& key) const;
    std::optional<int> exitCode(const QString& key) const;
    QStringList terminalKeys() const { return m_terminals.keys(); }
    // The process id of each terminal's child that has started, mapped to
    // its session key: how the status pass tells a live session.
    QMap<qint64, QString> childPids() const;
    // The same over the control socket's process ids: where two terminals
    // report one id, the key first in sorted order keeps it.
    QMap<std::int32_t, QString> sessionKeysByPid() const;

    // Pushes changed font, line spacing, theme and scrollback to every terminal.
    void applyAppearance();
    // The last screen of terminals that are not shown in a window.
    void refreshSnapshots();
    // The visible rows: trimmed (trailing blanks and trailing empty lines
    // gone) or compact (only the lines with something on them).
    static QStringList terminalLines(const TerminalView& view, bool trimmed);
    static QStringList screenLines(const QStringList& rows, bool trimmed);
    // A theme colour as 16-bit sRGB components.
    static QRgba64 terminalColor(const QColor& color);

    // Takes the terminal away; with `terminate` the process group gets a hang-up.
    void close(const QString& key, bool terminate);
    // Ends the process but keeps the last screen for the tile.
    void stop(const QString& key);
    // Ends an idle session's process to free what it holds; its tile keeps
    // the screen trimmed, so the session can be searched and continued later.
    void detach(const QString& key);
    // Closes the terminals of sessions that are gone.
    void prune(const QList<Session>& sessions);
    // Hangs up every session; kills what is still alive after `graceSeconds`.
    // The future finishes when all have ended or the rest were killed.
    QFuture<void> shutdown(double graceSeconds);

    // Where the hooks of a session reach the application, or nothing when
    // the path does not fit a Unix socket address.
    static std::optional<QString> socketPath();
    // The command-line client beside the running executable, when it is there.
    static std::optional<QString> clientExecutable();
    // The environment of a session's process before its kind adds to it.
    ProcessEnvironment sessionEnvironment(const QString& key) const;

    const QSet<QString>& ended() const { return m_ended; }
    const QSet<QString>& missingFolder() const { return m_missingFolder; }
    const QHash<QString, QStringList>& snapshots() const { return m_snapshots; }
    const QList<Session>& queue() const { return m_queue; }
    const QHash<QString, pid_t>& closing() const { return m_closing; }
    bool isPreparing(const QString& key) const { return m_preparing.contains(key); }
    bool isShuttingDown() const { return m_shuttingDown; }

    // A first prompt for the next start of a key; taken by that start.
    QHash<QString, QString> initialPrompts;

    std::function<void()> onChange;
    std::function<void(const QString& key)> onEnded;
    std::function<void(const QString& path, bool isFolder)> onOpenPath;

private:
    bool prepareLocalModel(const Session& session);
    void runQueueBatch();
    void processEnded(std::optional<int> status, QuenmarTerminalView* view, const QString& key);
    void startFailed(const QString& key, const QString& message);
    void release(QuenmarTerminalView* view);
    void applyTheme(QuenmarTerminalView& view, const TerminalTheme& theme) const;
    QStringList claudeArguments(const Session& session, ProcessEnvironment& environment);
    void changed();
    void endKeepingScreen(const QString& key, bool trimmed);

    ClaudeCLI m_cli;
    const Clock& m_clock;
    QHash<QString, QuenmarTerminalView*> m_terminals;
    QList<QPointer<QuenmarTerminalView>> m_released;  // closed, their child not yet reported ended
    QHash<QString, QStringList> m_snapshots;
    QList<Session> m_queue;
    QSet<QString> m_ended;
    QHash<QString, pid_t> m_closing;
    QHash<QString, std::chrono::system_clock::time_point> m_attachStarted;
    QHash<QString, int> m_exitCodes;
    QSet<QString> m_missingFolder;
    QSet<QString> m_preparing;
    bool m_queueRunning = false;
    std::chrono::steady_clock::time_point m_nextBatch;
    QTimer m_queueTimer;
    bool m_shuttingDown = false;
    QString m_themeId;
    int m_appliedScrollback = 0;
};

}  // namespace quenmar
