/*
 * Keeps what is known of the two local model providers and runs the work against them: checks,
 * downloads, removals, searches and chats. The clients share one network manager, and their
 * futures mostly come back through `whenDone` on the main thread, where setters store the outcome
 * and emit `changed`. Answers may arrive late, so a refresh carries a generation number and a
 * download a task number, and an outdated number keeps a result from touching newer state. Work
 * for llama.cpp passes through `llamaClient`, which may start the own server first; `shutdown`
 * stops that server and cancels the downloads.
 */
#include "localmodels/LocalModels.h"

#include "localmodels/LocalRequest.h"
#include "localmodels/LocalSettings.h"
#include "localmodels/OllamaLauncher.h"
#include "localmodels/WithTimeout.h"
#include "model/FolderIndex.h"
#include "model/LocalModelAddresses.h"
#include "platform/ClockTimer.h"
#include "platform/Localized.h"
#include "platform/Log.h"
#include "platform/MainThreadContinuation.h"

#include <QDir>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <memory>

namespace quenmar {

using namespace std::chrono_literals;

namespace {

QFuture<void> doneFuture()
{
    return QtFuture::makeReadyFuture();
}

bool providerEnabled(LocalProviderKind provider)
{
    return provider == LocalProviderKind::ollama ? LocalSettings::ollamaEnabled() : LocalSettings::llamaEnabled();
}

// Built through `LocalModelRef::id`, so `cancelPull` and `applyProgress`, which start from a
// reference, arrive at the same key in `m_pullTasks`.
QString pullKey(const QString& name)
{
    return LocalModelRef{LocalProviderKind::ollama, name}.id();
}

// Calls `then` on the main thread with the future's result, or with a cancel
// failure when the future was cancelled.
template <class T, class F>
void whenDone(QFuture<LocalResult<T>> future, QObject* context, F then)
{
    // The watcher belongs to `context`: if that object is destroyed first, the watcher goes with
    // it and `then` is not called.
    auto* watcher = new QFutureWatcher<LocalResult<T>>(context);
    // Connected before `setFuture` so that the end cannot be missed. The watcher reports through
    // the event loop, so even for a finished future `then` runs after the calling method has
    // returned.
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, then = std::move(then)] {
        watcher->deleteLater();
        const QFuture<LocalResult<T>> done = watcher->future();
        // A cancelled future may hold no result, and reading one from it would be invalid; both
        // cases become a `CancelledFailure`.
        if (done.isCanceled() || done.resultCount() == 0)
            then(LocalResult<T>(std::unexpected(LocalFailure(CancelledFailure{}))));
        else
            then(done.result());
    });
    watcher->setFuture(future);
}

bool isCancel(const LocalFailure& failure)
{
    // A cancel shows up in two forms: as the failure `whenDone` makes for a cancelled future, or
    // as a transfer that Qt reports as aborted.
    if (std::holds_alternative<CancelledFailure>(failure))
        return true;
    const auto* transport = std::get_if<TransportFailure>(&failure);
    return transport && transport->code == QNetworkReply::OperationCanceledError;
}

bool mentionsThink(const LocalFailure& failure)
{
    const auto* error = std::get_if<LocalModelError>(&failure);
    // Limited to HTTP errors, because there the server itself explains the refusal. A message such
    // as "does not support thinking" matches; a host name containing "think" in an unreachable
    // error does not.
    return error && error->kind == LocalModelError::Kind::http &&
           error->text.contains(QLatin1StringView("think"), Qt::CaseInsensitive);
}

}  // namespace

LocalModels::LocalModels(const Clock& clock, QString pidFile, QObject* parent)
    : QObject(parent),
      m_clock(clock),
      m_server(new LlamaServerProcess(m_network, std::move(pidFile), clock, this)),
      m_environment(applicationEnvironment())
{
    openOllamaApp = [this](const QUrl& base) { return OllamaLauncher::open(m_environment, base); };
}

