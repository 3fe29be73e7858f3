#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace quenmar::test {

// A small HTTP/1.1 server on 127.0.0.1 for tests of network clients. It runs
// on a thread of its own, so a test may block or spin the main thread's event
// loop while it answers. Replies are scripted per path: queued one-shot
// replies first, then the path's standing reply, else 404. Every request is
// recorded. One request per connection; each reply closes it.
class HttpTestServer {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
        // How long the server waits before answering.
        std::chrono::milliseconds delay{0};
        // Closes the connection without any answer.
        bool hangUp = false;
        // The Content-Length sent in place of the body's size, to cut a body
        // off or announce more than comes; negative: none, the body ends
        // where the connection closes.
        std::optional<qint64> contentLength = std::nullopt;
        // A streamed reply: when set, `body` is ignored and these are sent
        // one by one with chunked transfer encoding, `chunkPause` apart.
        QList<QByteArray> chunks;
        std::chrono::milliseconds chunkPause{0};
        // Drops the connection after the last chunk instead of ending the
        // stream properly.
        bool cut = false;
    };

    struct Request {
        QByteArray method;
        QByteArray path;  // with the query, as sent
        QMap<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;

        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    };

    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;

    // The reply for every request to `path` that no queued reply takes.
    void setReply(const QByteArray& path, Reply reply);
    // A reply for the next request to `path` only.
    void queueReply(const QByteArray& path, Reply reply);

    QList<Request> requests() const;
    QList<Request> requests(const QByteArray& path) const;
    void clearRequests();

    static Reply json(int status, const QByteArray& body, std::chrono::milliseconds delay = {});
    static Reply stream(QList<QByteArray> chunks, std::chrono::milliseconds pause = {}, bool cut = false);

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
};

}  // namespace quenmar::test
