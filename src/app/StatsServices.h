#pragma once

#include "platform/ProcessRunner.h"
#include "stats/StatsModel.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace quenmar {

class AccountServices;
class SheetPresenter;
class StatsView;

// The statistics overlay's panel and model. The panel is registered as soon
// as the presenter exists, over a model whose sources are empty; `install`
// gives it the real sources once the agent is known. The model refreshes
// only while its overlay is open.
class StatsServices : public QObject {
    Q_OBJECT
public:
    StatsServices();
    ~StatsServices() override;

    void attach(SheetPresenter& sheets);
    // Replaces the model by one reading the real sources; the stand-in keeps
    // the empty one.
    virtual void install(SheetPresenter& sheets, const ProcessEnvironment& agentEnvironment, AccountServices& accounts);

    StatsModel& model() const { return *m_model; }

protected:
    // Swaps in `model`; an open overlay is shown again over it.
    void replaceModel(SheetPresenter& sheets, std::unique_ptr<StatsModel> model);

private:
    void openPanelChanged(SheetPresenter& sheets);

    std::unique_ptr<StatsModel> m_model;
    QPointer<StatsView> m_view;
};

}  // namespace quenmar
