/*
 * Writes one message to an extension host as a line of JSON. encodedLine visits the variant, and
 * overload resolution picks the members function for the case it holds, which also names the kind
 * under "t". A case added to the variant needs its own members function for the visit to compile.
 */
#include "extensions/HostMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quenmar {

namespace {

// Qt's writer keeps the members in key order; the reader gives order no meaning.
QJsonObject members(const HostMessage::Hello& hello)
{
    QJsonObject config;
    for (const auto& [key, value] : hello.config)
        config.insert(key, value.toJson());
    QJsonArray sessions;
    for (const JSONValue& session : hello.sessions)
        sessions.append(session.toJson());
    // The cast picks one QJsonValue constructor: where std::int64_t is long, passing it directly
    // would be ambiguous between int, qint64 and double.
    return {{"t", "hello"},          {"api", static_cast<qint64>(hello.api)},
            {"name", hello.name},    {"dir", hello.dir},
            {"storageDir", hello.storageDir}, {"config", config},
            {"locale", hello.locale}, {"sessions", sessions}};
}

QJsonObject members(const HostMessage::Event& event)
{
    return {{"t", "event"}, {"name", event.name}, {"data", event.data.toJson()}};
}

QJsonObject members(const HostMessage::Result& result)
{
    return {{"t", "result"},
            {"id", static_cast<qint64>(result.id)},
            {"status", result.status},
            {"stdout", result.stdoutText},
            {"stderr", result.stderrText}};
}

QJsonObject members(const HostMessage::Ping& ping)
{
    return {{"t", "ping"}, {"id", static_cast<qint64>(ping.id)}};
}

QJsonObject members(const HostMessage::Shutdown&)
{
    return {{"t", "shutdown"}};
}

}  // namespace

QByteArray HostMessage::encodedLine() const
{
    const QJsonObject object = std::visit([](const auto& message) { return members(message); }, value);
    // Compact output has no line breaks, and those inside texts are escaped, so the line feed
    // added below is the only one and marks the end of the message.
    QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (line.isEmpty())
        line = "{}";
    line.append('\n');
    return line;
}

}  // namespace quenmar