LocalModels::~LocalModels() = default;

LocalModels& LocalModels::shared()
{
    // Built once, on the first call, and kept through a plain pointer, so the two hooks below can
    // capture `made` without a guard.
    static LocalModels* store = [] {
        auto* made = new LocalModels();
        LocalModelAddresses& addresses = LocalModelAddresses::shared();
        addresses.storeBaseURL = [made](LocalProviderKind provider) { return made->baseURL(provider); };
        addresses.startLlamaServer = [made] {
            // The continuation drops the result: the caller learns that the attempt to get a
            // client is over, not whether it worked.
            return made->llamaClient().then([](const LocalResult<LlamaClient>&) {});
        };
        return made;
    }();
    return *store;
}

LocalModels::Status LocalModels::providerStatus(LocalProviderKind provider) const
{
    // A provider that has not been checked yet reads as off.
    return m_status.value(provider, Status::off());
}

void LocalModels::setStatus(LocalProviderKind provider, Status status)
{
    m_status.insert(provider, std::move(status));
    emit changed();
}

void LocalModels::setModels(LocalProviderKind provider, QList<LocalModel> models)
{
    m_models.insert(provider, std::move(models));
    emit changed();
}

void LocalModels::setPulls(QList<Pull> pulls)
{
    // `Pull` leaves its task number out of `==`, so the numbers are compared separately. Otherwise
    // a restarted download whose row looks just like the old one, say task 4 after task 3, would
    // be taken as unchanged, the row would keep number 3, and the progress of task 4 would not
    // find it.
    if (pulls == m_pulls && std::ranges::equal(pulls, m_pulls, {}, &Pull::task, &Pull::task))
        return;
    m_pulls = std::move(pulls);
    emit changed();
}

void LocalModels::setActionError(std::optional<QString> text)
{
    if (text == m_actionError)
        return;
    m_actionError = std::move(text);
    emit changed();
}

void LocalModels::setSearchHits(QList<OllamaSearchHit> hits)
{
    if (hits == m_searchHits)
        return;
    m_searchHits = std::move(hits);
    emit changed();
}

QList<LocalModel> LocalModels::availableModels() const
{
    QList<LocalModel> available;
    for (LocalProviderKind provider : {LocalProviderKind::ollama, LocalProviderKind::llamacpp}) {
        if (!providerEnabled(provider))
            continue;
        for (const LocalModel& model : m_models.value(provider)) {
            if (!model.downloading)
                available.append(model);
        }
    }
    return available;
}

std::optional<QUrl> LocalModels::baseURL(LocalProviderKind provider) const
{
    // This lookup starts nothing, unlike `llamaClient`. For llama.cpp a valid typed address comes
    // before the own server even while that server runs; an empty result means there is neither.
    if (provider == LocalProviderKind::ollama)
        return parseBaseURL(LocalSettings::ollamaURL());
    if (auto external = parseBaseURL(LocalSettings::llamaURL()))
        return external;
    if (m_server->isRunning())
        return m_server->url();
    return std::nullopt;
}

LocalResult<OllamaClient> LocalModels::ollamaClient()
{
    // The address is read from the settings on every call, so a change takes effect with the next
    // client, while requests already under way keep the old one.
    const std::optional<QUrl> base = parseBaseURL(LocalSettings::ollamaURL());
    if (!base)
        return localFailure(LocalModelError::invalid(localized("Adresse ungültig")));
    return OllamaClient(*base, m_network);
}

