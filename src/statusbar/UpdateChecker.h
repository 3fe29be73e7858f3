#pragma once

#include "core/Clock.h"
#include "core/Error.h"
#include "statusbar/UpdateManifest.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace quenmar {

// Asks the product's web host for the manifest of the newest release and
// keeps it while it is newer than the running version. Downloads and runs
// nothing: the application only shows the notice and opens the manifest's
// address in the browser. Lives on the main thread; waits read the clock.
class UpdateChecker : public QObject {
public:
    static constexpr std::chrono::milliseconds requestTimeout{60'000};

    explicit UpdateChecker(const Clock& clock = Clock::system(), QObject* parent = nullptr);

    // The newest release while it is newer than the running version.
    std::optional<UpdateManifest> available;
    // Called whenever `available` changes, with its new value.
    std::function<void(const std::optional<UpdateManifest>&)> onChange;

    // (Re)starts the loop: a check at once, then one every interval.
    void start(double intervalSeconds);
    void stop();
    // One check; the future finishes once `available` is settled. A failure
    // is logged and keeps `available` as it was. A check asked while one
    // runs joins it, so a settings slider that applies every step sends one
    // request.
    QFuture<void> check();

    // All four keys required; `url` must be an absolute https address, since
    // the offer hands it to the browser.
    static Result<UpdateManifest> decodeManifest(const QByteArray& body);
    // Whether the first major.minor.patch of `remote` is above that of
    // `current`; false when either has none.
    static bool isNewer(const QString& remote, const QString& current);

private:
    void loop(quint64 generation, double interval);
    void take(const UpdateManifest& manifest);

    const Clock& m_clock;
    quint64 m_generation = 0;
    QFuture<void> m_running;
};

}  // namespace quenmar
