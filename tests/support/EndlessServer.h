#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>

namespace quenmar::test {

// A hostile peer: an HTTP server on 127.0.0.1, in a process of its own, that
// answers every request with `status` and a chunked body that never ends
// (`prefix`, then `filler` for as long as the client reads), but those to a
// path in `plain`, which get its text with status 200. Its own memory stays
// out of the test's figures.
class EndlessServer {
public:
    explicit EndlessServer(int status = 200, char filler = ' ', const QByteArray& prefix = {},
                           const QMap<QString, QString>& plain = {});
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