QFuture<LocalResult<LlamaClient>> LocalModels::llamaClient()
{
    // A valid typed address ends the method here, so neither a leftover server nor a new one is
    // touched.
    if (const std::optional<QUrl> external = parseBaseURL(LocalSettings::llamaURL()))
        return QtFuture::makeReadyFuture(LocalResult<LlamaClient>(LlamaClient(*external, m_network)));
    killStaleServer();
    // The start can outlast this object, hence the `QPointer`: if the store is gone when the
    // address arrives, the caller gets a cancel instead of a client built on a destroyed network
    // manager.
    return m_server->start(llamaBinaryPath(), LocalSettings::llamaModelsDir(), m_environment)
        .then(mainThreadContext(), [self = QPointer(this)](const LocalResult<QUrl>& url) -> LocalResult<LlamaClient> {
            if (!self)
                return std::unexpected(LocalFailure(CancelledFailure{}));
            if (!url)
                return localFailure(url.error());
            return LlamaClient(*url, self->m_network);
        });
}

QString LocalModels::llamaBinaryPath() const
{
    const QString typed = LocalSettings::llamaBinary().trimmed();
    // A typed path wins over the search for the program; one made of blanks counts as not typed.
    if (!typed.isEmpty())
        return FolderIndex::normalizePath(typed);
    return LlamaServerProcess::findLlamaServer(m_environment, QDir::homePath());
}

void LocalModels::killStaleServer()
{
    if (m_staleChecked)
        return;
    m_staleChecked = true;
    m_server->killStaleLlamaServer();
}

bool LocalModels::isCurrentRefresh(LocalProviderKind provider, quint64 generation) const
{
    // Generations start at 1, so the 0 read for a provider without an entry matches no check.
    return m_refreshes.value(provider) == generation;
}

QFuture<void> LocalModels::refresh(LocalProviderKind provider)
{
    // Only the newest check of a provider may write its outcome: a slow check
    // of an old address, or one still running when the provider is switched
    // off, must not overwrite what came after it.
    const quint64 generation = ++m_refreshes[provider];
    if (!providerEnabled(provider)) {
        setStatus(provider, Status::off());
        setModels(provider, {});
        // Switching llama.cpp off also ends the own server. For Ollama just the status and the
        // models are reset.
        if (provider == LocalProviderKind::llamacpp)
            m_server->stop();
        return doneFuture();
    }
    // "Checking" is shown only while no models are known. A provider that already has a list keeps
    // its status until the new outcome arrives.
    if (m_models.value(provider).isEmpty())
        setStatus(provider, Status::checking());
    // The promise is shared because it travels through several callbacks, and a `QPromise` cannot
    // be copied. Each path through the two refresh methods has to finish it, also when the check
    // is outdated, or whoever waits for the future is left hanging.
    auto done = std::make_shared<QPromise<void>>();
    QFuture<void> future = done->future();
    done->start();
    if (provider == LocalProviderKind::ollama)
        refreshOllama(generation, done);
    else
        refreshLlama(generation, done);
    return future;
}

void LocalModels::refreshFailed(LocalProviderKind provider, quint64 generation, const LocalFailure& failure)
{
    if (!isCurrentRefresh(provider, generation))
        return;
    // The models are cleared along with the status, so `availableModels` stops offering models of
    // a provider that no longer answers.
    setStatus(provider, Status::failed(LocalModelError::wrap(failure)));
    setModels(provider, {});
}

void LocalModels::refreshOllama(quint64 generation, std::shared_ptr<QPromise<void>> done)
{
    const auto provider = LocalProviderKind::ollama;
    const LocalResult<OllamaClient> client = ollamaClient();
    if (!client) {
        refreshFailed(provider, generation, client.error());
        done->finish();
        return;
    }
    // The version is asked first: it shows that the server answers and supplies the detail for the
    // ready status. The client is copied into the callback because the local one is gone by the
    // time the answer comes.
    whenDone(client->version(), this, [this, client = *client, generation, done](const LocalResult<QString>& version) {
        if (!version) {
            refreshFailed(provider, generation, version.error());
            done->finish();
            return;
        }
        whenDone(client.models(), this, [this, generation, done, text = *version](const LocalResult<QList<LocalModel>>& models) {
            if (!models) {
                refreshFailed(provider, generation, models.error());
            } else if (isCurrentRefresh(provider, generation)) {
                // The models are stored before the status, so a view that reacts to "ready"
                // already finds the new list.
                setModels(provider, *models);
                setStatus(provider, Status::ready(QStringLiteral("Ollama ") + text));
            }
            done->finish();
        });
    });
}

