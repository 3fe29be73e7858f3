/*
 * Holds the fixed table of keyboard actions and finds the action that belongs to a key press. The
 * numeric value of a case is its index into `rows`, which gives its stored name, texts and general
 * binding, while `linuxDefaults` replaces some of those bindings. defaultHotkey merges the two
 * tables, and Hotkey::currentBindings calls it for actions the user has not changed. hotkey,
 * closeHint and fromEvent work on that merged result and fetch it anew on each call, so a changed
 * setting takes effect without any notification.
 */
#include "model/HotkeyAction.h"

#include "platform/Localized.h"

#include <QKeyEvent>

#include <utility>

namespace quenmar {

namespace {

// Short names that keep the table rows readable. They are the stored modifier bits, not Qt's, so a
// row with cmd means Ctrl+Shift once it is resolved.
constexpr unsigned opt = Hotkey::option;
constexpr unsigned ctl = Hotkey::control;
constexpr unsigned sft = Hotkey::shift;
constexpr unsigned cmd = Hotkey::command;

// One action's fixed data. Nothing but its position ties a row to its case, so a new case needs
// its row at the same place. With a row too few the compiler fills the end of the table with null
// names instead of failing, and a row in the wrong place gives actions each other's names and
// keys.
struct Row {
    const char* name;
    const char* title;
    const char* help;  // nullptr: the title is the help
    unsigned mods;
    const char* key;
};

// In case order. The texts are German source texts for `localized`, marked
// so the translation check finds them.
constexpr Row rows[HotkeyAction::count] = {
    {"focusLeft", QT_TR_NOOP("Fokus links"), QT_TR_NOOP("Fokus bewegen · im Stack auf- und zuklappen"), opt, "←"},
    {"focusRight", QT_TR_NOOP("Fokus rechts"), QT_TR_NOOP("Fokus bewegen · im Stack auf- und zuklappen"), opt, "→"},
    {"focusUp", QT_TR_NOOP("Fokus oben"), QT_TR_NOOP("Fokus bewegen · im Stack auf- und zuklappen"), opt, "↑"},
    {"focusDown", QT_TR_NOOP("Fokus unten"), QT_TR_NOOP("Fokus bewegen · im Stack auf- und zuklappen"), opt, "↓"},
    {"swapLeft", QT_TR_NOOP("Kachel nach links tauschen"), QT_TR_NOOP("Fokus-Kachel mit Nachbar tauschen"), opt | sft, "←"},
    {"swapRight", QT_TR_NOOP("Kachel nach rechts tauschen"), QT_TR_NOOP("Fokus-Kachel mit Nachbar tauschen"), opt | sft, "→"},
    {"swapUp", QT_TR_NOOP("Kachel nach oben tauschen"), QT_TR_NOOP("Fokus-Kachel mit Nachbar tauschen"), opt | sft, "↑"},
    {"swapDown", QT_TR_NOOP("Kachel nach unten tauschen"), QT_TR_NOOP("Fokus-Kachel mit Nachbar tauschen"), opt | sft, "↓"},
    {"resizeLeft", QT_TR_NOOP("Trennlinie nach links"),
     QT_TR_NOOP("Trennlinie an der Fokus-Kachel um 5 % verschieben · Scrollen: Spalte ⅓ ½ ⅔ breit"), ctl | opt, "←"},
    {"resizeRight", QT_TR_NOOP("Trennlinie nach rechts"),
     QT_TR_NOOP("Trennlinie an der Fokus-Kachel um 5 % verschieben · Scrollen: Spalte ⅓ ½ ⅔ breit"), ctl | opt, "→"},
    {"resizeUp", QT_TR_NOOP("Trennlinie nach oben"),
     QT_TR_NOOP("Trennlinie an der Fokus-Kachel um 5 % verschieben · Scrollen: Spalte ⅓ ½ ⅔ breit"), ctl | opt, "↑"},
    {"resizeDown", QT_TR_NOOP("Trennlinie nach unten"),
     QT_TR_NOOP("Trennlinie an der Fokus-Kachel um 5 % verschieben · Scrollen: Spalte ⅓ ½ ⅔ breit"), ctl | opt, "↓"},
    {"splitRight", QT_TR_NOOP("Frei: nächste Kachel rechts"),
     QT_TR_NOOP("Layout Frei (wie i3): die Kachel nach der fokussierten entsteht rechts bzw. unten"), ctl | opt | sft, "→"},
    {"splitDown", QT_TR_NOOP("Frei: nächste Kachel unten"),
     QT_TR_NOOP("Layout Frei (wie i3): die Kachel nach der fokussierten entsteht rechts bzw. unten"), ctl | opt | sft, "↓"},
    {"nextSession", QT_TR_NOOP("Nächste Kachel"), QT_TR_NOOP("Nächste / vorige Kachel"), opt, "n"},
    {"prevSession", QT_TR_NOOP("Vorige Kachel"), QT_TR_NOOP("Nächste / vorige Kachel"), opt, "p"},
    {"lastSession", QT_TR_NOOP("Zuletzt fokussierte Kachel"), nullptr, opt, "⇥"},
    {"previewNext", QT_TR_NOOP("Vorschau: nächste Session im Baum"),
     QT_TR_NOOP("Baum als Vorschau durchblättern, Auswahl bleibt · ⏎ übernimmt, Esc zurück"), opt, "j"},
    {"previewPrev", QT_TR_NOOP("Vorschau: vorige Session im Baum"),
     QT_TR_NOOP("Baum als Vorschau durchblättern, Auswahl bleibt · ⏎ übernimmt, Esc zurück"), opt, "k"},
    {"nextWaiting", QT_TR_NOOP("Nächste wartende Session"), QT_TR_NOOP("Springt zur nächsten Session, die auf dich wartet"), opt, "w"},
    {"focus1", QT_TR_NOOP("Kachel %1"), QT_TR_NOOP("Kachel 1–9 fokussieren"), opt, "1"},
    {"focus2", QT_TR_NOOP("Kachel %1"), QT_TR_NOOP("Kachel 1–9 fokussieren"), opt, "2"},
    {"focus3", QT_TR_NOOP("Kachel %1"), QT_TR_NOOP("Kachel 1–9 fokussieren"), opt, "3"},
    {"focus4", QT_TR_NOOP("Kachel %1"), QT_TR_NOOP("Kachel 1–9 fokussieren"), opt, "4"},
    {"focus5", QT_TR_NOOP("Kachel %1"), QT_TR_NOOP("Kachel 1–9 fokussieren"), opt, "5"},
    {"focus6", QT_TR_NOOP("Kachel %1"), QT_TR_NOOP("Kachel 1–9 fokussieren"), opt, "6"},
    {"focus7", QT_TR_NOOP("Kachel %1"), QT_TR_NOOP("Kachel 1–9 fokussieren"), opt, "7"},
    {"focus8", QT_TR_NOOP("Kachel %1"), QT_TR_NOOP("Kachel 1–9 fokussieren"), opt, "8"},
    {"focus9", QT_TR_NOOP("Kachel %1"), QT_TR_NOOP("Kachel 1–9 fokussieren"), opt, "9"},
    {"zoom", QT_TR_NOOP("Zoom: Fokus-Kachel allein"), nullptr, opt, "z"},
    {"nextLayout", QT_TR_NOOP("Layout wechseln: Grid → Haupt + Spalte → Spirale → Frei → Scrollen → Stack"), nullptr, cmd, "l"},
    {"closeFocused", QT_TR_NOOP("Fokus-Kachel schließen"), QT_TR_NOOP("Fokus-Kachel schließen (Esc selbst geht an Claude)"), opt, "Esc"},
    {"openEditor", QT_TR_NOOP("Ordner im externen Editor öffnen"),
     QT_TR_NOOP("Ordner der Fokus-Session im Editor aus den Einstellungen öffnen"), opt, "e"},
    {"renameSession", QT_TR_NOOP("Session umbenennen"),
     QT_TR_NOOP("Fokus-Session umbenennen, auch im Baum · Claude überschreibt den Namen danach nicht mehr"), opt, "F2"},
    {"syncInput", QT_TR_NOOP("Sync: Eingabe an alle Kacheln"),
     QT_TR_NOOP("Sync: Tippen und ⌘V gehen an alle offenen Kacheln gleichzeitig · Badge „SYNC“"), opt, "i"},
    {"focusSidebar", QT_TR_NOOP("Baum: Tastatur hierher, ↑↓ wählt Session"), nullptr, cmd, "1"},
    {"focusWorkspace", QT_TR_NOOP("Arbeitsfläche: Tastatur an Claude"), nullptr, cmd, "2"},
    {"cycleSort", QT_TR_NOOP("Baum sortieren: aus → A–Z → Status"), nullptr, opt, "o"},
    {"toggleGrouping", QT_TR_NOOP("Baum nach Projekt gruppieren"),
     QT_TR_NOOP("Gruppen aus: alle Sessions in einer flachen Liste, mit eigener Handreihenfolge"), opt, "g"},
    {"focusRightSidebar", QT_TR_NOOP("Rechte Sidebar: Tastatur hierher, ↑↓ wählt Eintrag, ←→ Tab"),
     QT_TR_NOOP("Rechte Sidebar der Extensions: ↑↓ Eintrag, ←→ Tab, ⏎ erste Aktion, ⌥⏎ alle Aktionen, Esc zurück"), cmd, "3"},
    {"toggleRightSidebar", QT_TR_NOOP("Rechte Sidebar ein/aus"), nullptr, opt | cmd, "b"},
    {"quickStart", QT_TR_NOOP("Schnellstart: Idee rein, Session raus"),
     QT_TR_NOOP("Idee tippen, Quenmar erkennt das Projekt und startet dort eine Session mit der Idee als erstem Prompt"),
     sft | cmd, "i"},
    {"searchHistory", QT_TR_NOOP("Alle Claude-Sessions durchsuchen, auch beendete"),
     QT_TR_NOOP("Sucht in Titeln und eigenen Prompts aller bisherigen Claude-Sessions · ⏎ setzt sie im alten Ordner fort "
     "oder springt zur laufenden"),
     sft | cmd, "h"},
    {"showHelp", QT_TR_NOOP("Hilfe mit allen Kürzeln"), QT_TR_NOOP("diese Hilfe"), opt, "F1"},
    {"showStats", QT_TR_NOOP("Statistik"), QT_TR_NOOP("Statistik: Limits, Prompts und Zähler"), opt, "F3"},
    {"showExtensions", QT_TR_NOOP("Extensions"), QT_TR_NOOP("Extensions: an- und abschalten, neu laden, Einstellungen, Log"), opt, "F4"},
    {"restart", QT_TR_NOOP("Quenmar neu starten"), nullptr, 0, ""},
};

// The built-in bindings above fall on keys that GNOME, KDE Plasma or Xfce
// keep for themselves (Alt+Tab, Alt+Esc, Alt+F1 to F4, Ctrl+Alt+arrows,
// Ctrl+Alt+Shift+arrows), so the window never sees them there. These are
// the defaults instead, in the same stored form; a stored binding is used
// as it is. Ctrl+Shift+Esc belongs to Xfce's task manager, hence the full
// chord for closing a tile. Splitting right takes Ctrl+Shift+E as Linux
// terminals do; their Ctrl+Shift+O for down is the sheets' folder chooser
// here, so down takes Ctrl+Shift+D.
struct LinuxDefault {
    // Names its action explicitly, unlike a Row, so the order of these entries is free and actions
    // without an entry keep the binding of their row.
    HotkeyAction::Case action;
    unsigned mods;
    const char* key;
};

// A new entry has to be checked against the other defaults by resolved keys, not by bits. Command
// already contains Shift, so cmd with "i" would be the same keys as quickStart's sft | cmd with
// "i", and the action with the lower case value would take the press.
constexpr LinuxDefault linuxDefaults[] = {
    {HotkeyAction::resizeLeft, cmd, "←"},
    {HotkeyAction::resizeRight, cmd, "→"},
    {HotkeyAction::resizeUp, cmd, "↑"},
    {HotkeyAction::resizeDown, cmd, "↓"},
    {HotkeyAction::splitRight, cmd, "e"},
    {HotkeyAction::splitDown, cmd, "d"},
    {HotkeyAction::lastSession, cmd, "⇥"},
    {HotkeyAction::closeFocused, opt | cmd, "Esc"},
    {HotkeyAction::renameSession, cmd, "F2"},
    {HotkeyAction::showHelp, cmd, "F1"},
    {HotkeyAction::showStats, cmd, "F3"},
    {HotkeyAction::showExtensions, cmd, "F4"},
};

}  // namespace

// Yields the actions in the order of the enum, which is also the order of `rows`.
const std::array<HotkeyAction, HotkeyAction::count>& HotkeyAction::allCases()
{
    // HotkeyAction has no default constructor, so the array cannot be created empty and filled in
    // a loop. The index sequence 0 to count - 1 is expanded into its initialisers instead. That
    // relies on the cases being numbered from 0 without gaps, so a case must not be given an
    // explicit value.
    static constexpr auto cases = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<HotkeyAction, count>{HotkeyAction(static_cast<Case>(I))...};
    }(std::make_index_sequence<count>());
    return cases;
}

