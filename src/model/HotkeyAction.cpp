#include "model/HotkeyAction.h"

#include "platform/Localized.h"

#include <QKeyEvent>

#include <utility>

namespace quenmar {

namespace {

constexpr unsigned opt = Hotkey::option;
constexpr unsigned ctl = Hotkey::control;
constexpr unsigned sft = Hotkey::shift;
constexpr unsigned cmd = Hotkey::command;

struct Row {
    const char* name;
    const char* title;
    const char* help;  // nullptr: the title is the help
    unsigned mods;
    const char* key;
};

// In case order. The texts are German source texts for `localized`.
constexpr Row rows[HotkeyAction::count] = {
    {"focusLeft", "Fokus links", "Fokus bewegen · im Stack auf- und zuklappen", opt, "←"},
    {"focusRight", "Fokus rechts", "Fokus bewegen · im Stack auf- und zuklappen", opt, "→"},
    {"focusUp", "Fokus oben", "Fokus bewegen · im Stack auf- und zuklappen", opt, "↑"},
    {"focusDown", "Fokus unten", "Fokus bewegen · im Stack auf- und zuklappen", opt, "↓"},
    {"swapLeft", "Kachel nach links tauschen", "Fokus-Kachel mit Nachbar tauschen", opt | sft, "←"},
    {"swapRight", "Kachel nach rechts tauschen", "Fokus-Kachel mit Nachbar tauschen", opt | sft, "→"},
    {"swapUp", "Kachel nach oben tauschen", "Fokus-Kachel mit Nachbar tauschen", opt | sft, "↑"},
    {"swapDown", "Kachel nach unten tauschen", "Fokus-Kachel mit Nachbar tauschen", opt | sft, "↓"},
    {"resizeLeft", "Trennlinie nach links",
     "Trennlinie an der Fokus-Kachel um 5 % verschieben · Scrollen: Spalte ⅓ ½ ⅔ breit", ctl | opt, "←"},
    {"resizeRight", "Trennlinie nach rechts",
     "Trennlinie an der Fokus-Kachel um 5 % verschieben · Scrollen: Spalte ⅓ ½ ⅔ breit", ctl | opt, "→"},
    {"resizeUp", "Trennlinie nach oben",
     "Trennlinie an der Fokus-Kachel um 5 % verschieben · Scrollen: Spalte ⅓ ½ ⅔ breit", ctl | opt, "↑"},
    {"resizeDown", "Trennlinie nach unten",
     "Trennlinie an der Fokus-Kachel um 5 % verschieben · Scrollen: Spalte ⅓ ½ ⅔ breit", ctl | opt, "↓"},
    {"splitRight", "Frei: nächste Kachel rechts",
     "Layout Frei (wie i3): die Kachel nach der fokussierten entsteht rechts bzw. unten", ctl | opt | sft, "→"},
    {"splitDown", "Frei: nächste Kachel unten",
     "Layout Frei (wie i3): die Kachel nach der fokussierten entsteht rechts bzw. unten", ctl | opt | sft, "↓"},
    {"nextSession", "Nächste Kachel", "Nächste / vorige Kachel", opt, "n"},
    {"prevSession", "Vorige Kachel", "Nächste / vorige Kachel", opt, "p"},
    {"lastSession", "Zuletzt fokussierte Kachel", nullptr, opt, "⇥"},
    {"previewNext", "Vorschau: nächste Session im Baum",
     "Baum als Vorschau durchblättern, Auswahl bleibt · ⏎ übernimmt, Esc zurück", opt, "j"},
    {"previewPrev", "Vorschau: vorige Session im Baum",
     "Baum als Vorschau durchblättern, Auswahl bleibt · ⏎ übernimmt, Esc zurück", opt, "k"},
    {"nextWaiting", "Nächste wartende Session", "Springt zur nächsten Session, die auf dich wartet", opt, "w"},
    {"focus1", "Kachel %1", "Kachel 1–9 fokussieren", opt, "1"},
    {"focus2", "Kachel %1", "Kachel 1–9 fokussieren", opt, "2"},
    {"focus3", "Kachel %1", "Kachel 1–9 fokussieren", opt, "3"},
    {"focus4", "Kachel %1", "Kachel 1–9 fokussieren", opt, "4"},
    {"focus5", "Kachel %1", "Kachel 1–9 fokussieren", opt, "5"},
    {"focus6", "Kachel %1", "Kachel 1–9 fokussieren", opt, "6"},
    {"focus7", "Kachel %1", "Kachel 1–9 fokussieren", opt, "7"},
    {"focus8", "Kachel %1", "Kachel 1–9 fokussieren", opt, "8"},
    {"focus9", "Kachel %1", "Kachel 1–9 fokussieren", opt, "9"},
    {"zoom", "Zoom: Fokus-Kachel allein", nullptr, opt, "z"},
    {"nextLayout", "Layout wechseln: Grid → Haupt + Spalte → Spirale → Frei → Scrollen → Stack", nullptr, cmd, "l"},
    {"closeFocused", "Fokus-Kachel schließen", "Fokus-Kachel schließen (Esc selbst geht an Claude)", opt, "Esc"},
    {"openEditor", "Ordner im externen Editor öffnen",
     "Ordner der Fokus-Session im Editor aus den Einstellungen öffnen", opt, "e"},
    {"renameSession", "Session umbenennen",
     "Fokus-Session umbenennen, auch im Baum · Claude überschreibt den Namen danach nicht mehr", opt, "F2"},
    {"syncInput", "Sync: Eingabe an alle Kacheln",
     "Sync: Tippen und ⌘V gehen an alle offenen Kacheln gleichzeitig · Badge „SYNC“", opt, "i"},
    {"focusSidebar", "Baum: Tastatur hierher, ↑↓ wählt Session", nullptr, cmd, "1"},
    {"focusWorkspace", "Arbeitsfläche: Tastatur an Claude", nullptr, cmd, "2"},
    {"cycleSort", "Baum sortieren: aus → A–Z → Status", nullptr, opt, "o"},
    {"toggleGrouping", "Baum nach Projekt gruppieren",
     "Gruppen aus: alle Sessions in einer flachen Liste, mit eigener Handreihenfolge", opt, "g"},
    {"focusRightSidebar", "Rechte Sidebar: Tastatur hierher, ↑↓ wählt Eintrag, ←→ Tab",
     "Rechte Sidebar der Extensions: ↑↓ Eintrag, ←→ Tab, ⏎ erste Aktion, ⌥⏎ alle Aktionen, Esc zurück", cmd, "3"},
    {"toggleRightSidebar", "Rechte Sidebar ein/aus", nullptr, opt | cmd, "b"},
    {"quickStart", "Schnellstart: Idee rein, Session raus",
     "Idee tippen, Quenmar erkennt das Projekt und startet dort eine Session mit der Idee als erstem Prompt",
     sft | cmd, "i"},
    {"searchHistory", "Alle Claude-Sessions durchsuchen, auch beendete",
     "Sucht in Titeln und eigenen Prompts aller bisherigen Claude-Sessions · ⏎ setzt sie im alten Ordner fort "
     "oder springt zur laufenden",
     sft | cmd, "h"},
    {"showHelp", "Hilfe mit allen Kürzeln", "diese Hilfe", opt, "F1"},
    {"showStats", "Statistik", "Statistik: Limits, Prompts und Zähler", opt, "F3"},
    {"showExtensions", "Extensions", "Extensions: an- und abschalten, neu laden, Einstellungen, Log", opt, "F4"},
    {"restart", "Quenmar neu starten", nullptr, 0, ""},
};

// The built-in bindings above fall on keys that GNOME, KDE Plasma or Xfce
// keep for themselves (Alt+Tab, Alt+Esc, Alt+F1 to F4, Ctrl+Alt+arrows,
// Ctrl+Alt+Shift+arrows), so the window never sees them there. These are
// the defaults instead, in the same stored form; a stored binding is used
// as it is. Ctrl+Shift+Esc belongs to Xfce's task manager, hence the full
// chord for closing a tile; the split keys follow the Linux terminals that
// split with Ctrl+Shift+E and Ctrl+Shift+O.
struct LinuxDefault {
    HotkeyAction::Case action;
    unsigned mods;
    const char* key;
};

constexpr LinuxDefault linuxDefaults[] = {
    {HotkeyAction::resizeLeft, cmd, "←"},
    {HotkeyAction::resizeRight, cmd, "→"},
    {HotkeyAction::resizeUp, cmd, "↑"},
    {HotkeyAction::resizeDown, cmd, "↓"},
    {HotkeyAction::splitRight, cmd, "e"},
    {HotkeyAction::splitDown, cmd, "o"},
    {HotkeyAction::lastSession, cmd, "⇥"},
    {HotkeyAction::closeFocused, opt | cmd, "Esc"},
    {HotkeyAction::renameSession, cmd, "F2"},
    {HotkeyAction::showHelp, cmd, "F1"},
    {HotkeyAction::showStats, cmd, "F3"},
    {HotkeyAction::showExtensions, cmd, "F4"},
};

}  // namespace

const std::array<HotkeyAction, HotkeyAction::count>& HotkeyAction::allCases()
{
    static constexpr auto cases = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<HotkeyAction, count>{HotkeyAction(static_cast<Case>(I))...};
    }(std::make_index_sequence<count>());
    return cases;
}