void LocalModels::refreshLlama(quint64 generation, std::shared_ptr<QPromise<void>> done)
{
    const auto provider = LocalProviderKind::llamacpp;
    // Getting the client may start the own server, so a refresh of the enabled provider is enough
    // to bring it up.
    whenDone(llamaClient(), this, [this, generation, done](const LocalResult<LlamaClient>& client) {
        if (!client) {
            refreshFailed(provider, generation, client.error());
            done->finish();
            return;
        }
        whenDone(client->models(), this, [this, generation, done, base = client->base()](const LocalResult<QList<LocalModel>>& models) {
            if (!models) {
                refreshFailed(provider, generation, models.error());
            } else if (isCurrentRefresh(provider, generation)) {
                setModels(provider, *models);
                const QString address = base.toString();
                // A running server alone does not prove that this answer came from it: it may
                // still run from before an address was typed, and then the typed address was the
                // one asked.
                const bool own = m_server->isRunning() && !parseBaseURL(LocalSettings::llamaURL());
                setStatus(provider, Status::ready(own ? localized("von Quenmar gestartet · %1").arg(address) : address));
            }
            done->finish();
        });
    });
}

void LocalModels::pull(const QString& typed)
{
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return;
    const QString key = pullKey(name);
    // A second request for a name that is still downloading is ignored. A failed download has left
    // the map by then, so it can be tried again.
    if (m_pullTasks.contains(key))
        return;
    const LocalModelRef ref{LocalProviderKind::ollama, name};
    // Numbers are not reused within a run, which lets late reports of an old download be told from
    // those of a new one with the same name.
    const quint64 task = ++m_nextTask;
    QList<Pull> pulls = m_pulls;
    // Removes the row a failed attempt left behind, so a model has one row at most.
    pulls.removeIf([&ref](const Pull& row) { return row.ref == ref; });
    pulls.append(Pull{ref, {localized("startet …"), 0, 0}, std::nullopt, task});
    setPulls(std::move(pulls));

    const LocalResult<OllamaClient> client = ollamaClient();
    QFuture<LocalResult<void>> future;
    if (client) {
        // The progress callback is held by the request and may be called after the store is gone.
        QPointer<LocalModels> self(this);
        future = client->pull(name, [self, task, key](const PullProgress& progress) {
            if (self)
                self->taskProgress(task, key, progress);
        });
    } else {
        // An unusable address is turned into a finished future, so its error takes the same way
        // through `pullEnded` and appears in the row like a failed download.
        future = QtFuture::makeReadyFuture(LocalResult<void>(std::unexpected(client.error())));
    }
    // From here on `taskProgress` accepts reports of this download and `cancelPull` can reach its
    // future.
    m_pullTasks.insert(key, {task, future});
    whenDone(future, this, [this, task, key](const LocalResult<void>& result) { pullEnded(task, key, result); });
}

// The caller knows just the name, so the report is credited to the download now running under it;
// without one it is dropped.
void LocalModels::applyProgress(LocalProviderKind provider, const QString& name, const PullProgress& progress)
{
    const QString key = LocalModelRef{provider, name}.id();
    const auto task = m_pullTasks.constFind(key);
    if (task != m_pullTasks.cend())
        taskProgress(task->id, key, progress);
}

void LocalModels::taskProgress(quint64 task, const QString& key, const PullProgress& progress)
{
    // A report of a download that was cancelled, even one whose name is being
    // pulled again, touches nothing.
    const auto running = m_pullTasks.constFind(key);
    if (running == m_pullTasks.cend() || running->id != task)
        return;
    // The change is made in a copy, because `setPulls` compares the new rows with the stored ones.
    // Edited in place, both would be equal and no signal would go out.
    QList<Pull> pulls = m_pulls;
    const auto row = std::ranges::find(pulls, task, &Pull::task);
    if (row == pulls.end())
        return;
    row->progress = progress;
    setPulls(std::move(pulls));
}

