#pragma once

#include "core/Clock.h"

#include <QObject>

#include <chrono>
#include <functional>

namespace quenmar {

// Stored files that could not be written (a full or read-only disk) are
// written again every 30 seconds until every one is; the stores keep the
// changes in memory meanwhile, and any change of theirs writes at once.
// Main thread only.
class SaveRetry : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds interval{30};

    struct Hooks {
        // Whether some store holds changes its file lacks.
        std::function<bool()> due = [] { return false; };
        // Each such store writes again.
        std::function<void()> retry = [] {};
        // The outcome shows where the user sees it.
        std::function<void()> refresh = [] {};
    };

    explicit SaveRetry(Hooks hooks, const Clock& clock = Clock::system(), QObject* parent = nullptr);

    // After every change of the stores: starts the wait when a file is due
    // and no wait runs yet.
    void watch();
    bool isWaiting() const { return m_waiting; }

private:
    Hooks m_hooks;
    const Clock& m_clock;
    bool m_waiting = false;
};

}  // namespace quenmar
