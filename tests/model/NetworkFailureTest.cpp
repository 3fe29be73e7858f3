#include "model/NetworkFailure.h"

#include "support/EventLoopWait.h"
#include "support/QtPrint.h"

#include <QNetworkAccessManager>
#include <QTcpServer>

#include <gtest/gtest.h>

using quenmar::networkFailureText;

namespace {

// The common failures in words of our own, naming the host; Qt's own text
// (English unless Qt's translations are loaded) only for the rare ones.
TEST(NetworkFailure, CommonFailuresGetOwnWordsAndRareOnesQtsText)
{
    struct Case {
        QNetworkReply::NetworkError code;
        const char* shown;
    };
    const Case cases[] = {
        {QNetworkReply::HostNotFoundError, "Host api.github.com nicht gefunden"},
        {QNetworkReply::ConnectionRefusedError, "api.github.com lehnt die Verbindung ab"},
        {QNetworkReply::RemoteHostClosedError, "api.github.com hat die Verbindung beendet"},
        {QNetworkReply::TimeoutError, "api.github.com antwortet nicht in der Zeit"},
        {QNetworkReply::OperationCanceledError, "api.github.com antwortet nicht in der Zeit"},
        {QNetworkReply::SslHandshakeFailedError, "Sichere Verbindung zu api.github.com fehlgeschlagen (TLS)"},
        {QNetworkReply::TemporaryNetworkFailureError, "Kein Netzwerk"},
        {QNetworkReply::ProxyNotFoundError, "Proxy nicht erreichbar"},
        {QNetworkReply::ProtocolFailure, "Protocol error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(networkFailureText(c.code, "api.github.com", "Protocol error"), QString::fromUtf8(c.shown)) << c.code;
}

TEST(NetworkFailure, AReplyThatFoundNobodyListeningNamesItsHost)
{
    // A port that was just free: nobody listens on it any more.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    server.close();
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))));
    ASSERT_TRUE(quenmar::test::waitFor([&] { return reply->isFinished(); }));
    EXPECT_EQ(networkFailureText(*reply), "127.0.0.1 lehnt die Verbindung ab");
    reply->deleteLater();
}

}  // namespace