// Serves as the key of the action's entry in the stored bindings. Changing a name in `rows`
// therefore detaches what users have stored under the old one, and the action returns to its
// built-in binding.
QString HotkeyAction::rawValue() const
{
    return QString::fromLatin1(rows[m_case].name);
}

// The reverse of rawValue, by exact comparison along the table. An unknown name gives nothing, so
// a caller has to expect that for names from outside.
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
    // The nine tile actions share one source text with a placeholder, so a single translation
    // serves them. For focus3 the index is 2 and the text gets 2 + 1 = 3.
    if (const auto index = focusIndex())
        return localized(rows[m_case].title).arg(*index + 1);
    return localized(rows[m_case].title);
}

QString HotkeyAction::help() const
{
    // The fallback goes through title() rather than the raw text, so a placeholder would be filled
    // there too.
    return rows[m_case].help ? localized(rows[m_case].help) : title();
}

// Derives the index from the stored name instead of the enum value, so moving the cases does not
// affect it, while renaming focus1 to focus9 would.
std::optional<int> HotkeyAction::focusIndex() const
{
    const QString name = rawValue();
    if (!name.startsWith(QLatin1StringView("focus")))
        return std::nullopt;
    // The 5 is the length of "focus". "focus3" leaves "3" and gives 2, while "focusLeft" leaves
    // "Left", which is no number and gives nothing.
    const QString rest = name.mid(5);
    bool ok = false;
    const int number = rest.toInt(&ok);
    // toInt also accepts a sign or leading spaces, so the first character has to be a digit as
    // well.
    if (!ok || rest.isEmpty() || !rest.front().isDigit())
        return std::nullopt;
    return number - 1;
}

