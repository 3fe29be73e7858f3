/*
 * Implements the Ollama requests: listing, downloading, removing and loading models, and chatting
 * with them. The short requests share one path: build a body, send it with fetchChecked, and
 * decode the reply in a continuation that passes a failure on unchanged. A download instead runs
 * through a shared Pull object, which cuts the stream into lines on the reader's thread and queues
 * progress and the final result to the manager's thread. There, the atomic `stopped` flag decides
 * between result and cancel, and a mutex guards the progress waiting to be handed over.
 */
#include "localmodels/OllamaClient.h"

#include "localmodels/HttpStream.h"
#include "localmodels/LocalRequest.h"
#include "platform/Localized.h"

#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <atomic>
#include <memory>
#include <mutex>

namespace quenmar {

using namespace std::chrono_literals;

namespace {

// A missing or non-numeric member counts as 0, and a fraction is cut off: 12.7 gives 12.
std::int64_t wholeNumber(const QJsonValue& value)
{
    return value.isDouble() ? static_cast<std::int64_t>(value.toDouble()) : 0;
}

// Only the name is required. A failure here fails the whole list, because decodeTags stops at the
// first bad entry.
LocalResult<LocalModel> makeLocalModel(const QJsonValue& value)
{
    const QJsonObject item = value.toObject();
    const QJsonValue name = item.value(QLatin1StringView("name"));
    if (!value.isObject() || !name.isString())
        return localFailure(unreadable(QStringLiteral("models.name")));
    LocalModel model{LocalProviderKind::ollama, name.toString(), std::nullopt, {}, true, false};
    const QJsonValue size = item.value(QLatin1StringView("size"));
    // A missing or null size stays unset, but a size of another type, such as a text, is an error.
    if (size.isDouble())
        model.size = size.toInteger();
    else if (!size.isUndefined() && !size.isNull())
        return localFailure(unreadable(QStringLiteral("models.size")));
    const QJsonObject details = item.value(QLatin1StringView("details")).toObject();
    // Empty facts are left out so that no separator stands alone: "7B" and "Q4_0" give "7B ·
    // Q4_0", "7B" by itself gives "7B".
    QStringList facts;
    for (const char* key : {"parameter_size", "quantization_level"}) {
        const QString fact = details.value(QLatin1StringView(key)).toString();
        if (!fact.isEmpty())
            facts << fact;
    }
    model.detail = facts.join(QStringLiteral(" \u00b7 "));
    return model;
}

}  // namespace

void sortLocalModels(QList<LocalModel>& models)
{
    std::stable_sort(models.begin(), models.end(), [](const LocalModel& a, const LocalModel& b) {
        return a.name.toLower() < b.name.toLower();
    });
}

// All or nothing: one unreadable entry discards the entries already decoded. An empty "models"
// array is a success with an empty list.
LocalResult<QList<LocalModel>> OllamaClient::decodeTags(const QByteArray& body)
{
    const auto object = jsonObject(body);
    if (!object)
        return localFailure(object.error());
    const QJsonValue items = object->value(QLatin1StringView("models"));
    if (!items.isArray())
        return localFailure(unreadable(QStringLiteral("models")));
    QList<LocalModel> models;
    for (const QJsonValue& item : items.toArray()) {
        auto model = makeLocalModel(item);
        if (!model)
            return localFailure(model.error());
        models.append(std::move(*model));
    }
    sortLocalModels(models);
    return models;
}

QFuture<LocalResult<QString>> OllamaClient::version() const
{
    return thenAbortable(fetchChecked(*m_network, localRequest(appendPath(m_base, QStringLiteral("api/version")), 3s, false), "GET", ReplyLimit::object),
                         [](const LocalResult<QByteArray>& body) -> LocalResult<QString> {
            if (!body)
                return localFailure(body.error());
            const auto object = jsonObject(*body);
            // A body that is no JSON object leaves the version undefined, so both cases end in the
            // same "version" failure.
            const QJsonValue version = object ? object->value(QLatin1StringView("version")) : QJsonValue();
            if (!version.isString())
                return localFailure(unreadable(QStringLiteral("version")));
            return version.toString();
        });
}

QFuture<LocalResult<QList<LocalModel>>> OllamaClient::models() const
{
    return thenAbortable(fetchChecked(*m_network, localRequest(appendPath(m_base, QStringLiteral("api/tags")), 5s, false), "GET", ReplyLimit::list),
                         [](const LocalResult<QByteArray>& body) -> LocalResult<QList<LocalModel>> {
            if (!body)
                return localFailure(body.error());
            return decodeTags(*body);
        });
}

// An "error" text is checked first and wins over a "status" in the same line.
// `{"status":"pulling","completed":5}` gives progress "pulling" with 5 completed and a total of 0.
// A line that is no object, or has neither text, is skipped instead of ending the download.
OllamaClient::PullLine OllamaClient::parsePullLine(const QByteArray& line)
{
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue error = object.value(QLatin1StringView("error"));
    if (error.isString())
        return std::unexpected(LocalModelError::invalid(error.toString()));
    const QJsonValue status = object.value(QLatin1StringView("status"));
    if (!status.isString())
        return std::nullopt;
    return PullProgress{status.toString(), wholeNumber(object.value(QLatin1StringView("completed"))),
                        wholeNumber(object.value(QLatin1StringView("total")))};
}

namespace {

// Whether a line may say more than "here is the progress": only such lines,
// and the last progress line of each read, are worth a JSON parse. A line
// without these bytes cannot carry an "error" member or a "success" status
// (a backslash could spell either in escapes, so it counts too).
bool mayMatter(QByteArrayView line)
{
    // The C library's search: Qt's own is slower for short lines like these.
    const auto has = [line](std::string_view word) {
        // The view is a slice of a larger buffer with no terminating zero, so the search must be
        // given both lengths.
        return ::memmem(line.data(), static_cast<size_t>(line.size()), word.data(), word.size()) != nullptr;
    };
    return has("error") || has("success") || line.contains('\\');
}

// One running download. The service sends a progress line for every few
// kilobytes, far more than anyone can watch: of each piece read only the
// lines that may end or finish the download and the last progress are parsed
// and delivered, so the reader keeps pace with the stream. Reading happens on
// a thread of its own; the progress and the result are handed to the caller's
// thread in the order they arose.
struct Pull {
    std::shared_ptr<QPromise<LocalResult<void>>> promise;
    std::function<void(const PullProgress&)> progress;
    QPointer<QObject> home;  // on the caller's thread
    // Weak, since a strong pointer to itself would keep the object alive forever. settle and
    // deliver lock it so that the queued call owns the object until it has run.
    std::weak_ptr<Pull> weakSelf;
    // Set once, by the first settle or by a cancel; after that no further result is sent and the
    // reader is told to stop.
    std::atomic<bool> stopped = false;
    // Reader thread only.
    QByteArray partial;  // the start of a line whose end has not arrived
    QByteArray errorBody;  // of a reply whose status is not a success
    bool succeeded = false;
    // Progress not yet handed over; consecutive reports of a running
    // download collapse into the newest, "success" is always kept.
    std::mutex mutex;
    QList<PullProgress> waiting;
    bool handing = false;

