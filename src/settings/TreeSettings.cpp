/*
 * Fills one settings page with three menus and three switches. Each row joins a translated label
 * to a getter and setter of Settings, bound through the model, and the base class does the wiring.
 * Row labels are translated once, during construction, so another language needs a new page.
 */
#include "settings/TreeSettings.h"

#include "platform/Localized.h"

namespace quenmar {

using Style = Settings::SidebarStyle;
using Sounds = Settings::SoundLevel;
using Notices = Settings::NotificationLevel;

TreeSettings::TreeSettings(SettingsModel& model, QWidget* parent)
    : SettingsPage(model, localized("Baum und Kacheln"), {}, parent)
{
    // The row makers use members of the base class, so they run here, after it is built. A braced
    // list is evaluated from left to right, so the rows are also recorded in the order they show.
    setRows({
        menu<Style>(localized("Design des Baums"), model.binding(&Settings::sidebarStyle, &Settings::setSidebarStyle),
                    [] {
                        // The choices are passed as a function, so their labels are translated
                        // when it is called, not when the page is built.
                        return QList<std::pair<Style, QString>>{{Style::classic, localized("Klassisch")},
                                                                {Style::compact, localized("Kompakt")}};
                    }),
        onOff(localized("Laufzeit im Baum"), model.binding(&Settings::sidebarShowAge, &Settings::setSidebarShowAge)),
        onOff(localized("Pfad in Stack-Zeilen"), model.binding(&Settings::stackShowPath, &Settings::setStackShowPath)),
        onOff(localized("Letzte Antwort von Claude im Baum"),
              model.binding(&Settings::showLastMessage, &Settings::setShowLastMessage)),
        menu<Sounds>(localized("Sounds"), model.binding(&Settings::sounds, &Settings::setSounds),
                     [] {
                         return QList<std::pair<Sounds, QString>>{{Sounds::off, localized("aus")},
                                                                  {Sounds::important, localized("nur wartet und fertig")},
                                                                  {Sounds::all, localized("alle")}};
                     }),
        menu<Notices>(localized("Systembenachrichtigungen"),
                      model.binding(&Settings::notifications, &Settings::setNotifications),
                      [] {
                          // The level names don't line up with those of the sounds: `Notices::all`
                          // means waiting and done, which the sounds menu offers as
                          // `Sounds::important`, one step below its own `all`.
                          return QList<std::pair<Notices, QString>>{{Notices::off, localized("aus")},
                                                                    {Notices::waiting, localized("nur wartet")},
                                                                    {Notices::all, localized("wartet und fertig")}};
                      }),
    });
}

}  // namespace quenmar
