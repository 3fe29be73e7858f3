<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>Quenmar</name>
    <message>
        <source>Session beenden und entfernen</source>
        <translation>End and remove session</translation>
    </message>
    <message>
        <source>Gruppe schließen</source>
        <translation>Close group</translation>
    </message>
    <message>
        <source>Session stoppen</source>
        <translation>Stop session</translation>
    </message>
    <message>
        <source>arbeitet</source>
        <translation>working</translation>
    </message>
    <message>
        <source>wartet</source>
        <translation>waiting</translation>
    </message>
    <message>
        <source>fertig</source>
        <translation>done</translation>
    </message>
    <message>
        <source>Fehler</source>
        <translation>error</translation>
    </message>
    <message>
        <source>Kommando läuft noch</source>
        <translation>command still running</translation>
    </message>
    <message>
        <source>beendet</source>
        <translation>ended</translation>
    </message>
    <message>
        <source>nicht gestartet</source>
        <translation>not started</translation>
    </message>
    <message>
        <source>Quenmar beenden, während Claude läuft</source>
        <translation>Quit Quenmar while Claude is running</translation>
    </message>
    <message>
        <source>Hintergrund-Sessions übernehmen</source>
        <translation>Take over background sessions</translation>
    </message>
    <message>
        <source>Standardmodell</source>
        <translation>default model</translation>
    </message>
    <message>
        <source>fragt nach Rechten</source>
        <translation>asks for permissions</translation>
    </message>
    <message>
        <source>Bypass</source>
        <translation>Bypass</translation>
    </message>
    <message>
        <source>Esc oder %1 schließt</source>
        <translation>Esc or %1 to close</translation>
    </message>
    <message>
        <source>Esc schließt</source>
        <translation>Esc closes</translation>
    </message>
    <message>
        <source>Fokus links</source>
        <translation>Focus left</translation>
    </message>
    <message>
        <source>Fokus rechts</source>
        <translation>Focus right</translation>
    </message>
    <message>
        <source>Fokus oben</source>
        <translation>Focus up</translation>
    </message>
    <message>
        <source>Fokus unten</source>
        <translation>Focus down</translation>
    </message>
    <message>
        <source>Fokus bewegen · im Stack auf- und zuklappen</source>
        <translation>Move focus · expand and collapse in the stack</translation>
    </message>
    <message>
        <source>Kachel nach links tauschen</source>
        <translation>Swap tile left</translation>
    </message>
    <message>
        <source>Kachel nach rechts tauschen</source>
        <translation>Swap tile right</translation>
    </message>
    <message>
        <source>Kachel nach oben tauschen</source>
        <translation>Swap tile up</translation>
    </message>
    <message>
        <source>Kachel nach unten tauschen</source>
        <translation>Swap tile down</translation>
    </message>
    <message>
        <source>Fokus-Kachel mit Nachbar tauschen</source>
        <translation>Swap the focused tile with its neighbour</translation>
    </message>
    <message>
        <source>Trennlinie nach links</source>
        <translation>Move divider left</translation>
    </message>
    <message>
        <source>Trennlinie nach rechts</source>
        <translation>Move divider right</translation>
    </message>
    <message>
        <source>Trennlinie nach oben</source>
        <translation>Move divider up</translation>
    </message>
    <message>
        <source>Trennlinie nach unten</source>
        <translation>Move divider down</translation>
    </message>
    <message>
        <source>Trennlinie an der Fokus-Kachel um 5 % verschieben · Scrollen: Spalte ⅓ ½ ⅔ breit</source>
        <translation>Move the focused tile's divider by 5 % · Scrolling: column ⅓ ½ ⅔ wide</translation>
    </message>
    <message>
        <source>Frei: nächste Kachel rechts</source>
        <translation>Free: next tile to the right</translation>
    </message>
    <message>
        <source>Frei: nächste Kachel unten</source>
        <translation>Free: next tile below</translation>
    </message>
    <message>
        <source>Layout Frei (wie i3): die Kachel nach der fokussierten entsteht rechts bzw. unten</source>
        <translation>Free layout (like i3): the tile after the focused one opens to the right or below</translation>
    </message>
    <message>
        <source>Nächste Kachel</source>
        <translation>Next tile</translation>
    </message>
    <message>
        <source>Vorige Kachel</source>
        <translation>Previous tile</translation>
    </message>
    <message>
        <source>Nächste / vorige Kachel</source>
        <translation>Next / previous tile</translation>
    </message>
    <message>
        <source>Zuletzt fokussierte Kachel</source>
        <translation>Last focused tile</translation>
    </message>
    <message>
        <source>Vorschau: nächste Session im Baum</source>
        <translation>Preview: next session in the tree</translation>
    </message>
    <message>
        <source>Vorschau: vorige Session im Baum</source>
        <translation>Preview: previous session in the tree</translation>
    </message>
    <message>
        <source>Baum als Vorschau durchblättern, Auswahl bleibt · ⏎ übernimmt, Esc zurück</source>
        <translation>Browse the tree as a preview, the selection stays · ⏎ takes it, Esc goes back</translation>
    </message>
    <message>
        <source>Nächste wartende Session</source>
        <translation>Next waiting session</translation>
    </message>
    <message>
        <source>Springt zur nächsten Session, die auf dich wartet</source>
        <translation>Jumps to the next session that is waiting for you</translation>
    </message>
    <message>
        <source>Kachel %1</source>
        <translation>Tile %1</translation>
    </message>
    <message>
        <source>Kachel 1–9 fokussieren</source>
        <translation>Focus tile 1–9</translation>
    </message>
    <message>
        <source>Zoom: Fokus-Kachel allein</source>
        <translation>Zoom: focused tile alone</translation>
    </message>
    <message>
        <source>Layout wechseln: Grid → Haupt + Spalte → Spirale → Frei → Scrollen → Stack</source>
        <translation>Switch layout: grid → main + column → spiral → free → scrolling → stack</translation>
    </message>
    <message>
        <source>Fokus-Kachel schließen</source>
        <translation>Close focused tile</translation>
    </message>
    <message>
        <source>Fokus-Kachel schließen (Esc selbst geht an Claude)</source>
        <translation>Close the focused tile (Esc itself goes to Claude)</translation>
    </message>
    <message>
        <source>Ordner im externen Editor öffnen</source>
        <translation>Open folder in external editor</translation>
    </message>
    <message>
        <source>Ordner der Fokus-Session im Editor aus den Einstellungen öffnen</source>
        <translation>Open the focused session's folder in the editor from the settings</translation>
    </message>
    <message>
        <source>Session umbenennen</source>
        <translation>Rename session</translation>
    </message>
    <message>
        <source>Fokus-Session umbenennen, auch im Baum · Claude überschreibt den Namen danach nicht mehr</source>
        <translation>Rename the focused session, in the tree too · Claude no longer overwrites the name afterwards</translation>
    </message>
    <message>
        <source>Sync: Eingabe an alle Kacheln</source>
        <translation>Sync: input to all tiles</translation>
    </message>
    <message>
        <source>Sync: Tippen und ⌘V gehen an alle offenen Kacheln gleichzeitig · Badge „SYNC“</source>
        <translation>Sync: typing and pasting go to all open tiles at once · badge “SYNC”</translation>
    </message>
    <message>
        <source>Baum: Tastatur hierher, ↑↓ wählt Session</source>
        <translation>Tree: keyboard here, ↑↓ selects a session</translation>
    </message>
    <message>
        <source>Arbeitsfläche: Tastatur an Claude</source>
        <translation>Workspace: keyboard to Claude</translation>
    </message>
    <message>
        <source>Baum sortieren: aus → A–Z → Status</source>
        <translation>Sort tree: off → A–Z → status</translation>
    </message>
    <message>
        <source>Baum nach Projekt gruppieren</source>
        <translation>Group tree by project</translation>
    </message>
    <message>
        <source>Gruppen aus: alle Sessions in einer flachen Liste, mit eigener Handreihenfolge</source>
        <translation>Groups off: all sessions in one flat list, in your own order</translation>
    </message>
    <message>
        <source>Rechte Sidebar: Tastatur hierher, ↑↓ wählt Eintrag, ←→ Tab</source>
        <translation>Right sidebar: keyboard here, ↑↓ selects an entry, ←→ tab</translation>
    </message>
    <message>
        <source>Rechte Sidebar der Extensions: ↑↓ Eintrag, ←→ Tab, ⏎ erste Aktion, ⌥⏎ alle Aktionen, Esc zurück</source>
        <translation>Extensions' right sidebar: ↑↓ entry, ←→ tab, ⏎ first action, ⌥⏎ all actions, Esc back</translation>
    </message>
    <message>
        <source>Rechte Sidebar ein/aus</source>
        <translation>Right sidebar on/off</translation>
    </message>
    <message>
        <source>Schnellstart: Idee rein, Session raus</source>
        <translation>Quick start: idea in, session out</translation>
    </message>
    <message>
        <source>Idee tippen, Quenmar erkennt das Projekt und startet dort eine Session mit der Idee als erstem Prompt</source>
        <translation>Type an idea; Quenmar finds the project and starts a session there with the idea as its first prompt</translation>
    </message>
    <message>
        <source>Alle Claude-Sessions durchsuchen, auch beendete</source>
        <translation>Search all Claude sessions, ended ones too</translation>
    </message>
    <message>
        <source>Sucht in Titeln und eigenen Prompts aller bisherigen Claude-Sessions · ⏎ setzt sie im alten Ordner fort oder springt zur laufenden</source>
        <translation>Searches the titles and your prompts of all past Claude sessions · ⏎ resumes one in its old folder or jumps to the running one</translation>
    </message>
    <message>
        <source>Hilfe mit allen Kürzeln</source>
        <translation>Help with all shortcuts</translation>
    </message>
    <message>
        <source>diese Hilfe</source>
        <translation>this help</translation>
    </message>
    <message>
        <source>Statistik</source>
        <translation>Statistics</translation>
    </message>
    <message>
        <source>Statistik: Limits, Prompts und Zähler</source>
        <translation>Statistics: limits, prompts and counters</translation>
    </message>
    <message>
        <source>Extensions</source>
        <translation>Extensions</translation>
    </message>
    <message>
        <source>Extensions: an- und abschalten, neu laden, Einstellungen, Log</source>
        <translation>Extensions: switch on and off, reload, settings, log</translation>
    </message>
    <message>
        <source>Kommandozeilen-Tool installieren …</source>
        <translation>Install Command-Line Tool …</translation>
    </message>
    <message>
        <source>Kommandozeilen-Tool installiert</source>
        <translation>Command-line tool installed</translation>
    </message>
    <message>
        <source>Installation fehlgeschlagen</source>
        <translation>Installation failed</translation>
    </message>
    <message>
        <source>Pfad der App unbekannt</source>
        <translation>Path of the app unknown</translation>
    </message>
    <message>
        <source>%1 existiert schon und ist kein Symlink</source>
        <translation>%1 already exists and is not a symlink</translation>
    </message>
    <message>
        <source>%1 zeigt auf diese App. `quenmar help` listet die Befehle. In Sessions dieser App steht der Pfad zusätzlich in $QUENMAR.</source>
        <translation>%1 points to this app. `quenmar help` lists the commands. In sessions of this app the path is also in $QUENMAR.</translation>
    </message>
    <message>
        <source>Quenmar neu starten</source>
        <translation>Restart Quenmar</translation>
    </message>
    <message>
        <source>Quenmar läuft auf diesem Profil schon (Prozess %1).</source>
        <translation>Quenmar is already running on this profile (process %1).</translation>
    </message>
    <message>
        <source> · Fenster %1</source>
        <translation> · Window %1</translation>
    </message>
    <message>
        <source>Nicht mehr fragen</source>
        <translation>Don’t ask again</translation>
    </message>
    <message>
        <source>Wieder einschalten: Einstellungen (%1) › Rückfragen</source>
        <translation>Turn back on: Settings (%1) › Confirmations</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>%1  ⏎</source>
        <translation>%1  ⏎</translation>
    </message>
    <message>
        <source>/</source>
        <translation>/</translation>
    </message>
    <message>
        <source>Filtern …</source>
        <translation>Filter …</translation>
    </message>
    <message numerus="yes">
        <source>%n Treffer</source>
        <translation>
            <numerusform>%n match</numerusform>
            <numerusform>%n matches</numerusform>
        </translation>
    </message>
    <message>
        <source>Keine Treffer</source>
        <translation>No matches</translation>
    </message>
    <message>
        <source>quenmar.json fehlt oder ist kaputt</source>
        <translation>quenmar.json is missing or damaged</translation>
    </message>
    <message>
        <source>Name im Manifest („%1“) passt nicht zum Ordnernamen</source>
        <translation>The name in the manifest (“%1”) does not match the folder name</translation>
    </message>
    <message>
        <source>Braucht neueres Quenmar (API %1, unterstützt: %2)</source>
        <translation>Needs a newer Quenmar (API %1, supported: %2)</translation>
    </message>
    <message>
        <source>init.lua fehlt</source>
        <translation>init.lua is missing</translation>
    </message>
    <message>
        <source>%1 gehört nicht dir oder ist für andere beschreibbar</source>
        <translation>%1 is not yours or is writable by others</translation>
    </message>
    <message>
        <source>Fehler: %1</source>
        <translation>Error: %1</translation>
    </message>
    <message>
        <source>Startet</source>
        <translation>Starting</translation>
    </message>
    <message>
        <source>Läuft</source>
        <translation>Running</translation>
    </message>
    <message>
        <source>Lädt neu</source>
        <translation>Reloading</translation>
    </message>
    <message>
        <source>Aus</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>3 Abstürze in 2 min, bleibt aus</source>
        <translation>3 crashes in 2 min, stays off</translation>
    </message>
    <message>
        <source>Startet nicht (kein Ready binnen 3 s)</source>
        <translation>Does not start (no ready within 3 s)</translation>
    </message>
    <message>
        <source>Antwortet nicht mehr (kein Pong binnen 5 s)</source>
        <translation>No longer answers (no pong within 5 s)</translation>
    </message>
    <message>
        <source>Zu viele Nachrichten (mehr als 50 pro Sekunde)</source>
        <translation>Too many messages (more than 50 per second)</translation>
    </message>
    <message>
        <source>Nachricht zu groß (über 1 MB)</source>
        <translation>Message too large (over 1 MB)</translation>
    </message>
    <message>
        <source>Nimmt keine Nachrichten mehr an (über 1 MB unverarbeitet)</source>
        <translation>No longer takes messages (over 1 MB unprocessed)</translation>
    </message>
    <message>
        <source>Gestoppt</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>Beendet durch Signal %1</source>
        <translation>Ended by signal %1</translation>
    </message>
    <message>
        <source>Beendet mit Status %1</source>
        <translation>Ended with status %1</translation>
    </message>
    <message numerus="yes">
        <source>%n Zeilen übersprungen</source>
        <translation>
            <numerusform>%n line skipped</numerusform>
            <numerusform>%n lines skipped</numerusform>
        </translation>
    </message>
    <message>
        <source>ungültige Nachricht verworfen</source>
        <translation>invalid message discarded</translation>
    </message>
    <message>
        <source>„%1“ ließ sich nicht starten: %2</source>
        <translation>“%1” could not be started: %2</translation>
    </message>
    <message>
        <source>Die Erweiterung lässt sich nicht starten</source>
        <translation>The extension cannot be started</translation>
    </message>
    <message>
        <source>neu</source>
        <translation>new</translation>
    </message>
    <message>
        <source>Umbenennen</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Favorit</source>
        <translation>Favourite</translation>
    </message>
    <message>
        <source>Kein Favorit</source>
        <translation>Not a favourite</translation>
    </message>
    <message>
        <source>Neue Session</source>
        <translation>New session</translation>
    </message>
    <message>
        <source>Bearbeiten</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Aktueller Account</source>
        <translation>Current account</translation>
    </message>
    <message>
        <source>Konto %1</source>
        <translation>Account %1</translation>
    </message>
    <message>
        <source>Konto</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>bis %1</source>
        <translation>until %1</translation>
    </message>
    <message>
        <source>frei</source>
        <translation>free</translation>
    </message>
    <message>
        <source>gerade eben</source>
        <translation>just now</translation>
    </message>
    <message>
        <source>vor %1 min</source>
        <translation>%1 min ago</translation>
    </message>
    <message numerus="yes">
        <source>%n WARTEN</source>
        <translation>
            <numerusform>%n WAITING</numerusform>
            <numerusform>%n WAITING</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n ARBEITEN</source>
        <translation>
            <numerusform>%n WORKING</numerusform>
            <numerusform>%n WORKING</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n FEHLER</source>
        <translation>
            <numerusform>%n FAILED</numerusform>
            <numerusform>%n FAILED</numerusform>
        </translation>
    </message>
    <message>
        <source>%1A</source>
        <translation>%1R</translation>
    </message>
    <message>
        <source>%1W</source>
        <translation>%1W</translation>
    </message>
    <message>
        <source>%1F</source>
        <translation>%1F</translation>
    </message>
    <message numerus="yes">
        <source>%n arbeiten</source>
        <translation>
            <numerusform>%n working</numerusform>
            <numerusform>%n working</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n warten</source>
        <translation>
            <numerusform>%n waiting</numerusform>
            <numerusform>%n waiting</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 fertig</source>
        <translation>%1 done</translation>
    </message>
    <message>
        <source>%1 mit Fehler</source>
        <translation>%1 failed</translation>
    </message>
    <message>
        <source>%1 getrennt</source>
        <translation>%1 detached</translation>
    </message>
    <message numerus="yes">
        <source> · %n Sessions</source>
        <translation>
            <numerusform> · %n session</numerusform>
            <numerusform> · %n sessions</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: Nutzung nicht abrufbar</source>
        <translation>%1: usage unavailable</translation>
    </message>
    <message>
        <source>%1: %2 % verbraucht</source>
        <translation>%1: %2 % used</translation>
    </message>
    <message>
        <source>%1: %2 % verbraucht, %3 % nach Plan</source>
        <translation>%1: %2 % used, %3 % on pace</translation>
    </message>
    <message>
        <source>in %1 Sek.</source>
        <translation>in %1 sec.</translation>
    </message>
    <message>
        <source>in %1 Min.</source>
        <translation>in %1 min.</translation>
    </message>
    <message>
        <source>in %1 Std.</source>
        <translation>in %1 hr.</translation>
    </message>
    <message numerus="yes">
        <source>in %n Tg.</source>
        <translation>
            <numerusform>in %n day</numerusform>
            <numerusform>in %n days</numerusform>
        </translation>
    </message>
    <message>
        <source>Reset %1 (%2)</source>
        <translation>Resets %1 (%2)</translation>
    </message>
    <message>
        <source>%1 trennen</source>
        <translation>%1 detach</translation>
    </message>
    <message>
        <source>Wartende Sessions</source>
        <translation>Waiting sessions</translation>
    </message>
    <message>
        <source>Fertige Sessions trennen</source>
        <translation>Detach finished sessions</translation>
    </message>
    <message>
        <source>%1 verfügbar</source>
        <translation>%1 available</translation>
    </message>
    <message>
        <source>Update verfügbar</source>
        <translation>Update available</translation>
    </message>
    <message>
        <source>Tipp</source>
        <translation>Tip</translation>
    </message>
    <message>
        <source>claude alt · claude update</source>
        <translation>claude outdated · claude update</translation>
    </message>
    <message>
        <source>Ältere claude-Version</source>
        <translation>Older claude version</translation>
    </message>
    <message>
        <source>Sessions</source>
        <translation>Sessions</translation>
    </message>
    <message>
        <source>Session %1</source>
        <translation>Session %1</translation>
    </message>
    <message numerus="yes">
        <source>Gruppe %1, %n Sessions</source>
        <translation>
            <numerusform>Group %1, %n session</numerusform>
            <numerusform>Group %1, %n sessions</numerusform>
        </translation>
    </message>
    <message>
        <source>ausgewählt</source>
        <translation>selected</translation>
    </message>
    <message>
        <source>Ausklappen</source>
        <translation>Expand</translation>
    </message>
    <message>
        <source>Einklappen</source>
        <translation>Collapse</translation>
    </message>
    <message>
        <source>„%1“ beenden und entfernen?</source>
        <translation>End and remove “%1”?</translation>
    </message>
    <message>
        <source>Die Shell und alles, was darin läuft, wird beendet.</source>
        <translation>The shell and everything running in it will be ended.</translation>
    </message>
    <message>
        <source>Claude wird beendet und die Kachel entfernt. Die Konversation bleibt erhalten: claude --resume %1</source>
        <translation>Claude will be ended and the tile removed. The conversation is kept: claude --resume %1</translation>
    </message>
    <message>
        <source>Entfernen</source>
        <translation>Remove</translation>
    </message>
    <message numerus="yes">
        <source>Gruppe „%1“ mit %n Sessions schließen?</source>
        <translation>
            <numerusform>Close group “%1” with %n session?</numerusform>
            <numerusform>Close group “%1” with %n sessions?</numerusform>
        </translation>
    </message>
    <message>
        <source>Claude wird in allen Sessions beendet und die Gruppe entfernt. Die Konversationen bleiben erhalten.</source>
        <translation>Claude will be ended in all sessions and the group removed. The conversations are kept.</translation>
    </message>
    <message>
        <source>Session „%1“ stoppen?</source>
        <translation>Stop session “%1”?</translation>
    </message>
    <message>
        <source>Claude wird beendet, die Kachel bleibt. Ein Klick setzt die Konversation fort.</source>
        <translation>Claude will be ended; the tile stays. A click continues the conversation.</translation>
    </message>
    <message>
        <source>Stoppen</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Kein angemeldeter Claude-Account gefunden</source>
        <translation>No signed-in Claude account found</translation>
    </message>
    <message>
        <source>Melde dich zuerst in einer Session mit „claude“ an, dann versuch es erneut.</source>
        <translation>First sign in with “claude” in a session, then try again.</translation>
    </message>
    <message>
        <source>NEUE GRUPPE</source>
        <translation>NEW GROUP</translation>
    </message>
    <message>
        <source>GRUPPE BEARBEITEN</source>
        <translation>EDIT GROUP</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Ordner (~/d/p/que kürzt ab)</source>
        <translation>Folder (~/d/p/que abbreviates)</translation>
    </message>
    <message>
        <source>In der Dateiauswahl wählen (%1)</source>
        <translation>Choose in the file dialog (%1)</translation>
    </message>
    <message>
        <source>Ordner in der Dateiauswahl wählen</source>
        <translation>Choose folder in the file dialog</translation>
    </message>
    <message>
        <source>Ordner nicht gefunden · Tab vervollständigt, %1 wählt in der Dateiauswahl</source>
        <translation>Folder not found · Tab completes, %1 chooses in the file dialog</translation>
    </message>
    <message>
        <source>Neue Sessions starten im neuen Ordner, laufende bleiben in ihrem.</source>
        <translation>New sessions start in the new folder; running ones stay in theirs.</translation>
    </message>
    <message>
        <source>Den Ordner hat auch die Gruppe „%1“.</source>
        <translation>The group “%1” has this folder too.</translation>
    </message>
    <message>
        <source>Tab vervollständigt · %1 Dateiauswahl · Ordner hineinziehen</source>
        <translation>Tab completes · %1 file dialog · drop a folder</translation>
    </message>
    <message>
        <source>Anlegen</source>
        <translation>Create</translation>
    </message>
    <message>
        <source>SESSION UMBENENNEN</source>
        <translation>RENAME SESSION</translation>
    </message>
    <message>
        <source>Leer lassen: wieder der Titel von Claude Code (%1)</source>
        <translation>Leave empty: the title from Claude Code again (%1)</translation>
    </message>
    <message>
        <source>Wählen</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>Quenmar wurde seit dem Start ersetzt</source>
        <translation>Quenmar was replaced since it started</translation>
    </message>
    <message>
        <source>Der Dateiauswahl-Dialog öffnet sich erst nach einem Neustart von Quenmar. Pfade lassen sich weiter eintippen oder hineinziehen.</source>
        <translation>The file dialog opens only after Quenmar restarts. Paths can still be typed or dropped.</translation>
    </message>
    <message>
        <source>Esc abbrechen</source>
        <translation>Esc to cancel</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>: claude nicht gefunden</source>
        <translation>: claude not found</translation>
    </message>
    <message>
        <source>Neues Fenster</source>
        <translation>New Window</translation>
    </message>
    <message>
        <source> (arbeitet gerade)</source>
        <translation> (working)</translation>
    </message>
    <message numerus="yes">
        <source>%n Hintergrund-Sessions übernehmen?</source>
        <translation>
            <numerusform>Take over %n background session?</numerusform>
            <numerusform>Take over %n background sessions?</numerusform>
        </translation>
    </message>
    <message>
        <source>Quenmar startet Claude jetzt selbst statt mit claude --bg. Diese Sessions werden mit claude stop angehalten (laufende Arbeit bricht ab) und hier fortgesetzt:</source>
        <translation>Quenmar now starts Claude itself instead of with claude --bg. These sessions are halted with claude stop (running work is cut off) and continued here:</translation>
    </message>
    <message>
        <source>Übernehmen</source>
        <translation>Take over</translation>
    </message>
    <message numerus="yes">
        <source>%n Sessions konnten nicht übernommen werden</source>
        <translation>
            <numerusform>%n session could not be taken over</numerusform>
            <numerusform>%n sessions could not be taken over</numerusform>
        </translation>
    </message>
    <message>
        <source>Der Editor „%1“ wurde nicht gefunden.</source>
        <translation>The editor “%1” was not found.</translation>
    </message>
    <message>
        <source>Der Editor „%1“ konnte nicht gestartet werden.</source>
        <translation>The editor “%1” could not be started.</translation>
    </message>
    <message>
        <source>Neu in %1</source>
        <translation>New in %1</translation>
    </message>
    <message>
        <source>Super</source>
        <translation>Great</translation>
    </message>
    <message>
        <source>Quenmar %1 verfügbar</source>
        <translation>Quenmar %1 available</translation>
    </message>
    <message>
        <source>Herunterladen</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Nicht mehr anzeigen</source>
        <translation>Don’t show again</translation>
    </message>
    <message>
        <source>Account automatisch gewechselt</source>
        <translation>Account switched automatically</translation>
    </message>
    <message>
        <source>Jetzt aktiv: „%1“. Grund: Nutzungslimit erreicht.</source>
        <translation>Now active: “%1”. Reason: usage limit reached.</translation>
    </message>
    <message>
        <source>7-Tage-Limit läuft zu schnell voll</source>
        <translation>7-day limit is filling too fast</translation>
    </message>
    <message>
        <source>Bei diesem Tempo ist das 7-Tage-Limit am %1 voll. Reset ist aber erst am %2, bis dahin wärst du gesperrt.</source>
        <translation>At this pace the 7-day limit is full on %1. It only resets on %2; until then you would be locked out.</translation>
    </message>
    <message>
        <source>Neu starten</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>Beenden</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Quenmar neu starten?</source>
        <translation>Restart Quenmar?</translation>
    </message>
    <message>
        <source>Quenmar beenden?</source>
        <translation>Quit Quenmar?</translation>
    </message>
    <message numerus="yes">
        <source>Quenmar neu starten? %n Sessions arbeiten gerade!</source>
        <translation>
            <numerusform>Restart Quenmar? %n session is working right now!</numerusform>
            <numerusform>Restart Quenmar? %n sessions are working right now!</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Quenmar beenden? %n Sessions arbeiten gerade!</source>
        <translation>
            <numerusform>Quit Quenmar? %n session is working right now!</numerusform>
            <numerusform>Quit Quenmar? %n sessions are working right now!</numerusform>
        </translation>
    </message>
    <message>
        <source>ARBEITET</source>
        <translation>WORKING</translation>
    </message>
    <message>
        <source>WARTET AUF ANTWORT</source>
        <translation>WAITING FOR ANSWER</translation>
    </message>
    <message numerus="yes">
        <source>%n Claude-Prozesse werden sauber beendet. Laufende Arbeit bricht dabei ab. Die Konversationen bleiben erhalten und werden beim nächsten Start fortgesetzt.</source>
        <translation>
            <numerusform>%n Claude process will be ended cleanly. Running work is cut off. The conversation is kept and continues at the next start.</numerusform>
            <numerusform>%n Claude processes will be ended cleanly. Running work is cut off. The conversations are kept and continue at the next start.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Terminals ohne Claude (Shell, Pi, ssh) werden geschlossen.</source>
        <translation>
            <numerusform>%n terminal without Claude (shell, Pi, ssh) will be closed.</numerusform>
            <numerusform>%n terminals without Claude (shell, Pi, ssh) will be closed.</numerusform>
        </translation>
    </message>
    <message>
        <source>Pi ist nicht installiert (pi im PATH oder unter ~/.local/bin)</source>
        <translation>Pi is not installed (pi on PATH or in ~/.local/bin)</translation>
    </message>
    <message>
        <source>Kein tmux auf diesem Host, normale Shell</source>
        <translation>No tmux on this host, plain shell</translation>
    </message>
    <message>
        <source>an</source>
        <translation>on</translation>
    </message>
    <message>
        <source>aus</source>
        <translation>off</translation>
    </message>
    <message>
        <source>Layout</source>
        <translation>Layout</translation>
    </message>
    <message>
        <source>Auto-Modus</source>
        <translation>Auto mode</translation>
    </message>
    <message>
        <source>FLACH</source>
        <translation>FLAT</translation>
    </message>
    <message>
        <source>Gruppierung nach Projekt</source>
        <translation>Grouping by project</translation>
    </message>
    <message>
        <source>Sortierung</source>
        <translation>Sorting</translation>
    </message>
    <message>
        <source>%1 SP</source>
        <translation>%1 COL</translation>
    </message>
    <message>
        <source>AUTO SP</source>
        <translation>AUTO COL</translation>
    </message>
    <message>
        <source>automatisch</source>
        <translation>automatic</translation>
    </message>
    <message>
        <source>Weniger Spalten</source>
        <translation>Fewer columns</translation>
    </message>
    <message>
        <source>Mehr Spalten</source>
        <translation>More columns</translation>
    </message>
    <message>
        <source>TEILT AUTO</source>
        <translation>SPLITS AUTO</translation>
    </message>
    <message>
        <source>TEILT →</source>
        <translation>SPLITS →</translation>
    </message>
    <message>
        <source>rechts</source>
        <translation>right</translation>
    </message>
    <message>
        <source>TEILT ↓</source>
        <translation>SPLITS ↓</translation>
    </message>
    <message>
        <source>unten</source>
        <translation>below</translation>
    </message>
    <message>
        <source>Nächste Kachel teilt</source>
        <translation>Next tile splits</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Zoom aufheben</source>
        <translation>Unzoom</translation>
    </message>
    <message>
        <source>Statusleiste</source>
        <translation>Status bar</translation>
    </message>
    <message>
        <source>  %1 warten · %2 neu</source>
        <translation>  %1 waiting · %2 new</translation>
    </message>
    <message>
        <source>Keine wartenden Sessions</source>
        <translation>No waiting sessions</translation>
    </message>
    <message>
        <source>Quenmar öffnen</source>
        <translation>Open Quenmar</translation>
    </message>
    <message>
        <source>Klick</source>
        <translation>Click</translation>
    </message>
    <message>
        <source>%1 Klick</source>
        <translation>%1 click</translation>
    </message>
    <message>
        <source>Neue Session: Projekt suchen, ~/d/p abkürzen, %1 Dateimanager, Ordner hineinziehen</source>
        <translation>New session: search a project, abbreviate ~/d/p, %1 file manager, drop a folder in</translation>
    </message>
    <message>
        <source>+ an Gruppe</source>
        <translation>+ on group</translation>
    </message>
    <message>
        <source>neue Session in der Gruppe · mit %1: Terminal ohne Claude</source>
        <translation>new session in the group · with %1: terminal without Claude</translation>
    </message>
    <message>
        <source>Stift</source>
        <translation>Pencil</translation>
    </message>
    <message>
        <source>Im Baum: Menü der Session, bei zugeklappter Gruppe das der Gruppe · %1 geht an die Session</source>
        <translation>In the tree: the session’s menu, on a collapsed group the group’s · %1 goes to the session</translation>
    </message>
    <message>
        <source>Im Terminal suchen, %1 weiter</source>
        <translation>Find in terminal, %1 next</translation>
    </message>
    <message>
        <source>Trennlinie ziehen</source>
        <translation>Drag divider</translation>
    </message>
    <message>
        <source>‹ SP › in der Leiste</source>
        <translation>‹ COL › in the bar</translation>
    </message>
    <message>
        <source>TEILT in der Leiste</source>
        <translation>SPLITS in the bar</translation>
    </message>
    <message>
        <source>Seitlich wischen</source>
        <translation>Swipe sideways</translation>
    </message>
    <message>
        <source>Scrollen: Spalten verschieben (Maus: %1 + Rad), der Fokus rückt von selbst ins Bild</source>
        <translation>Scroll: move columns (mouse: %1 + wheel), the focus moves into view by itself</translation>
    </message>
    <message>
        <source>Ziehen</source>
        <translation>Drag</translation>
    </message>
    <message>
        <source>Rechtsklick im Baum</source>
        <translation>Right-click in the tree</translation>
    </message>
    <message>
        <source>%1 + Klick auf X</source>
        <translation>%1 + click on X</translation>
    </message>
    <message>
        <source>Mittelklick im Baum</source>
        <translation>Middle-click in the tree</translation>
    </message>
    <message>
        <source>Session schließen · auf Gruppe: die ganze Gruppe · mit %1 ohne Rückfrage</source>
        <translation>Close session · on a group: the whole group · with %1 without asking</translation>
    </message>
    <message>
        <source>Schließen-Knopf</source>
        <translation>Close button</translation>
    </message>
    <message>
        <source>Tray-Symbol / Starter</source>
        <translation>Tray icon / launcher</translation>
    </message>
    <message>
        <source>%1 Mausrad</source>
        <translation>%1 mouse wheel</translation>
    </message>
    <message>
        <source>Sessions öffnen</source>
        <translation>Opening sessions</translation>
    </message>
    <message>
        <source>Navigation</source>
        <translation>Navigation</translation>
    </message>
    <message>
        <source>Kacheln verwalten</source>
        <translation>Managing tiles</translation>
    </message>
    <message>
        <source>Fenster und App</source>
        <translation>Window and app</translation>
    </message>
    <message>
        <source>Esc beendet die Suche</source>
        <translation>Esc ends the search</translation>
    </message>
    <message>
        <source>/ sucht · </source>
        <translation>/ searches · </translation>
    </message>
    <message>
        <source>Claude-Code-Sessions als Terminals: Baum links, rechts als Grid oder Stack. Beim Beenden enden sie, beim nächsten Start geht es mit --resume weiter.</source>
        <translation>Claude Code sessions as terminals: tree on the left, grid or stack on the right. They end when you quit and continue with --resume at the next start.</translation>
    </message>
    <message>
        <source>Gebaut von %1:</source>
        <translation>Built by %1:</translation>
    </message>
    <message>
        <source>Eigene Erweiterungen in Lua:</source>
        <translation>Your own extensions in Lua:</translation>
    </message>
    <message>
        <source>Enthält Lua 5.4 (MIT-Lizenz, Lua.org, PUC-Rio), dkjson von David Kolf als JSON-Modul für Lua (MIT-Lizenz) und Farbwerte des Schemas Instrument (Apache-2.0-Lizenz).</source>
        <translation>Contains Lua 5.4 (MIT licence, Lua.org, PUC-Rio), dkjson by David Kolf as the JSON module for Lua (MIT licence) and colour values of the Instrument scheme (Apache-2.0 licence).</translation>
    </message>
    <message>
        <source>ORDNER FEHLT · %1</source>
        <translation>FOLDER MISSING · %1</translation>
    </message>
    <message>
        <source>START FEHLGESCHLAGEN · EXIT %1</source>
        <translation>START FAILED · EXIT %1</translation>
    </message>
    <message>
        <source>BEENDET · KLICK SETZT FORT</source>
        <translation>ENDED · CLICK RESUMES</translation>
    </message>
    <message>
        <source>IN ANDEREM FENSTER · KLICK HOLT HIERHER</source>
        <translation>IN ANOTHER WINDOW · CLICK BRINGS IT HERE</translation>
    </message>
    <message>
        <source>VORSCHAU · NICHT GESTARTET · ⏎ ODER KLICK STARTET</source>
        <translation>PREVIEW · NOT STARTED · ⏎ OR CLICK STARTS</translation>
    </message>
    <message>
        <source>STARTET …</source>
        <translation>STARTING …</translation>
    </message>
    <message>
        <source>Zoomen</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Aus Ansicht nehmen</source>
        <translation>Remove from view</translation>
    </message>
    <message>
        <source>Lade Sessions …</source>
        <translation>Loading sessions …</translation>
    </message>
    <message>
        <source>Sessions können nicht geladen werden</source>
        <translation>Sessions cannot be loaded</translation>
    </message>
    <message>
        <source>Erneut prüfen</source>
        <translation>Check again</translation>
    </message>
    <message>
        <source>Installationsbefehl kopieren</source>
        <translation>Copy install command</translation>
    </message>
    <message>
        <source>Doku öffnen</source>
        <translation>Open docs</translation>
    </message>
    <message>
        <source>Gerade wartet keine Session</source>
        <translation>No session is waiting right now</translation>
    </message>
    <message>
        <source>Auto-Modus: Kacheln erscheinen, sobald Claude etwas von dir will</source>
        <translation>Auto mode: tiles appear as soon as Claude wants something from you</translation>
    </message>
    <message>
        <source>Session im Baum wählen</source>
        <translation>Choose a session in the tree</translation>
    </message>
    <message>
        <source>%1-Klick für mehrere · %2-Klick Bereich · Gruppe = alle · %3 Hilfe</source>
        <translation>%1-click for several · %2-click range · group = all · %3 help</translation>
    </message>
    <message>
        <source>%1-Klick für mehrere · %2-Klick Bereich · Gruppe = alle</source>
        <translation>%1-click for several · %2-click range · group = all</translation>
    </message>
    <message numerus="yes">
        <source>%n Claude-Sessions laufen interaktiv in anderen Terminals</source>
        <translation>
            <numerusform>%n Claude session runs interactively in other terminals</numerusform>
            <numerusform>%n Claude sessions run interactively in other terminals</numerusform>
        </translation>
    </message>
    <message>
        <source>sucht Projekt oder Ordner</source>
        <translation>searches a project or folder</translation>
    </message>
    <message>
        <source>zweite Session im selben Ordner</source>
        <translation>second session in the same folder</translation>
    </message>
    <message>
        <source>alle Kürzel</source>
        <translation>all shortcuts</translation>
    </message>
    <message>
        <source>Erste Session starten</source>
        <translation>Start first session</translation>
    </message>
    <message>
        <source>Neue Session starten  %1</source>
        <translation>Start new session  %1</translation>
    </message>
    <message>
        <source>Arbeitsfläche</source>
        <translation>Workspace</translation>
    </message>
    <message>
        <source>Kopieren</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Einsetzen</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Layout: </source>
        <translation>Layout: </translation>
    </message>
    <message>
        <source>Trennlinien zurücksetzen (gleich verteilt)</source>
        <translation>Reset dividers (equal split)</translation>
    </message>
    <message>
        <source>Zoom ein/aus (fokussierte)</source>
        <translation>Zoom on/off (focused)</translation>
    </message>
    <message>
        <source>Alle Gruppen auf-/zuklappen</source>
        <translation>Expand/collapse all groups</translation>
    </message>
    <message>
        <source>Alle Sessions auswählen</source>
        <translation>Select all sessions</translation>
    </message>
    <message>
        <source>Alle Sessions zeigen</source>
        <translation>Show all sessions</translation>
    </message>
    <message>
        <source>Ansicht</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Ausschneiden</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>Auswahl verschieben nach (%1)</source>
        <translation>Move selection to (%1)</translation>
    </message>
    <message>
        <source>Auto-Modus ein/aus</source>
        <translation>Auto mode on/off</translation>
    </message>
    <message>
        <source>Baum ein/aus</source>
        <translation>Tree on/off</translation>
    </message>
    <message>
        <source>Bearbeiten …</source>
        <translation>Edit …</translation>
    </message>
    <message>
        <source>Datei</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Einstellungen …</source>
        <translation>Settings …</translation>
    </message>
    <message>
        <source>Extensions …</source>
        <translation>Extensions …</translation>
    </message>
    <message>
        <source>Fenster</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>Fenster schließen</source>
        <translation>Close window</translation>
    </message>
    <message>
        <source>Ganze Gruppen auswählen</source>
        <translation>Select whole groups</translation>
    </message>
    <message>
        <source>Gruppe schließen …</source>
        <translation>Close group …</translation>
    </message>
    <message>
        <source>Gruppe „%1“</source>
        <translation>Group “%1”</translation>
    </message>
    <message>
        <source>Im Dateimanager zeigen</source>
        <translation>Show in file manager</translation>
    </message>
    <message>
        <source>Im Editor öffnen</source>
        <translation>Open in editor</translation>
    </message>
    <message>
        <source>Im Terminal suchen</source>
        <translation>Find in terminal</translation>
    </message>
    <message>
        <source>Im Terminal suchen …</source>
        <translation>Find in terminal …</translation>
    </message>
    <message>
        <source>In allen Terminals suchen …</source>
        <translation>Find in all terminals …</translation>
    </message>
    <message>
        <source>Kachel wählen</source>
        <translation>Choose tile</translation>
    </message>
    <message>
        <source>Kein Treffer</source>
        <translation>No match</translation>
    </message>
    <message>
        <source>Keine Einträge gefunden.</source>
        <translation>No entries found.</translation>
    </message>
    <message>
        <source>Keine Session fokussiert</source>
        <translation>No session focused</translation>
    </message>
    <message>
        <source>Minimieren</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>Neue Gruppe …</source>
        <translation>New group …</translation>
    </message>
    <message>
        <source>Neue Instanz mit temporärem Profil</source>
        <translation>New instance with temporary profile</translation>
    </message>
    <message>
        <source>Neue Session im selben Ordner</source>
        <translation>New session in the same folder</translation>
    </message>
    <message>
        <source>Neue Session in dieser Gruppe</source>
        <translation>New session in this group</translation>
    </message>
    <message>
        <source>Neues Terminal in dieser Gruppe</source>
        <translation>New terminal in this group</translation>
    </message>
    <message>
        <source>Neues Terminal ohne Claude</source>
        <translation>New terminal without Claude</translation>
    </message>
    <message>
        <source>Remote verbinden (ssh → tmux)</source>
        <translation>Connect remote (ssh → tmux)</translation>
    </message>
    <message>
        <source>Neue Gruppe (leer)</source>
        <translation>New group (empty)</translation>
    </message>
    <message>
        <source>Session stoppen (fokussierte)</source>
        <translation>Stop session (focused)</translation>
    </message>
    <message>
        <source>Session fortsetzen (fokussierte)</source>
        <translation>Continue session (focused)</translation>
    </message>
    <message>
        <source>Session umbenennen (fokussierte)</source>
        <translation>Rename session (focused)</translation>
    </message>
    <message>
        <source>Session schließen (fokussierte)</source>
        <translation>Close session (focused)</translation>
    </message>
    <message>
        <source>Gruppe bearbeiten (der fokussierten Session)</source>
        <translation>Edit group (of the focused session)</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Reload</translation>
    </message>
    <message>
        <source>Konto hinzufügen (aktuell angemeldetes)</source>
        <translation>Add account (currently logged in)</translation>
    </message>
    <message>
        <source>Zu Konto wechseln: </source>
        <translation>Switch to account: </translation>
    </message>
    <message>
        <source>Alle Sessions von </source>
        <translation>All sessions of </translation>
    </message>
    <message>
        <source>Fokussierte Session verschieben nach: </source>
        <translation>Move focused session to: </translation>
    </message>
    <message>
        <source>Pfad kopieren</source>
        <translation>Copy path</translation>
    </message>
    <message>
        <source>Quenmar ausblenden</source>
        <translation>Hide Quenmar</translation>
    </message>
    <message>
        <source>Quenmar beenden</source>
        <translation>Quit Quenmar</translation>
    </message>
    <message>
        <source>Remote verbinden …</source>
        <translation>Connect remote …</translation>
    </message>
    <message>
        <source>Remote-Session wählen …</source>
        <translation>Choose remote session …</translation>
    </message>
    <message>
        <source>Rückwärts suchen</source>
        <translation>Find previous</translation>
    </message>
    <message>
        <source>Weitersuchen</source>
        <translation>Find next</translation>
    </message>
    <message>
        <source>Session</source>
        <translation>Session</translation>
    </message>
    <message>
        <source>Session schließen</source>
        <translation>Close session</translation>
    </message>
    <message>
        <source>Suche</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Terminal-Schrift Standardgröße</source>
        <translation>Terminal font default size</translation>
    </message>
    <message>
        <source>Terminal-Schrift größer</source>
        <translation>Terminal font bigger</translation>
    </message>
    <message>
        <source>Terminal-Schrift kleiner</source>
        <translation>Terminal font smaller</translation>
    </message>
    <message>
        <source>Verschieben nach</source>
        <translation>Move to</translation>
    </message>
    <message>
        <source>Was ist neu</source>
        <translation>What's new</translation>
    </message>
    <message>
        <source>Über Quenmar</source>
        <translation>About Quenmar</translation>
    </message>
    <message>
        <source>Grid</source>
        <translation>Grid</translation>
    </message>
    <message>
        <source>Haupt + Spalte</source>
        <translation>Main + column</translation>
    </message>
    <message>
        <source>Spirale</source>
        <translation>Spiral</translation>
    </message>
    <message>
        <source>Frei</source>
        <translation>Free</translation>
    </message>
    <message>
        <source>Scrollen</source>
        <translation>Scroll</translation>
    </message>
    <message>
        <source>Reihe</source>
        <translation>Row</translation>
    </message>
    <message>
        <source>Stack</source>
        <translation>Stack</translation>
    </message>
    <message>
        <source>Fortsetzen</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>Entfernen …</source>
        <translation>Remove …</translation>
    </message>
    <message>
        <source>Nur diese zeigen</source>
        <translation>Show only this</translation>
    </message>
    <message>
        <source>Neue Session hier</source>
        <translation>New session here</translation>
    </message>
    <message>
        <source>Remote-Session nicht gestartet</source>
        <translation>Remote session not started</translation>
    </message>
    <message>
        <source>Name %1 ist schon von einer anderen Extension belegt, erst entfernen</source>
        <translation>Name %1 is already taken by another extension, remove it first</translation>
    </message>
    <message>
        <source>Download von GitHub fehlgeschlagen</source>
        <translation>Download from GitHub failed</translation>
    </message>
    <message>
        <source>Archiv ließ sich nicht entpacken</source>
        <translation>Archive could not be unpacked</translation>
    </message>
    <message>
        <source>Repo enthält keine Extension (quenmar.json fehlt)</source>
        <translation>Repo contains no extension (quenmar.json missing)</translation>
    </message>
    <message>
        <source>Repo ist zu groß (über %1 MB)</source>
        <translation>Repo is too large (over %1 MB)</translation>
    </message>
    <message>
        <source>Archiv enthält unzulässige Einträge</source>
        <translation>Archive contains forbidden entries</translation>
    </message>
    <message>
        <source>Repo ist entpackt zu groß (über %1 MB)</source>
        <translation>Repo is too large unpacked (over %1 MB)</translation>
    </message>
    <message>
        <source>„%1“ ließ sich nicht anlegen: %2</source>
        <translation>“%1” could not be created: %2</translation>
    </message>
    <message>
        <source>„%1“ ließ sich nicht schreiben: %2</source>
        <translation>“%1” could not be written: %2</translation>
    </message>
    <message>
        <source>„%1“ ließ sich nicht verschieben: %2</source>
        <translation>“%1” could not be moved: %2</translation>
    </message>
    <message>
        <source>Unsicheres Ziel: nur https oder http auf dieser Maschine</source>
        <translation>Unsafe target: only https, or http on this machine</translation>
    </message>
    <message>
        <source>Weiterleitung nach „%1“ abgelehnt: nur https oder http auf dieser Maschine</source>
        <translation>Redirect to “%1” refused: only https, or http on this machine</translation>
    </message>
    <message>
        <source>quenmar: zu viele Befehle dieser Extension in der Warteschlange (höchstens %1)
