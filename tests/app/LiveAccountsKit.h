#pragma once

// What the tests of the live account services share: logins and usage
// answers as the server gives them, the services over a local server and a
// login folder, and a desktop that is not asked for its settings.
#include "app/LiveAccountServices.h"
#include "platform/ClockTimer.h"
#include "platform/DifferentiateWithoutColorSetting.h"
#include "sessions/Feedback.h"

#include "support/HttpTestServer.h"

#include <QJsonObject>

#include <chrono>
#include <filesystem>
#include <memory>

namespace quenmar::test {

inline QJsonObject oauthOf(const QString& name)
{
    return QJsonObject{{"accessToken", "sk-ant-oat01-" + name + "-SECRET"},
                       {"refreshToken", "sk-ant-ort01-" + name + "-SECRET"},
                       {"expiresAt", qint64(4'000'000'000'000)},
                       {"subscriptionType", "max"}};
}

inline QByteArray usageReply(int session, int weekly)
{
    return QStringLiteral(R"({"five_hour":{"utilization":%1},"seven_day":{"utilization":%2}})")
        .arg(session)
        .arg(weekly)
        .toUtf8();
}

// Real account and usage services with the keyring tool, asking `server`;
// no token refresh and no automatic switch.
inline std::unique_ptr<LiveAccountServices> liveAccountServices(const Clock& clock, const HttpTestServer& server,
                                                                const std::filesystem::path& claudeFolder)
{
    const OAuthClient client(ServiceEndpoints{server.baseUrl(), server.baseUrl(), "id"});
    const ClaudeLoginFile login(QString::fromStdString(claudeFolder.string()));
    auto accounts = std::make_unique<AccountService>(clock, KeychainStore(), login, client);
    accounts->temporaryProfile = true;
    auto usage = std::make_unique<UsageService>(clock, login, client);
    return std::make_unique<LiveAccountServices>(clock, std::move(accounts), std::move(usage));
}

// The desktop's settings would be read through GSettings, whose bus
// connection ends the process when the private bus goes at the end. Timers
// recheck a moved clock often.
class QuietDesktop {
public:
    QuietDesktop()
    {
        ClockTimer::recheck = std::chrono::milliseconds(5);
        Feedback::setReduceMotionSource([] { return false; });
        DifferentiateWithoutColorSetting::setSource([] { return false; });
    }
    ~QuietDesktop()
    {
        ClockTimer::recheck = std::chrono::milliseconds(0);
        Feedback::setReduceMotionSource(nullptr);
        DifferentiateWithoutColorSetting::setSource(nullptr);
    }
    QuietDesktop(const QuietDesktop&) = delete;
    QuietDesktop& operator=(const QuietDesktop&) = delete;
};

}  // namespace quenmar::test
