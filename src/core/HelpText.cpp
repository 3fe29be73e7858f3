#include "core/HelpText.h"

namespace quenmar {

// Descriptions start in column 56; a longer usage stands on its own line.
const std::string_view helpText =
    "Quenmar fernsteuern (die App muss laufen, sonst wird sie gestartet).\n"
    "\n"
    "Ziele (-t): Session-Key oder dessen Anfang, sessionId, Titel; Gruppen-Id oder deren Anfang, Gruppenname.\n"
    "Ohne -t gilt die Session, in der das Kommando läuft, sonst die fokussierte.\n"
    "Aus einer Session heraus nur Sessions der eigenen Gruppe, außer „Sessions dürfen andere Sessions steuern“ ist an.\n"
    "\n"
    "  quenmar ls [--json]                                  Gruppen und Sessions auflisten\n"
    "  quenmar ssh-hosts [--json]                           Hosts aus ~/.ssh/config und zuletzt verbundene\n"
    "  quenmar new-group <ordner> [--name N] [--color #rrggbb]\n"
    "                                                       Gruppe anlegen (als Favorit, bleibt auch leer stehen)\n"
    "  quenmar new [-t gruppe] [-c ordner] [--name N] [-d] [--pi] [--resume sessionId] [prompt …]\n"
    "                                                       Session starten, optional mit erster Nachricht;\n"
    "                                                       -d: im Hintergrund, Auswahl bleibt;\n"
    "                                                       --pi: Pi mit dem lokalen Modell der Pi-Sessions;\n"
    "                                                       --resume: bestehende Konversation übernehmen\n"
    "                                                       (Claude darf dort nicht mehr laufen, -c = ihr Ordner)\n"
    "  quenmar new --host H [--tmux S] [-d] [--name N]      Remote-Kachel per ssh zu H (Host aus ~/.ssh/config),\n"
    "                                                       hängt sich an dessen tmux (--tmux: Session S)\n"
    "  quenmar select [-t session|gruppe] [-a]              zeigen (-a: zur Auswahl dazu/weg)\n"
    "  quenmar layout grid|main|spiral|custom|scroll|stack Layout\n"
    "  quenmar zoom [-t session]                            Zoom ein/aus\n"
    "  quenmar rename [-t session] <name>                   umbenennen (leer = Titel von Claude Code)\n"
    "  quenmar move [-t session] <gruppe>                   Session in eine andere Gruppe verschieben, läuft weiter\n"
    "  quenmar set-group [-t gruppe] [--name N] [--color #rrggbb] [--favorite on|off]\n"
    "  quenmar stop [-t session]                            Claude beenden, Kachel bleibt\n"
    "  quenmar resume [-t session]                          Claude wieder starten\n"
    "  quenmar kill [-t session]                            Session beenden und entfernen\n"
    "  quenmar kill-group [-t gruppe]                       Gruppe samt Sessions beenden und entfernen\n"
    "  quenmar send [-t session] [--no-enter] <text …>      Text eingeben und abschicken\n"
    "  quenmar send [-t session] -k <taste …>               Tasten: Enter Escape Tab Up Down Left Right BSpace C-c C-d\n"
    "  quenmar capture [-t session] [--all]                 Bildschirm ausgeben (--all: mit Verlauf)\n"
    "  quenmar status working|waiting|idle [-t session] [--session-id ID] [--title T] [--waiting-for TEXT]\n"
    "                 [--message TEXT] [--first-prompt TEXT]   Zustand melden (nutzen die Hooks der CLIs)\n"
    "  quenmar hook claude                                  Claude-Code-Hook: liest das Hook-JSON von stdin, meldet status\n"
    "\n"
    "Die Session-Keys stehen in `quenmar ls`. Exit-Code 1 bei Fehlern, Meldung auf stderr.";

}  // namespace quenmar
