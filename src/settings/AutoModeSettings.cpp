/*
 * Offers two menus: one for which sessions the mode covers, one for which of them it shows. The
 * second joins two separate boolean settings into one AutoShow value, reading both to find the
 * current choice and writing both when the user picks another.
 */
#include "settings/AutoModeSettings.h"

#include "platform/Localized.h"

namespace quenmar {

AutoModeSettings::AutoModeSettings(SettingsModel& model, QWidget* parent)
    : SettingsPage(model, localized("Auto-Modus"), localized("AUTO in der Leiste"), parent)
{
    const SettingsBinding<bool> waiting = model.binding(&Settings::autoShowWaiting, &Settings::setAutoShowWaiting);
    const SettingsBinding<bool> running = model.binding(&Settings::autoShowRunning, &Settings::setAutoShowRunning);
    // Two writes, each with its own after-change step.
    const SettingsBinding<AutoShow> shows{[waiting, running] { return AutoShow{waiting.get(), running.get()}; },
                                          [waiting, running](AutoShow choice) {
                                              // Between the two writes the settings hold a mix of
                                              // old and new: going from {true, false} to {false,
                                              // true} passes through {false, false}. Whatever runs
                                              // after the first write can see that state.
                                              waiting.set(choice.waiting);
                                              running.set(choice.running);
                                          }};
    setRows({
        menu<bool>(localized("Gilt für"), model.binding(&Settings::autoAllSessions, &Settings::setAutoAllSessions),
                   [] {
                       return QList<std::pair<bool, QString>>{{true, localized("alle Sessions")},
                                                              {false, localized("nur die Auswahl im Baum")}};
                   }),
        menu<AutoShow>(localized("Zeigt"), shows,
                       [] {
                           // All four combinations are listed, so each stored pair has an entry
                           // that equals it.
                           return QList<std::pair<AutoShow, QString>>{
                               {{true, false}, localized("wartende")},
                               {{false, true}, localized("arbeitende")},
                               {{true, true}, localized("wartende und arbeitende")},
                               {{false, false}, localized("keine")}};
                       }),
    });
}

}  // namespace quenmar