    // Ends the download with its one result. It may be called repeatedly and from several places,
    // but only the first call counts, and none does after a cancel.
    void settle(LocalResult<void> result)
    {
        if (stopped.exchange(true))
            return;
        std::shared_ptr<Pull> self = weakSelf.lock();
        QMetaObject::invokeMethod(home, [self, result = std::move(result)] {
            // Hands over leftover progress before the result, so the caller sees the last report
            // before the future finishes.
            self->hand();
            self->promise->addResult(result);
            self->promise->finish();
        }, Qt::QueuedConnection);
    }

    // Queues one report for the caller's thread. If "10 of 100", "20 of 100" and "success" arrive
    // before it gets a turn, the list holds "20 of 100" and "success": the second replaces the
    // first, and the third replaces the second unless the second was already taken.
    void deliver(const PullProgress& value)
    {
        if (value.status == QLatin1StringView("success"))
            succeeded = true;
        std::lock_guard lock(mutex);
        if (!waiting.isEmpty() && waiting.last().status != QLatin1StringView("success"))
            waiting.last() = value;
        else
            waiting.append(value);
        // A hand-over is already queued and will pick up this value too, so a slow caller gets no
        // growing backlog of events.
        if (std::exchange(handing, true))
            return;
        QMetaObject::invokeMethod(home, [self = weakSelf.lock()] { self->hand(); }, Qt::QueuedConnection);
    }

    // On the caller's thread.
    void hand()
    {
        QList<PullProgress> values;
        {
            // The list is swapped out under the lock and the callbacks run after it is released,
            // so a slow `progress` does not block the reader. The flag is cleared in the same
            // locked step; a value added later therefore queues its own hand-over.
            std::lock_guard lock(mutex);
            values.swap(waiting);
            handing = false;
        }
        for (const PullProgress& value : values) {
            if (progress)
                progress(value);
        }
    }

