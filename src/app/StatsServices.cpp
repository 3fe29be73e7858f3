/*
 * Keeps a statistics model running in step with its overlay and lets the model be swapped while a
 * view may still be using it. The presenter's panel signal drives start and stop, and the panel
 * factory binds each new view to the model held at that moment.
 */
#include "app/StatsServices.h"

#include "stats/StatsView.h"
#include "ui/SheetPresenter.h"

namespace quenmar {

StatsServices::StatsServices()
    : m_model(std::make_unique<StatsModel>(StatsModel::emptySources()))
{
}

StatsServices::~StatsServices()
{
    if (m_model)
        m_model->stop();
}

void StatsServices::attach(SheetPresenter& sheets)
{
    // The presenter keeps the factory, so it may be called after this object is gone; the guarded
    // pointer then yields no widget.
    QPointer<StatsServices> self(this);
    sheets.setPanelContent(SheetPresenter::Panel::stats,
                           {[self]() -> QWidget* {
                                if (!self)
                                    return nullptr;
                                self->m_view = new StatsView(*self->m_model);
                                return self->m_view;
                            },
                            OverlayPanel::Placement::fullWindow, true});
    connect(&sheets, &SheetPresenter::openPanelChanged, this, [this, &sheets] { openPanelChanged(sheets); });
}

void StatsServices::install(SheetPresenter&, const ProcessEnvironment&, AccountServices&) {}

void StatsServices::openPanelChanged(SheetPresenter& sheets)
{
    const bool open = sheets.openPanel() == SheetPresenter::Panel::stats;
    // The isStarted tests keep start and stop paired when the signal comes without a change for
    // this panel, such as a switch between two other panels.
    if (open && !m_model->isStarted())
        m_model->start(sheets.overlay());
    else if (!open && m_model->isStarted())
        m_model->stop();
}

void StatsServices::replaceModel(SheetPresenter& sheets, std::unique_ptr<StatsModel> model)
{
    // Read before dismiss, which would otherwise hide that the overlay has to be reopened.
    const bool open = sheets.openPanel() == SheetPresenter::Panel::stats;
    if (open)
        sheets.dismiss();
    // The new model is in place before toggle, so a view created from then on reads it. If no view
    // is left, the old model is deleted on return.
    std::unique_ptr<StatsModel> old = std::exchange(m_model, std::move(model));
    old->stop();
    // A view sliding out still reads its model; it goes with the view.
    if (m_view)
        old.release()->setParent(m_view);
    if (open)
        sheets.toggle(SheetPresenter::Panel::stats);
}

}  // namespace quenmar
