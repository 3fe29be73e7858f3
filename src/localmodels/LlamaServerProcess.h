#pragma once

#include "core/Clock.h"
#include "localmodels/LocalModelError.h"
#include "platform/ProcessRunner.h"

#include <QFuture>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quenmar {

// Our own llama-server: started on a free loopback port, reused while its
// configuration stays, stopped without waiting, and recorded in a pid file so
// the next run ends a server a crash left behind. Lives on the main thread.
class LlamaServerProcess : public QObject {
    Q_OBJECT

public:
    // `pidFile` empty: "llama-server.pid" in the profile's data folder.
    explicit LlamaServerProcess(QNetworkAccessManager& network, QString pidFile = {},
                                const Clock& clock = Clock::system(), QObject* parent = nullptr);
    ~LlamaServerProcess() override;

    // The base URL once the server answers. A start during another's health
    // wait waits for that outcome first.
    QFuture<LocalResult<QUrl>> start(const QString& executable, const QString& modelsFolder,
                                     const ProcessEnvironment& environment);
    // Ends our server and its children; never waits for it.
    void stop();
    // Ends a server of ours that an earlier run left behind.
    void killStaleLlamaServer();

    // Whether our child still runs.
    bool isRunning() const;
    std::optional<QUrl> url() const { return m_url; }
    std::optional<int> pid() const;
    QString pidFile() const { return m_pidFile; }

    // The first executable "llama-server" on PATH or in the usual folders, or "".
    static QString findLlamaServer(const ProcessEnvironment& environment, const QString& home);
    // A port that was free on 127.0.0.1 at the moment of asking.
    static std::optional<quint16> freeLocalPort();
    // The arguments of a launch; `modelsFolder` as stored.
    static QStringList launchArguments(quint16 port, const QString& modelsFolder);
    // A pid file's number: blanks around it and one sign allowed; nothing
    // unless it is at least 1.
    static std::optional<int> parsePid(const QByteArray& text);

    // Where a launch asks for its port; tests put a taken one here.
    std::function<std::optional<quint16>()> choosePort = &LlamaServerProcess::freeLocalPort;

    // How many health checks a start makes at most, 0.25 s apart.
    static constexpr int healthChecks = 60;

    struct Child;

private:
    struct Launch;

    QFuture<LocalResult<QUrl>> launch(const QString& executable, const QString& modelsFolder,
                                      const ProcessEnvironment& environment);
    void check(std::shared_ptr<Launch> launch);
    void finish(const std::shared_ptr<Launch>& launch, LocalResult<QUrl> result);
    void childEnded(Child& child);
    void writePidFile(int pid);

    QNetworkAccessManager& m_network;
    QString m_pidFile;
    const Clock& m_clock;
    std::shared_ptr<Child> m_child;
    std::optional<QUrl> m_url;
    QString m_key;
    // The start in its health wait, if any.
    std::optional<QFuture<LocalResult<QUrl>>> m_pending;
    // Stopped children not yet seen to end.
    QList<std::shared_ptr<Child>> m_ending;
};

}  // namespace quenmar
