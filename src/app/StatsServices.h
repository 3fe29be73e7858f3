#pragma once

namespace quenmar {

class SheetPresenter;

// The statistics panel's model; until it comes the panel stays unregistered.
class StatsServices {
public:
    virtual ~StatsServices() = default;
    // Gives the presenter the real statistics once the agent is known.
    virtual void install(SheetPresenter& /*sheets*/) {}
};

}  // namespace quenmar
