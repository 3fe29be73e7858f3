/*
 * Client for a llama.cpp server: lists, loads and removes models and asks for chat completions.
 * Each call builds a URL below `m_base`, sends it through `fetchChecked` and maps the reply's body
 * in a continuation, so results arrive as futures. The decoding functions are static and work on
 * bare bytes, without the network. They check the types of the fields they look at and name the
 * offending field in the failure, which passes through LocalResult up to the caller; `health` and
 * `load` reduce or drop it.
 */
#include "localmodels/LlamaClient.h"

#include "localmodels/LocalRequest.h"
#include "localmodels/OllamaClient.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quenmar {

using namespace std::chrono_literals;

namespace {

// A missing key and an explicit null are treated alike, so optional fields may come in either
// form.
bool absent(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

// The parts of a status that nobody reads must still have their shape.
bool statusShapeValid(const QJsonObject& status)
{
    const QJsonValue failed = status.value(QLatin1StringView("failed"));
    if (!absent(failed) && !failed.isBool())
        return false;
    const QJsonValue progress = status.value(QLatin1StringView("progress"));
    if (absent(progress))
        return true;
    if (!progress.isObject())
        return false;
    // Each named part may be null or an object whose counts are numbers. A null part turns into an
    // empty object below, so its counts read as absent and pass.
    for (const QJsonValue& part : progress.toObject()) {
        if (!absent(part) && !part.isObject())
            return false;
        for (const char* key : {"done", "total"}) {
            const QJsonValue number = part.toObject().value(QLatin1StringView(key));
            if (!absent(number) && !number.isDouble())
                return false;
        }
    }
    return true;
}

// Only the id is required. Absent optional fields leave an entry without a status that cannot be
// removed, but a field present with the wrong type fails the entry.
LocalResult<LlamaClient::Entry> decodeEntry(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QLatin1StringView("id"));
    if (!value.isObject() || !id.isString())
        return localFailure(unreadable(QStringLiteral("data.id")));
    LlamaClient::Entry entry{id.toString(), std::nullopt, false};
    const QJsonValue status = object.value(QLatin1StringView("status"));
    if (!absent(status)) {
        const QJsonValue text = status.toObject().value(QLatin1StringView("value"));
        // `toObject` gives an empty object for other types, so `text` alone would look absent for
        // a status like "loaded"; the `isObject` test is what refuses it.
        if (!status.isObject() || (!absent(text) && !text.isString()) || !statusShapeValid(status.toObject()))
            return localFailure(unreadable(QStringLiteral("data.status")));
        if (text.isString())
            entry.status = text.toString();
    }
    const QJsonValue canRemove = object.value(QLatin1StringView("can_remove"));
    if (!absent(canRemove) && !canRemove.isBool())
        return localFailure(unreadable(QStringLiteral("data.can_remove")));
    entry.canRemove = canRemove.toBool(false);
    return entry;
}

}  // namespace

LocalModel LlamaClient::Entry::localModel() const
{
    // An entry without a status gets an empty text and does not count as downloading, since an
    // empty optional never equals a string.
    return {LocalProviderKind::llamacpp, id, std::nullopt, status.value_or(QString()), canRemove,
            status == QStringLiteral("downloading")};
}

// All or nothing: a single unreadable entry fails the whole list, while an empty array is a valid
// empty list.
LocalResult<QList<LlamaClient::Entry>> LlamaClient::decodeList(const QByteArray& body)
{
    const auto object = jsonObject(body);
    if (!object)
        return localFailure(object.error());
    const QJsonValue data = object->value(QLatin1StringView("data"));
    if (!data.isArray())
        return localFailure(unreadable(QStringLiteral("data")));
    QList<Entry> entries;
    for (const QJsonValue& value : data.toArray()) {
        auto entry = decodeEntry(value);
        if (!entry)
            return localFailure(entry.error());
        entries.append(std::move(*entry));
    }
    return entries;
}

// Returns the content of the first choice but checks the shape of all of them, so a malformed
// second choice fails the reply. No choices at all, or a null content, give an empty string rather
// than a failure.
LocalResult<QString> LlamaClient::decodeReply(const QByteArray& body)
{
    const auto object = jsonObject(body);
    if (!object)
        return localFailure(object.error());
    const QJsonValue choices = object->value(QLatin1StringView("choices"));
    if (!choices.isArray())
        return localFailure(unreadable(QStringLiteral("choices")));
    QString first;
    for (qsizetype i = 0; i < choices.toArray().size(); ++i) {
        const QJsonValue message = choices.toArray().at(i).toObject().value(QLatin1StringView("message"));
        if (!message.isObject())
            return localFailure(unreadable(QStringLiteral("choices.message")));
        const QJsonValue content = message.toObject().value(QLatin1StringView("content"));
        if (!absent(content) && !content.isString())
            return localFailure(unreadable(QStringLiteral("choices.message.content")));
        if (i == 0)
            first = content.toString();
    }
    return first;
}