</source>
        <translation>quenmar: too many commands of this extension waiting (at most %1)
</translation>
    </message>
    <message>
        <source>Zu viele Weiterleitungen</source>
        <translation>Too many redirects</translation>
    </message>
    <message>
        <source>Knoten ohne Typ übersprungen</source>
        <translation>Node without type skipped</translation>
    </message>
    <message>
        <source>Unbekannter Knotentyp „%1“ übersprungen</source>
        <translation>Unknown node type “%1” skipped</translation>
    </message>
    <message>
        <source>Knoten „%1“ ohne Feld „%2“ übersprungen</source>
        <translation>Node “%1” without field “%2” skipped</translation>
    </message>
    <message>
        <source>Unbekannte Farbe ignoriert (erlaubt: accent, muted, ok, warn, err)</source>
        <translation>Unknown colour ignored (allowed: accent, muted, ok, warn, err)</translation>
    </message>
    <message>
        <source>Aktion ohne id oder label übersprungen</source>
        <translation>Action without id or label skipped</translation>
    </message>
    <message numerus="yes">
        <source>… und %n weitere Warnungen</source>
        <translation>
            <numerusform>… and %n more warning</numerusform>
            <numerusform>… and %n more warnings</numerusform>
        </translation>
    </message>
    <message>
        <source>Panel zu groß (%1 Knoten, höchstens %2)</source>
        <translation>Panel too large (%1 nodes, at most %2)</translation>
    </message>
    <message>
        <source>Statusleiste: höchstens %1 Einträge, der Rest fehlt</source>
        <translation>Footer: at most %1 entries, the rest is missing</translation>
    </message>
    <message>
        <source>Statusleiste: Eintrag ohne „id“ übersprungen</source>
        <translation>Footer: entry without “id” skipped</translation>
    </message>
    <message>
        <source>Statusleiste: Eintrag „%1“ ohne Inhalt übersprungen</source>
        <translation>Footer: entry “%1” without content skipped</translation>
    </message>
    <message>
        <source>Statusleiste: id „%1“ doppelt, übersprungen</source>
        <translation>Footer: id “%1” repeated, skipped</translation>
    </message>
    <message>
        <source>%1 springt zur nächsten wartenden Session.</source>
        <translation>%1 jumps to the next waiting session.</translation>
    </message>
    <message>
        <source>Gelb heißt: Claude wartet auf dich.</source>
        <translation>Yellow means: Claude is waiting for you.</translation>
    </message>
    <message>
        <source>%1 wartet</source>
        <translation>%1 is waiting</translation>
    </message>
    <message>
        <source>wartet auf dich</source>
        <translation>is waiting for you</translation>
    </message>
    <message>
        <source>ist fertig</source>
        <translation>is done</translation>
    </message>
    <message>
        <source>Öffnen</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>%1: claude --version fehlgeschlagen: %2</source>
        <translation>%1: claude --version failed: %2</translation>
    </message>
    <message>
        <source>%1: claude --version liefert kein erkennbares Versionsformat: %2</source>
        <translation>%1: claude --version gives no version format Quenmar knows: %2</translation>
    </message>
    <message>
        <source>claude %1: älter als die von Quenmar getestete Version %2, bitte mit „claude update“ aktualisieren</source>
        <translation>claude %1: older than version %2, which Quenmar was tested with; please update with “claude update”</translation>
    </message>
    <message>
        <source>nur diese Session zeigen · auf Gruppe: alle ihre Sessions</source>
        <translation>show only this session · on a group: all its sessions</translation>
    </message>
    <message>
        <source>Session dazu oder weg</source>
        <translation>add or remove the session</translation>
    </message>
    <message>
        <source>Bereich seit dem letzten Klick dazu</source>
        <translation>add the range since the last click</translation>
    </message>
    <message>
        <source>ganze Gruppen der Auswahl, nochmal: zurück</source>
        <translation>whole groups of the selection, again: back</translation>
    </message>
    <message>
        <source>alle Sessions, nochmal: zurück</source>
        <translation>all sessions, again: back</translation>
    </message>
    <message>
        <source>Neue Session im Ordner der fokussierten</source>
        <translation>New session in the focused one's folder</translation>
    </message>
    <message>
        <source>Terminal ohne Claude im Ordner der fokussierten</source>
        <translation>Terminal without Claude in the focused one's folder</translation>
    </message>
    <message>
        <source>Neue leere Gruppe mit Name, Ordner und Farbe</source>
        <translation>New empty group with name, folder and colour</translation>
    </message>
    <message>
        <source>an Kachel und Baum-Zeile: umbenennen</source>
        <translation>on tile and tree row: rename</translation>
    </message>
    <message>
        <source>Suche, mit &gt; Kommandos</source>
        <translation>Search, with &gt; commands</translation>
    </message>
    <message>
        <source>In allen Terminals suchen</source>
        <translation>Find in all terminals</translation>
    </message>
    <message>
        <source>Größen des Layouts ändern, Doppelklick verteilt gleich · Terminals füllen die Felder der Reihe nach</source>
        <translation>change the layout's sizes, double-click shares evenly · terminals fill the fields in order</translation>
    </message>
    <message>
        <source>Spalten im Grid, unter 1 wieder automatisch</source>
        <translation>columns in the grid, below 1 automatic again</translation>
    </message>
    <message>
        <source>Frei: Teilung an der Fokus-Kachel, Klick schaltet → ↓ AUTO (längere Seite)</source>
        <translation>Free: split at the focused tile, a click switches → ↓ AUTO (longer side)</translation>
    </message>
    <message>
        <source>Session oder Gruppe umsortieren, Baum und Kacheln gleich · Session im Baum auf eine andere Gruppe: dorthin verschieben</source>
        <translation>reorder a session or group, tree and tiles alike · a session onto another group in the tree: move it there</translation>
    </message>
    <message>
        <source>Menü der Session oder Gruppe: Verschieben nach, Bearbeiten, Ordner, Schließen</source>
        <translation>the session's or group's menu: move to, edit, folder, close</translation>
    </message>
    <message>
        <source>Fokus-Session beenden und entfernen, mit Rückfrage</source>
        <translation>end and remove the focused session, after asking</translation>
    </message>
    <message>
        <source>Schließen ohne Rückfrage</source>
        <translation>close without asking</translation>
    </message>
    <message>
        <source>Alle Gruppen auf- oder zuklappen</source>
        <translation>expand or collapse all groups</translation>
    </message>
    <message>
        <source>Fenster nur verstecken, Sessions laufen weiter</source>
        <translation>only hide the window, sessions keep running</translation>
    </message>
    <message>
        <source>Fenster zurückholen</source>
        <translation>bring the window back</translation>
    </message>
    <message>
        <source>Neues Fenster: eigene Auswahl und eigenes Layout, dieselben Sessions</source>
        <translation>New window: its own selection and layout, the same sessions</translation>
    </message>
    <message>
        <source>Fenster schließen, Sessions laufen weiter</source>
        <translation>close the window, sessions keep running</translation>
    </message>
    <message>
        <source>Terminal-Schrift aller Sessions größer/kleiner</source>
        <translation>terminal font of all sessions bigger/smaller</translation>
    </message>
    <message>
        <source>Einstellungen: Projektordner, Darstellung, Tastenkürzel</source>
        <translation>Settings: project folders, appearance, shortcuts</translation>
    </message>
    <message>
        <source>NEUE SESSION</source>
        <translation>NEW SESSION</translation>
    </message>
    <message>
        <source>Projekt suchen oder Pfad tippen (~/d/p/que)</source>
        <translation>Search a project or type a path (~/d/p/que)</translation>
    </message>
    <message>
        <source>Suche Git-Repos unter ~ …</source>
        <translation>Looking for Git repos under ~ …</translation>
    </message>
    <message>
        <source>Ordner nicht angelegt: </source>
        <translation>Folder not created: </translation>
    </message>
    <message>
        <source> existiert nicht · anlegen geht nur im Home-Ordner</source>
        <translation> does not exist · folders can only be created in the home folder</translation>
    </message>
    <message>
        <source>Kein Ordner gefunden. %1 wählt in der Dateiauswahl.</source>
        <translation>No folder found. %1 chooses in the file dialog.</translation>
    </message>
    <message>
        <source>⏎ noch einmal: „%1“ anlegen und starten</source>
        <translation>⏎ again: create “%1” and start</translation>
    </message>
    <message>
        <source>Neuen Ordner „%1“ anlegen</source>
        <translation>Create new folder “%1”</translation>
    </message>
    <message numerus="yes">
        <source>%n Sessions</source>
        <translation>
            <numerusform>%n session</numerusform>
            <numerusform>%n sessions</numerusform>
        </translation>
    </message>
    <message>
        <source>Startet mit: </source>
        <translation>Starts with: </translation>
    </message>
    <message>
        <source>ändern</source>
        <translation>change</translation>
    </message>
    <message>
        <source>⏎ starten · Tab übernehmen · %1 Dateiauswahl · Ordner hineinziehen</source>
        <translation>⏎ start · Tab take · %1 file dialog · drop a folder</translation>
    </message>
    <message>
        <source>Starten</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Zwischenablage</source>
        <translation>Clipboard</translation>
    </message>
    <message>
        <source>STARTEN MIT</source>
        <translation>START WITH</translation>
    </message>
    <message>
        <source>Tippen filtert</source>
        <translation>Type to filter</translation>
    </message>
    <message>
        <source>Nichts gefunden.</source>
        <translation>Nothing found.</translation>
    </message>
    <message>
        <source>⏎ starten · ↑↓ wählt · Esc abbrechen</source>
        <translation>⏎ start · ↑↓ choose · Esc cancel</translation>
    </message>
    <message>
        <source>Standard von Pi</source>
        <translation>Pi's default</translation>
    </message>
    <message>
        <source>Speichern von %1 fehlgeschlagen: %2</source>
        <translation>Could not save %1: %2</translation>
    </message>
    <message>
        <source>kein Platz mehr auf dem Datenträger</source>
        <translation>no space left on the disk</translation>
    </message>
    <message>
        <source>Speicherkontingent erschöpft</source>
        <translation>disk quota exceeded</translation>
    </message>
    <message>
        <source>Datenträger ist schreibgeschützt</source>
        <translation>the disk is read-only</translation>
    </message>
    <message>
        <source>keine Schreibrechte</source>
        <translation>no permission to write</translation>
    </message>
    <message>
        <source>Ein-/Ausgabefehler</source>
        <translation>input/output error</translation>
    </message>
    <message>
        <source>Ordner fehlt</source>
        <translation>folder missing</translation>
    </message>
    <message>
        <source>nicht erreichbar: %1</source>
        <translation>unreachable: %1</translation>
    </message>
    <message>
        <source>keine Antwort in der Zeit</source>
        <translation>no answer in time</translation>
    </message>
    <message>
        <source>Anfrage fehlgeschlagen: %1</source>
        <translation>request failed: %1</translation>
    </message>
    <message>
        <source>Host %1 nicht gefunden</source>
        <translation>Host %1 not found</translation>
    </message>
    <message>
        <source>%1 lehnt die Verbindung ab</source>
        <translation>%1 refused the connection</translation>
    </message>
    <message>
        <source>%1 hat die Verbindung beendet</source>
        <translation>%1 closed the connection</translation>
    </message>
    <message>
        <source>%1 antwortet nicht in der Zeit</source>
        <translation>%1 did not answer in time</translation>
    </message>
    <message>
        <source>Sichere Verbindung zu %1 fehlgeschlagen (TLS)</source>
        <translation>Secure connection to %1 failed (TLS)</translation>
    </message>
    <message>
        <source>Kein Netzwerk</source>
        <translation>No network</translation>
    </message>
    <message>
        <source>Proxy nicht erreichbar</source>
        <translation>Proxy unreachable</translation>
    </message>
    <message>
        <source>Netzwerkfehler (curl %1)</source>
        <translation>Network error (curl %1)</translation>
    </message>
    <message>
        <source>Antwort nicht lesbar: %1</source>
        <translation>answer not readable: %1</translation>
    </message>
    <message>
        <source>Antwort zu groß (über %1)</source>
        <translation>answer too large (over %1)</translation>
    </message>
    <message>
        <source>%1 Bytes</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>Zeile der Antwort zu lang (über %1)</source>
        <translation>answer line too long (over %1)</translation>
    </message>
    <message>
        <source>abgebrochen</source>
        <translation>cancelled</translation>
    </message>
    <message>
        <source>Download ohne Abschluss beendet</source>
        <translation>download ended without completing</translation>
    </message>
    <message>
        <source>%1: llama-server nicht gefunden</source>
        <translation>%1: llama-server not found</translation>
    </message>
    <message>
        <source>llama-server startet nicht</source>
        <translation>llama-server does not start</translation>
    </message>
    <message>
        <source>llama-server nicht gestartet: %1</source>
        <translation>llama-server not started: %1</translation>
    </message>
    <message>
        <source>Pi-Sessions</source>
        <translation>Pi sessions</translation>
    </message>
    <message>
        <source>Sessiontitel</source>
        <translation>Session titles</translation>
    </message>
    <message>
        <source>ordnet die Idee einem Projekt zu, wenn der Name im Text nicht eindeutig ist</source>
        <translation>assigns the idea to a project when the name in the text is ambiguous</translation>
    </message>
    <message>
        <source>Modell für Pi statt Claude, im Schnellstart mit Tab umschalten</source>
        <translation>model for Pi instead of Claude, switch with Tab in the quick start</translation>
    </message>
    <message>
        <source>gibt neuen Claude-Sessions nach dem ersten Prompt einen kurzen Titel, startet dafür bei Bedarf Ollama</source>
        <translation>gives new Claude sessions a short title after the first prompt, starting Ollama if needed</translation>
    </message>
    <message>
        <source>kein Modell (nur Namenssuche)</source>
        <translation>no model (name search only)</translation>
    </message>
    <message>
        <source>kein Modell (nur Claude)</source>
        <translation>no model (Claude only)</translation>
    </message>
    <message>
        <source>kein Modell (Titel von Claude Code)</source>
        <translation>no model (title from Claude Code)</translation>
    </message>
    <message>
        <source>Kommando</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>Session, Gruppe, Pfad suchen …  ( &gt; Kommandos, / in allen Terminals, # alle Claude-Sessions, @ Remote )</source>
        <translation>Search sessions, groups, paths …  ( &gt; commands, / in all terminals, # all Claude sessions, @ remote )</translation>
    </message>
    <message>
        <source>↑↓ wählen · ⏎ öffnen · Esc schließen</source>
        <translation>↑↓ select · ⏎ open · Esc close</translation>
    </message>
    <message>
        <source>ssh · ⏎ tmux attach · „%1:“ wählt die Session</source>
        <translation>ssh · ⏎ tmux attach · “%1:” chooses the session</translation>
    </message>
    <message>
        <source>Neu: %1</source>
        <translation>New: %1</translation>
    </message>
    <message>
        <source>tmux new -As auf %1</source>
        <translation>tmux new -As on %1</translation>
    </message>
    <message>
        <source>lädt …</source>
        <translation>loading …</translation>
    </message>
    <message>
        <source>tmux ls auf %1</source>
        <translation>tmux ls on %1</translation>
    </message>
    <message>
        <source>%1 nicht erreichbar</source>
        <translation>%1 unreachable</translation>
    </message>
    <message>
        <source>kein tmux-Server auf %1</source>
        <translation>no tmux server on %1</translation>
    </message>
    <message>
        <source>„Neu: …“ versucht es trotzdem</source>
        <translation>“New: …” tries anyway</translation>
    </message>
    <message>
        <source>tmux-Session auf %1</source>
        <translation>tmux session on %1</translation>
    </message>
    <message>
        <source>Verlauf wird eingelesen …</source>
        <translation>Reading the history …</translation>
    </message>
    <message>
        <source>beim ersten Mal einmalig alle Transcripts, danach nur neue</source>
        <translation>all transcripts once the first time, then only new ones</translation>
    </message>
    <message>
        <source>vor %1 Sek.</source>
        <translation>%1 sec. ago</translation>
    </message>
    <message>
        <source>vor %1 Min.</source>
        <translation>%1 min. ago</translation>
    </message>
    <message>
        <source>vor %1 Std.</source>
        <translation>%1 hr. ago</translation>
    </message>
    <message>
        <source>vor 1 Tag</source>
        <translation>1 day ago</translation>
    </message>
    <message>
        <source>vor %1 Tagen</source>
        <translation>%1 days ago</translation>
    </message>
    <message>
        <source>vor %1 Wo.</source>
        <translation>%1 wk. ago</translation>
    </message>
    <message>
        <source>vor %1 Mon.</source>
        <translation>%1 mo. ago</translation>
    </message>
    <message>
        <source>vor %1 J.</source>
        <translation>%1 yr. ago</translation>
    </message>
    <message>
        <source>Den Ordner %1 gibt es nicht mehr.</source>
        <translation>The folder %1 no longer exists.</translation>
    </message>
    <message>
        <source>Das Transcript von „%1“ ist nicht mehr da.</source>
        <translation>The transcript of “%1” is gone.</translation>
    </message>
    <message>
        <source>„%1“ läuft noch außerhalb dieses Quenmar (pid %2). Erst dort beenden.</source>
        <translation>“%1” is still running outside this Quenmar (pid %2). Quit it there first.</translation>
    </message>
    <message>
        <source>Session lässt sich nicht fortsetzen</source>
        <translation>Session cannot be resumed</translation>
    </message>
    <message>
        <source>Fokus</source>
        <translation>Focus</translation>
    </message>
    <message>
        <source>Kacheln verschieben</source>
        <translation>Move tiles</translation>
    </message>
    <message>
        <source>Größe ändern</source>
        <translation>Resize</translation>
    </message>
    <message>
        <source>%1 hat eine neuere Schema-Version, wird nicht überschrieben</source>
        <translation>%1 has a newer schema version, will not be overwritten</translation>
    </message>
    <message>
        <source>%1 hat eine neuere Schema-Version: %2 von %3 Einträgen hier nicht lesbar, Datei bleibt unverändert</source>
        <translation>%1 has a newer schema version: %2 of %3 entries cannot be read here, the file stays unchanged</translation>
    </message>
    <message>
        <source>%1 ist kaputt, Original gesichert, Datei beginnt leer</source>
        <translation>%1 is damaged, original kept, the file starts empty</translation>
    </message>
    <message>
        <source>%1 ist nicht lesbar, wird nicht überschrieben</source>
        <translation>%1 cannot be read, will not be overwritten</translation>
    </message>
    <message>
        <source>%1 kann nicht gelesen werden, Datei bleibt unverändert</source>
        <translation>%1 cannot be read, the file stays unchanged</translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Einstellungsdatei %1 war unbrauchbar (%2) und liegt jetzt als %3 daneben; es gelten die Standardwerte</source>
        <translation>The settings file %1 could not be used (%2) and now lies beside it as %3; the defaults apply</translation>
    </message>
    <message>
        <source>Einstellungsdatei %1 wurde von außen unbrauchbar (%2) und liegt jetzt als %3 daneben; die Einstellungen von Quenmar werden neu geschrieben</source>
        <translation>The settings file %1 was made unusable from outside (%2) and now lies beside it as %3; Quenmar writes its settings anew</translation>
    </message>
    <message>
        <source>Einstellungsdatei %1 ist unbrauchbar (%2) und lässt sich nicht beiseitelegen: Einstellungen werden nicht gespeichert</source>
        <translation>The settings file %1 cannot be used (%2) and cannot be set aside: settings are not saved</translation>
    </message>
    <message>
        <source>Einstellungsdatei %1 ist nicht lesbar: sie bleibt unverändert, Einstellungen werden nicht gespeichert</source>
        <translation>The settings file %1 cannot be read: it stays unchanged, settings are not saved</translation>
    </message>
    <message>
        <source>kein JSON-Objekt</source>
        <translation>no JSON object</translation>
    </message>
    <message>
        <source>nicht vorhanden</source>
        <translation>missing</translation>
    </message>
    <message>
        <source>keine gewöhnliche Datei</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>größer als %1 MiB</source>
        <translation>larger than %1 MiB</translation>
    </message>
    <message>
        <source>größer als %1 Bytes</source>
        <translation>larger than %1 bytes</translation>
    </message>
    <message>
        <source>nicht lesbar</source>
        <translation>unreadable</translation>
    </message>
    <message>
        <source>%1 konnte nicht gestartet werden.</source>
        <translation>%1 could not be started.</translation>
    </message>
    <message>
        <source>%1: %2 von %3 Einträgen kaputt, Rest übernommen, Original gesichert</source>
        <translation>%1: %2 of %3 entries damaged, the rest taken over, original kept</translation>
    </message>
    <message>
        <source>Der Befehl „%1“ hat ein offenes Anführungszeichen.</source>
        <translation>The command “%1” has an unclosed quote.</translation>
    </message>
    <message>
        <source>Im Terminal läuft schon ein Prozess.</source>
        <translation>A process is already running in the terminal.</translation>
    </message>
    <message>
        <source>Kein Host angegeben.</source>
        <translation>No host given.</translation>
    </message>
    <message>
        <source>Kein Pseudo-Terminal frei: %1</source>
        <translation>No pseudo-terminal free: %1</translation>
    </message>
    <message>
        <source>Prozess kann nicht gestartet werden: %1</source>
        <translation>The process cannot be started: %1</translation>
    </message>
    <message>
        <source>Prozess kann nicht überwacht werden: %1</source>
        <translation>The process cannot be watched: %1</translation>
    </message>
    <message>
        <source>Ordner %1 nicht erreichbar: %2</source>
        <translation>Folder %1 cannot be reached: %2</translation>
    </message>
    <message>
        <source>%1 kann nicht gestartet werden: %2</source>
        <translation>%1 cannot be started: %2</translation>
    </message>
    <message>
        <source>Pseudo-Terminal nicht nutzbar: %1</source>
        <translation>The pseudo-terminal cannot be used: %1</translation>
    </message>
    <message>
        <source>Ungültiger Host für ssh: Er darf nicht leer sein und nicht mit „-“ beginnen.</source>
        <translation>Invalid host for ssh: it must not be empty or begin with “-”.</translation>
    </message>
    <message>
        <source>Ungültiger Host „%1“: ein Host darf nicht mit „-“ beginnen.</source>
        <translation>Invalid host “%1”: a host must not begin with “-”.</translation>
    </message>
    <message>
        <source>xdg-open ist nicht installiert, deshalb kann nichts mit der Standard-App geöffnet werden.</source>
        <translation>xdg-open is not installed, so nothing can be opened with the default app.</translation>
    </message>
    <message>
        <source>Extensions: </source>
        <translation>Extensions: </translation>
    </message>
    <message>
        <source>Statusleiste der Extensions</source>
        <translation>Extensions status bar</translation>
    </message>
    <message>
        <source>Statusleiste: %1 · %2</source>
        <translation>Status bar: %1 · %2</translation>
    </message>
    <message>
        <source>Konto wählen</source>
        <translation>Choose account</translation>
    </message>
    <message>
        <source>Aktives Konto</source>
        <translation>Active account</translation>
    </message>
    <message>
        <source>Automatisch wechseln bei Limit</source>
        <translation>Switch automatically at limit</translation>
    </message>
    <message>
        <source>Konto hinzufügen …</source>
        <translation>Add account …</translation>
    </message>
    <message>
        <source>Konten verwalten …</source>
        <translation>Manage accounts …</translation>
    </message>
    <message>
        <source>Fable-Kontingent</source>
        <translation>Fable allowance</translation>
    </message>
    <message>
        <source>Claude-Nutzung der letzten 7 Tage</source>
        <translation>Claude usage of the last 7 days</translation>
    </message>
    <message>
        <source>Claude-Nutzung der letzten 5 Stunden</source>
        <translation>Claude usage of the last 5 hours</translation>
    </message>
    <message>
        <source>Stand von vor %1 min</source>
        <translation>as of %1 min ago</translation>
    </message>
    <message>
        <source>Konto konnte nicht gespeichert werden</source>
        <translation>The account could not be saved</translation>
    </message>
    <message>
        <source>Der Schlüsselbund ist nicht erreichbar; die Anmeldung von Claude Code bleibt unverändert.</source>
        <translation>The keyring cannot be reached; Claude Code's login stays unchanged.</translation>
    </message>
    <message>
        <source>Baum und Kacheln</source>
        <translation>Tree and tiles</translation>
    </message>
    <message>
        <source>Design des Baums</source>
        <translation>Tree design</translation>
    </message>
    <message>
        <source>Klassisch</source>
        <translation>Classic</translation>
    </message>
    <message>
        <source>Kompakt</source>
        <translation>Compact</translation>
    </message>
    <message>
        <source>Laufzeit im Baum</source>
        <translation>Running time in the tree</translation>
    </message>
    <message>
        <source>Pfad in Stack-Zeilen</source>
        <translation>Path in stack rows</translation>
    </message>
    <message>
        <source>Letzte Antwort von Claude im Baum</source>
        <translation>Claude's last answer in the tree</translation>
    </message>
    <message>
        <source>Sounds</source>
        <translation>Sounds</translation>
    </message>
    <message>
        <source>nur wartet und fertig</source>
        <translation>only waiting and done</translation>
    </message>
    <message>
        <source>alle</source>
        <translation>all</translation>
    </message>
    <message>
        <source>Systembenachrichtigungen</source>
        <translation>System notifications</translation>
    </message>
    <message>
        <source>nur wartet</source>
        <translation>only waiting</translation>
    </message>
    <message>
        <source>wartet und fertig</source>
        <translation>waiting and done</translation>
    </message>
    <message>
        <source>Updates</source>
        <translation>Updates</translation>
    </message>
    <message>
        <source>Nach Updates suchen</source>
        <translation>Check for updates</translation>
    </message>
    <message>
        <source>AUTO in der Leiste</source>
        <translation>AUTO in the bar</translation>
    </message>
    <message>
        <source>Gilt für</source>
        <translation>Applies to</translation>
    </message>
    <message>
        <source>alle Sessions</source>
        <translation>all sessions</translation>
    </message>
    <message>
        <source>nur die Auswahl im Baum</source>
        <translation>only the selection in the tree</translation>
    </message>
    <message>
        <source>Zeigt</source>
        <translation>Shows</translation>
    </message>
    <message>
        <source>wartende</source>
        <translation>waiting</translation>
    </message>
    <message>
        <source>arbeitende</source>
        <translation>working</translation>
    </message>
    <message>
        <source>wartende und arbeitende</source>
        <translation>waiting and working</translation>
    </message>
    <message>
        <source>keine</source>
        <translation>none</translation>
    </message>
    <message>
        <source>Rückfragen</source>
        <translation>Confirmations</translation>
    </message>
    <message>
        <source>aus = ohne Nachfrage ausführen</source>
        <translation>off = run without asking</translation>
    </message>
    <message>
        <source>EINSTELLUNGEN</source>
        <translation>SETTINGS</translation>
    </message>
    <message>
        <source>Quenmar v%1</source>
        <translation>Quenmar v%1</translation>
    </message>
    <message>
        <source>Fertig</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>⏎ zum ersten Treffer · Esc beendet die Suche</source>
        <translation>⏎ to the first match · Esc ends the search</translation>
    </message>
    <message>
        <source>Änderungen gelten sofort · / sucht · Esc schließt</source>
        <translation>Changes apply at once · / searches · Esc closes</translation>
    </message>
    <message>
        <source>%1 gehört dem Terminal</source>
        <translation>%1 belongs to the terminal</translation>
    </message>
    <message>
        <source>%1 gehört dem Desktop</source>
        <translation>%1 belongs to the desktop</translation>
    </message>
    <message>
        <source>%1 gehört zu „%2“</source>
        <translation>%1 belongs to “%2”</translation>
    </message>
    <message>
        <source>startet …</source>
        <translation>starting …</translation>
    </message>
    <message>
        <source>Adresse ungültig</source>
        <translation>invalid address</translation>
    </message>
    <message>
        <source>kein Modell gewählt</source>
        <translation>no model chosen</translation>
    </message>
    <message>
        <source>von Quenmar gestartet · %1</source>
        <translation>started by Quenmar · %1</translation>
    </message>
    <message>
        <source>vor 1 Minute</source>
        <translation>1 minute ago</translation>
    </message>
    <message>
        <source>vor %1 Minuten</source>
        <translation>%1 minutes ago</translation>
    </message>
    <message>
        <source>vor 1 Stunde</source>
        <translation>1 hour ago</translation>
    </message>
    <message>
        <source>vor %1 Stunden</source>
        <translation>%1 hours ago</translation>
    </message>
    <message>
        <source>gestern</source>
        <translation>yesterday</translation>
    </message>
    <message>
        <source>letzte Woche</source>
        <translation>last week</translation>
    </message>
    <message>
        <source>vor %1 Wochen</source>
        <translation>%1 weeks ago</translation>
    </message>
    <message>
        <source>letzten Monat</source>
        <translation>last month</translation>
    </message>
    <message>
        <source>vor %1 Monaten</source>
        <translation>%1 months ago</translation>
    </message>
    <message>
        <source>letztes Jahr</source>
        <translation>last year</translation>
    </message>
    <message>
        <source>vor %1 Jahren</source>
        <translation>%1 years ago</translation>
    </message>
    <message>
        <source>erkannt am Namen im Text</source>
        <translation>recognised by the name in the text</translation>
    </message>
    <message>
        <source>mehrere Projekte passen zum Namen</source>
        <translation>several projects match the name</translation>
    </message>
    <message>
        <source>ähnlicher Name im Text, bitte prüfen</source>
        <translation>similar name in the text, please check</translation>
    </message>
    <message>
        <source>kein Projekt im Text erkannt · zuletzt benutzte zuerst</source>
        <translation>no project recognised in the text · most recently used first</translation>
    </message>
    <message>
        <source>%1 findet kein passendes Projekt · zuletzt benutzte zuerst</source>
        <translation>%1 finds no matching project · most recently used first</translation>
    </message>
    <message>
        <source>erkannt von %1</source>
        <translation>recognised by %1</translation>
    </message>
    <message>
        <source>%1 vermutet, bitte prüfen</source>
        <translation>%1 guesses, please check</translation>
    </message>
    <message>
        <source>Modell: %1</source>
        <translation>Model: %1</translation>
    </message>
    <message>
        <source>Antwort nicht lesbar</source>
        <translation>reply not readable</translation>
    </message>
    <message>
        <source>übersprungen</source>
        <translation>skipped</translation>
    </message>
    <message>
        <source>%1 existiert nicht mehr</source>
        <translation>%1 no longer exists</translation>
    </message>
    <message>
        <source>kein lokales Modell</source>
        <translation>no local model</translation>
    </message>
    <message>
        <source>Idee tippen, z. B. „In Quenmar habe ich die Idee, dass …“</source>
        <translation>Type an idea, e.g. “In Quenmar I have the idea that …”</translation>
    </message>
    <message>
        <source>ERSTER PROMPT</source>
        <translation>FIRST PROMPT</translation>
    </message>
    <message>
        <source>Anderes Projekt suchen</source>
        <translation>Search another project</translation>
    </message>
    <message>
        <source>SCHNELLSTART</source>
        <translation>QUICK START</translation>
    </message>
    <message>
        <source>Projekte</source>
        <translation>Projects</translation>
    </message>
    <message>
        <source>erkannt: %1 · %2</source>
        <translation>recognised: %1 · %2</translation>
    </message>
    <message>
        <source>kein Name im Text · %1 hilft beim Zuordnen</source>
        <translation>no name in the text · %1 helps to match</translation>
    </message>
    <message>
        <source>kein Name im Text · ohne lokales Modell zuletzt benutzte zuerst</source>
        <translation>no name in the text · without a local model most recently used first</translation>
    </message>
    <message>
        <source>Gruppe</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>benutzter Ordner</source>
        <translation>used folder</translation>
    </message>
    <message>
        <source>⏎ Projekt erkennen · Esc schließen</source>
        <translation>⏎ find project · Esc close</translation>
    </message>
    <message>
        <source>Weiter</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>⏎ ohne Modell weiter · Esc zurück</source>
        <translation>⏎ continue without model · Esc back</translation>
    </message>
    <message>
        <source>⏎ starten · ↑↓ oder tippen wählt ein anderes Projekt · Esc zurück</source>
        <translation>⏎ start · ↑↓ or typing picks another project · Esc back</translation>
    </message>
    <message>
        <source>frage %1 …</source>
        <translation>asking %1 …</translation>
    </message>
    <message>
        <source>Projektverweis entfernt · Tab: Originaltext</source>
        <translation>project reference removed · Tab: original text</translation>
    </message>
    <message>
        <source>Originaltext · Tab: ohne Projektverweis</source>
        <translation>original text · Tab: without project reference</translation>
    </message>
    <message>
        <source>Kein Projekt gefunden.</source>
        <translation>No project found.</translation>
    </message>
    <message>
        <source>5 Stunden</source>
        <translation>5 hours</translation>
    </message>
    <message>
        <source>7 Tage</source>
        <translation>7 days</translation>
    </message>
    <message>
        <source>Fable</source>
        <translation>Fable</translation>
    </message>
    <message>
        <source>%1 %</source>
        <translation>%1 %</translation>
    </message>
    <message>
        <source>Noch keine Messwerte in diesem Zeitraum.</source>
        <translation>No measurements in this period yet.</translation>
    </message>
    <message>
        <source>LIMITS</source>
        <translation>LIMITS</translation>
    </message>
    <message>
        <source>Verbraucht in Prozent</source>
        <translation>Used, in percent</translation>
    </message>
    <message>
        <source>PROMPTS</source>
        <translation>PROMPTS</translation>
    </message>
    <message>
        <source>Aus den Transcripts, auch von Sessions außerhalb von Quenmar.</source>
        <translation>From the transcripts, including sessions outside Quenmar.</translation>
    </message>
    <message>
        <source>Transcripts werden gelesen …</source>
        <translation>Reading transcripts …</translation>
    </message>
    <message>
        <source>Keine Prompts in diesem Zeitraum.</source>
        <translation>No prompts in this period.</translation>
    </message>
    <message>
        <source>Sortiert:</source>
        <translation>Sorted:</translation>
    </message>
    <message>
        <source>Anzahl</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>Zuletzt</source>
        <translation>Recent</translation>
    </message>
    <message>
        <source>%1 gewählt</source>
        <translation>%1 selected</translation>
    </message>
    <message numerus="yes">
        <source>%1 Prompts</source>
        <translation>
            <numerusform>%1 prompt</numerusform>
            <numerusform>%1 prompts</numerusform>
        </translation>
    </message>
    <message>
        <source>Andere</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>24 Std.</source>
        <translation>24 hrs.</translation>
    </message>
    <message>
        <source>30 Tage</source>
        <translation>30 days</translation>
    </message>
    <message>
        <source>1 Jahr</source>
        <translation>1 year</translation>
    </message>
    <message>
        <source>1 bis 4 oder ←/→ Zeitraum · ↑/↓ Projekt · Leertaste filtert · ⌫ alle · s sortiert</source>
        <translation>1 to 4 or ←/→ period · ↑/↓ project · space filters · ⌫ all · s sorts</translation>
    </message>
    <message>
        <source>GESAMT</source>
        <translation>TOTAL</translation>
    </message>
    <message>
        <source>Seit</source>
        <translation>Since</translation>
    </message>
    <message>
        <source>Noch nichts gezählt.</source>
        <translation>Nothing counted yet.</translation>
    </message>
    <message>
        <source>Gezählt wird, solange Quenmar läuft.</source>
        <translation>Counted while Quenmar runs.</translation>
    </message>
    <message>
        <source>Nachrichten geschickt</source>
        <translation>Messages sent</translation>
    </message>
    <message>
        <source>Sessions geöffnet</source>
        <translation>Sessions opened</translation>
    </message>
    <message>
        <source>Terminals geöffnet</source>
        <translation>Terminals opened</translation>
    </message>
    <message>
        <source>Kachelwechsel</source>
        <translation>Tile switches</translation>
    </message>
    <message>
        <source>Meiste Sessions gleichzeitig</source>
        <translation>Most sessions at once</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>Zurück auf %1</source>
        <translation>Back to %1</translation>
    </message>
    <message>
        <source>Tasten drücken …</source>
        <translation>Press keys …</translation>
    </message>
    <message>
        <source>Tastenkürzel</source>
        <translation>Keyboard shortcuts</translation>
    </message>
    <message>
        <source>Kürzel anklicken, Tasten drücken · %1 entfernt</source>
        <translation>Click a shortcut, press keys · %1 removes</translation>
    </message>
    <message>
        <source>Claude</source>
        <translation>Claude</translation>
    </message>
    <message>
        <source>gilt für neu gestartete Claude-Prozesse</source>
        <translation>applies to newly started Claude processes</translation>
    </message>
    <message>
        <source>Im Fullscreen starten (kein doppelter Text beim Scrollen)</source>
        <translation>Start in fullscreen (no doubled text when scrolling)</translation>
    </message>
    <message>
        <source>Bypass-Modus erlauben (--allow-dangerously-skip-permissions)</source>
        <translation>Allow bypass mode (--allow-dangerously-skip-permissions)</translation>
    </message>
    <message>
        <source>Startmodus</source>
        <translation>Start mode</translation>
    </message>
    <message>
        <source>Modell</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>Effort</source>
        <translation>Effort</translation>
    </message>
    <message>
        <source>Sessions dürfen andere Sessions steuern (quenmar send, capture, kill)</source>
        <translation>Sessions may control other sessions (quenmar send, capture, kill)</translation>
    </message>
    <message>
        <source>z. B. code</source>
        <translation>e.g. code</translation>
    </message>
    <message>
        <source>Projektordner für %1 (nach Git-Repos durchsucht)</source>
        <translation>Project folder for %1 (searched for Git repos)</translation>
    </message>
    <message>
        <source>Externer Editor (Kommando wie im Terminal)</source>
        <translation>External editor (command as in the terminal)</translation>
    </message>
    <message>
        <source>Fertige Sessions automatisch trennen (0 = nie)</source>
        <translation>Detach finished sessions automatically (0 = never)</translation>
    </message>
    <message>
        <source>min</source>
        <translation>min</translation>
    </message>
    <message>
        <source>Wenn Claude endet (zweimal %1, /exit)</source>
        <translation>When Claude ends (%1 twice, /exit)</translation>
    </message>
    <message>
        <source>Kachel bleibt, Klick setzt fort</source>
        <translation>Tile stays, a click resumes</translation>
    </message>
    <message>
        <source>Kachel schließen</source>
        <translation>Close tile</translation>
    </message>
    <message>
        <source>Im Dateimanager wählen</source>
        <translation>Choose in the file manager</translation>
    </message>
    <message>
        <source>Konten</source>
        <translation>Accounts</translation>
    </message>
    <message>
        <source>mehrere Claude-Accounts, Umschalten ohne neues Login</source>
        <translation>several Claude accounts, switching without a new login</translation>
    </message>
    <message>
        <source>aktiv</source>
        <translation>active</translation>
    </message>
    <message>
        <source>Wechseln</source>
        <translation>Switch</translation>
    </message>
    <message>
        <source>Hinzufügen</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Angemeldeten Account hinzufügen</source>
        <translation>Add the signed-in account</translation>
    </message>
    <message>
        <source>Umschalten ab Auslastung</source>
        <translation>Switch from usage of</translation>
    </message>
    <message>
        <source>Wechsel-Meldung anzeigen</source>
        <translation>Show a notice on switching</translation>
    </message>
    <message>
        <source>Warnen bei zu schnellem 7-Tage-Verbrauch</source>
        <translation>Warn when the 7-day usage runs too fast</translation>
    </message>
    <message>
        <source>Nach Wochentempo verteilen</source>
        <translation>Spread by weekly pace</translation>
    </message>
    <message>
        <source>5-Stunden-Limit in der Leiste (bei Ultra nie)</source>
        <translation>5-hour limit in the bar (never with Ultra)</translation>
    </message>
    <message>
        <source>7-Tage-Limit in der Leiste</source>
        <translation>7-day limit in the bar</translation>
    </message>
    <message>
        <source>Fable-Kontingent in der Leiste</source>
        <translation>Fable quota in the bar</translation>
    </message>
    <message>
        <source>Suche fehlgeschlagen: %1</source>
        <translation>Search failed: %1</translation>
    </message>
    <message>
        <source>Installieren fehlgeschlagen: %1</source>
        <translation>Installation failed: %1</translation>
    </message>
    <message>
        <source>%1 läuft ohne Sandbox und darf auf Dateien, Netzwerk und Programme zugreifen. Wirklich einschalten?</source>
        <translation>%1 runs without a sandbox and may access files, the network and programs. Really switch it on?</translation>
    </message>
    <message>
        <source>Aktualisieren</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Angegebene Rechte: %1 (nicht erzwungen)</source>
        <translation>Declared permissions: %1 (not enforced)</translation>
    </message>
    <message>
        <source>Auf GitHub suchen (Topic quenmar-extension)</source>
        <translation>Search GitHub (topic quenmar-extension)</translation>
    </message>
    <message>
        <source>Doku</source>
        <translation>Docs</translation>
    </message>
    <message>
        <source>ENTDECKEN</source>
        <translation>DISCOVER</translation>
    </message>
    <message>
        <source>Einschalten</source>
        <translation>Switch on</translation>
    </message>
    <message>
        <source>Extensions-Ordner öffnen</source>
        <translation>Open extensions folder</translation>
    </message>
    <message>
        <source>Installieren</source>
        <translation>Install</translation>
    </message>
    <message>
        <source>Log  L</source>
        <translation>Log  L</translation>
    </message>
    <message>
        <source>Log ausblenden  L</source>
        <translation>Hide log  L</translation>
    </message>
    <message>
        <source>Neu laden  R</source>
        <translation>Reload  R</translation>
    </message>
    <message>
        <source>Noch keine Extensions. Ordner hineinlegen oder per git clone holen, sie erscheinen sofort.</source>
        <translation>No extensions yet. Drop folders in or fetch them with git clone; they appear at once.</translation>
    </message>
    <message>
        <source>Noch keine Logzeilen.</source>
        <translation>No log lines yet.</translation>
    </message>
    <message>
        <source>Ordner öffnen</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>Rechte: %1</source>
        <translation>Permissions: %1</translation>
    </message>
    <message>
        <source>Suchen</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>gesetzt</source>
        <translation>set</translation>
    </message>
    <message>
        <source>neuer Wert</source>
        <translation>new value</translation>
    </message>
    <message>
        <source>nicht gesetzt</source>
        <translation>not set</translation>
    </message>
    <message>
        <source>↑↓ wählen · Leertaste an/aus · R neu laden · L Log · %1</source>
        <translation>↑↓ select · Space on/off · R reload · L log · %1</translation>
    </message>
    <message>
        <source>Darstellung</source>
        <translation>Appearance</translation>
    </message>
    <message>
        <source>Sprache</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Sprache des Systems</source>
        <translation>System language</translation>
    </message>
    <message>
        <source>Farbschema</source>
        <translation>Colour theme</translation>
    </message>
    <message>
        <source>Systemleiste</source>
        <translation>System tray</translation>
    </message>
    <message>
        <source>Symbol und Text</source>
        <translation>Icon and text</translation>
    </message>
    <message>
        <source>nur Symbol</source>
        <translation>Icon only</translation>
    </message>
    <message>
        <source>UI-Größe</source>
        <translation>Interface size</translation>
    </message>
    <message>
        <source>Terminal-Schrift</source>
        <translation>Terminal font</translation>
    </message>
    <message>
        <source>Terminal-Schriftgröße  %1 %2 %3  %4 Mausrad</source>
        <translation>Terminal font size  %1 %2 %3  %4 mouse wheel</translation>
    </message>
    <message>
        <source>Zeilenabstand</source>
        <translation>Line spacing</translation>
    </message>
    <message>
        <source>Innenabstand der Kacheln</source>
        <translation>Padding inside tiles</translation>
    </message>
    <message>
        <source>Verlauf zum Zurückscrollen</source>
        <translation>Scrollback</translation>
    </message>
    <message>
        <source>Zeilen</source>
        <translation>lines</translation>
    </message>
    <message>
        <source>Abstand zwischen Kacheln</source>
        <translation>Gap between tiles</translation>
    </message>
    <message>
        <source>Anpassen</source>
        <translation>Customize</translation>
    </message>
    <message>
        <source>Bild hinter Baum und Kacheln</source>
        <translation>Picture behind the tree and the tiles</translation>
    </message>
    <message>
        <source>Hintergrundbild</source>
        <translation>Background picture</translation>
    </message>
    <message>
        <source>Deckkraft von Baum und Kacheln</source>
        <translation>Opacity of tree and tiles</translation>
    </message>
    <message>
        <source>kein Bild · Datei hineinziehen</source>
        <translation>no picture · drop a file here</translation>
    </message>
    <message>
        <source>Bild wählen</source>
        <translation>Choose picture</translation>
    </message>
    <message>
        <source>Kein Bild</source>
        <translation>No picture</translation>
    </message>
    <message>
        <source>%1 (nicht vorhanden)</source>
        <translation>%1 (not available)</translation>
    </message>
    <message>
        <source>%1 laden und einschalten</source>
        <translation>Load %1 and switch on</translation>
    </message>
    <message>
        <source>%1:%2 ins Feld „Modell laden“</source>
        <translation>%1:%2 into the field “Load model”</translation>
    </message>
    <message>
        <source>Adresse des Ollama-Dienstes</source>
        <translation>Address of the Ollama service</translation>
    </message>
    <message>
        <source>Adresse eines laufenden llama-server (optional)</source>
        <translation>Address of a running llama-server (optional)</translation>
    </message>
    <message>
        <source>Auf %1 suchen (Webseite, keine offizielle Schnittstelle)</source>
        <translation>Search on %1 (web page, no official interface)</translation>
    </message>
    <message>
        <source>Empfohlenes Modell</source>
        <translation>Recommended model</translation>
    </message>
    <message>
        <source>Keine Modelle installiert</source>
        <translation>No models installed</translation>
    </message>
    <message>
        <source>Laden</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>Lokale Modelle: Ollama</source>
        <translation>Local models: Ollama</translation>
    </message>
    <message>
        <source>Lokale Modelle: llama.cpp</source>
        <translation>Local models: llama.cpp</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Modell laden (Name aus der Bibliothek)</source>
        <translation>Load model (name from the library)</translation>
    </message>
    <message>
        <source>Modelle für Funktionen</source>
        <translation>Models for features</translation>
    </message>
    <message>
        <source>Modellordner mit GGUF-Dateien (optional)</source>
        <translation>Model folder with GGUF files (optional)</translation>
    </message>
    <message>
        <source>Neu laden</source>
        <translation>Reload</translation>
    </message>
    <message>
        <source>Ollama nutzen</source>
        <translation>Use Ollama</translation>
    </message>
    <message>
        <source>Ollama starten (systemctl --user start ollama oder ollama serve), Quenmar bringt keinen eigenen Dienst mit</source>
        <translation>Start Ollama (systemctl --user start ollama or ollama serve), Quenmar brings no service of its own</translation>
    </message>
    <message>
        <source>Pfad zu llama-server (leer = automatisch)</source>
        <translation>Path to llama-server (empty = automatic)</translation>
    </message>
    <message>
        <source>Wirklich löschen</source>
        <translation>Really delete</translation>
    </message>
    <message>
        <source>gezeigt wird nur, was installiert ist</source>
        <translation>only what is installed is shown</translation>
    </message>
    <message>
        <source>je Funktion an/aus und Modell aus den vorhandenen</source>
        <translation>per feature on/off and a model from those available</translation>
    </message>
    <message>
        <source>leer = Quenmar startet ihn</source>
        <translation>empty = Quenmar starts it</translation>
    </message>
    <message>
        <source>llama-server in den PATH legen oder oben den Pfad zu llama-server setzen</source>
        <translation>Put llama-server on the PATH or set the path to llama-server above</translation>
    </message>
    <message>
        <source>llama.cpp nutzen</source>
        <translation>Use llama.cpp</translation>
    </message>
    <message>
        <source>nicht gefunden</source>
        <translation>not found</translation>
    </message>
    <message>
        <source>nur der Cache von llama.cpp</source>
        <translation>only the llama.cpp cache</translation>
    </message>
    <message>
        <source>ohne Adresse startet Quenmar llama-server selbst, er endet mit Quenmar</source>
        <translation>without an address Quenmar starts llama-server itself, and it ends with Quenmar</translation>
    </message>
    <message>
        <source>prüft …</source>
        <translation>checking …</translation>
    </message>
    <message>
        <source>qwen3:0.6b</source>
        <translation>qwen3:0.6b</translation>
    </message>
    <message>
        <source>wählen</source>
        <translation>choose</translation>
    </message>
    <message>
        <source>z. B. qwen3</source>
        <translation>e.g. qwen3</translation>
    </message>
    <message>
        <source>Neue Modelle: einmal im Terminal mit llama-server -hf &lt;Repo&gt; laden (landet im Cache) oder GGUF-Dateien in den Modellordner legen</source>
        <translation>New models: load once in the terminal with llama-server -hf &lt;repo&gt; (lands in the cache) or put GGUF files into the model folder</translation>
    </message>
    <message>
        <source>Projektverweis aus dem ersten Prompt entfernen, wenn sicher</source>
        <translation>Remove the project reference from the first prompt when sure</translation>
    </message>
    <message>
        <source>in Gruppe %1</source>
        <translation>in group %1</translation>
    </message>
    <message>
        <source>Hintergrundbild „%1“ nicht verwendbar: %2</source>
        <translation>Background picture “%1” cannot be used: %2</translation>
    </message>
    <message>
        <source>zu groß zum Anzeigen (%1 × %2 Pixel)</source>
        <translation>too large to show (%1 × %2 pixels)</translation>
    </message>
    <message>
        <source>kein lesbares Bild</source>
        <translation>not a readable picture</translation>
    </message>
    <message>
        <source>SSH-Konfiguration %1 übergangen: %2</source>
        <translation>SSH configuration %1 skipped: %2</translation>
    </message>
    <message>
        <source>SSH-Hosts aus %1 gekürzt: %2, der Rest bleibt ungelesen</source>
        <translation>SSH hosts from %1 cut short: %2, the rest stays unread</translation>
    </message>
    <message>
        <source>mehr als %1 Hosts</source>
        <translation>more than %1 hosts</translation>
    </message>
    <message>
        <source>mehr als %1 Dateien</source>
        <translation>more than %1 files</translation>
    </message>
    <message>
        <source>mehr als %1 MiB in allen Dateien zusammen</source>
        <translation>more than %1 MiB in all files together</translation>
    </message>
    <message>
        <source>die Include-Muster durchsuchen mehr als %1 Ordnereinträge</source>
        <translation>the Include patterns look through more than %1 folder entries</translation>
    </message>
    <message>
        <source>mehr als %1 Ebenen mit Platzhaltern</source>
        <translation>more than %1 levels with wildcards</translation>
    </message>
    <message>
        <source>Hosts aus ~/.ssh/config nicht gelesen: %1</source>
        <translation>Hosts from ~/.ssh/config not read: %1</translation>
    </message>
    <message>
        <source>Quenmar ist beschäftigt: %1 Dateien werden noch gelesen (hängt ein Laufwerk?). Später noch einmal versuchen.</source>
        <translation>Quenmar is busy: %1 files are still being read (is a drive hanging?). Try again later.</translation>
    </message>
    <message>
        <source>keine Antwort nach %1 s</source>
        <translation>no answer after %1 s</translation>
    </message>
    <message>
        <source>mehr als %1 Include-Ebenen</source>
        <translation>more than %1 levels of Include</translation>
    </message>
    <message>
        <source>Hosts aus ~/.ssh/config</source>
        <translation>hosts from ~/.ssh/config</translation>
    </message>
    <message>
        <source>%1 ist unbrauchbar (%2) und lässt sich nicht beiseitelegen, Datei bleibt unverändert</source>
        <translation>%1 is unusable (%2) and cannot be set aside, the file stays unchanged</translation>
    </message>
    <message>
        <source>%1 ist unbrauchbar (%2), Original liegt jetzt als %3 daneben, Datei beginnt leer</source>
        <translation>%1 is unusable (%2), the original now lies beside it as %3, the file starts empty</translation>
    </message>
    <message>
        <source>%1 übergangen: %2</source>
        <translation>%1 skipped: %2</translation>
    </message>
    <message>
        <source>quenmar.json ist größer als %1 MiB</source>
        <translation>quenmar.json is larger than %1 MiB</translation>
    </message>
    <message>
        <source>quenmar.json ist keine gewöhnliche Datei</source>
        <translation>quenmar.json is not a regular file</translation>
    </message>
    <message>
        <source>init.lua ist keine gewöhnliche Datei</source>
        <translation>init.lua is not a regular file</translation>
    </message>
    <message>
        <source>Datei oder Ordner nicht gefunden</source>
        <translation>no such file or folder</translation>
    </message>
    <message>
        <source>ein Teil des Pfads ist kein Ordner</source>
        <translation>a part of the path is not a folder</translation>
    </message>
    <message>
        <source>ist ein Ordner</source>
        <translation>is a folder</translation>
    </message>
    <message>
        <source>existiert schon</source>
        <translation>already exists</translation>
    </message>
    <message>
        <source>Ordner ist nicht leer</source>
        <translation>folder is not empty</translation>
    </message>
    <message>
        <source>keine Berechtigung</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>Name zu lang</source>
        <translation>name too long</translation>
    </message>
    <message>
        <source>zu viele symbolische Verknüpfungen</source>
        <translation>too many symbolic links</translation>
    </message>
    <message>
        <source>liegt auf einem anderen Datenträger</source>
        <translation>lies on another disk</translation>
    </message>
    <message>
        <source>wird gerade benutzt</source>
        <translation>is in use</translation>
    </message>
    <message>
        <source>zu viele offene Dateien</source>
        <translation>too many open files</translation>
    </message>
    <message>
        <source>nicht genug Speicher</source>
        <translation>not enough memory</translation>
    </message>
    <message>
        <source>kein ausführbares Programm</source>
        <translation>not an executable program</translation>
    </message>
    <message>
        <source>Argumente zu lang</source>
        <translation>arguments too long</translation>
    </message>
    <message>
        <source>gerade nicht verfügbar, später erneut versuchen</source>
        <translation>not available right now, try again later</translation>
    </message>
    <message>
        <source>ungültiger Wert</source>
        <translation>invalid value</translation>
    </message>
    <message>
        <source>Verbindung abgelehnt</source>
        <translation>connection refused</translation>
    </message>
    <message>
        <source>Gerät nicht vorhanden</source>
        <translation>no such device</translation>
    </message>
    <message>
        <source>llama-server nicht gefunden</source>
        <translation>llama-server not found</translation>
    </message>
    <message>
        <source>Shell</source>
        <translation>Shell</translation>
    </message>
</context>
</TS>