void LocalModels::removeRowsOf(quint64 task)
{
    // Selected by task and not by name: when a cancelled download ends late, the row of a new
    // download of the same model must stay.
    QList<Pull> pulls = m_pulls;
    pulls.removeIf([task](const Pull& row) { return row.task == task; });
    setPulls(std::move(pulls));
}

void LocalModels::pullEnded(quint64 task, const QString& key, const LocalResult<void>& result)
{
    // Success and cancel both take the row away; any other failure keeps it with its error until
    // the user cancels it or pulls again.
    if (result || isCancel(result.error())) {
        removeRowsOf(task);
    } else {
        qCCritical(lcLocalModels).noquote() << "Download" << key + u':' << LocalModelError::wrap(result.error());
        QList<Pull> pulls = m_pulls;
        const auto row = std::ranges::find(pulls, task, &Pull::task);
        if (row != pulls.end()) {
            row->error = LocalModelError::wrap(result.error());
            setPulls(std::move(pulls));
        }
    }
    // The entry may belong to someone else by now. If task 3 was cancelled and the same name
    // pulled again as task 4, the end of task 3 finds number 4 here and must leave it alone.
    const auto running = m_pullTasks.constFind(key);
    if (running != m_pullTasks.cend() && running->id == task)
        m_pullTasks.remove(key);
    // Runs after every outcome; after a success this is what brings the new model into the list.
    refresh(LocalProviderKind::ollama);
}

void LocalModels::cancelPull(const LocalModelRef& ref)
{
    const QString key = ref.id();
    const auto running = m_pullTasks.find(key);
    // A failed download has no entry any more, and then just its row is removed.
    if (running != m_pullTasks.end()) {
        // The cancel still leads to `pullEnded` later through the watcher. That call finds neither
        // the row nor the entry of this task and merely refreshes.
        running->future.cancel();
        m_pullTasks.erase(running);
    }
    QList<Pull> pulls = m_pulls;
    pulls.removeIf([&ref](const Pull& row) { return row.ref == ref; });
    setPulls(std::move(pulls));
}

QFuture<void> LocalModels::remove(const LocalModel& model)
{
    setActionError(std::nullopt);
    auto done = std::make_shared<QPromise<void>>();
    QFuture<void> future = done->future();
    done->start();
    // Shared by all branches below. The list is refreshed after a failure too, and the returned
    // future ends only after that refresh, so a caller who waited sees the current models.
    const auto finish = [this, model, done](const LocalResult<void>& result) {
        if (!result)
            setActionError(model.name + QStringLiteral(": ") + LocalModelError::wrap(result.error()));
        refresh(model.provider).then(mainThreadContext(), [done] { done->finish(); });
    };
    if (model.provider == LocalProviderKind::llamacpp) {
        whenDone(llamaClient(), this, [this, model, finish](const LocalResult<LlamaClient>& client) {
            if (!client)
                finish(std::unexpected(client.error()));
            else
                whenDone(client->remove(model.name), this, finish);
        });
    } else if (const LocalResult<OllamaClient> client = ollamaClient()) {
        whenDone(client->remove(model.name), this, finish);
    } else {
        // `client` from the condition above is still in scope in this branch and holds the error.
        finish(std::unexpected(client.error()));
    }
    return future;
}

QFuture<void> LocalModels::search(const QString& query)
{
    const QString trimmed = query.trimmed();
    // An empty query clears the earlier hits without sending a request.
    if (trimmed.isEmpty()) {
        setSearchHits({});
        return doneFuture();
    }
    auto done = std::make_shared<QPromise<void>>();
    QFuture<void> future = done->future();
    done->start();
    whenDone(OllamaClient::search(trimmed, m_network), this, [this, done](const LocalResult<QList<OllamaSearchHit>>& hits) {
        setSearchHits(hits ? *hits : QList<OllamaSearchHit>());
        done->finish();
    });
    return future;
}