// Any failed request, including one that runs past the two seconds, counts as unhealthy; the body
// is not looked at.
QFuture<bool> LlamaClient::health() const
{
    return thenAbortable(fetchChecked(*m_network, localRequest(appendPath(m_base, QStringLiteral("health")), 2s, false), "GET", ReplyLimit::object),
                         [](const LocalResult<QByteArray>& body) { return body.has_value(); });
}

QFuture<LocalResult<QList<LlamaClient::Entry>>> LlamaClient::entries() const
{
    return thenAbortable(fetchChecked(*m_network, localRequest(appendPath(m_base, QStringLiteral("models")), 5s, false), "GET", ReplyLimit::list),
                         [](const LocalResult<QByteArray>& body) -> LocalResult<QList<Entry>> {
            if (!body)
                return localFailure(body.error());
            return decodeList(*body);
        });
}

// Builds on `entries` and hands its failure on unchanged; a successful list is converted and then
// sorted.
QFuture<LocalResult<QList<LocalModel>>> LlamaClient::models() const
{
    return entries().then([](const LocalResult<QList<Entry>>& entries) -> LocalResult<QList<LocalModel>> {
        if (!entries)
            return localFailure(entries.error());
        QList<LocalModel> models;
        for (const Entry& entry : *entries)
            models.append(entry.localModel());
        sortLocalModels(models);
        return models;
    });
}

// The outcome is discarded: the finished future says that the request is over, not that the model
// was loaded. The two minutes leave time for a large model.
QFuture<void> LlamaClient::load(const QString& name) const
{
    return thenAbortable(fetchChecked(*m_network, localRequest(appendPath(m_base, QStringLiteral("models/load")), 120s, true), "POST", ReplyLimit::object,
                        compactJSON(QJsonObject{{QStringLiteral("model"), name}})),
                         [](const LocalResult<QByteArray>&) {});
}

QFuture<LocalResult<void>> LlamaClient::remove(const QString& name) const
{
    QUrl url = appendPath(m_base, QStringLiteral("models"));
    // Encoded in full: a "+" left alone reads as a blank on the server.
    url.setQuery(QStringLiteral("model=") + QString::fromLatin1(QUrl::toPercentEncoding(name)), QUrl::StrictMode);
    return thenAbortable(fetchChecked(*m_network, localRequest(url, 30s, false), "DELETE", ReplyLimit::object),
                         [](const LocalResult<QByteArray>& body) -> LocalResult<void> {
            if (!body)
                return localFailure(body.error());
            return {};
        });
}

// Builds the request without sending it. Temperature 0 asks for the most likely answer, 400 tokens
// bound its length, and the template argument switches thinking off for models whose template
// knows it.
QJsonObject LlamaClient::chatBody(const QString& model, const QString& system, const QString& user,
                                  const std::optional<QByteArray>& schema)
{
    QJsonObject body{
        {QStringLiteral("model"), model},
        {QStringLiteral("temperature"), 0},
        {QStringLiteral("max_tokens"), 400},
        {QStringLiteral("chat_template_kwargs"), QJsonObject{{QStringLiteral("enable_thinking"), false}}},
        {QStringLiteral("messages"),
         QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), system}},
                    QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), user}}}},
    };
    // A schema that does not parse is left out, and the request then goes without a response
    // format. The type test is needed because `insert` takes a value, and a document may hold an
    // object or an array.
    if (schema) {
        const QJsonDocument parsed = QJsonDocument::fromJson(*schema);
        if (parsed.isObject() || parsed.isArray())
            body.insert(QStringLiteral("response_format"),
                        QJsonObject{{QStringLiteral("type"), QStringLiteral("json_schema")},
                                    {QStringLiteral("schema"), parsed.isObject() ? QJsonValue(parsed.object())
                                                                                 : QJsonValue(parsed.array())}});
    }
    return body;
}

QFuture<LocalResult<QString>> LlamaClient::chat(const QString& model, const QString& system, const QString& user,
                                                const std::optional<QByteArray>& schema, double timeoutSeconds) const
{
    // Converted to whole milliseconds with the rest cut off: 2.5 becomes 2500, and anything below
    // 0.001 becomes 0.
    const auto timeout = std::chrono::milliseconds(static_cast<std::int64_t>(timeoutSeconds * 1000));
    return thenAbortable(fetchChecked(*m_network, localRequest(appendPath(m_base, QStringLiteral("v1/chat/completions")), timeout, true),
                        "POST", ReplyLimit::list, compactJSON(chatBody(model, system, user, schema))),
                         [](const LocalResult<QByteArray>& body) -> LocalResult<QString> {
            if (!body)
                return localFailure(body.error());
            return decodeReply(*body);
        });
}

}  // namespace quenmar