QString HotkeyAction::rawValue() const
{
    return QString::fromLatin1(rows[m_case].name);
}

std::optional<HotkeyAction> HotkeyAction::fromRawValue(const QString& name)
{
    for (int i = 0; i < count; ++i) {
        if (name == QLatin1StringView(rows[i].name))
            return HotkeyAction(static_cast<Case>(i));
    }
    return std::nullopt;
}

QString HotkeyAction::title() const
{
    if (const auto index = focusIndex())
        return localized(rows[m_case].title).arg(*index + 1);
    return localized(rows[m_case].title);
}

QString HotkeyAction::help() const
{
    return rows[m_case].help ? localized(rows[m_case].help) : title();
}

std::optional<int> HotkeyAction::focusIndex() const
{
    const QString name = rawValue();
    if (!name.startsWith(QLatin1StringView("focus")))
        return std::nullopt;
    const QString rest = name.mid(5);
    bool ok = false;
    const int number = rest.toInt(&ok);
    if (!ok || rest.isEmpty() || !rest.front().isDigit())
        return std::nullopt;
    return number - 1;
}

Hotkey HotkeyAction::defaultHotkey() const
{
    for (const LinuxDefault& entry : linuxDefaults) {
        if (entry.action == m_case)
            return Hotkey{entry.mods, QString::fromUtf8(entry.key)};
    }
    return Hotkey{rows[m_case].mods, QString::fromUtf8(rows[m_case].key)};
}

std::optional<QString> HotkeyAction::hotkey() const
{
    const auto bindings = Hotkey::currentBindings();
    const auto found = bindings.find(*this);
    if (found == bindings.end() || found->second.isEmpty())
        return std::nullopt;
    return Hotkey::displayString(found->second.mods, found->second.key);
}

QString HotkeyAction::closeHint() const
{
    if (const auto shown = hotkey())
        return localized("Esc oder %1 schließen").arg(*shown);
    return localized("Esc schließt");
}

std::optional<HotkeyAction> HotkeyAction::fromEvent(const QKeyEvent& event)
{
    const auto pressed = Hotkey::fromEvent(event);
    if (!pressed)
        return std::nullopt;
    const auto combination = pressed->linuxCombination();
    if (!combination)
        return std::nullopt;
    // Compared as keys of this keyboard: command and control+shift are the
    // same keys here. Among equal bindings the first action wins.
    for (const auto& [action, binding] : Hotkey::currentBindings()) {
        if (!binding.isEmpty() && binding.linuxCombination() == combination)
            return action;
    }
    return std::nullopt;
}

}  // namespace quenmar
