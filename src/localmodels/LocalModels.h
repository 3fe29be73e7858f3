#pragma once

#include "core/Clock.h"
#include "localmodels/LlamaClient.h"
#include "localmodels/LlamaServerProcess.h"
#include "localmodels/LocalFeature.h"
#include "localmodels/LocalModel.h"
#include "localmodels/LocalModelError.h"
#include "localmodels/OllamaClient.h"
#include "localmodels/OllamaSearchHit.h"
#include "localmodels/PullProgress.h"
#include "platform/ProcessRunner.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quenmar {

// What the application knows of its local model providers: their state, their
// models, the downloads and the last library search; and the one road by which
// a feature asks its model. Lives on the main thread; `changed` tells the views.
class LocalModels : public QObject {
    Q_OBJECT

public:
    struct Status {
        enum class Kind { ready, failed, off, checking };
        Kind kind = Kind::off;
        QString text;  // ready: the detail; failed: the error

        static Status ready(QString detail) { return {Kind::ready, std::move(detail)}; }
        static Status failed(QString error) { return {Kind::failed, std::move(error)}; }
        static Status off() { return {Kind::off, {}}; }
        static Status checking() { return {Kind::checking, {}}; }
        bool operator==(const Status&) const = default;
    };

    // One running or failed download.
    struct Pull {
        LocalModelRef ref;
        PullProgress progress;
        std::optional<QString> error;
        // The download that owns the row; not part of what a row shows.
        quint64 task = 0;

        QString id() const { return ref.id(); }
        bool operator==(const Pull& other) const
        {
            return ref == other.ref && progress == other.progress && error == other.error;
        }
    };

    // `pidFile` empty: "llama-server.pid" in the profile's data folder.
    explicit LocalModels(const Clock& clock = Clock::system(), QString pidFile = {}, QObject* parent = nullptr);
    ~LocalModels() override;

    // The process's store, made on first use on the main thread and kept;
    // it answers the session code's address questions from then on.
    static LocalModels& shared();

    Status providerStatus(LocalProviderKind provider) const;
    QList<LocalModel> models(LocalProviderKind provider) const { return m_models.value(provider); }
    const QList<Pull>& pulls() const { return m_pulls; }
    const QList<OllamaSearchHit>& searchHits() const { return m_searchHits; }
    const std::optional<QString>& actionError() const { return m_actionError; }
    void setActionError(std::optional<QString> text);
    void setSearchHits(QList<OllamaSearchHit> hits);
    // The models a feature may choose: Ollama's, then llama.cpp's, of the
    // providers switched on, without those still downloading.
    QList<LocalModel> availableModels() const;

    // Handed to the llama.cpp server and to the search for programs.
    const ProcessEnvironment& environment() const { return m_environment; }
    void setEnvironment(ProcessEnvironment environment) { m_environment = std::move(environment); }

    std::optional<QUrl> baseURL(LocalProviderKind provider) const;
    LocalResult<OllamaClient> ollamaClient();
    // May start the own server; an address in "local.llama.url" always wins.
    QFuture<LocalResult<LlamaClient>> llamaClient();
    QString llamaBinaryPath() const;
    // Checks one provider; its outcome lands in the status and the models.
    QFuture<void> refresh(LocalProviderKind provider);

    void pull(const QString& name);
    void applyProgress(LocalProviderKind provider, const QString& name, const PullProgress& progress);
    void cancelPull(const LocalModelRef& ref);
    // Never fails: a failure lands in `actionError`.
    QFuture<void> remove(const LocalModel& model);
    // Never fails: a failed search leaves no hits.
    QFuture<void> search(const QString& query);

    // One answer of the feature's model within the feature's time limit.
    QFuture<LocalResult<QString>> chat(LocalFeature feature, const QString& system, const QString& user,
                                       const std::optional<QByteArray>& schema);
    // Loads the feature's model in the background; returns at once.
    void prewarm(LocalFeature feature);
    QFuture<void> warm(const LocalModelRef& ref);
    // Cancels the downloads and stops the own server.
    void shutdown();
    // Ends a server of ours an earlier run left behind: once a run, before
    // the first start; later calls do nothing.
    void killStaleServer();

    // Brings a silent Ollama on this machine up when the feature uses one.
    // A call while another waits joins it.
    QFuture<void> startOllamaIfNeeded(LocalFeature feature);
    // The version answered within one second.
    QFuture<bool> ollamaAnswers(const OllamaClient& client);
    // Asks the system to start Ollama at `base`; tests put a stand-in here.
    std::function<bool(const QUrl& base)> openOllamaApp;

    LlamaServerProcess& server() { return *m_server; }
    QNetworkAccessManager& network() { return m_network; }

signals:
    void changed();

private:
    struct PullTask {
        quint64 id = 0;
        QFuture<LocalResult<void>> future;
    };

    void setStatus(LocalProviderKind provider, Status status);
    void setModels(LocalProviderKind provider, QList<LocalModel> models);
    void setPulls(QList<Pull> pulls);
    bool isCurrentRefresh(LocalProviderKind provider, quint64 generation) const;
    void refreshFailed(LocalProviderKind provider, quint64 generation, const LocalFailure& failure);
    void refreshOllama(quint64 generation, std::shared_ptr<QPromise<void>> done);
    void refreshLlama(quint64 generation, std::shared_ptr<QPromise<void>> done);
    void taskProgress(quint64 task, const QString& key, const PullProgress& progress);
    void pullEnded(quint64 task, const QString& key, const LocalResult<void>& result);
    void removeRowsOf(quint64 task);
    QFuture<LocalResult<QString>> ollamaChat(const OllamaClient& client, const QString& model, const QString& system,
                                             const QString& user, const std::optional<QByteArray>& schema,
                                             double limit);
    void probeOllama(OllamaClient client, int left, std::shared_ptr<QPromise<void>> done);

    const Clock& m_clock;
    QNetworkAccessManager m_network;
    LlamaServerProcess* m_server;
    ProcessEnvironment m_environment;
    QMap<LocalProviderKind, Status> m_status;
    QMap<LocalProviderKind, QList<LocalModel>> m_models;
    QList<Pull> m_pulls;
    QList<OllamaSearchHit> m_searchHits;
    std::optional<QString> m_actionError;
    QMap<QString, PullTask> m_pullTasks;
    quint64 m_nextTask = 0;
    QMap<LocalProviderKind, quint64> m_refreshes;
    bool m_staleChecked = false;
    std::optional<QFuture<void>> m_ollamaStart;
};

}  // namespace quenmar