Hotkey HotkeyAction::defaultHotkey() const
{
    // The replacements are searched first, because the row still holds the general binding.
    // closeFocused has option with Esc in its row but gets option and command with Esc from here,
    // which is Ctrl+Alt+Shift+Esc.
    for (const LinuxDefault& entry : linuxDefaults) {
        if (entry.action == m_case)
            return Hotkey{entry.mods, QString::fromUtf8(entry.key)};
    }
    // The key names contain arrows and other symbols outside Latin-1, hence UTF-8 here where
    // rawValue can use Latin-1. The row of restart has an empty key, which makes it an action
    // without a built-in binding.
    return Hotkey{rows[m_case].mods, QString::fromUtf8(rows[m_case].key)};
}

std::optional<QString> HotkeyAction::hotkey() const
{
    const auto bindings = Hotkey::currentBindings();
    const auto found = bindings.find(*this);
    // currentBindings lists unbound actions too, with an empty key, so finding an entry is not
    // enough to call the action bound.
    if (found == bindings.end() || found->second.isEmpty())
        return std::nullopt;
    return Hotkey::displayString(found->second.mods, found->second.key);
}

// Esc is named in both texts; the action's own shortcut is added only while it has one, so an
// unbound action does not leave a gap in the sentence.
QString HotkeyAction::closeHint() const
{
    if (const auto shown = hotkey())
        return localized("Esc oder %1 schließt").arg(*shown);
    return localized("Esc schließt");
}

std::optional<HotkeyAction> HotkeyAction::fromEvent(const QKeyEvent& event)
{
    const auto pressed = Hotkey::fromEvent(event);
    if (!pressed)
        return std::nullopt;
    // A press whose name resolves to no key ends here. From this point `combination` holds a
    // value, so a stored binding that cannot be resolved, which gives an empty optional, can never
    // equal it.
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
