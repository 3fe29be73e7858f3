#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace quenmar::test {

// A hostile peer: an HTTP server on 127.0.0.1, in a process of its own, that
// answers every request with `status` and a chunked body that never ends
// (`prefix`, then `filler` for as long as the client reads). Its own memory
// stays out of the test's figures.
class EndlessServer {
public:
    explicit EndlessServer(int status = 200, char filler = ' ', const QByteArray& prefix = {});
    ~EndlessServer();
    EndlessServer(const EndlessServer&) = delete;
    EndlessServer& operator=(const EndlessServer&) = delete;

    // "http://127.0.0.1:<port>"
    QString baseUrl() const { return m_baseUrl; }

private:
    QProcess m_process;
    QString m_baseUrl;
};

}  // namespace quenmar::test