    // The end of the stream: a last line without its line feed counts too.
    void finish(StreamEnd end)
    {
        if (stopped)
            return;
        // An error status comes before a transport failure, because the body sent with it can hold
        // the service's own message.
        if (end.status && (*end.status < 200 || *end.status > 299)) {
            settle(localFailure(LocalModelError::http(*end.status, errorBodyText(end.errorBody))));
            return;
        }
        if (end.transport) {
            settle(localFailure(*end.transport));
            return;
        }
        // The exchange empties `partial`, and the temporary it returns lives until takeLines is
        // done with its views. A false result means the download has already been settled.
        if (!partial.isEmpty() && !takeLines(std::exchange(partial, {})))
            return;
        // A stream that ends cleanly but never reported "success" is a failure.
        if (succeeded)
            settle({});
        else
            settle(localFailure(LocalModelError::invalid(localized("Download ohne Abschluss beendet"))));
    }

    // Takes one piece of the stream, which may begin and end in the middle of a line. Returns
    // false once the download has been settled with a failure.
    bool take(QByteArrayView bytes)
    {
        // One past the last line feed, or 0 when there is none and the whole piece must wait. With
        // `{"a` kept and `":1}` plus a line feed plus `{"b` arriving, it is 5: those bytes
        // complete the first line, and `{"b` is kept.
        const qsizetype complete = bytes.lastIndexOf('\n') + 1;
        if (complete == 0) {
            partial += bytes;
            return withinLineLimit();
        }
        bool going = true;
        if (partial.isEmpty()) {
            going = takeLines(bytes.first(complete));
        } else {
            partial += bytes.first(complete);
            // takeLines works on views into `partial`, so the buffer may be cleared only after it
            // returns.
            going = takeLines(partial);
            partial.clear();
        }
        partial += bytes.sliced(complete);
        return going && withinLineLimit();
    }

    // A progress line is some hundred bytes; a stream that never ends its
    // line would otherwise be kept whole.
    bool withinLineLimit()
    {
        // Exactly 1048576 bytes are still allowed; one more ends the download. The buffer is
        // dropped before settling.
        if (partial.size() <= OllamaClient::pullLineLimit)
            return true;
        partial.clear();
        settle(localFailure(DecodingFailure{localized("Zeile der Antwort zu lang (über %1)")
                                                .arg(byteLimitText(OllamaClient::pullLineLimit))}));
        return false;
    }

    // Splits the text at line feeds; a rest without one counts as the last line. The views
    // collected here point into `text`, whose bytes must stay unchanged until the method returns.
    bool takeLines(QByteArrayView text)
    {
        // Progress lines since the last delivery, newest last.
        QVarLengthArray<QByteArrayView, 256> waiting;
        while (!text.isEmpty()) {
            const qsizetype end = text.indexOf('\n');
            const QByteArrayView line = end < 0 ? text : text.first(end);
            text = end < 0 ? QByteArrayView() : text.sliced(end + 1);
            if (!mayMatter(line)) {
                waiting.append(line);
                continue;
            }
            const OllamaClient::PullLine parsed = OllamaClient::parsePullLine(line.toByteArray());
            // The outer optional says whether the line meant anything, the inner value whether it
            // is progress or an error. An error ends the download and drops the lines still
            // waiting.
            if (parsed && !parsed->has_value()) {
                settle(localFailure(parsed->error()));
                return false;
            }
            if (parsed) {
                // The waiting lines are older than this report; delivering one of them afterwards
                // would move the progress backwards.
                waiting.clear();
                deliver(**parsed);
            }
        }
        deliverNewest(waiting);
        return true;
    }