QFuture<LocalResult<QString>> LocalModels::ollamaChat(const OllamaClient& client, const QString& model,
                                                      const QString& system, const QString& user,
                                                      const std::optional<QByteArray>& schema, double limit)
{
    // One retry without the thinking switch, for models that reject it; the
    // retry belongs to the same time limit and is aborted with it.
    auto promise = std::make_shared<QPromise<LocalResult<QString>>>();
    QFuture<LocalResult<QString>> future = promise->future();
    promise->start();
    // Holds the request now in flight. It is shared so that the cancel handler below reaches the
    // retry as well once that has replaced the first attempt.
    auto current = std::make_shared<QFuture<LocalResult<QString>>>(client.chat(model, system, user, schema, false, limit));
    auto* watcher = new QFutureWatcher<LocalResult<QString>>(this);
    // Watches the future handed out, not the request: when the caller or the time limit cancels
    // it, the cancel is passed on to whichever attempt is running.
    connect(watcher, &QFutureWatcherBase::canceled, this, [current] { current->cancel(); });
    connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(future);
    const auto deliver = [promise](const LocalResult<QString>& result) {
        promise->addResult(result);
        promise->finish();
    };
    // The parameters are references, but `[=]` copies the objects behind them, so the texts and
    // the client are still there when the retry needs them.
    whenDone(*current, this, [=, this](const LocalResult<QString>& first) {
        // The last test stops a retry from being sent after the caller has given up. Other errors
        // are delivered as they are.
        if (first || !mentionsThink(first.error()) || future.isCanceled()) {
            deliver(first);
            return;
        }
        *current = client.chat(model, system, user, schema, std::nullopt, limit);
        whenDone(*current, this, deliver);
    });
    return future;
}

QFuture<LocalResult<QString>> LocalModels::chat(LocalFeature feature, const QString& system, const QString& user,
                                                const std::optional<QByteArray>& schema)
{
    const std::optional<LocalModelRef> model = feature.configuredModel();
    if (!model)
        return QtFuture::makeReadyFuture(
            LocalResult<QString>(localFailure(LocalModelError::invalid(localized("kein Modell gewählt")))));
    const double limit = feature.chatTimeout();
    if (model->provider == LocalProviderKind::ollama) {
        const LocalResult<OllamaClient> client = ollamaClient();
        if (!client)
            return QtFuture::makeReadyFuture(LocalResult<QString>(std::unexpected(client.error())));
        // The limit spans both attempts: with a limit of 30, a first attempt rejected after 2
        // leaves 28 for the retry, although the client is given the full 30 each time.
        return withTimeout(m_clock, limit, ollamaChat(*client, model->name, system, user, schema, limit), this);
    }
    auto promise = std::make_shared<QPromise<LocalResult<QString>>>();
    QFuture<LocalResult<QString>> future = promise->future();
    promise->start();
    // The time limit begins inside this callback, once a client exists, so starting the own server
    // does not use up the time for the answer.
    whenDone(llamaClient(), this, [=, this, name = model->name](const LocalResult<LlamaClient>& client) {
        if (!client) {
            promise->addResult(std::unexpected(client.error()));
            promise->finish();
            return;
        }
        const QFuture<LocalResult<QString>> answer =
            withTimeout(m_clock, limit, client->chat(name, system, user, schema, limit), this);
        // The caller holds `future`, not `answer`, so a cancel has to be carried over to the
        // running request.
        forwardCancel(future, answer);
        whenDone(answer, this, [promise](const LocalResult<QString>& result) {
            promise->addResult(result);
            promise->finish();
        });
    });
    return future;
}

void LocalModels::prewarm(LocalFeature feature)
{
    if (const std::optional<LocalModelRef> model = feature.configuredModel())
        warm(*model);
}

