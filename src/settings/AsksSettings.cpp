/*
 * Builds one switch for each entry of Settings::askNames, in that order, so an ask listed there
 * appears here without further code.
 */
#include "settings/AsksSettings.h"

#include "platform/Localized.h"

namespace quenmar {

AsksSettings::AsksSettings(SettingsModel& model, QWidget* parent)
    : SettingsPage(model, localized("Rückfragen"), localized("aus = ohne Nachfrage ausführen"), parent)
{
    QList<QWidget*> rows;
    for (const auto& [ask, name] : Settings::askNames)
        rows.append(onOff(Settings::askLabel(ask), model.askBinding(ask)));
    setRows(rows);
}

}  // namespace quenmar
