/*
 * Builds a page with a single switch that changes the stored `checkForUpdates` setting through the
 * model; no check starts here.
 */
#include "settings/UpdatesSettings.h"

#include "platform/Localized.h"

namespace quenmar {

UpdatesSettings::UpdatesSettings(SettingsModel& model, QWidget* parent)
    : SettingsPage(model, localized("Updates"), {}, parent)
{
    setRows({onOff(localized("Nach Updates suchen"),
                   model.binding(&Settings::checkForUpdates, &Settings::setCheckForUpdates))});
}

}  // namespace quenmar
