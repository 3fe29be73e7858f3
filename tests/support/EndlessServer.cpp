/*
 * Runs a small Python HTTP server as a child process and stops it again. The constructor hands the
 * scripted answers over as command-line arguments, then blocks until the child prints its port,
 * from which the base URL is built. The destructor kills the child, which would otherwise run on.
 */
#include "support/EndlessServer.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace quenmar::test {

namespace {

// Binding to port 0 lets the system pick a free port, and listen() comes before the print, so a
// client that knows the port can already connect. Each connection gets its own thread, because an
// endless answer would otherwise block all later ones. The endless loop ends through OSError once
// the client has closed. A full piece of 65,536 bytes is framed as "10000", the length in
// hexadecimal.
const char* script = R"(
import json, socket, sys, threading
status, filler, prefix = int(sys.argv[1]), sys.argv[2].encode(), sys.argv[3].encode()
plain = {path.encode(): body.encode() for path, body in json.loads(sys.argv[4]).items()}
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(16)
print(listener.getsockname()[1], flush=True)
piece = filler * 65536
def frame(data):
    return b"%x\r\n" % len(data) + data + b"\r\n"
def serve(connection):
    try:
        request = b""
        while b"\r\n\r\n" not in request:
            more = connection.recv(65536)
            if not more:
                return
            request += more
        path = request.split(b" ", 2)[1]
        if path in plain:
            connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: %d\r\n"
                               b"Connection: close\r\n\r\n" % len(plain[path]) + plain[path])
            return
        connection.sendall(b"HTTP/1.1 %d Status\r\nContent-Type: application/json\r\n"
                           b"Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n" % status)
        if prefix:
            connection.sendall(frame(prefix))
        while True:
            connection.sendall(frame(piece))
    except OSError:
        pass
    finally:
        connection.close()
while True:
    connection, _ = listener.accept()
    threading.Thread(target=serve, args=(connection,), daemon=True).start()
)";

}  // namespace

EndlessServer::EndlessServer(int status, char filler, const QByteArray& prefix, const QMap<QString, QString>& plain)
{
    // The map travels as one JSON argument. The script compares its keys with the raw request
    // target, so "/a" does not match "/a?x=1".
    QJsonObject answers;
    for (auto answer = plain.begin(); answer != plain.end(); ++answer)
        answers.insert(answer.key(), answer.value());
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"), QString::fromLatin1(script), QString::number(status),
                     QString(QLatin1Char(filler)), QString::fromUtf8(prefix),
                     QString::fromUtf8(QJsonDocument(answers).toJson(QJsonDocument::Compact))});
    // The port line is the child's first output and is flushed at once, so readable data means the
    // server is listening.
    if (!m_process.waitForReadyRead(30'000))
        throw std::runtime_error("EndlessServer: python3 did not start");
    m_baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(QString::fromLatin1(m_process.readLine()).trimmed());
}

EndlessServer::~EndlessServer()
{
    m_process.kill();
    m_process.waitForFinished();
}

}  // namespace quenmar::test