// Failures stay silent here: without a client the future simply finishes, and a later chat reports
// the problem itself.
QFuture<void> LocalModels::warm(const LocalModelRef& ref)
{
    if (ref.provider == LocalProviderKind::ollama) {
        const LocalResult<OllamaClient> client = ollamaClient();
        return client ? client->load(ref.name) : doneFuture();
    }
    auto done = std::make_shared<QPromise<void>>();
    QFuture<void> future = done->future();
    done->start();
    whenDone(llamaClient(), this, [done, name = ref.name](const LocalResult<LlamaClient>& client) {
        if (!client) {
            done->finish();
            return;
        }
        client->load(name).then([done] { done->finish(); });
    });
    return future;
}

void LocalModels::shutdown()
{
    // Cancelling does not change the map during the loop, because `pullEnded` is reached later
    // through the event loop.
    for (PullTask& task : m_pullTasks)
        task.future.cancel();
    m_server->stop();
}

QFuture<bool> LocalModels::ollamaAnswers(const OllamaClient& client)
{
    // Any error counts as no, whether the server refused or stayed silent for the whole second.
    return withTimeout(m_clock, 1.0, client.version(), this).then([](const LocalResult<QString>& version) {
        return version.has_value();
    });
}

QFuture<void> LocalModels::startOllamaIfNeeded(LocalFeature feature)
{
    const std::optional<LocalModelRef> model = feature.configuredModel();
    if (!model || model->provider != LocalProviderKind::ollama)
        return doneFuture();
    const LocalResult<OllamaClient> client = ollamaClient();
    // A program can be started on this machine only, so an Ollama at another host is left alone.
    if (!client || !OllamaLauncher::isLoopbackHost(client->base().host()))
        return doneFuture();
    // A finished start does not count: the next call checks anew, as Ollama may have been closed
    // since.
    if (m_ollamaStart && !m_ollamaStart->isFinished()) {
        // A future of its own: one future keeps only one continuation.
        auto joined = std::make_shared<QPromise<void>>();
        joined->start();
        auto* watcher = new QFutureWatcher<void>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [watcher, joined] {
            watcher->deleteLater();
            joined->finish();
        });
        watcher->setFuture(*m_ollamaStart);
        return joined->future();
    }
    auto done = std::make_shared<QPromise<void>>();
    QFuture<void> future = done->future();
    done->start();
    // Stored before the first check is sent, so a second call made during the wait finds it and
    // joins.
    m_ollamaStart = future;
    ollamaAnswers(*client).then(mainThreadContext(), whileAlive(this, [this, client = *client, done](bool up) {
        // Ollama is opened only if it did not answer. Without a hook, or when the hook reports
        // failure, there is nothing to wait for.
        if (up || !openOllamaApp || !openOllamaApp(client.base())) {
            done->finish();
            return;
        }
        // Ten rounds of one second's sleep and a check of up to one second give Ollama roughly 10
        // to 20 seconds to come up.
        probeOllama(client, 10, done);
    }));
    return future;
}

void LocalModels::probeOllama(OllamaClient client, int left, std::shared_ptr<QPromise<void>> done)
{
    // Giving up finishes the promise without an error, so the caller learns that the wait is over,
    // not that Ollama is running.
    if (left == 0) {
        done->finish();
        return;
    }
    // The sleep comes before the check because `startOllamaIfNeeded` has just asked. Each round
    // starts the next from a continuation with `left` lowered by one, and the client is passed by
    // value to outlive the round.
    ClockTimer::sleep(m_clock, 1s, this).then(mainThreadContext(), whileAlive(this, [this, client, left, done] {
        ollamaAnswers(client).then(mainThreadContext(), whileAlive(this, [this, client, left, done](bool up) {
            if (up)
                done->finish();
            else
                probeOllama(client, left - 1, done);
        }));
    }));
}

}  // namespace quenmar
