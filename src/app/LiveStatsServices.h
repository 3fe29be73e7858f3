#pragma once

#include "app/StatsServices.h"

namespace quenmar {

// The statistics over the accounts' limits, the usage history and the
// transcripts of the agent's configuration folder.
class LiveStatsServices : public StatsServices {
    Q_OBJECT
public:
    void install(SheetPresenter& sheets, const ProcessEnvironment& agentEnvironment, AccountServices& accounts) override;
};

}  // namespace quenmar
