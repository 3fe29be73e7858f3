/*
 * Serves scripted HTTP replies from a thread of its own; the public class only forwards to the
 * Worker or filters its record. On that thread accept() gathers a connection's bytes, tryAnswer()
 * parses them once the request is whole, take() records it and picks a reply, and send() writes
 * it, passing streamed ones to sendChunk(). The scripts and the record are touched by both threads
 * and guarded by one mutex, while sockets stay on the server thread.
 */
#include "support/HttpTestServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>

namespace quenmar::test {

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 401: return "Unauthorized";
    case 302: return "Found";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Scripts are keyed without the query, so a request for "/a?x=1" finds the reply set for "/a".
QByteArray pathOnly(const QByteArray& target)
{
    const qsizetype query = target.indexOf('?');
    return query < 0 ? target : target.left(query);
}

}  // namespace

// Lives on its own thread; the script and the record are shared under a mutex.
class HttpTestServer::Worker {
public:
    // The QTcpServer has to be created on the thread whose event loop serves it, so the work is
    // queued to the anchor living there. Waiting on the future keeps the captured promise alive
    // until the port is known and means m_port is set before port() can be called.
    Worker()
    {
        m_anchor.moveToThread(&m_thread);
        m_thread.start();
        std::promise<quint16> started;
        auto port = started.get_future();
        QMetaObject::invokeMethod(
            &m_anchor,
            [this, &started] {
                m_server = new QTcpServer;
                QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] { accept(); });
                m_server->listen(QHostAddress::LocalHost, 0);
                started.set_value(m_server->serverPort());
            },
            Qt::QueuedConnection);
        m_port = port.get();
        // serverPort() is 0 when listen() failed.
        if (m_port == 0)
            throw std::runtime_error("HttpTestServer: cannot listen on 127.0.0.1");
    }

    // The server and its child sockets must be deleted on their own thread, and the blocking call
    // finishes that before the event loop is told to quit. Waiting for the thread then ensures
    // nothing runs on it while the members are destroyed.
    ~Worker()
    {
        QMetaObject::invokeMethod(&m_anchor, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    quint16 port() const { return m_port; }

    void setReply(const QByteArray& path, Reply reply)
    {
        std::lock_guard lock(m_mutex);
        m_standing[path] = std::move(reply);
    }

    // Queued replies add up and are used in order, whereas setReply() replaces the earlier one.
    void queueReply(const QByteArray& path, Reply reply)
    {
        std::lock_guard lock(m_mutex);
        m_queued[path].push_back(std::move(reply));
    }

    QList<Request> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    void clearRequests()
    {
        std::lock_guard lock(m_mutex);
        m_requests.clear();
    }

    // Thread affinity: the anchor object moves to the server thread.
    struct Anchor : QObject {};

private:
    void accept()
    {
        // One signal may stand for several waiting connections, so the loop takes them all.
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                tryAnswer(socket, *buffer);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    // Runs again each time data arrives and returns without effect until headers and body are
    // complete. The "answered" property keeps bytes that come later from triggering a second
    // reply.
    void tryAnswer(QTcpSocket* socket, QByteArray& buffer)
    {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0 || socket->property("answered").toBool())
            return;
        Request request;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // A request without Content-Length counts as having no body.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // The 4 is the length of the blank-line separator: with headerEnd at 100 and a length of
        // 10, the buffer must hold 114 bytes.
        if (buffer.size() - headerEnd - 4 < length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        socket->setProperty("answered", true);

        Reply reply = take(request);
        QPointer<QTcpSocket> target(socket);
        // The timer lets other connections be served during the delay, and with the socket as its
        // context it does not fire once the socket is gone.
        QTimer::singleShot(reply.delay, socket, [target, reply] {
            if (target)
                send(*target, reply);
        });
    }

    // Recording happens before the choice and before any delay, so requests answered with 404,
    // hung up on or still waiting appear in requests() too.
    Reply take(const Request& request)
    {
        std::lock_guard lock(m_mutex);
        m_requests.append(request);
        const QByteArray path = pathOnly(request.path);
        auto queued = m_queued.find(path);
        if (queued != m_queued.end() && !queued->second.empty()) {
            Reply reply = queued->second.front();
            queued->second.pop_front();
            return reply;
        }
        auto standing = m_standing.find(path);
        if (standing != m_standing.end())
            return standing->second;
        return Reply{404, "not found", {}, {}};
    }

    // A hang-up takes precedence over everything else, then chunks over the body.
    static void send(QTcpSocket& socket, const Reply& reply)
    {
        if (reply.hangUp) {
            socket.disconnectFromHost();
            return;
        }
        QByteArray text = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
        for (const auto& [name, value] : reply.headers)
            text += name + ": " + value + "\r\n";
        if (!reply.chunks.isEmpty()) {
            socket.write(text + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
            sendChunk(&socket, std::make_shared<Reply>(reply), 0);
            return;
        }
        // The body is written whole whatever length is announced. With a body of 10 bytes, a
        // contentLength of 20 makes the client wait for 10 that never come, and -1 leaves the
        // header out.
        const qint64 length = reply.contentLength.value_or(reply.body.size());
        if (length >= 0)
            text += "Content-Length: " + QByteArray::number(length) + "\r\n";
        text += "Connection: close\r\n\r\n";
        text += reply.body;
        socket.write(text);
        // Closing this way still sends what has been written but not yet gone out.
        socket.disconnectFromHost();
    }

    // `index` is the next chunk to send, and the shared reply lets each continuation pick up there
    // without copying the chunks.
    static void sendChunk(QPointer<QTcpSocket> socket, std::shared_ptr<Reply> reply, qsizetype index)
    {
        if (!socket)
            return;
        // Without pauses, chunks go out until a megabyte waits in the socket,
        // so a large stream never sits in memory whole.
        do {
            if (index == reply->chunks.size()) {
                if (reply->cut) {
                    // abort() discards unsent data, so flush() first pushes out what the system
                    // will take.
                    socket->flush();
                    socket->abort();
                    return;
                }
                socket->write("0\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            const QByteArray& chunk = reply->chunks[index++];
            // The size is written in hexadecimal: 26 bytes give "1a". An empty chunk would read as
            // the end of the stream, so scripts must not contain one.
            socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
        } while (reply->chunkPause.count() == 0 && socket->bytesToWrite() < (1 << 20));
        if (reply->chunkPause.count() == 0) {
            // Several bytesWritten calls can be queued before the first one runs. The "draining"
            // property holds the index to resume at, so only a call that matches it goes on; it
            // then sets -1 and disconnects, and stale calls find another value and return. At
            // least one chunk is out by now, so an index is never -1.
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, reply, index] {
                if (socket->bytesToWrite() >= (1 << 20) || socket->property("draining").toLongLong() != index)
                    return;
                socket->setProperty("draining", -1);
                QObject::disconnect(socket, &QTcpSocket::bytesWritten, socket, nullptr);
                sendChunk(socket, reply, index);
            }, Qt::QueuedConnection);
            socket->setProperty("draining", static_cast<qlonglong>(index));
            return;
        }
        // With a pause the loop above ends after a single chunk, and the end of the stream also
        // comes one pause after the last chunk.
        QTimer::singleShot(reply->chunkPause, socket, [socket, reply, index] { sendChunk(socket, reply, index); });
    }

    QThread m_thread;
    Anchor m_anchor;
    // Created, used and deleted on the server thread only.
    QTcpServer* m_server = nullptr;
    quint16 m_port = 0;
    // Guards the two scripts and the record below; mutable so that the const requests() can lock
    // it.
    mutable std::mutex m_mutex;
    std::map<QByteArray, Reply> m_standing;
    std::map<QByteArray, std::deque<Reply>> m_queued;
    QList<Request> m_requests;

    friend class HttpTestServer;
};

HttpTestServer::HttpTestServer() : m_worker(std::make_unique<Worker>()) {}
// Defined here because unique_ptr needs the complete Worker to delete it.
HttpTestServer::~HttpTestServer() = default;

quint16 HttpTestServer::port() const { return m_worker->port(); }
QString HttpTestServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
void HttpTestServer::setReply(const QByteArray& path, Reply reply) { m_worker->setReply(path, std::move(reply)); }
void HttpTestServer::queueReply(const QByteArray& path, Reply reply) { m_worker->queueReply(path, std::move(reply)); }
QList<HttpTestServer::Request> HttpTestServer::requests() const { return m_worker->requests(); }
void HttpTestServer::clearRequests() { m_worker->clearRequests(); }

// Filters a copy of the record. `path` must come without a query, or nothing matches.
QList<HttpTestServer::Request> HttpTestServer::requests(const QByteArray& path) const
{
    QList<Request> matching;
    for (const Request& request : requests()) {
        if (pathOnly(request.path) == path)
            matching.append(request);
    }
    return matching;
}

HttpTestServer::Reply HttpTestServer::json(int status, const QByteArray& body, std::chrono::milliseconds delay)
{
    return Reply{status, body, {{"Content-Type", "application/json"}}, delay};
}

// An empty chunk list makes send() fall back to an ordinary reply with an empty body, where
// `pause` and `cut` have no effect.
HttpTestServer::Reply HttpTestServer::stream(QList<QByteArray> chunks, std::chrono::milliseconds pause, bool cut)
{
    Reply reply{200, {}, {{"Content-Type", "application/x-ndjson"}}};
    reply.chunks = std::move(chunks);
    reply.chunkPause = pause;
    reply.cut = cut;
    return reply;
}

}  // namespace quenmar::test
