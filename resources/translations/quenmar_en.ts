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
        <source>Esc oder %1 schließen</source>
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
    <message>
        <source>%1 Treffer</source>
        <translation>%1 matches</translation>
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
    <message>
        <source>%1 Zeilen übersprungen</source>
        <translation>%1 lines skipped</translation>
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
    <message>
        <source>%1 WARTEN</source>
        <translation>%1 WAITING</translation>
    </message>
    <message>
        <source>%1 FEHLER</source>
        <translation>%1 FAILED</translation>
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
    <message>
        <source>%1 arbeiten</source>
        <translation>%1 working</translation>
    </message>
    <message>
        <source>%1 warten</source>
        <translation>%1 waiting</translation>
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
    <message>
        <source> · %1 Sessions</source>
        <translation> · %1 sessions</translation>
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
    <message>
        <source>in %1 Tg.</source>
        <translation>in %1 days</translation>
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
    <message>
        <source>Gruppe %1, 1 Session</source>
        <translation>Group %1, 1 session</translation>
    </message>
    <message>
        <source>Gruppe %1, %2 Sessions</source>
        <translation>Group %1, %2 sessions</translation>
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
        <source>Kein angemeldeter Claude-Account gefunden</source>
        <translation>No signed-in Claude account found</translation>
    </message>
    <message>
        <source>Melde dich zuerst in einer Session mit „claude“ an, dann versuch es erneut.</source>
        <translation>First sign in with “claude” in a session, then try again.</translation>
    </message>
</context>
</TS>
