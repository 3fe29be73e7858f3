<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="de">
<!-- German is the source language: this table only holds the forms of texts with a count. -->
<context>
    <name>Quenmar</name>
    <message numerus="yes">
        <source>%n Treffer</source>
        <translation>
            <numerusform>%n Treffer</numerusform>
            <numerusform>%n Treffer</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Zeilen übersprungen</source>
        <translation>
            <numerusform>%n Zeile übersprungen</numerusform>
            <numerusform>%n Zeilen übersprungen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n WARTEN</source>
        <translation>
            <numerusform>%n WARTET</numerusform>
            <numerusform>%n WARTEN</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n FEHLER</source>
        <translation>
            <numerusform>%n FEHLER</numerusform>
            <numerusform>%n FEHLER</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n arbeiten</source>
        <translation>
            <numerusform>%n arbeitet</numerusform>
            <numerusform>%n arbeiten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n warten</source>
        <translation>
            <numerusform>%n wartet</numerusform>
            <numerusform>%n warten</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> · %n Sessions</source>
        <translation>
            <numerusform> · %n Session</numerusform>
            <numerusform> · %n Sessions</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>in %n Tg.</source>
        <translation>
            <numerusform>in %n Tg.</numerusform>
            <numerusform>in %n Tg.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Gruppe „%1“ mit %n Sessions schließen?</source>
        <translation>
            <numerusform>Gruppe „%1“ mit %n Session schließen?</numerusform>
            <numerusform>Gruppe „%1“ mit %n Sessions schließen?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Hintergrund-Sessions übernehmen?</source>
        <translation>
            <numerusform>%n Hintergrund-Session übernehmen?</numerusform>
            <numerusform>%n Hintergrund-Sessions übernehmen?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Sessions konnten nicht übernommen werden</source>
        <translation>
            <numerusform>%n Session konnte nicht übernommen werden</numerusform>
            <numerusform>%n Sessions konnten nicht übernommen werden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Quenmar neu starten? %n Sessions arbeiten gerade!</source>
        <translation>
            <numerusform>Quenmar neu starten? %n Session arbeitet gerade!</numerusform>
            <numerusform>Quenmar neu starten? %n Sessions arbeiten gerade!</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Quenmar beenden? %n Sessions arbeiten gerade!</source>
        <translation>
            <numerusform>Quenmar beenden? %n Session arbeitet gerade!</numerusform>
            <numerusform>Quenmar beenden? %n Sessions arbeiten gerade!</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Claude-Prozesse werden sauber beendet. Laufende Arbeit bricht dabei ab. Die Konversationen bleiben erhalten und werden beim nächsten Start fortgesetzt.</source>
        <translation>
            <numerusform>%n Claude-Prozess wird sauber beendet. Laufende Arbeit bricht dabei ab. Die Konversation bleibt erhalten und wird beim nächsten Start fortgesetzt.</numerusform>
            <numerusform>%n Claude-Prozesse werden sauber beendet. Laufende Arbeit bricht dabei ab. Die Konversationen bleiben erhalten und werden beim nächsten Start fortgesetzt.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Terminals ohne Claude (Shell, Pi, ssh) werden geschlossen.</source>
        <translation>
            <numerusform>%n Terminal ohne Claude (Shell, Pi, ssh) wird geschlossen.</numerusform>
            <numerusform>%n Terminals ohne Claude (Shell, Pi, ssh) werden geschlossen.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>… und %n weitere Warnungen</source>
        <translation>
            <numerusform>… und %n weitere Warnung</numerusform>
            <numerusform>… und %n weitere Warnungen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Sessions</source>
        <translation>
            <numerusform>%n Session</numerusform>
            <numerusform>%n Sessions</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 Prompts</source>
        <translation>
            <numerusform>%1 Prompt</numerusform>
            <numerusform>%1 Prompts</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n ARBEITEN</source>
        <translation>
            <numerusform>%n ARBEITET</numerusform>
            <numerusform>%n ARBEITEN</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Gruppe %1, %n Sessions</source>
        <translation>
            <numerusform>Gruppe %1, %n Session</numerusform>
            <numerusform>Gruppe %1, %n Sessions</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n Claude-Sessions laufen interaktiv in anderen Terminals</source>
        <translation>
            <numerusform>%n Claude-Session läuft interaktiv in anderen Terminals</numerusform>
            <numerusform>%n Claude-Sessions laufen interaktiv in anderen Terminals</numerusform>
        </translation>
    </message>
</context>
</TS>
