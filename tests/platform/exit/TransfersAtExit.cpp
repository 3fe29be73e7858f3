// Transfers still under way when the process ends, TLS handshakes among
// them: the transfer engine stops before the TLS library cleans up, and the
// process ends at once and quietly. Run by LimitedReplyTest.
#include "platform/LimitedReply.h"

#include <QCoreApplication>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr int pairs = 20;

// A peer that takes every connection and never says a word.
int listenSilently(std::atomic<int>& taken)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener, 128) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    std::thread([listener, &taken] {
        while (::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) >= 0)
            ++taken;
    }).detach();
    return ntohs(address.sin_port);
}

}  // namespace

int main(int argc, char** argv)
{
    static std::atomic<int> taken = 0;
    const int port = listenSilently(taken);
    if (port == 0) {
        std::printf("no listener\n");
        return 1;
    }
    bool answered = false;
    {
        QCoreApplication application(argc, argv);
        QObject home;
        for (int i = 0; i < pairs; ++i) {
            for (const char* scheme : {"http", "https"}) {
                const QNetworkRequest request(QUrl(QStringLiteral("%1://127.0.0.1:%2/").arg(QLatin1StringView(scheme)).arg(port)));
                quenmar::sendLimited(home, request, "GET", {}, 1024, [&answered](quenmar::LimitedBody) { answered = true; });
            }
        }
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (taken < 2 * pairs && std::chrono::steady_clock::now() < limit) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        if (taken < 2 * pairs) {
            std::printf("only %d connections came\n", taken.load());
            return 1;
        }
    }
    if (answered) {
        std::printf("an answer came from a peer that said nothing\n");
        return 1;
    }
    std::printf("ended quietly\n");
    return 0;
}