    // Goes from the newest line to the oldest and stops at the first that parses as progress, so
    // usually one line per read is parsed. Lines that cannot be used are passed over.
    void deliverNewest(const QVarLengthArray<QByteArrayView, 256>& waiting)
    {
        for (auto line = waiting.rbegin(); line != waiting.rend(); ++line) {
            const OllamaClient::PullLine parsed = OllamaClient::parsePullLine(line->toByteArray());
            if (parsed && parsed->has_value()) {
                deliver(**parsed);
                return;
            }
        }
    }
};

}  // namespace

// Starts the download and returns at once. The stream callbacks and the cancel handler share
// `state`, which keeps it alive until the last of them is gone.
QFuture<LocalResult<void>> OllamaClient::pull(const QString& name,
                                              std::function<void(const PullProgress&)> progress) const
{
    auto state = std::make_shared<Pull>();
    state->promise = std::make_shared<QPromise<LocalResult<void>>>();
    state->progress = std::move(progress);
    state->home = m_network;
    // Must be set before the stream starts, since settle and deliver reach the object through it
    // from the reader's thread.
    state->weakSelf = state;
    QFuture<LocalResult<void>> future = state->promise->future();
    state->promise->start();

    const QJsonObject body{{QStringLiteral("model"), name}, {QStringLiteral("stream"), true}};
    const QUrl url = appendPath(m_base, QStringLiteral("api/pull"));
    readStream(url, compactJSON(body), 600s,
               {[state](QByteArrayView bytes) { return !state->stopped && state->take(bytes); },
                [state](StreamEnd end) { state->finish(std::move(end)); }, [state] { return state->stopped.load(); }});
    // Has no parent, so the deleteLater on `finished` is what frees it; that signal comes after a
    // cancel as well, because the handler finishes the promise.
    auto* watcher = new QFutureWatcher<LocalResult<void>>();
    QObject::connect(watcher, &QFutureWatcherBase::canceled, watcher, [state] {
        // Set before the promise is finished, so a result arriving from the reader at this moment
        // is dropped.
        state->stopped = true;
        // Ends as cancelled at once; the transfer stops on its own thread.
        state->promise->finish();
    });
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(future);
    return future;
}

// Any status from 200 to 299 is a success; the content of the reply is not looked at.
QFuture<LocalResult<void>> OllamaClient::remove(const QString& name) const
{
    const QJsonObject body{{QStringLiteral("model"), name}};
    return thenAbortable(fetchChecked(*m_network, localRequest(appendPath(m_base, QStringLiteral("api/delete")), 30s, true),
                        "DELETE", ReplyLimit::object, compactJSON(body)),
                         [](const LocalResult<QByteArray>& reply) -> LocalResult<void> {
            if (!reply)
                return localFailure(reply.error());
            return {};
        });
}

QFuture<void> OllamaClient::load(const QString& name) const
{
    // Ollama loads a model into memory when it gets an empty message list, without generating a
    // reply.
    const QJsonObject body{{QStringLiteral("model"), name},
                           {QStringLiteral("messages"), QJsonArray()},
                           {QStringLiteral("keep_alive"), QStringLiteral("10m")}};
    return thenAbortable(fetchChecked(*m_network, localRequest(appendPath(m_base, QStringLiteral("api/chat")), 60s, true), "POST", ReplyLimit::object,
                        compactJSON(body)),
                         [](const LocalResult<QByteArray>&) {});
}

// Builds the chat request. Temperature 0 keeps the answers as repeatable as possible, and "stream"
// is false because chat decodes a single object.
QJsonObject OllamaClient::chatBody(const QString& model, const QString& system, const QString& user,
                                   const std::optional<QByteArray>& schema, std::optional<bool> think)
{
    QJsonObject body{
        {QStringLiteral("model"), model},
        {QStringLiteral("stream"), false},
        {QStringLiteral("keep_alive"), QStringLiteral("10m")},
        {QStringLiteral("options"), QJsonObject{{QStringLiteral("temperature"), 0}}},
        {QStringLiteral("messages"),
         QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), system}},
                    QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), user}}}},
    };
    if (schema) {
        QJsonParseError error;
        const QJsonDocument parsed = QJsonDocument::fromJson(*schema, &error);
        // A schema that does not parse is left out, so the request goes out without a "format" and
        // the answer is then not bound to a form.
        if (error.error == QJsonParseError::NoError && !parsed.isNull())
            body.insert(QStringLiteral("format"), parsed.isObject() ? QJsonValue(parsed.object()) : QJsonValue(parsed.array()));
    }
    // Unset and false differ: unset sends no "think" member and leaves the choice to the service,
    // false sends it explicitly.
    if (think)
        body.insert(QStringLiteral("think"), *think);
    return body;
}

QFuture<LocalResult<QString>> OllamaClient::chat(const QString& model, const QString& system, const QString& user,
                                                 const std::optional<QByteArray>& schema, std::optional<bool> think,
                                                 double timeoutSeconds) const
{
    // Anything below a millisecond is cut off: 1.5 seconds give 1500 ms.
    const auto timeout = std::chrono::milliseconds(static_cast<std::int64_t>(timeoutSeconds * 1000));
    return thenAbortable(fetchChecked(*m_network, localRequest(appendPath(m_base, QStringLiteral("api/chat")), timeout, true), "POST", ReplyLimit::list,
                        compactJSON(chatBody(model, system, user, schema, think))),
                         [](const LocalResult<QByteArray>& body) -> LocalResult<QString> {
            if (!body)
                return localFailure(body.error());
            const auto object = jsonObject(*body);
            // A body that is no JSON object ends up as an undefined message and is reported as
            // "message". An empty content text is a valid answer; only a missing or non-text
            // content fails.
            const QJsonValue message = object ? object->value(QLatin1StringView("message")) : QJsonValue();
            const QJsonValue content = message.toObject().value(QLatin1StringView("content"));
            if (!message.isObject())
                return localFailure(unreadable(QStringLiteral("message")));
            if (!content.isString())
                return localFailure(unreadable(QStringLiteral("message.content")));
            return content.toString();
        });
}

}  // namespace quenmar
