#pragma once

#include "app/StatsServices.h"
#include "core/Clock.h"

namespace quenmar {

// The statistics over the accounts' limits, the usage history and the
// transcripts of the agent's configuration folder.
class LiveStatsServices : public StatsServices {
    Q_OBJECT
public:
    explicit LiveStatsServices(const Clock& clock = Clock::system()) : m_clock(clock) {}

    void install(SheetPresenter& sheets, const ProcessEnvironment& agentEnvironment, AccountServices& accounts) override;

private:
    const Clock& m_clock;
};

}  // namespace quenmar
